// What a remote client of controld's UDP port changes shows on panelui on
// the whole device (started as scripts/run starts it, in a private network
// namespace): preset layer B switched on and off (0x75 sub 28) turns the
// layer bar's LAYER B button and the panel's layer key 3 green and back
// within seconds, and MENU held from the client (0x22 sub 1 key events)
// locks the panel: MENU's lamp red, and unlocks it again. The lamps are read
// from the simulated panel board, the button from panelui's screen.
// KV_LAMP_RESTARTS sets how many times layer B goes on and off (3 by default).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "screen_grab.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

constexpr int kLayerBKey = 3, kMenuKey = 27;
const std::string kGreen = "0 255 0";
// The layer bar's LAYER B and LAYER A buttons (its fourth and fifth rows),
// left of their text, and their colours on, off and selected; a point of
// the home page's background left of the layer bar's pictures; the
// multiview's preset picture (a touch leaves it).
constexpr int kLayerBX = 40, kLayerBY = 133 + 148 * 3, kLayerAY = 133 + 148 * 4;
constexpr uint8_t kButtonOn[3] = {0x00, 0xB5, 0x78}, kButtonOff[3] = {0x30, 0x34, 0x37};
constexpr uint8_t kButtonSelected[3] = {0x00, 0x00, 0xFF};
constexpr int kHomeX = 60, kHomeY = 300;
constexpr uint8_t kHomeBackground[3] = {0x1A, 0x1C, 0x1E};
constexpr int kPresetAreaX = 480, kPresetAreaY = 270;
// Within seconds (about one on a quiet machine); the bound leaves room for a
// loaded one, where panelui's window runs late. Without the fault's mend
// they never follow.
constexpr int kFollowWithinMs = 10000;
// How long MENU is held: well past the long press (3 s), which acts once
// per hold, as its stages are timed from the press as panelui took it, and
// a loaded machine's window takes a press seconds late.
constexpr int kMenuHeldMs = 15000;

int rounds() {
  const char* text = getenv("KV_LAMP_RESTARTS");
  return text && atoi(text) > 0 ? atoi(text) : 3;
}

long msSince(steady_clock::time_point since) {
  return long(std::chrono::duration_cast<milliseconds>(steady_clock::now() - since).count());
}

// One request frame as the independent protocol client builds it.
std::string requestBytes(int command, int sub, int d0, int d1) {
  return command_output(std::string("cd '") + PEER_DIR +
                        "' && python3 -c 'import sys; from kova_peer import *; sys.stdout.write(request(0, 3, " +
                        std::to_string(command) + ", " + std::to_string(sub) + ", " + std::to_string(d0) + ", " +
                        std::to_string(d1) + ").decode())'");
}

// A frame that has no answer (a panel key event) sent from a client's own socket.
void sendOnly(const std::string& frame) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1000);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

bool near(const uint8_t* pixel, const uint8_t (&colour)[3], int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(pixel[c]) - int(colour[c])) > tolerance) return false;
  return true;
}

// A pixel of panelui's screen; empty when the display cannot be read.
std::vector<uint8_t> pixel(const std::string& display, int x, int y) {
  const std::vector<uint8_t> raw = grabScreen(display, x + 1, y + 1);
  if (raw.empty()) return {};
  const size_t at = (size_t(y) * size_t(x + 1) + size_t(x)) * 3;
  return {raw[at], raw[at + 1], raw[at + 2]};
}

bool pixelIs(const std::string& display, int x, int y, const uint8_t (&colour)[3]) {
  const std::vector<uint8_t> p = pixel(display, x, y);
  return !p.empty() && near(p.data(), colour, 8);
}

std::string pixelText(const std::string& display, int x, int y) {
  const std::vector<uint8_t> p = pixel(display, x, y);
  return p.empty() ? "unread" : std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}

// The home page, where the layer bar shows: the multiview is left by a
// touch on its preset picture (it comes back by itself after a quiet while).
// A second touch within 500 ms of the first, as a busy window may take them,
// would enlarge the picture instead: the next touch waits for the first's
// effect well past that.
bool homePageShown(const std::string& display) {
  if (pixelIs(display, kHomeX, kHomeY, kHomeBackground)) return true;
  touchScreen(display, kPresetAreaX, kPresetAreaY);
  return waitFor([&] { return pixelIs(display, kHomeX, kHomeY, kHomeBackground); }, 10000);
}

