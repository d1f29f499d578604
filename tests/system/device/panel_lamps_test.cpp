// The key lamps on the whole device (started as scripts/run starts it, in a
// private network namespace), read from the simulated panel board: the audio
// keys show controld's audio state (read from controld by an independent
// client) after every table panelui sends and after controld starts again;
// every lamp panelui drives goes idle when it ends in order, and a panelui
// started after one that locked the panel shows its own lamps; a start beside
// a load lights the preset's F key. KV_LAMP_RESTARTS sets the rounds where a
// scenario repeats (2 by default), KV_LAMP_LOAD the busy loops of the load
// (one a core by default).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "spawn_program.h"

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

constexpr int kLampWithinMs = 5000;
// The window's start-up shows the preset well within this of its window, on
// a loaded machine too.
constexpr int kPresetLitWithinMs = 60000;
// How long a lamp is watched for staying right.
constexpr int kWatchMs = 20000;

int envCount(const char* name, int fallback) {
  const char* text = getenv(name);
  return text && atoi(text) > 0 ? atoi(text) : fallback;
}

long msSince(steady_clock::time_point since) {
  return long(std::chrono::duration_cast<milliseconds>(steady_clock::now() - since).count());
}

// The audio keys' states as controld's audio state makes them: keys 13-16
// show bits 6, 7, 8 and 5 of bus 0's mix, keys 7-10 the same bits of bus 1's
// inverted. Empty without controld's answers.
std::map<int, int> audioKeyStates(const Device& device) {
  constexpr int kBits[4] = {6, 7, 8, 5};
  const int bus0 = device.busMix(0), bus1 = device.busMix(1);
  if (bus0 < 0 || bus1 < 0) return {};
  std::map<int, int> states;
  for (int i = 0; i < 4; ++i) {
    states[13 + i] = bus0 >> kBits[i] & 1;
    states[7 + i] = !(bus1 >> kBits[i] & 1);
  }
  return states;
}

// The audio keys whose lamps differ from the audio state, as "key K: lamp S,
// audio S" lines; empty when every one shows it.
std::string audioLampsWrong(const Device& device) {
  const std::map<int, int> want = audioKeyStates(device);
  const std::map<int, std::string> lamps = device.keyLamps();
  if (want.empty() || lamps.empty()) return "no answer from controld or the panel\n";
  std::string wrong;
  for (const auto& [key, state] : want) {
    const auto it = lamps.find(key);
    const std::string lamp = it == lamps.end() ? "none" : it->second.substr(0, it->second.find(' '));
    if (lamp != std::to_string(state))
      wrong += "key " + std::to_string(key) + ": lamp " + lamp + ", audio " + std::to_string(state) + "\n";
  }
  return wrong;
}

// The audio keys watched for ms, and for five looks at least, one look a
// second: the looks that found a lamp wrong (the last one's text in `last`),
// of `looks`.
int wrongLooks(const Device& device, int ms, int* looks, std::string* last) {
  int wrong = 0;
  *looks = 0;
  for (const auto from = steady_clock::now(); msSince(from) < ms || *looks < 5; ++*looks) {
    const std::string text = audioLampsWrong(device);
    if (!text.empty()) {
      ++wrong;
      *last = text;
    }
    std::this_thread::sleep_for(seconds(1));
  }
  return wrong;
}

// An audio key pressed on the panel: controld toggles the mix and its lamp.
void pressAudioKey(const Device& device, int key) {
  const std::map<int, int> before = audioKeyStates(device);
  ASSERT_FALSE(before.empty());
  device.pressKey(key);
  ASSERT_TRUE(waitFor(
      [&] {
        const std::map<int, int> now = audioKeyStates(device);
        return !now.empty() && now.at(key) != before.at(key);
      },
      kLampWithinMs))
      << "key " << key << " changed no mix";
  std::string wrong;
  EXPECT_TRUE(waitFor([&] { return (wrong = audioLampsWrong(device)).empty(); }, kLampWithinMs))
      << "key " << key << " pressed:\n"
      << wrong;
}

