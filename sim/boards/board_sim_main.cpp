// board_sim: the front-panel board on serial port 0 ("/dev/ttyS8"), the
// audio effect board on serial port 1 ("/dev/ttyS3") and the Bluetooth module
// on serial port 2 ("/dev/ttyS5") under the device root, scripted through a
// control FIFO ("<root>/dev/boards.ctl", one command a line) and logging every
// frame and AT line in and out on stdout ("bt < LINE", "bt > ANSWER").
//
//   panel|audio key K STATE STEP     panel|audio knob CH VALUE
//   panel|audio event A B C          panel|audio tbar FLAG POS
//   panel|audio take TYPE ACTION     panel|audio alpha VALUE
//   panel|audio mic SW               panel|audio block SUB HEX [badsum] [len=N]
//   panel|audio frame CMD SUB D0 D1 D2       panel|audio raw TEXT
//   panel|audio answer CMD SUB RSUB D0 D1 D2
//   panel|audio seq N|last           panel|audio silent 0|1
//   panel|audio delay MS             panel|audio badsum 0|1
//   panel|audio devtype TYPE         panel|audio clearlog
//   panel|audio blockfault K silent|other once|always
//   panel|audio clearfaults
//   panel|audio image SUB DEVICE PATH   (the firmware blocks received, rebuilt into PATH)
//   panel leds PATH                  (its key lamps into PATH: "brightness B", then
//                                    "key K STATE RED GREEN BLUE" for each key set)
//   bt i2s N                         bt name TEXT (the rest of the line)
//   bt stat NUMBERS                  (the text of its "+STAT=" answer)
//   bt silent 0|1                    bt delay MS (answers that late)
//   bt cut N (answers cut after N bytes, 0 whole)   bt clearlog   bt reset
// Numbers are decimal or 0x hex.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_sim.h"
#include "bt_sim.h"