// The window starts with layers A and B on; once its start-up has read
// controld's (layer A alone) the layer bar shows B off and A on, and its
// next tick lets the layer keys' lamps follow the bar.
bool startUpReadTheLayers(const std::string& display) {
  const bool read = waitFor(
      [&] {
        return homePageShown(display) && pixelIs(display, kLayerBX, kLayerBY, kButtonOff) &&
               (pixelIs(display, kLayerBX, kLayerAY, kButtonOn) || pixelIs(display, kLayerBX, kLayerAY, kButtonSelected));
      },
      60000);
  std::this_thread::sleep_for(milliseconds(2000));
  return read;
}

TEST(WholeDevice, LayerBAndTheLockARemoteClientChangesShowOnTheScreenAndTheLamps) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string display = run.display();
    ASSERT_FALSE(display.empty()) << run.output();
    ASSERT_TRUE(startUpReadTheLayers(display)) << "LAYER B shows " << pixelText(display, kLayerBX, kLayerBY)
                                               << ", LAYER A " << pixelText(display, kLayerBX, kLayerAY);

    const std::string on = requestBytes(0x75, 0x1C, 1, 1), off = requestBytes(0x75, 0x1C, 1, 0);
    for (int n = 1; n <= rounds(); ++n) {
      for (const bool layerOn : {true, false}) {
        const std::string what = "round " + std::to_string(n) + ": layer B " + (layerOn ? "on" : "off");
        ASSERT_TRUE(homePageShown(display)) << what << ": the home page (" << pixelText(display, kHomeX, kHomeY)
                                            << ")";
        const auto sent = steady_clock::now();
        ASSERT_TRUE(sendAndAwaitReply(layerOn ? on : off)) << what << ": controld's answer";
        const long answered = msSince(sent);
        long lampAfter = -1, buttonAfter = -1;
        const bool followed = waitFor(
            [&] {
              if (lampAfter < 0 && (device.keyLamp(kLayerBKey) == kGreen) == layerOn) lampAfter = msSince(sent);
              if (buttonAfter < 0 && homePageShown(display) &&
                  pixelIs(display, kLayerBX, kLayerBY, layerOn ? kButtonOn : kButtonOff))
                buttonAfter = msSince(sent);
              return lampAfter >= 0 && buttonAfter >= 0;
            },
            kFollowWithinMs);
        EXPECT_TRUE(followed) << what << ": key 3 shows " << device.keyLamp(kLayerBKey) << ", LAYER B "
                              << pixelText(display, kLayerBX, kLayerBY);
        printf("%s: answered after %ld ms, key 3's lamp after %ld ms, LAYER B after %ld ms\n", what.c_str(), answered,
               lampAfter, buttonAfter);
        // It stays so (nothing of the window's own puts it back).
        std::this_thread::sleep_for(milliseconds(3000));
        EXPECT_EQ(device.keyLamp(kLayerBKey) == kGreen, layerOn) << what << ": 3 s later";
      }
    }

    // MENU held from the client on the multiview (back by itself after a
    // quiet while on the home page) locks the panel, and held again unlocks
    // it.
    const std::string press = requestBytes(0x22, 1, kMenuKey, 1), release = requestBytes(0x22, 1, kMenuKey, 2);
    ASSERT_TRUE(waitFor([&] { return !pixelIs(display, kHomeX, kHomeY, kHomeBackground); }, 60000))
        << "the multiview is not back";
    ASSERT_NE(device.keyLamp(kMenuKey), kRed) << "unlocked before the hold";
    for (const bool locked : {true, false}) {
      const auto pressed = steady_clock::now();
      sendOnly(press);
      long lampAfter = -1;
      const auto shown = [&] {
        if ((device.keyLamp(kMenuKey) == kRed) != locked) return false;
        if (lampAfter < 0) lampAfter = msSince(pressed);
        return true;
      };
      waitFor(shown, kMenuHeldMs);
      std::this_thread::sleep_until(pressed + milliseconds(kMenuHeldMs));
      sendOnly(release);
      EXPECT_TRUE(waitFor(shown, kFollowWithinMs))
          << (locked ? "locked" : "unlocked") << ": MENU shows " << device.keyLamp(kMenuKey);
      if (locked) {
        // The lock holds the panel: a layer key switches nothing.
        device.pressKey(kLayerBKey);
        std::this_thread::sleep_for(milliseconds(2000));
        EXPECT_NE(device.keyLamp(kLayerBKey), kGreen) << "a layer key under the lock";
      }
      printf("MENU held %d ms from the client: %s, MENU's lamp %ld ms after the press (the long press is 3 s)\n",
             kMenuHeldMs, locked ? "locked" : "unlocked", lampAfter);
    }
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
