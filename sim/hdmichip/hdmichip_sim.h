// Seven simulated HDMI chips behind the kernel's I2C bridge, in a device root:
// "/dev/gsv0".."/dev/gsv2" are Unix SOCK_SEQPACKET sockets that take the
// bridge's requests (13-byte head, little-endian: direction, I2C address,
// register address, length, slot, bus flag; data behind a write), and the
// GPIO lines are "/sys/class/gpio/gpio<n>/value" (path-select lines plain
// files the simulator watches, reset lines FIFOs it reads). A write is answered by a 4-byte little-endian result (13 +
// length, or -errno), a read by one message with the data (empty when it fails).
//
// The chip a request reaches is decided as on the board: by the node and the
// levels of its path-select lines. A request is flagged when those pick no
// chip or a chip other than the head's slot, or when its head is malformed.
// Each chip has 256 pages of 256 registers and is reset (all registers 0,
// requests refused) while its reset line is low.
//
// Input chips (0-4) model a source: +5V, and some status polls after the
// hot-plug line goes high the TMDS clock, adapted equaliser lanes and the
// locks, with the timing of the source at the timing registers. Output chips
// (5-6) model the FPGA's parallel bus: PLL lock and clock, and the
// transmitter PLL following it.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HdmiChipSim {
 public:
  static constexpr int kChips = 7;
  static constexpr size_t kEventsKept = 100000;

  struct Timing {
    const char* name;
    uint16_t hActive, vActive;  // vActive: lines of the frame
    uint16_t hTotal, vTotal;    // vTotal: lines of the frame
    uint16_t hSync, hBack, vSync, vBack;
    bool interlaced;
    uint16_t pixelMHz;
    bool hPositive, vPositive;
  };
  static const Timing* findTiming(const std::string& name);  // "1080p60", "1080i60", "2160p30", ...

  struct Source {
    bool connected = false;
    const Timing* timing = nullptr;
    int depth = 24;  // bits per pixel: 24, 30, 36
    bool hdmi = true;
    int hdcp = 0;             // 0 clear, 14 HDCP 1.4, 22 HDCP 2.2
    bool neverLocks = false;  // clock and equaliser settle, the DE lock never comes
  };

  struct Event {
    enum Kind { Gpio, Request, Connect, Disconnect, ChipReset } kind;
    explicit Event(Kind k) : kind(k) {}
    int node = -1;               // Request, Connect, Disconnect
    int gpio = -1;               // Gpio
    int level = -1;              // Gpio
    int chip = -1;               // Request: the chip the path selected (-1 none); ChipReset
    std::vector<uint8_t> bytes;  // Request: the whole message
    std::string flag;            // Request: why it was flagged, empty when fine
    std::string text() const;
  };

  explicit HdmiChipSim(std::string root);
  ~HdmiChipSim();
  HdmiChipSim(const HdmiChipSim&) = delete;
  HdmiChipSim& operator=(const HdmiChipSim&) = delete;

  // Lays out the GPIO files (all low) and the node sockets, and serves them
  // on a thread. False (with the reason on stderr) when that fails.
  bool start();
  void stop();

  // Scenario commands, one line each (see hdmichip_sim_main.cpp); false for
  // a line that is not understood.
  bool command(const std::string& line);
  void setSource(int input, const Source& source);
  void setClockAfterPolls(int polls);        // status polls after hot-plug high until the clock comes
  void setOutput(int output, int pixelMHz);  // 0: the FPGA delivers nothing
  void setSink(int output, bool present);    // the hot-plug pin of the output connector

  // Observation.
  std::vector<Event> events() const;
  void clearEvents();
  uint32_t requestCount() const;
  uint32_t flaggedCount() const;
  int connections(int node) const;  // open now
  int acceptedConnections(int node) const;
  int resetCount(int chip) const;  // reset pulses seen (line low, then high)
  uint8_t reg(int chip, uint8_t page, uint8_t reg) const;
  void setReg(int chip, uint8_t page, uint8_t reg, uint8_t value);
  std::string stats() const;  // "requests N\nflagged N\n..." lines

 private:
  struct Chip {
    uint8_t regs[256][256];
    bool held = true;  // reset line low
    int resets = 0;
    uint32_t pollsSinceHpd = 0;
    bool hpdHigh = false;
    uint8_t lastEncrypted = 0;
  };

  void serve();
  void drainGpio();
  void record(Event e);
  void onGpio(int gpio, int level);
  void handle(int node, int fd, const uint8_t* msg, size_t length);
  int routedChip(int node) const;
  void resetChip(int c);
  void refresh(int c, bool statusPoll);
  void afterWrite(int c, uint8_t page, uint8_t reg);
  int level(int gpio) const;
  std::string gpioFile(int gpio) const;

  std::string root_;
  mutable std::mutex mutex_;
  std::vector<Chip> chips_;
  Source sources_[5];
  int outputMHz_[2] = {148, 148};
  bool sink_[2] = {true, true};
  int clockAfterPolls_ = 3;
  int levels_[256];
  std::deque<Event> events_;  // the most recent kEventsKept
  uint32_t requests_ = 0, flagged_ = 0;
  int open_[3] = {0, 0, 0};
  int accepted_[3] = {0, 0, 0};

  int listen_[3] = {-1, -1, -1};
  int inotify_ = -1;
  std::vector<std::pair<int, int>> watches_;  // path-select files: watch descriptor, gpio
  struct ResetLine {
    int fd;
    int gpio;
    std::string partial;
  };
  std::vector<ResetLine> resetLines_;  // FIFOs
  int wake_[2] = {-1, -1};
  std::thread thread_;
  bool started_ = false;
};
