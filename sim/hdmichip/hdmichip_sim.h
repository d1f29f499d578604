// Seven simulated HDMI chips behind the kernel's I2C bridge. The bridge takes
// requests (13-byte head, little-endian: direction, I2C address, register
// address, length, slot, bus flag; data behind a write); a write is answered
// by a 4-byte little-endian result (13 + length, or -errno), a read by the
// data (empty when it fails). Two ways in:
// - on the wire (start()): in a device root, "/dev/gsv0".."/dev/gsv2" are
//   Unix SOCK_SEQPACKET sockets, one message a request or answer, and the
//   GPIO lines are "/sys/class/gpio/gpio<n>/value" (path-select lines plain
//   files the simulator watches, reset lines FIFOs it reads);
// - in the caller's process (connect(), request(), setGpio()): the same
//   requests and line changes as calls, what the driver's in-process port
//   (hdmichip_port.h) makes.
//
// The chip a request reaches is decided as on the board: by the node and the
// levels of its path-select lines. A request is flagged when those pick no
// chip or a chip other than the head's slot, or when its head is malformed.
// Each chip has 256 pages of 256 registers and is reset (all registers 0,
// requests refused) while its reset line is low.
//
// Input chips (0-4) model a source: +5V, and some status polls after the
// hot-plug line goes high the TMDS clock, adapted equaliser lanes and the
// locks, with the timing of the source at the timing registers; once locked,
// its packets (AVI, audio InfoFrame, vendor-specific, channel status, general
// control) with their interrupt status, audio present and N. The input EDID
// RAM (512 bytes, two halves) is what the source reads over DDC each time
// the hot-plug line goes high while the RAM is released; it keeps what it
// read (and, with an EDID folder set, writes it to "input<n>.edid" there).
// Output chips (5-6) model the FPGA's parallel bus (PLL lock and clock, the
// transmitter PLL following it), the DDC engine with a sink's SCDC registers
// behind it, and show the packets the output sends.
#pragma once
#include <cstdint>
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
    uint8_t vic;
  };
  static const Timing* findTiming(const std::string& name);  // "1080p60", "1080i60", "2160p30", ...

  struct Source {
    bool connected = false;
    const Timing* timing = nullptr;
    int depth = 24;  // bits per pixel: 24, 30, 36
    bool hdmi = true;
    int hdcp = 0;             // 0 clear, 14 HDCP 1.4, 22 HDCP 2.2
    bool neverLocks = false;  // clock and equaliser settle, the DE lock never comes
    int clockOffsetMHz = 0;   // added to the clock on the wire
    // AVI: Y2Y1Y0 (0 RGB, 1 4:2:2, 2 4:4:4, 3 4:2:0), C1C0 (0 none, 1 BT.601,
    // 2 BT.709), quantization (Q for RGB, YQ for YCbCr; RGB full by default).
    int colorSpace = 0;
    int colorimetry = 0;
    int quantization = 2;
    int vic = -1;       // -1: the timing's own VIC
    int hdmiVic = 0;    // 1-4: sent in the HDMI vendor-specific InfoFrame, AVI VIC 0
    bool audio = true;  // PCM
    int channels = 2;
    int fsCode = 2;  // IEC 60958 sampling-frequency code of the channel status (48 kHz)
    bool avMute = false;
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

  // The bridge in this process: a connection to node 0-2 opened and closed,
  // one request and its answer (at most 1024 bytes into `answer`; -1 when
  // the bridge gives none), a GPIO line set.
  void connect(int node);
  void disconnect(int node);
  int request(int node, const uint8_t* msg, size_t length, uint8_t* answer);
  void setGpio(int gpio, int level);

  // Scenario commands, one line each (see hdmichip_sim_main.cpp); false for
  // a line that is not understood.
  bool command(const std::string& line);
  void setSource(int input, const Source& source);
  void setClockAfterPolls(int polls);  // status polls after hot-plug high until the clock comes
  // The FPGA's parallel bus into output chip n (0: nothing); a dual-pixel
  // bus carries two pixels a clock, so the TMDS clock is twice the bus's.
  void setOutput(int output, int busMHz, bool dualPixel = false);
  void setSink(int output, bool present);          // the hot-plug pin and DDC of the output connector
  void setPllCount(uint8_t count);                 // what the PLL calibration reads at 02:91 (140)
  void setTxDivider(int output, uint8_t divider);  // the transmitter PLL divider at 02:8C (1; 0 unpowered)
  void setEdidFolder(const std::string& folder);   // where each input's EDID read is kept as a file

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
  // What the source of an input last read over DDC, and how often it read.
  std::vector<uint8_t> edidRead(int input) const;
  int edidReads(int input) const;
  uint8_t scdc(int output, uint8_t offset) const;
  // One line an output: "output <n> tmds <0|1> scrambling <0|1> scdc20 <v>
  // packets <enable word> avi <31 bytes hex> vic <v> audio-if <hex> n <N>".
  std::string outputs() const;

 private:
  struct Chip {
    uint8_t regs[256][256];
    bool held = true;  // reset line low
    int resets = 0;
    uint32_t pollsSinceHpd = 0;
    bool hpdHigh = false;
    uint8_t lastEncrypted = 0;
    uint8_t edidRam[512];
    std::vector<uint8_t> edidRead;  // inputs: what the source read
    int edidReads = 0;
    uint8_t sent[16][32];  // inputs: each packet kind as last sent ([0] = 0: none)
    uint8_t scdc[256];     // outputs: the sink's SCDC registers
  };

  void serve();
  void drainGpio();
  Event& record(Event::Kind kind);  // the log's next entry, to be filled
  void onGpio(int gpio, int level);
  int handle(int node, const uint8_t* msg, size_t length, uint8_t* answer);
  int routedChip(int node) const;
  void resetChip(int c);
  void refresh(int c, bool statusPoll);
  void sendPackets(int c, bool locked);
  void afterWrite(int c, uint8_t page, uint8_t reg, uint8_t old);
  void sourceReadsEdid(int c);
  void ddcTransfer(int c);
  bool edidPage(int c, uint8_t page) const { return c < 5 && page == 0x10; }
  uint8_t& edidByte(int c, uint8_t reg);
  int level(int gpio) const;
  std::string gpioFile(int gpio) const;

  std::string root_;
  mutable std::mutex mutex_;
  std::vector<Chip> chips_;
  Source sources_[5];
  int outputMHz_[2] = {148, 148};
  uint8_t txDivider_[2] = {1, 1};
  bool dualPixel_[2] = {false, false};
  bool sink_[2] = {true, true};
  int clockAfterPolls_ = 3;
  uint8_t pllCount_ = 140;
  std::string edidFolder_;
  int levels_[256];
  std::vector<Event> events_;  // the most recent kEventsKept, a ring once full
  size_t oldest_ = 0;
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