// Audio keys 13 and 14 pressed, then an F key (panelui sends its whole table): the
// audio keys' lamps show the audio state for 20 s after. controld killed and
// started again (its stored table, then panelui's again): the same.
TEST(WholeDevice, AudioKeyLampsShowTheAudioStateAfterEveryTable) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    ASSERT_TRUE(device.presetKeyLit(kPresetLitWithinMs)) << "the window's start-up never showed the preset";
    pressAudioKey(device, 13);
    pressAudioKey(device, 14);

    const int next = device.presetInput() == 2 ? 3 : 2;
    device.pressKey(kF1Key + next);
    ASSERT_TRUE(waitFor([&] { return greenFKey(device.keyLamps()) == next; }, kLampWithinMs))
        << "F" << next + 1 << " took no preset";
    int looks = 0;
    std::string last;
    const int wrong = wrongLooks(device, kWatchMs, &looks, &last);
    EXPECT_EQ(wrong, 0) << "after an F key, in " << wrong << " of " << looks << " looks; the last:\n" << last;
    printf("audio keys 13 and 14 pressed, then F%d: lamps wrong in %d of %d looks over %d s\n", next + 1, wrong, looks,
           kWatchMs / 1000);

    std::map<int, std::string> held = device.keyLamps();
    pid_t running = run.programPid("controld");
    StartedHere controld;
    for (int n = 1; n <= envCount("KV_LAMP_RESTARTS", 2); ++n) {
      const std::string what = "controld started again (" + std::to_string(n) + ")";
      controld.child = device.restartControld(running, BUILD_TREE);
      ASSERT_TRUE(controld.child) << what;
      running = controld.child.pid();
      const auto started = steady_clock::now();
      EXPECT_TRUE(waitFor([&] { return greenFKey(device.keyLamps()) < 0; }, 20000))
          << what << ": controld's own table never showed";
      // panelui's table again: every lamp but the audio keys' as before.
      const bool back = waitFor(
          [&] {
            std::map<int, std::string> lamps = device.keyLamps();
            for (int key = 7; key <= 18; ++key) lamps[key] = held[key];
            return lamps == held;
          },
          30000);
      EXPECT_TRUE(back) << what << ": panelui's lamps never came back";
      const long backMs = msSince(started);
      const int wrongAfter = wrongLooks(device, kWatchMs, &looks, &last);
      EXPECT_EQ(wrongAfter, 0) << what << ": in " << wrongAfter << " of " << looks << " looks; the last:\n" << last;
      printf("%s: panelui's lamps back after %ld ms; audio lamps wrong in %d of %d looks over %d s\n", what.c_str(),
             back ? backMs : -1, wrongAfter, looks, kWatchMs / 1000);
      held = device.keyLamps();
    }
  });
  EXPECT_EQ(status, 0);
}

// The lamps panelui drives and what each shows while nothing it stands for
// is active ("STATE RED GREEN BLUE"): the layer keys, F1-F8, MENU and ONAIR
// white, the T-bar ends off.
std::map<int, std::string> idleLamps() {
  std::map<int, std::string> idle;
  for (int key = 1; key <= 6; ++key) idle[key] = "1 255 255 255";
  for (int key = kF1Key; key < kF1Key + 8; ++key) idle[key] = "1 255 255 255";
  idle[kMenuKey] = idle[kOnAirKey] = "1 255 255 255";
  idle[30] = idle[31] = "0 255 255 255";
  return idle;
}

// The panel locked (MENU held: its lamp red) by a panelui, which then gets
// SIGTERM: it ends in order, and every lamp it drove is idle on the panel
// (the audio keys show the audio state). A new panelui: MENU white while its
// window takes keys (F3 moves the preset and lights green). That one locks
// the panel too and is killed (kill -9): the next one shows MENU white and
// the F keys by the device's preset, from its own state.
TEST(WholeDevice, PaneluiLeavesItsLampsIdleAtItsEndAndANewOneShowsItsOwn) {
  TempDeviceRoot root;
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // panelui's own status is read
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string uiLog = r + "/panelui.log";
    const Device::Launch launch = device.paneluiLaunch(run.programPid("panelui"));
    size_t upBefore = device.paneluiLogSize();
    StartedHere panelui{device.restartPanelui(run.programPid("panelui"))};
    ASSERT_TRUE(panelui.child);
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << readText(uiLog);
    ASSERT_TRUE(device.presetKeyLit(kPresetLitWithinMs)) << "the window's start-up never showed the preset";

    // MENU held on the multiview until its long press locks the panel (its
    // lamp red): a busy window takes its time with the held reports.
    const auto lock = [&](const std::string& what) {
      device.panel("panel key " + std::to_string(kMenuKey) + " 1 0");
      const bool red = waitFor([&] { return device.keyLamp(kMenuKey) == kRed; }, 30000);
      device.panel("panel key " + std::to_string(kMenuKey) + " 2 0");
      ASSERT_TRUE(red) << what << ": MENU shows " << device.keyLamp(kMenuKey);
    };
    lock("the first panelui");

    ASSERT_TRUE(panelui.child.signal(SIGTERM));
    const auto stop = steady_clock::now();
    const int wstatus = panelui.child.wait(30000);
    ASSERT_NE(wstatus, -1) << "panelui still ran 30 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
    const long endedMs = msSince(stop);
    const std::map<int, std::string> lamps = device.keyLamps();
    for (const auto& [key, lamp] : idleLamps()) {
      const auto it = lamps.find(key);
      if (it != lamps.end()) EXPECT_EQ(it->second, lamp) << "key " << key << " after panelui's end";
    }
    ASSERT_TRUE(lamps.count(kMenuKey));
    EXPECT_EQ(audioLampsWrong(device), "") << "after panelui's end";
    printf("panelui ended %ld ms after SIGTERM: MENU %s, F1 %s, layer key 2 %s\n", endedMs,
           lamps.at(kMenuKey).c_str(), lamps.count(kF1Key) ? lamps.at(kF1Key).c_str() : "-",
           lamps.count(2) ? lamps.at(2).c_str() : "-");

    // A new one, after the orderly end.
    upBefore = device.paneluiLogSize();
    panelui.child = device.startPanelui(launch);
    ASSERT_TRUE(panelui.child);
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << readText(uiLog);
    ASSERT_TRUE(device.presetKeyLit(kPresetLitWithinMs)) << "the new window's start-up never showed the preset";
    const int preset = device.presetInput();
    const int next = preset == 2 ? 3 : 2;
    device.pressKey(kF1Key + next);
    EXPECT_TRUE(waitFor([&] { return device.presetInput() == next; }, kLampWithinMs)) << "the window takes keys";
    EXPECT_TRUE(waitFor([&] { return greenFKey(device.keyLamps()) == next; }, kLampWithinMs))
        << "F" << next + 1 << " shows " << device.keyLamp(kF1Key + next);
    EXPECT_EQ(device.keyLamp(kMenuKey), kWhite) << "the new panelui, after the orderly end";

    // Locked again, then killed: the next one shows MENU from its own state.
    lock("the second panelui");
    const pid_t killed = panelui.child.pid();
    upBefore = device.paneluiLogSize();
    panelui.child = device.restartPanelui(killed);
    ASSERT_TRUE(panelui.child);
    ASSERT_TRUE(device.paneluiWindowUpSince(upBefore)) << readText(uiLog);
    const auto up = steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return device.keyLamp(kMenuKey) == kWhite; }, kPresetLitWithinMs))
        << "MENU shows " << device.keyLamp(kMenuKey) << " after a restart";
    const long whiteMs = msSince(up);
    int red = 0;
    for (int look = 0; look < 5; ++look, std::this_thread::sleep_for(seconds(2)))
      if (device.keyLamp(kMenuKey) != kWhite) ++red;
    EXPECT_EQ(red, 0) << "MENU not white in " << red << " of 5 looks";
    EXPECT_TRUE(device.presetKeyLit(kLampWithinMs)) << "the F keys by the preset " << device.presetInput();
    printf("after a kill -9 of a panelui that locked the panel: MENU white %ld ms after the new window\n", whiteMs);
  });
  EXPECT_EQ(status, 0);
}

