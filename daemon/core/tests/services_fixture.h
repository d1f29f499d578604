// The daemon's services on the simulated FPGA, the virtual clock and a fresh
// device root with fresh settings: the panel board link's bytes are captured
// instead of sent, and the HDMI chips are a counting double.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board_link.h"
#include "fan.h"
#include "hdmichip/gsv.h"
#include "key_leds.h"
#include "layers.h"
#include "main_loop.h"
#include "network.h"
#include "audio_board.h"
#include "power.h"
#include "services.h"
#include "video_fixture.h"
#include "views.h"

inline std::string sd(const std::string& name) { return "/usr/sddata/" + name; }

// One frame the daemon sent to a board, and the raw block that followed it.
struct PanelFrame {
  uint8_t address, sequence, command, sub, d0, d1, d2;
  bool sumOk;
  std::string block;  // the bytes announced by an 0xF0 frame with sub-command 36
};

struct ChipCounts {
  std::atomic<int> inits{0}, steps{0};
};
ChipCounts& Chips();

// Runs body in a child process that file modes bind: as an unprivileged user
// when the tests run as root (the device root is handed to that user first).
// The test fails when the child reports a failure.
void AsUnprivileged(const std::string& root, const std::function<void()>& body);

class ServicesFixture : public VideoFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every frame sent to the panel board since the last call.
  std::vector<PanelFrame> panelFrames();
  // Only the 0x26 sub-command 3 frames, as "key=state".
  std::vector<std::string> keyStates();
  // Runs main-loop service passes, pass_ms apart, until ms of virtual time
  // have passed.
  void runServices(uint32_t ms, uint32_t pass_ms = 5);
  // Puts the device into the state start-up leaves: powered on.
  void powerOn();
};
