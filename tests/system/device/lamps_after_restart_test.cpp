// The key lamps panelui drives on the whole device (started as scripts/run
// starts it, in a private network namespace), read from the simulated panel
// board: each comes back as panelui holds it when controld is killed and
// started again, a panelui started after one killed on air shows the lamp of
// a stream that no longer runs as white, and the F keys follow a preset
// source a remote client of controld's UDP port set. The stream is checked
// in nginx's recording of it. KV_LAMP_RESTARTS sets how many times each
// scenario restarts or changes (3 by default; more by hand).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

constexpr int kF1 = kF1Key;
constexpr int kLampWithinMs = 5000;
// Longer than the new window takes from its appearance to its second tick.
constexpr int kHoldMs = 8000;

int restarts() {
  const char* text = getenv("KV_LAMP_RESTARTS");
  return text && atoi(text) > 0 ? atoi(text) : 3;
}

std::string tail(const std::string& text, size_t n) { return text.size() > n ? text.substr(text.size() - n) : text; }

long msSince(steady_clock::time_point since) {
  return long(std::chrono::duration_cast<milliseconds>(steady_clock::now() - since).count());
}

// The lamps as "key K: STATE RED GREEN BLUE" lines, for messages.
std::string lampText(const std::map<int, std::string>& lamps) {
  std::string text;
  for (const auto& [key, lamp] : lamps) text += "key " + std::to_string(key) + ": " + lamp + "\n";
  return text;
}

// ONAIR pressed: the lamp red and nginx receiving the stream.
void goOnAir(const Device& device, const std::string& what) {
  device.pressKey(kOnAirKey);
  ASSERT_TRUE(waitFor([&] { return device.keyLamp(kOnAirKey) == kRed; }, kLampWithinMs))
      << what << ": ONAIR shows " << device.keyLamp(kOnAirKey);
  ASSERT_TRUE(device.streamGrows()) << what << ": nginx receives the stream";
}

// controld killed while the stream runs, started again as scripts/run starts
// it: controld lights the panel from its stored table (ONAIR white), and
// panelui gives it every lamp again as it held them (the panel had seen only
// single-key changes since the start-up: the multiview's, ONAIR's). The
// stream goes on meanwhile.
TEST(WholeDevice, EveryLampComesBackAfterControldStartsAgain) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    goOnAir(device, "ONAIR once up");
    // The window's start-up has sent its lamps (on a loaded machine well
    // after the press), and every lamp the press moved is set.
    ASSERT_TRUE(device.presetKeyLit(60000)) << "the preset's F key never lit";
    const std::map<int, std::string> held = device.steadyLamps(20000);
    ASSERT_FALSE(held.empty());

    pid_t running = run.programPid("controld");
    StartedHere controld;
    for (int n = 1; n <= restarts(); ++n) {
      const std::string what = "controld started again (" + std::to_string(n) + ")";
      controld.child = device.restartControld(running, BUILD_TREE);
      ASSERT_TRUE(controld.child) << what;
      running = controld.child.pid();
      const auto started = steady_clock::now();
      // Its stored table first (ONAIR white), as it powers on.
      EXPECT_TRUE(waitFor([&] { return device.keyLamp(kOnAirKey) == kWhite; }, 20000))
          << what << ": controld's own table never showed";
      const long storedAfter = msSince(started);
      std::map<int, std::string> lamps;
      const bool back = waitFor(
          [&] {
            lamps = device.keyLamps();
            return lamps == held;
          },
          30000);
      const long ms = msSince(started);
      EXPECT_TRUE(back) << what << ": the panel shows\n"
                        << lampText(lamps) << "where panelui holds\n"
                        << lampText(held) << tail(readText(r + "/controld.log"), 3000);
      std::this_thread::sleep_for(seconds(5));
      EXPECT_EQ(device.keyLamp(kOnAirKey), kRed) << what << ": 5 s after it came back";
      EXPECT_TRUE(device.streamGrows()) << what << ": nginx receives the stream";
      printf("%s: its own table after %ld ms, every lamp back after %ld ms\n", what.c_str(), storedAfter,
             back ? ms : -1);
    }
  });
  EXPECT_EQ(status, 0);
}