// Busy loops on the machine's cores, one each by default, for as long as the
// object lives.
struct Load {
  std::vector<Child> loops;
  explicit Load(int count) {
    for (int i = 0; i < count; ++i) loops.push_back(Spawn({"sh", "-c", "while :; do :; done"}).start());
  }
};

// The device started beside a load: once 'ready', the preset's F key lights
// green within a minute. Then, still beside the load, panelui killed, the
// preset changed by a remote client meanwhile and panelui started again: its
// window shows the new preset's F key within a minute, the old one white.
TEST(WholeDevice, TheFKeysShowThePresetAfterAStartBesideALoad) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    const int loops = envCount("KV_LAMP_LOAD", int(sysconf(_SC_NPROCESSORS_ONLN)));
    Load load(loops);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 400000)) << run.output();
    const auto ready = steady_clock::now();
    const bool lit = device.presetKeyLit(kPresetLitWithinMs);
    std::map<int, std::string> lamps = device.keyLamps();
    EXPECT_TRUE(lit) << "the preset " << device.presetInput() << "'s F key; F1 " << lamps[kF1Key] << ", F2 "
                     << lamps[kF1Key + 1];
    printf("beside %d busy loops: the preset's F key lit %ld ms after 'ready'\n", loops, lit ? msSince(ready) : -1);

    pid_t running = run.programPid("panelui");
    StartedHere panelui;
    for (int n = 1; n <= envCount("KV_LAMP_RESTARTS", 2); ++n) {
      const std::string what = "panelui started again beside the load (" + std::to_string(n) + ")";
      const Device::Launch launch = device.paneluiLaunch(running);
      ASSERT_TRUE(signalReported(running, SIGKILL));
      ASSERT_TRUE(waitFor([&] { return !processAlive(running); }, 10000));
      const int before = device.presetInput();
      const int programme = device.programmeInput();
      int next = (before + 1) % 4;
      if (next == programme) next = (next + 1) % 4;  // its F key shows the programme in red
      ASSERT_EQ(device.ask(0x75, 0x02, 0, next).substr(0, 5), "117 2") << what;
      ASSERT_TRUE(waitFor([&] { return device.presetInput() == next; }, kLampWithinMs)) << what;
      const size_t upBefore = device.paneluiLogSize();
      panelui.child = device.startPanelui(launch);
      ASSERT_TRUE(panelui.child) << what;
      running = panelui.child.pid();
      ASSERT_TRUE(device.paneluiWindowUpSince(upBefore, 400000)) << what;
      const auto up = steady_clock::now();
      const bool moved = waitFor(
          [&] {
            lamps = device.keyLamps();
            return greenFKey(lamps) == next && lamps[kF1Key + before].find(kWhite) != std::string::npos;
          },
          kPresetLitWithinMs);
      EXPECT_TRUE(moved) << what << ": F" << next + 1 << " " << lamps[kF1Key + next] << ", F" << before + 1 << " "
                         << lamps[kF1Key + before];
      printf("%s: the preset's F key lit %ld ms after its window\n", what.c_str(), moved ? msSince(up) : -1);
    }
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
