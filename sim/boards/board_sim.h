// A simulated microcontroller board (front panel or audio effect board) on
// the far side of a pseudo-terminal whose terminal side is linked at the
// device's serial path. It speaks the board link: every "<T" frame it reads
// is logged and, unless it is told to stay silent, answered by an "<F" frame
// that echoes the sequence byte (late when told to be); it sends frames of
// its own (keys, knobs, T-bar, takes, the microphone switch, 0xF1 blocks)
// with a settable sequence byte. On serial port 0 it also sees the daemon's
// replies to text commands ("<F" frames), which it logs apart.
//
// What the panel's key lamps show is kept from the LED frames it received.
//
// It also plays the boards' loader for firmware updates: its device type
// (0x68 sub 1), the loader entry (0x9A sub 0x20) and each firmware block
// (0x9A sub 0xA0 or 0xA2, block number in bytes 5-6) acknowledged by echo,
// or for a chosen block silence or another block number, once or always. The
// blocks are kept so that a test can rebuild the image the board received.
//
// In-process form: without a pseudo-terminal the board takes bytes from
// feed() on the caller's thread and hands its answers to a sink at once, so a
// test on a virtual clock sees the answer as soon as its request went out.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct SimFrame {
  uint8_t bytes[8];            // address, sequence, command, sub-command, d0-d2, checksum
  std::vector<uint8_t> block;  // the data block that followed, if any
  uint8_t command() const { return bytes[2]; }
  uint8_t sub() const { return bytes[3]; }
  uint8_t sequence() const { return bytes[1]; }
};

// The key lamps of the front-panel board as the frames it received set them:
// the LED table or one key's block (0xF0 sub 36, selector 255 or the key),
// a key's colour (0x24, the key as sub-command) and state (0x26 sub 3), the
// brightness (0x26 sub 1, and byte 0 of every LED block).
struct SimKeyLamp {
  uint8_t state = 0, red = 0, green = 0, blue = 0;
};
struct SimKeyLamps {
  int brightness = -1;             // -1 until set
  std::map<int, SimKeyLamp> keys;  // the keys that were set
  void take(const SimFrame& frame);
};

class SimBoard {
 public:
  // name: for the log ("panel", "audio"); link_path: host path where the
  // terminal side appears (e.g. $DEVICE_ROOT/dev/ttyS3).
  SimBoard(std::string name, std::string link_path);
  // In-process: what the board sends goes to sink.
  using Sink = std::function<void(const uint8_t* bytes, size_t length)>;
  SimBoard(std::string name, Sink sink);
  ~SimBoard();
  SimBoard(const SimBoard&) = delete;
  SimBoard& operator=(const SimBoard&) = delete;
  bool ok() const { return sink_ || master_ >= 0; }
  // In-process: bytes from the daemon's side of the line.
  void feed(const uint8_t* bytes, size_t length);
  const std::string& name() const { return name_; }

  // Script.
  void setAddress(uint8_t address) { address_ = address; }  // byte 0 of its own frames
  // The answer to (command, sub): bytes 3-6 of the reply; by default the
  // request's own bytes are echoed.
  void setAnswer(uint8_t command, uint8_t sub, uint8_t rsub, uint8_t d0, uint8_t d1, uint8_t d2);
  // The answer to (command, sub) is a data block instead: an 0xF1 frame that
  // echoes the sequence and announces data.size() + 1 bytes, then the data
  // and its sum.
  void setBlockAnswer(uint8_t command, uint8_t sub, std::vector<uint8_t> data);
  void clearAnswers();
  void setSilent(bool silent) { silent_ = silent; }
  void setAnswerDelayMs(int ms) { delayMs_ = ms; }
  // Sequence byte of unsolicited frames; unset: the last sequence received.
  void setUnsolicitedSequence(std::optional<uint8_t> seq);
  void setBadChecksum(bool bad) { badChecksum_ = bad; }  // own frames and answers

