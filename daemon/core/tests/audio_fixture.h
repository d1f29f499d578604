// The audio modules on the simulated FPGA and the virtual clock, with the
// effect board simulated in-process on board link 1, the Bluetooth module on
// a pseudo-terminal at serial port 2 (answering inside the daemon's sleeps)
// and the local notification ports in a private network namespace.
#pragma once
#include <string>
#include <vector>

#include "audio_board.h"
#include "audio_mixer.h"
#include "bluetooth.h"
#include "board_sim.h"
#include "bt_sim.h"
#include "services_fixture.h"
#include "udp_peer.h"
#include "vfa.h"

SimBoard& EffectBoard();
SimBtModule& BtModule();

class AudioFixture : public ServicesFixture {
 protected:
  AudioFixture();
  void SetUp() override;
  void TearDown() override;

  AudioBlock& audio() { return GetViewSetting()->audio; }
  // The frames the effect board received since the last call.
  std::vector<SimFrame> boardFrames();
  // Frames of one command and sub-command among them.
  static std::vector<SimFrame> only(const std::vector<SimFrame>& frames, uint8_t command, uint8_t sub);
  // The module's lines since the last call, after it took what was written.
  std::vector<std::string> btLines();
  // Runs the deferred calls after ms more of virtual time, the module
  // taking what was written first.
  void runTimersWithModule(uint32_t ms);
  // Register writes to (page, reg) since the log was cleared.
  size_t writeCount(int page, int r) { return writesOf(page, r).size(); }
  static std::string note(uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2);
};
