/*
 * Starts, drives and observes a simulated device from a test. Input goes out as lines to the
 * panel's control file, as requests through a Python client, or as one UDP datagram. Results are
 * read back from what the programs leave behind: logs, recordings, the FPGA's state and label
 * files, a preview JPEG. Nothing here is told when such a result is ready, so nearly every check
 * is a condition polled by waitFor until a deadline. The restart functions hold to an order: kill,
 * wait until the process has gone, then start its successor.
 */
#include "device_show.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "castkit_api.h"
#include "command.h"
#include "device_run.h"
#include "fpga_state.h"
#include "hdmi_frames.h"
#include "multiview_previews.h"
#include "spawn_program.h"

namespace fs = std::filesystem;

// Looks every 200 ms and once more after the deadline, so `done` runs at least once even with ms
// at 0. The deadline is checked only between calls: a slow `done` can overrun it.
bool waitFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return done();
}

// A file that cannot be opened gives an empty string, which polling callers take as "not there
// yet".
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The error_code overload keeps a missing file from throwing. As -1 is below any real size, a file
// that appears between two looks counts as growth in streamGrows.
long fileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : long(size);
}

// Each channel may be off by up to 19, as video encoding does not keep colours exact: a wanted 200
// accepts 181 to 219.
bool shows(const CentreSample& s, int input) {
  const Rgb want = sim_input_colour(input);
  return std::abs(s.r - want.r) < 20 && std::abs(s.g - want.g) < 20 && std::abs(s.b - want.b) < 20;
}

// Labels that cannot be read look the same as a window not shown, so this can be polled before
// anything is published.
FpgaLabel shownLabel(int window) {
  std::vector<FpgaLabel> labels;
  if (fpga_labels_read(&labels))
    for (const FpgaLabel& l : labels)
      if (l.window == window) return l;
  return FpgaLabel{};
}

// The temporary stream is closed at the end of the statement, which flushes the line before the
// caller goes on.
void Device::panel(const std::string& line) const { std::ofstream(path("/dev/boards.ctl")) << line << "\n"; }

void Device::pressKey(int key) const {
  panel("panel key " + std::to_string(key) + " 1 0");
  panel("panel key " + std::to_string(key) + " 2 0");
}

// An entry "1 0 255 0" is cut after its first space to "0 255 0", which can be compared with
// kGreen directly. Each call asks the board for the whole list again.
std::string Device::keyLamp(int key) const {
  const std::map<int, std::string> lamps = keyLamps();
  const auto it = lamps.find(key);
  // "STATE RED GREEN BLUE": the colour follows the state.
  return it == lamps.end() ? std::string() : it->second.substr(it->second.find(' ') + 1);
}

std::map<int, std::string> Device::keyLamps() const {
  // The counter gives each request its own file, so a late answer to one that timed out is not
  // taken for the current one.
  static int asked = 0;
  const std::string list = path("/tmp/lamps." + std::to_string(++asked));
  panel("panel leds " + list);
  std::string text;
  if (!waitFor(
          [&] {
            text = readText(list);
            // A file caught in mid-line is read again. The search for a newline comes first
            // because back() must not be called on an empty text.
            return text.find('\n') != std::string::npos && text.back() == '\n';
          },
          2000))
    return {};
  fs::remove(list);
  std::map<int, std::string> lamps;
  // "key 19 1 0 255 0" becomes lamps[19] = "1 0 255 0". Lines of another form are skipped, and for
  // a repeated key the last line wins.
  const std::regex lamp("key ([0-9]+) ([0-9]+ [0-9]+ [0-9]+ [0-9]+)\n");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), lamp); it != std::sregex_iterator(); ++it)
    lamps[std::stoi((*it)[1])] = (*it)[2];
  return lamps;
}

// The lowest green key wins: with only key 21 green the result is 21 - 19 = 2.
int greenFKey(const std::map<int, std::string>& lamps) {
  for (int input = 0; input < 8; ++input) {
    const auto it = lamps.find(kF1Key + input);
    if (it != lamps.end() && it->second.substr(it->second.find(' ') + 1) == kGreen) return input;
  }
  return -1;
}