// panelui killed (kill -9) while on air, the stream ending with it, and a new
// one started as scripts/run starts it: once it is up the ONAIR lamp is white
// and stays white for over a minute while nothing streams, though the F keys
// send the whole table meanwhile. controld still holds the killed one's red
// when the new one asks for the table at its start; in odd rounds controld is
// held (stopped) for kHoldMs as the new window comes up, so that, as a busy
// controld does, it answers only after the window's second tick has set the
// lamp white.
TEST(WholeDevice, APaneluiStartedAfterOneKilledOnAirShowsTheLampWhite) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string uiLog = r + "/panelui.log";

    pid_t running = run.programPid("panelui");
    StartedHere panelui;
    for (int n = 1; n <= restarts(); ++n) {
      const std::string what = "panelui started again (" + std::to_string(n) + ")";
      goOnAir(device, what + ": before");
      const size_t upBefore = device.paneluiLogSize();
      panelui.child = device.restartPanelui(running);
      ASSERT_TRUE(panelui.child) << what;
      running = panelui.child.pid();
      const auto started = steady_clock::now();
      ASSERT_TRUE(device.paneluiWindowUpSince(upBefore))
          << what << ": its window is not up\n"
          << tail(readText(uiLog), 3000);
      if (n % 2 == 1) {
        ASSERT_TRUE(signalReported(run.programPid("controld"), SIGSTOP));
        std::this_thread::sleep_for(milliseconds(kHoldMs));
        ASSERT_TRUE(signalReported(run.programPid("controld"), SIGCONT));
      }
      EXPECT_TRUE(waitFor([&] { return device.keyLamp(kOnAirKey) == kWhite; }, 30000))
          << what << ": ONAIR shows " << device.keyLamp(kOnAirKey);
      const long whiteAfter = msSince(started);

      // Over a minute: each F key pressed in turn sends the table.
      const long streamed = fileSize(device.streamRecording());
      std::string seen;
      int red = 0;
      const auto holdFrom = steady_clock::now();
      for (int press = 0; msSince(holdFrom) < 62000; ++press) {
        device.pressKey(kF1 + press % 4);
        std::this_thread::sleep_for(seconds(3));
        seen = device.keyLamp(kOnAirKey);
        if (seen != kWhite) ++red;
      }
      EXPECT_EQ(red, 0) << what << ": ONAIR not white in " << red << " looks (last " << seen << ")";
      EXPECT_EQ(fileSize(device.streamRecording()), streamed) << what << ": nothing streams";
      printf("%s%s: ONAIR white %ld ms after its start, held %ld s, %s\n", what.c_str(),
             n % 2 == 1 ? " (controld answering late)" : "", whiteAfter, msSince(holdFrom) / 1000,
             red ? "turned red" : "never red");
    }
  });
  EXPECT_EQ(status, 0);
}

// A remote client of controld's UDP port sets layer A's preset source (0x75
// sub 2): the F keys move to the new input within seconds, as the preset does
// (the key of the programme's input, red, is left out).
TEST(WholeDevice, FKeysFollowAPresetSourceARemoteClientSets) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    // The window's start-up has read the layers once the F keys show a preset.
    int preset = -1;
    ASSERT_TRUE(waitFor(
        [&] {
          for (int input = 0; input < 4; ++input)
            if (device.keyLamp(kF1 + input) == kGreen) preset = input;
          return preset >= 0;
        },
        60000))
        << "no F key shows the preset";

    const int programme = device.programmeInput();
    for (int n = 1; n <= restarts(); ++n) {
      int next = (preset + 1) % 4;
      if (next == programme) next = (next + 1) % 4;  // its F key shows the programme in red
      const std::string what = "preset " + std::to_string(preset) + " to " + std::to_string(next);
      const std::string answer = device.ask(0x75, 0x02, 0, next);
      ASSERT_EQ(answer.substr(0, 5), "117 2") << what << ": controld's answer " << answer;
      const auto sent = steady_clock::now();
      EXPECT_TRUE(waitFor([&] { return device.presetInput() == next; }, 5000)) << what << ": the preset";
      std::string newLamp, oldLamp;
      const bool moved = waitFor(
          [&] {
            newLamp = device.keyLamp(kF1 + next);
            oldLamp = device.keyLamp(kF1 + preset);
            return newLamp == kGreen && oldLamp == kWhite;
          },
          kLampWithinMs);
      EXPECT_TRUE(moved) << what << ": F" << next + 1 << " shows " << newLamp << ", F" << preset + 1 << " "
                         << oldLamp;
      printf("%s by a remote client: F keys moved after %ld ms\n", what.c_str(), moved ? msSince(sent) : -1);
      preset = next;
    }
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