  // Loader. Device type: the answer to 0x68 sub 1 (data 0 the high byte).
  void setDeviceType(uint16_t type) { setAnswer(0x68, 1, 1, uint8_t(type >> 8), uint8_t(type), 0); }
  enum class BlockFault { Silent, OtherNumber };
  // Firmware block `block` is not answered, or answered with another block
  // number; once (the next time it arrives) or every time.
  void setBlockFault(uint16_t block, BlockFault fault, bool always);
  void clearBlockFaults();
  // The data of the firmware blocks received with sub-command sub and device
  // byte device, in block order, the last copy of each; intact when every
  // block from 0 up arrived with a good sum.
  std::vector<uint8_t> firmwareImage(uint8_t sub, uint8_t device, bool* intact = nullptr) const;

  // Frames of its own.
  void sendFrame(uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2);
  void sendKey(uint8_t key, uint8_t state, uint8_t step) { sendFrame(0x22, 1, key, state, step); }
  void sendKnob(uint8_t channel, uint16_t value) { sendFrame(0x22, 2, channel, uint8_t(value), uint8_t(value >> 8)); }
  void sendEvent3(uint8_t a, uint8_t b, uint8_t c) { sendFrame(0x22, 3, a, b, c); }
  void sendTBar(uint8_t flag, uint16_t position) {
    sendFrame(0xA2, 24, flag, uint8_t(position), uint8_t(position >> 8));
  }
  void sendTake(uint8_t type, uint8_t action) { sendFrame(0x78, 0, type, action, 0); }
  void sendAlpha(uint16_t value) { sendFrame(0x78, 8, uint8_t(value), uint8_t(value >> 8), 0); }
  void sendMicSwitch(uint8_t sw) { sendFrame(0x81, 3, 0, sw, 0); }
  // An 0xF1 frame announcing data.size() + 1 bytes (or `announced`), then the
  // data and its sum (a wrong one when bad_sum).
  void sendBlock(uint8_t sub, const std::vector<uint8_t>& data, bool bad_sum = false,
                 std::optional<uint16_t> announced = std::nullopt);
  void sendRaw(const std::string& bytes);

  // What it received: request frames (with their blocks) and, apart, the
  // daemon's replies to text commands.
  std::vector<SimFrame> received() const;
  std::vector<SimFrame> replies() const;
  std::string rawReceived() const;
  SimKeyLamps keyLamps() const;
  void clearLog();
  // Waits (real time) until at least n frames were received.
  bool waitReceived(size_t n, int timeout_ms) const;
  bool waitReplies(size_t n, int timeout_ms) const;

  // Logging of every frame in and out to stdout (the standalone program).
  void setEcho(bool on) { echo_ = on; }

 private:
  void readLoop();
  void onByte(uint8_t c);
  void onFrame(bool request, const uint8_t* bytes);
  void answer(const SimFrame& request);
  void write(const std::string& bytes);
  std::string frameText(char kind, uint8_t* bytes) const;
  uint8_t ownSequence() const;

  bool blockFault(const SimFrame& request, uint8_t* answer);

  std::string name_;
  std::string link_;
  Sink sink_;
  int master_ = -1;
  int slave_ = -1;  // kept open so that the master never reads a hang-up
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> delayMs_{0};
  std::atomic<bool> badChecksum_{false};
  std::atomic<bool> echo_{false};
  std::atomic<uint8_t> address_{0};

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::mutex writeLock_;
  std::map<uint16_t, std::vector<uint8_t>> answers_;
  std::map<uint16_t, std::vector<uint8_t>> blockAnswers_;
  struct Fault {
    BlockFault fault;
    bool always;
  };
  std::map<uint16_t, Fault> blockFaults_;
  std::optional<uint8_t> unsolicitedSeq_;
  uint8_t lastSeq_ = 0;
  std::vector<SimFrame> received_;
  std::vector<SimFrame> replies_;
  std::string raw_;
  SimKeyLamps lamps_;

  // Parser (reader thread only).
  std::string text_;
  size_t blockWanted_ = 0;
  SimFrame pending_{};
};
