// The board links of one test process wired as in the daemon: a device root
// with the simulated front-panel and audio boards at "/dev/ttyS8" and
// "/dev/ttyS3", the serial ports opened and their receive threads running,
// the UDP side up in a private network namespace. Each test starts from
// fresh link records, an empty log and boards that answer at once.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "board_link.h"
#include "board_neighbours.h"
#include "board_sim.h"
#include "channels.h"
#include "audio_board.h"
#include "audio_mixer.h"
#include "power.h"

SimBoard& PanelBoard();
SimBoard& AudioBoard();

class BoardLinks : public testing::Test {
 public:
  // Waits (real time) until port p's ring holds bytes.
  static bool waitForBytes(uint8_t port, int timeout_ms = 2000);
  // Runs the link of port p until a frame completed (real time).
  static bool runUntilFrame(uint8_t port, int timeout_ms = 2000);

 protected:
  void SetUp() override;
};
