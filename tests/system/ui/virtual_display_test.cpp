// The virtual display panelui's window is on, as scripts/run and the device
// tests start it (scripts/xvfb): in a network namespace of its own, and as
// the clients of a device come and go.
#include <gtest/gtest.h>

#include <string>

#include "command.h"
#include "device_root.h"
#include "netns.h"
#include "ui_processes.h"

namespace {

using namespace ui_system;

std::string pointerAt(const std::string& display) {
  return command_output("DISPLAY=" + display + " xdotool getmouselocation 2>&1");
}

// Two at once, each in a network namespace of its own as two device tests
// run side by side: two numbers, so that they share no keymap file, and each
// serves the clients of its namespace.
TEST(VirtualDisplay, TwoStartedInTwoNetworkNamespacesHaveTwoNumbers) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    std::string first;
    Child xvfb = startXvfb(root.root() + "/xvfb1.log", &first);
    ASSERT_FALSE(first.empty()) << readFile(root.root() + "/xvfb1.log");
    const int inner = run_in_private_netns([&] {
      std::string second;
      Child other = startXvfb(root.root() + "/xvfb2.log", &second);
      ASSERT_FALSE(second.empty()) << readFile(root.root() + "/xvfb2.log");
      EXPECT_NE(second, first);
      EXPECT_NE(pointerAt(second).find("x:960 y:540"), std::string::npos) << pointerAt(second);
      stop(other);
    });
    EXPECT_EQ(inner, 0);
    EXPECT_NE(pointerAt(first).find("x:960 y:540"), std::string::npos) << pointerAt(first);
    stop(xvfb);
  });
  EXPECT_EQ(status, 0);
}

// A display whose last client went (a panelui that crashed) is the same
// display for the next one: the pointer one client moved is where the next
// finds it. A server that reset itself would drop a client connecting just
// then and take its keymap and sockets afresh.
TEST(VirtualDisplay, KeepsItsStateWhenItsLastClientGoes) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    std::string display;
    Child xvfb = startXvfb(root.root() + "/xvfb.log", &display);
    ASSERT_FALSE(display.empty()) << readFile(root.root() + "/xvfb.log");
    ASSERT_EQ(run_command("DISPLAY=" + display + " xdotool mousemove 100 200").status, 0);
    EXPECT_NE(pointerAt(display).find("x:100 y:200"), std::string::npos) << pointerAt(display);
    stop(xvfb);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
