// A simulated Bluetooth audio module (an A2DP sink with an AT command port) on
// the far side of a pseudo-terminal whose terminal side is linked at the
// device's serial path. Every command is a text line ending in CR LF; the
// module logs each line and answers in its own dialect:
//
//   AT+I2SCFG            +I2SCFG=<value>            AT+I2SCFG=<n>   OK (stored)
//   AT+NAME              +NAME=<name>               AT+NAME=<text>,<flag>   OK (text stored)
//   AT+STAT              +STAT=<numbers>            AT+BTEN=<n>, AT+PAIR=<n>   OK
//   AT+DSCA, AT+REBOOT   OK                         AT+RESTORE      OK (factory name and I2S value)
//   anything else        ERROR
//
// Every answer line ends in CR LF; a query's answer is followed by "OK". The
// script can make it late (each answer goes out a set time after its
// command), silent, or cut (only the first bytes of each answer go out).
//
// Two ways to run it: on its own reader thread in real time (the standalone
// board simulator, system tests, benchmarks), or driven by its owner, who
// calls poll() to take the lines written so far and send the answers that
// are due by the given clock (unit tests on a virtual clock, which call it
// from the clock's sleep hook so that an answer is there when the daemon's
// wait ends).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimBtModule {
 public:
  enum class Mode { Thread, Driven };
  using Clock = std::function<uint32_t()>;  // milliseconds
  // link_path: host path where the terminal side appears (e.g.
  // $DEVICE_ROOT/dev/ttyS5). now_ms: the clock that times late answers (the
  // steady clock when empty).
  explicit SimBtModule(std::string link_path, Mode mode = Mode::Thread, Clock now_ms = {});
  ~SimBtModule();
  SimBtModule(const SimBtModule&) = delete;
  SimBtModule& operator=(const SimBtModule&) = delete;
  bool ok() const { return master_ >= 0; }

  // Driven mode: reads what arrived and sends what is due.
  void poll();

  // Script.
  static constexpr int kFactoryI2s = 0;
  static constexpr const char* kFactoryName = "BT-AUDIO";
  void setI2s(int value);
  int i2s() const;
  void setName(const std::string& name);
  std::string name() const;
  void setStat(const std::string& numbers);  // the text after "+STAT="
  void setSilent(bool silent) { silent_ = silent; }
  void setAnswerDelayMs(uint32_t ms) { delayMs_ = ms; }
  void setCutAnswers(size_t bytes) { cut_ = bytes; }  // 0: whole answers
  void reset();                                       // factory state, answering at once, empty log

  // What it received: every command line without its CR LF, in order.
  std::vector<std::string> lines() const;
  void clearLog();
  bool waitLines(size_t n, int timeout_ms) const;  // real time, thread mode

  void setEcho(bool on) { echo_ = on; }  // each line in and out on stdout

 private:
  struct Pending {
    uint32_t due;
    std::string bytes;
  };
  void readLoop();
  void drainInput();
  void sendDue();
  void onLine(const std::string& line);
  std::string answerTo(const std::string& line);
  uint32_t now() const;

  std::string link_;
  Mode mode_;
  Clock clock_;
  int master_ = -1;
  int slave_ = -1;  // kept open so that the master never reads a hang-up
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<uint32_t> delayMs_{0};
  std::atomic<size_t> cut_{0};
  std::atomic<bool> echo_{false};

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  int i2s_ = kFactoryI2s;
  std::string name_ = kFactoryName;
  std::string stat_ = "1,0,0,0,0,0,0,0";
  std::vector<std::string> lines_;
  std::deque<Pending> pending_;
  std::string text_;  // the line being received
};