bool Device::presetKeyLit(int ms) const {
  return waitFor(
      [&] {
        // Both calls return -1 for "none", so without the check on `input` an unread preset and a
        // dark panel would pass as a match.
        const int input = presetInput();
        return input >= 0 && greenFKey(keyLamps()) == input;
      },
      ms);
}

std::map<int, std::string> Device::steadyLamps(int ms) const {
  std::map<int, std::string> last = keyLamps(), now;
  waitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        now = keyLamps();
        const bool steady = now == last;
        // Each look is compared with the one just before it, not with the first. Two empty answers
        // also compare equal, so an empty result can mean that the board did not answer.
        last = now;
        return steady;
      },
      ms);
  return last;
}

bool Device::programmeSoundCaptured() const {
  return readText(path("/sim/alsa/card1.log")).find(" pause 0") != std::string::npos;
}

// Numbers travel in decimal both ways: a reply to command 0xA2, sub 24 is printed as a line
// starting "162 24 ".
std::string Device::ask(int command, int sub, int d0, int d1) const {
  return command_output(std::string("cd '") + PEER_DIR +
                        "' && python3 -c 'import sys; from kova_peer import *; p = Peer(); "
                        "[print(f.command, f.sub, *f.data) for f in p.ask(request(0, 1, " +
                        std::to_string(command) + ", " + std::to_string(sub) + ", " + std::to_string(d0) + ", " +
                        std::to_string(d1) + "), first=3.0)]'");
}

// Reads five numbers per frame and passes over frames for another command or bus. The mask comes
// low byte first: d1 = 5 and d2 = 1 give 5 + 256 = 261.
int Device::busMix(int bus) const {
  std::istringstream in(ask(0x81, 13, bus));
  for (int command, sub, d0, d1, d2; in >> command >> sub >> d0 >> d1 >> d2;)
    if (command == 0x81 && sub == 13 && d0 == bus) return d1 | d2 << 8;
  return -1;
}

// Each clock takes five bytes: the state in the low four bits of the first, hours in two bytes
// with the high one first, then minutes and seconds. Bytes 1 0 1 2 3 read as state 1 at 3600 + 120
// + 3 = 3723 s.
std::vector<std::pair<int, int>> Device::clocks() const {
  const std::string text = command_output(
      std::string("cd '") + PEER_DIR +
      "' && python3 -c 'from kova_peer import *; f, b = Peer().read_block(0xB2); "
      "[print(b[5 * c] & 15, (b[5 * c + 1] << 8 | b[5 * c + 2]) * 3600 + b[5 * c + 3] * 60 + b[5 * c + 4]) "
      "for c in (0, 1)] if b and len(b) >= 10 else None' 2>/dev/null");
  std::vector<std::pair<int, int>> out;
  std::istringstream in(text);
  for (int state, seconds; in >> state >> seconds;) out.emplace_back(state, seconds);
  return out.size() == 2 ? out : std::vector<std::pair<int, int>>{};
}

bool Device::streamGrows(int bound_ms) const {
  long last = fileSize(streamRecording());
  return waitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long now = fileSize(streamRecording());
        const bool grew = now > last;
        // Updated even when the file shrank, so a recording begun afresh is measured from its new,
        // smaller size.
        last = now;
        return grew;
      },
      bound_ms);
}

bool Device::startRecording(const std::string& disk) const {
  const auto recClockRuns = [&] {
    const std::vector<std::pair<int, int>> c = clocks();
    return c.size() == 2 && c[0].first == 1;
  };
  for (int press = 0; press < 5; ++press) {
    pressKey(kRecordKey);
    // Both halves are needed: a recording left from earlier already satisfies the first, and then
    // only the clock tells that one is running. Five presses of 8 s bound the wait to roughly 40
    // s.
    if (waitFor([&] { return !recordings(disk).empty() && recClockRuns(); }, 8000)) return true;
  }
  return false;
}

bool Device::startStreamAndRecording() const {
  pressKey(kOnAirKey);
  return startRecording() && waitFor(
                                 [&] {
                                   const std::vector<std::pair<int, int>> c = clocks();
                                   return c.size() == 2 && c[1].first == 1;
                                 },
                                 8000);
}