namespace {

long num(const std::string& s) { return std::strtol(s.c_str(), nullptr, 0); }

std::vector<uint8_t> hexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

bool run(SimBoard& b, std::vector<std::string> w) {
  auto n = [&](size_t i) { return i < w.size() ? num(w[i]) : 0; };
  const std::string& op = w[1];
  if (op == "key") b.sendKey(uint8_t(n(2)), uint8_t(n(3)), uint8_t(n(4)));
  else if (op == "knob") b.sendKnob(uint8_t(n(2)), uint16_t(n(3)));
  else if (op == "event") b.sendEvent3(uint8_t(n(2)), uint8_t(n(3)), uint8_t(n(4)));
  else if (op == "tbar") b.sendTBar(uint8_t(n(2)), uint16_t(n(3)));
  else if (op == "take") b.sendTake(uint8_t(n(2)), uint8_t(n(3)));
  else if (op == "alpha") b.sendAlpha(uint16_t(n(2)));
  else if (op == "mic") b.sendMicSwitch(uint8_t(n(2)));
  else if (op == "raw") b.sendRaw(w.size() > 2 ? w[2] : "");
  else if (op == "frame") b.sendFrame(uint8_t(n(2)), uint8_t(n(3)), uint8_t(n(4)), uint8_t(n(5)), uint8_t(n(6)));
  else if (op == "answer")
    b.setAnswer(uint8_t(n(2)), uint8_t(n(3)), uint8_t(n(4)), uint8_t(n(5)), uint8_t(n(6)), uint8_t(n(7)));
  else if (op == "seq") {
    if (w.size() > 2 && w[2] == "last") b.setUnsolicitedSequence(std::nullopt);
    else b.setUnsolicitedSequence(uint8_t(n(2)));
  } else if (op == "silent") b.setSilent(n(2) != 0);
  else if (op == "devtype") b.setDeviceType(uint16_t(n(2)));
  else if (op == "clearlog") b.clearLog();
  else if (op == "clearfaults") b.clearBlockFaults();
  else if (op == "blockfault") {
    if (w.size() < 5) return false;
    const auto fault = w[3] == "silent" ? SimBoard::BlockFault::Silent : SimBoard::BlockFault::OtherNumber;
    b.setBlockFault(uint16_t(n(2)), fault, w[4] == "always");
  } else if (op == "image") {
    if (w.size() < 5) return false;
    bool intact = false;
    const std::vector<uint8_t> image = b.firmwareImage(uint8_t(n(2)), uint8_t(n(3)), &intact);
    std::ofstream out(w[4], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    printf("board_sim: %s image %zu bytes, %s\n", b.name().c_str(), image.size(), intact ? "intact" : "damaged");
  }
  else if (op == "leds") {
    if (w.size() < 3) return false;
    const SimKeyLamps lamps = b.keyLamps();
    std::ofstream out(w[2]);
    out << "brightness " << lamps.brightness << "\n";
    for (const auto& [key, l] : lamps.keys)
      out << "key " << key << " " << int(l.state) << " " << int(l.red) << " " << int(l.green) << " " << int(l.blue)
          << "\n";
  }
  else if (op == "delay") b.setAnswerDelayMs(int(n(2)));
  else if (op == "badsum") b.setBadChecksum(n(2) != 0);
  else if (op == "block") {
    bool bad = false;
    std::optional<uint16_t> len;
    for (size_t i = 4; i < w.size(); ++i) {
      if (w[i] == "badsum") bad = true;
      else if (w[i].rfind("len=", 0) == 0) len = uint16_t(num(w[i].substr(4)));
    }
    b.sendBlock(uint8_t(n(2)), hexBytes(w.size() > 3 ? w[3] : ""), bad, len);
  } else return false;
  return true;
}

bool runBt(SimBtModule& bt, const std::vector<std::string>& w, const std::string& line) {
  const std::string& op = w[1];
  const long n = w.size() > 2 ? num(w[2]) : 0;
  if (op == "i2s") {
    bt.setI2s(int(n));
  } else if (op == "name") {
    const size_t at = line.find_first_not_of(' ', line.find("name") + 4);
    bt.setName(at == std::string::npos ? "" : line.substr(at));
  } else if (op == "stat") {
    bt.setStat(w.size() > 2 ? w[2] : "");
  } else if (op == "silent") {
    bt.setSilent(n != 0);
  } else if (op == "delay") {
    bt.setAnswerDelayMs(uint32_t(n));
  } else if (op == "cut") {
    bt.setCutAnswers(size_t(n));
  } else if (op == "clearlog") {
    bt.clearLog();
  } else if (op == "reset") {
    bt.reset();
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("DEVICE_ROOT");
  std::string root = argc > 1 ? argv[1] : env ? env : "";
  if (root.empty()) {
    fprintf(stderr, "usage: board_sim DEVICE_ROOT (or DEVICE_ROOT set)\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  mkdir((root + "/dev").c_str(), 0755);
  SimBoard panel("panel", root + "/dev/ttyS8");
  SimBoard audio("audio", root + "/dev/ttyS3");
  SimBtModule bt(root + "/dev/ttyS5");
  audio.setAddress(1);
  if (!panel.ok() || !audio.ok() || !bt.ok()) {
    fprintf(stderr, "board_sim: cannot create the pseudo-terminals under %s/dev\n", root.c_str());
    return 1;
  }
  panel.setEcho(true);
  audio.setEcho(true);
  bt.setEcho(true);
  const std::string control = root + "/dev/boards.ctl";
  unlink(control.c_str());
  if (mkfifo(control.c_str(), 0666) != 0) {
    perror("board_sim: mkfifo");
    return 1;
  }
  printf("board_sim: panel on %s/dev/ttyS8, audio on %s/dev/ttyS3, bt on %s/dev/ttyS5, commands to %s\n",
         root.c_str(), root.c_str(), root.c_str(), control.c_str());
  fflush(stdout);
  // Opened for reading and writing, the FIFO always has a writer: it never
  // reads as ended, so a command written just as the writer before closed is
  // not lost between two opens.
  std::fstream in(control, std::ios::in | std::ios::out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    SimBoard* b = w[0] == "panel" ? &panel : w[0] == "audio" ? &audio : nullptr;
    const bool done = w.size() >= 2 && (w[0] == "bt" ? runBt(bt, w, line) : b && run(*b, w));
    if (!done) printf("board_sim: unknown command: %s\n", line.c_str());
    else printf("board_sim: %s\n", line.c_str());
    fflush(stdout);
  }
  perror("board_sim: reading the command FIFO");
  return 1;
}
