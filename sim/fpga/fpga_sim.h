// The simulated video-mixing FPGA behind the spidev node. It answers the
// spidev requests a driver would (mode, bits, speed, messages) and decodes the
// bytes of every transfer as the FPGA does: register write, register read and
// memory write frames. It keeps a register file of every page, a frame memory
// indexed as memory frames address it (bank, memory id, line) and a log of
// transfers, and models what the daemon waits for: the version register,
// layer-ready bits, takes that swap the banks, capture, SDI status words and
// audio levels. Every behaviour has a hook for tests. Thread-safe: tests poke
// it while a daemon thread drives it. Under a device root it publishes what
// the programme, preset and layers show (fpga_state.h) for the simulated
// capture nodes.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "fpga_state.h"
#include "spi_port.h"

struct SimTransfer {
  enum Kind : uint8_t { Write, Read, Memory, Bad };
  Kind kind = Bad;
  uint32_t length = 0;            // bytes on the wire
  std::array<uint8_t, 8> head{};  // the first transmitted bytes (zero beyond length)
  uint16_t address = 0;           // register frames: page << 8 | register
  uint32_t value = 0;             // written, or answered to a read
  uint8_t bank = 0, mem_id = 0;   // memory frames
  uint16_t line_units = 0, line = 0;
  uint32_t padding = 0;      // memory frames: bytes after the line data
  bool well_formed = false;  // exact layout: read filler AA, reserved bits and padding zero
  uint32_t speed_hz = 0;
  uint8_t bits = 0;
  uint32_t tick = 0;  // millisecond tick of the transfer
};

class FpgaSim : public SpiPort {
 public:
  FpgaSim();

  // SpiPort: the spidev node.
  int open(const std::string& node) override;
  void close() override;
  int ioctl(unsigned long request, void* arg) override;

  // Register file, without side effects (a peek of a modelled register shows
  // its current model value).
  uint32_t reg(uint16_t address);
  void setReg(uint16_t address, uint32_t value);

  // Frame memory: the data bytes of one line as the last memory frame for it
  // carried them; empty when never written.
  std::vector<uint8_t> memLine(int bank, int mem_id, int line);
  size_t memLines(int bank, int mem_id);  // lines written for one memory
  void clearMemory();

  // Transfer log (bounded: the oldest entries go first).
  std::vector<SimTransfer> log();
  size_t transferCount();  // since the last clearLog
  void clearLog();

  // Version register (0x0105, V1.05, until set): answers `silent_value` (0,
  // or 0xFFFF for a floating bus) to the first `silent_polls` reads, then
  // `value`. setVersion(0) or
  // setVersion(0xFFFF) is an FPGA that never answers.
  void setVersion(uint32_t value, unsigned silent_polls = 0, uint32_t silent_value = 0);
  unsigned versionPolls();

  // P_STATUS bit 0 of a page (all pages ready by default).
  void setLayerReady(int page, bool ready);

  // Takes: G_TAKE_CTRL go (rising edge) starts one; it ends with the done bit
  // set and the banks exchanged (G_TAKE_STATUS bit 1 toggled). The time
  // follows the programmed steps at 60 frames a second unless set; with a
  // T-bar (manual mix or wipe) the take completes when the position reaches
  // its end.
  void setTakeTimeMs(uint32_t ms);
  void setTakeNever();
  void setTakeFromSteps();
  unsigned takesCompleted();

  // G_CAPTURE bit 16 (rising edge) takes the input frame into picture memory.
  unsigned captures();

  // Label windows 0-20 as the FPGA assembles them (fpga_state.h): a rising
  // load bit starts a new bitmap; the rectangle, style and level are those
  // last written. Under a device root the windows that are on are published
  // (kFpgaLabelsFile) whenever what they show changes.
  using LabelImage = FpgaLabel;
  LabelImage labelImage(int window);
  size_t labelStrayWords();  // data words written while the load bit was clear

  void setSdiStatus(int input, uint32_t word);  // P_SDI_STATUS of input 0-3
  void setAudioLevel(int page, uint32_t word);  // P_AUDIO_LEVEL of a page
  // Under a device root another process sets levels through a file
  // (kFpgaLevelsFile: lines "PAGE WORD"), read again whenever it changes.

  // Faults of the node and the link.
  void setNodePresent(bool present);  // absent: open fails with ENOENT
  void failTransfers(int err);        // messages fail with -err; 0 heals
  void setBufSize(uint32_t bytes);    // the driver's limit on one message
  // Each message costs this much time on the system clock (a virtual clock in
  // tests moves on; the real one sleeps). 0 by default.
  void setTransferDelayMs(uint32_t ms);

  // The driver settings last written.
  uint32_t mode();
  uint8_t bitsPerWord();
  uint32_t maxSpeedHz();
  bool isOpen();

 private:
  enum class TakeTiming { FromSteps, Fixed, Never };
  static constexpr size_t kLogLimit = 200000;

  void frame(const uint8_t* tx, uint8_t* rx, uint32_t len, uint32_t speed, uint8_t bits);
  void writeRegister(uint16_t address, uint32_t value);
  uint32_t readRegister(uint16_t address, bool poll);
  void updateTake();
  void updateTBar(bool entering);
  uint32_t takeTimeFromSteps();
  void record(const SimTransfer& t);
  FpgaVideoState videoState();
  LabelImage labelLocked(int window);
  std::vector<FpgaLabel> shownLabels();
  void publishIfChanged();
  void labelWrite(uint16_t address, uint32_t old, uint32_t value);
  void readLevelsFile();

  std::mutex mu_;
  std::vector<uint32_t> regs_;
  std::map<std::tuple<int, int, int>, std::vector<uint8_t>> memory_;
  std::array<std::vector<uint8_t>, kFpgaLabelWindows> labels_;
  size_t label_stray_ = 0;
  bool labels_changed_ = false;  // since the labels were last published
  bool labels_published_ = false;
  std::vector<FpgaLabel> last_labels_;
  std::deque<SimTransfer> log_;
  size_t count_ = 0;

  uint32_t version_ = 0x0105, version_silent_ = 0;
  unsigned version_silent_polls_ = 0, version_polls_ = 0;
  std::vector<bool> ready_;
  TakeTiming take_timing_ = TakeTiming::FromSteps;
  uint32_t take_ms_ = 0;
  bool take_running_ = false;
  uint32_t take_start_ = 0, take_duration_ = 0;
  bool tbar_at_end_ = false;
  unsigned takes_ = 0, captures_ = 0;

  bool present_ = true, open_ = false;
  int fail_err_ = 0;
  uint32_t bufsiz_ = 8192, delay_ms_ = 0;
  uint32_t mode_ = 0, speed_ = 500000;
  uint8_t bits_ = 8;
  bool published_ = false;
  int64_t levels_stamp_ = -1;  // modification time (ns) and size of the levels file last read
  int64_t levels_size_ = -1, levels_inode_ = -1;
  FpgaVideoState last_state_;
};

// The simulated FPGA of the simulated board: the one the daemon's link opens
// when DEVICE_SIM is set.
FpgaSim& FpgaSim_Board();
