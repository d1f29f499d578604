// The ONAIR key's lamp on the whole device (started as scripts/run starts it,
// in a private network namespace) follows the stream from each switch: the
// ONAIR key pressed at "ready" (before the window's second start-up tick) and
// again 20 s later, pressed once the device is up and again, and the
// multiview's ON AIR touch. The lamp is read from the simulated panel board
// ("panel leds"), the stream from nginx's recording of it, touches go through
// xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "screen_grab.h"

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

namespace {

// A press taken by a window that is up, on a busy machine; and one at
// "ready", which the window takes once its start-up has got that far.
constexpr int kLampWithinMs = 5000, kLampAtReadyWithinMs = 30000;
// The multiview's ON AIR area (the bottom row's fourth tile), and the message
// box's right button (YES).
constexpr int kOnAirAreaX = 1680, kOnAirAreaY = 945;
constexpr int kYesX = 1185, kYesY = 700;

// Milliseconds from `since` until the ONAIR lamp shows `colour`; -1 when it
// does not within `bound_ms`.
long lampTurns(const Device& device, const std::string& colour, steady_clock::time_point since, int bound_ms) {
  if (!waitFor([&] { return device.keyLamp(kOnAirKey) == colour; }, bound_ms)) return -1;
  return long(std::chrono::duration_cast<milliseconds>(steady_clock::now() - since).count());
}

// One switch of the stream by `act`: the lamp shows `colour` within
// `bound_ms` of it, and nginx's file grows while the lamp is red. Returns the
// lamp's time.
long switchOnce(const Device& device, const std::function<void()>& act, const std::string& colour,
                const std::string& what, int bound_ms = kLampWithinMs) {
  act();
  const auto at = steady_clock::now();
  const long ms = lampTurns(device, colour, at, bound_ms);
  EXPECT_GE(ms, 0) << what << ": the lamp shows " << device.keyLamp(kOnAirKey) << ", not " << colour;
  if (colour == kRed) EXPECT_TRUE(device.streamGrows()) << what << ": nginx receives the stream";
  printf("%s: lamp %s after %ld ms\n", what.c_str(), colour == kRed ? "red" : "white", ms);
  return ms;
}

TEST(WholeDevice, OnAirLampFollowsTheStream) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string display = run.display();
    ASSERT_FALSE(display.empty()) << run.output();
    const auto press = [&] { device.pressKey(kOnAirKey); };

    // At "ready", before the window's second tick reads the stream's state,
    // and again 20 s later: the lamp ends white, and stays so.
    const auto first = steady_clock::now();
    switchOnce(device, press, kRed, "ONAIR at \"ready\"", kLampAtReadyWithinMs);
    std::this_thread::sleep_until(first + seconds(20));
    switchOnce(device, press, kWhite, "ONAIR 20 s later");
    std::this_thread::sleep_for(seconds(3));
    EXPECT_EQ(device.keyLamp(kOnAirKey), kWhite) << "3 s after the stop";

    // Once the device is up.
    switchOnce(device, press, kRed, "ONAIR once up");
    switchOnce(device, press, kWhite, "ONAIR again");

    // The multiview's ON AIR area asks "Start Stream?"; YES starts it. The
    // key then stops it.
    const auto touchOnAir = [&] {
      touchScreen(display, kOnAirAreaX, kOnAirAreaY);
      std::this_thread::sleep_for(seconds(2));  // the question shows; a second touch would be a double touch
      touchScreen(display, kYesX, kYesY);
    };
    switchOnce(device, touchOnAir, kRed, "the multiview's ON AIR touch and YES");
    switchOnce(device, press, kWhite, "ONAIR after the touch");
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