Child Device::restartControld(pid_t running, const std::string& tree) const {
  if (!signalReported(running, SIGKILL)) return Child();
  // The old process must be gone before its labels are removed, or it could publish them again.
  if (!waitFor([&] { return !processAlive(running); }, 10000)) return Child();
  // What the simulated FPGA publishes from here on is the new controld's.
  fs::remove(path(kFpgaLabelsFile));
  // sim-bin is put ahead of the inherited PATH, so its programs are found before the system's of
  // the same name.
  const char* search = getenv("PATH");
  // Its output goes on at the end of the log, as the old one's went.
  return Spawn({tree + "/daemon/core/controld"})
      .env(
          {"DEVICE_ROOT=" + root_, "DEVICE_SIM=1", "PATH=" + root_ + "/sim-bin:" + (search ? search : "/usr/bin:/bin")})
      .outputTo(path("/controld.log"), true)
      .start();
}

StartedHere::~StartedHere() {
  // panelui ends in order on SIGTERM, within its own bounds; one that hangs
  // is killed.
  if (child.signal(SIGTERM) && child.wait(kEndInOrderMs) == -1) child.kill();
}

// Reads /proc, so it must be called while the process still lives; its environment and program
// link cannot be read afterwards.
Device::Launch Device::paneluiLaunch(pid_t running) const {
  const std::string proc = "/proc/" + std::to_string(running);
  const std::string environ = readText(proc + "/environ");
  std::error_code ec;
  Launch launch{fs::read_symlink(proc + "/exe", ec).string(), {}};
  if (environ.empty() || ec) return Launch{};
  // Entries are separated by NUL bytes. "A=1", NUL, "B=2", NUL gives entries at 0 and 4, then `at`
  // is 8, the size, and the loop ends without an empty entry.
  for (size_t at = 0, end; at < environ.size(); at = end + 1) {
    end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    launch.environment.push_back(environ.substr(at, end - at));
  }
  return launch;
}

Child Device::startPanelui(const Launch& launch) const {
  if (launch.program.empty()) return Child();
  return Spawn({launch.program}).wholeEnv(launch.environment).outputTo(path("/panelui.log"), true).start();
}

Child Device::restartPanelui(pid_t running) const {
  // Taken before the kill, since /proc holds nothing to copy once the process has ended.
  const Launch launch = paneluiLaunch(running);
  if (launch.program.empty() || !signalReported(running, SIGKILL)) return Child();
  if (!waitFor([&] { return !processAlive(running); }, 10000)) return Child();
  return startPanelui(launch);
}

// The log is appended to across restarts, so `mark` has to be its size from before the start;
// otherwise the line of an earlier panelui would match.
bool Device::paneluiWindowUpSince(size_t mark, int ms) const {
  return waitFor([&] { return readText(path("/panelui.log")).find("---obj/objUrl=", mark) != std::string::npos; }, ms);
}

// Uses write, not print, so that no newline is added to the frame's bytes.
std::string Device::takeRequest() const {
  return command_output(std::string("cd '") + PEER_DIR +
                        "' && python3 -c 'import sys; from kova_peer import *; "
                        "sys.stdout.write(request(0, 2, 0x78, 0, 0, 0).decode())'");
}

int Device::programmeInput() const {
  FpgaVideoState s;
  if (!fpga_state_read(&s)) return -1;
  // Full screen means layer 0 on and layer 1 off; with both on there is no single input to name,
  // and the result is -1.
  const FpgaLayerState& l = s.layer(true, 0);
  return l.on && !s.layer(true, 1).on ? l.input : -1;
}

int Device::presetInput() const {
  FpgaVideoState s;
  if (!fpga_state_read(&s)) return -1;
  const FpgaLayerState& l = s.layer(false, 0);
  return l.on && !s.layer(false, 1).on ? l.input : -1;
}

