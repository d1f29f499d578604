// One show on the device scripts/run started: its files, the simulated
// panel, controld's UDP port, and how long a take takes to reach the stream.
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "fpga_state.h"
#include "stream_frames.h"

bool waitFor(const std::function<bool()>& done, int ms);
std::string readText(const std::string& path);
// A file's size in bytes; -1 when it is not there.
long fileSize(const std::string& path);
// Whether a centre colour is input `input`'s flat colour.
bool shows(const CentreSample& s, int input);

// The label windows of the multiview's REC and ON AIR indicators, and their
// icons' style while their clock runs.
constexpr int kRecIcon = 11, kOnAirIcon = 12;
constexpr int kRunningStyle = 2;
// The input whose F key is green in a list of lamps (F1 for input 0), -1
// when none.
int greenFKey(const std::map<int, std::string>& lamps);

// A label window as controld uploaded it to the simulated FPGA; an empty one
// (style 0, no bytes) when it is not shown.
FpgaLabel shownLabel(int window);

// The panel's F1 (F1-F8 follow), MENU, ONAIR and RECORD keys, and the
// colours keyLamp reads.
constexpr int kF1Key = 19, kMenuKey = 27, kOnAirKey = 28, kRecordKey = 29;
inline const std::string kRed = "255 0 0", kGreen = "0 255 0", kWhite = "255 255 255";

class Device {
 public:
  explicit Device(const std::string& root) : root_(root) {}
  std::string path(const std::string& device_path) const { return root_ + device_path; }

  // One line to the simulated boards' control FIFO.
  void panel(const std::string& line) const;
  // A front-panel key pressed and released.
  void pressKey(int key) const;
  // A key's lamp on the simulated panel as the board last had it set:
  // "RED GREEN BLUE" in decimal; empty when it was never set or the board did
  // not answer within 2 s.
  std::string keyLamp(int key) const;
  // Every lamp the simulated panel has had set: key -> "STATE RED GREEN
  // BLUE" in decimal; empty when the board did not answer within 2 s.
  std::map<int, std::string> keyLamps() const;
  // Whether the F key of the device's preset input shows green within ms:
  // the window's start-up has sent its lamps.
  bool presetKeyLit(int ms) const;
  // The lamps once two looks 2 s apart agree; the last look after ms.
  std::map<int, std::string> steadyLamps(int ms) const;
  // One request through the Python protocol client; the reply frames it
  // printed, "command sub d0 d1 d2" each.
  std::string ask(int command, int sub, int d0 = 0, int d1 = 0) const;
  // The mix mask of audio bus `bus` (0 or 1) as controld answers it to an
  // independent client (0x81 sub 13); -1 without an answer.
  int busMix(int bus) const;
  // The bytes of a take request (preset to programme), built by the protocol client.
  std::string takeRequest() const;
  // The input the programme or preset composition shows full screen (-1: none).
  int programmeInput() const;
  int presetInput() const;
  std::string streamRecording() const { return path("/rtmp/rec/programme.flv"); }
  // Whether nginx's recording of the stream is being written: its size grows
  // between two looks 2 s apart, within bound_ms (a new publish starts it
  // afresh).
  bool streamGrows(int bound_ms = 20000) const;
  // Whether the engine has the simulated programme sound card capturing:
  // opened, started and resumed.
  bool programmeSoundCaptured() const;
  // The recordings on one simulated disk, oldest first.
  std::vector<std::string> recordings(const std::string& disk) const;
  // The count-up clocks as controld answers 0xF1 0xB2 to an independent
  // client: {run state, seconds} of clock 0 (REC) and clock 1 (ON AIR);
  // empty without an answer.
  std::vector<std::pair<int, int>> clocks() const;
  // RECORD pressed until a recording is on `disk` and controld's REC clock
  // runs: a press while the engine has not yet seen the disk shows a message
  // and records nothing. Whether that came within five presses.
  bool startRecording(const std::string& disk = "sda1") const;
  // ONAIR pressed, then RECORD as above: whether both of controld's clocks run.
  bool startStreamAndRecording() const;
  // controld ended as a crash ends it (SIGKILL), then started again as
  // scripts/run starts it (`tree`'s program, the device root, the simulated
  // board, its log appended to); the new one, none when it did not start.
  // The old one's published FPGA labels are removed first.
  Child restartControld(pid_t running, const std::string& tree) const;
  // panelui ended as a crash ends it (SIGKILL), then started again as
  // scripts/run started it (the same program and environment, its output
  // appended to its log); the new one, none when it did not start.
  Child restartPanelui(pid_t running) const;
  // How a running panelui was started (its program and environment), to
  // start another the same way once it ended; empty when unread.
  struct Launch {
    std::string program;
    std::vector<std::string> environment;
  };
  Launch paneluiLaunch(pid_t running) const;
  Child startPanelui(const Launch& launch) const;
  // panelui's log as it stands, and whether a window came up past that mark
  // (its "---obj/objUrl=" line, the main page loaded) within ms: a new
  // panelui takes minutes on a busy machine.
  size_t paneluiLogSize() const { return readText(path("/panelui.log")).size(); }
  bool paneluiWindowUpSince(size_t mark, int ms = 240000) const;
  // One step of the operator's output pages (output_scenarios.py: touches
  // through xdotool on panelui's window on `display`, the panel's keys
  // through the simulated board); its exit status, 0 when done. Its pictures
  // go to the screens folder of the test's working directory.
  int outputPageStep(const std::string& display, const std::string& step) const;
  // The NDI output switched on on its page from the multiview of a panelui
  // just started, as the operator does, until another process on the
  // network finds the sender: empty when it did, else what went wrong.
  std::string startNdiOutput(const std::string& display) const;
  // The multiview as the engine captured it, as RGB: its preview JPEG taken
  // afresh (the engine writes the next one once the last is gone). Empty
  // when none comes within ms.
  std::vector<uint8_t> multiview(int* width, int* height, int ms) const;

 private:
  std::string root_;
};

// A program the test started itself (no job of the script): ended with the test.
struct StartedHere {
  Child child;
  ~StartedHere();  // SIGTERM, and the wait; SIGKILL after kEndInOrderMs
  static constexpr int kEndInOrderMs = 60000;
};

// What a take changed in the stream, in seconds of stream from the last
// packet written before it: `change` when the first frame no longer shows
// the old input, `shown` when the first frame shows the new one (-1: none
// within the wait); `fpga`: wall-clock seconds until the simulated FPGA had
// the new input on the programme (it switches at the end of its transition).
struct TakeTimes {
  double change = -1, shown = -1, fpga = -1;
  std::string seen;  // the last centre colour seen while waiting
};
TakeTimes takeTimes(const Device& device, int from, int to, const std::function<void()>& take);

// The device's network link in the test's network namespace: eth0 (a veth)
// with kDeviceAddress, by which the engine names its NDI sender. What `ip`
// said when it could not be made; empty when made.
constexpr char kDeviceAddress[] = "192.168.1.20";
std::string addNetworkLink();
// Whether another process on the network (this one) finds the engine's NDI
// sender, named "KOVA <kDeviceAddress>"; the names it found go to `seen`, a
// line each.
bool ndiSenderFound(std::string* seen);

// Sends one datagram to controld's port 1000 and waits for its reply.
bool sendAndAwaitReply(const std::string& frame);