// The screens folder is passed as an absolute path because the command changes directory first. A
// step ended by a signal has no exit status and gives -1.
int Device::outputPageStep(const std::string& display, const std::string& step) const {
  std::ostringstream cmd;
  cmd << "cd '" << UI_PEER_DIR << "' && PYTHONPATH='" << PEER_DIR << "' python3 output_scenarios.py " << step
      << " --display " << display << " --control '" << path("/dev/boards.ctl") << "' --sim-log '" << path("/boards.log")
      << "' --shots '" << (fs::current_path() / "screens").string() << "'";
  const int status = system(cmd.str().c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Device::startNdiOutput(const std::string& display) const {
  if (const int status = outputPageStep(display, "ndi_on_at_start"))
    return "the NDI page's step ended with status " + std::to_string(status);
  // ndiSenderFound clears this on each look, so the message lists the names of the last search
  // only.
  std::string seen;
  if (!waitFor([&] { return ndiSenderFound(&seen); }, 20000)) return "no NDI sender found; found:\n" + seen;
  return "";
}

std::vector<uint8_t> Device::multiview(int* width, int* height, int ms) const {
  const std::string jpeg = path(kPreviewJpegFile);
  // Removing the old picture is what makes the one found next a fresh capture.
  fs::remove(jpeg);
  if (!waitFor([&] { return fs::exists(jpeg); }, ms)) return {};
  // Taken aside first: the engine may write the next one meanwhile.
  const std::string taken = jpeg + ".taken.jpg";
  fs::rename(jpeg, taken);
  if (sscanf(command_output("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + taken + "'").c_str(),
             "%d,%d", width, height) != 2)
    return {};
  const std::string rgb = command_output("ffmpeg -nostdin -v error -i '" + taken + "' -f rawvideo -pix_fmt rgb24 -");
  // rgb24 holds three bytes per pixel, so 960 x 540 must give 1,555,200 bytes. Callers index by
  // width and height, and a short decode would send them past the end.
  if (rgb.size() != size_t(*width) * size_t(*height) * 3) return {};
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

std::vector<std::string> Device::recordings(const std::string& disk) const {
  std::vector<std::string> files;
  const fs::path folder = path("/media/udisk/" + disk + "/kova-brel/record");
  std::error_code ec;
  // With the error_code a missing folder yields an empty list instead of an exception. Directory
  // order is unspecified, hence the sort by path.
  for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TakeTimes takeTimes(const Device& device, int from, int to, const std::function<void()>& take) {
  TakeTimes t;
  // Read before the take, as the zero point for `change` and `shown`. Without any video yet the
  // function returns at once, all times -1, and `take` is not run.
  const double last_before = lastVideoTime(device.streamRecording());
  if (last_before < 0) return t;
  const auto start = std::chrono::steady_clock::now();
  take();
  if (waitFor([&] { return device.programmeInput() == to; }, 5000))
    t.fpga = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  waitFor(
      [&] {
        // Each look starts again from last_before, so no frame is missed between looks. With
        // last_before at 12.0, a blended frame at 12.4 sets `change` to 0.4, and the first frame
        // in the new colour at 12.9 sets `shown` to 0.9.
        const std::vector<CentreSample> now = centreColours(device.streamRecording(), last_before);
        for (const CentreSample& s : now) {
          if (t.change < 0 && !shows(s, from)) t.change = s.seconds - last_before;
          if (shows(s, to)) {
            t.shown = s.seconds - last_before;
            return true;
          }
        }
        if (!now.empty())
          t.seen =
              std::to_string(now.back().r) + " " + std::to_string(now.back().g) + " " + std::to_string(now.back().b);
        return false;
      },
      20000);
  return t;
}

// The steps are chained with &&, so the first failure decides the status. A second call in the
// same namespace fails, as eth0 then exists.
std::string addNetworkLink() {
  const CommandResult link = run_command(std::string("ip link add eth0 type veth peer name eth0p && ip addr add ") +
                                         kDeviceAddress + "/24 dev eth0 && ip link set eth0 up 2>&1");
  return link.status == 0 ? std::string() : link.output + " (status " + std::to_string(link.status) + ")";
}

bool ndiSenderFound(std::string* seen) {
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  castkit_ndi_find_source(&list, &count, 5);
  seen->clear();
  for (unsigned i = 0; list && i < count; ++i) {
    *seen += std::string(list[i].name) + "\n";
    if (std::string(list[i].name) == std::string("KOVA ") + kDeviceAddress) return true;
  }
  return false;
}

// The take is timed from the moment it leaves, not from an interpreter's start.
bool sendAndAwaitReply(const std::string& frame) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1000);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Without a receive timeout a lost datagram would block recv for good; with it, 5 s of silence
  // returns false.
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char reply[1200];
  const bool ok =
      sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(frame.size()) &&
      recv(fd, reply, sizeof reply, 0) > 0;
  close(fd);
  return ok;
}
