// The board link under its two threads: the serial receive thread filling the
// ring while the main loop sends, waits for answers and handles the board's
// own frames, and the panel-input block flipped meanwhile. (While it waits for
// an answer the link takes one frame per 10 ms step, so the board's own frames
// come at the pace of a knob turned fast.)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board_link.h"
#include "board_neighbours.h"
#include "board_sim.h"
#include "channels.h"
#include "device_root.h"
#include "panel_input.h"
#include "audio_board.h"
#include "audio_mixer.h"
#include "power.h"
#include "uart.h"

namespace {

TEST(BoardLinkStress, AnswersAndBoardFramesWhileTheReceiveThreadRuns) {
  TempDeviceRoot root;
  SimBoard panel("panel", root.prepare("/dev/ttyS8"));
  ASSERT_TRUE(panel.ok());
  InitRs232CommandVariable();
  BoardLink_Init();
  UARTInit(0);
  std::atomic<bool> stop{false};
  std::thread board([&] {
    for (int i = 0; !stop; ++i) {
      panel.sendKey(uint8_t(i), 1, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a knob turned fast
    }
  });
  for (int i = 0; i < 2000 && !Board_Link(0)->linkUp; ++i) {  // the board's first frame brings the link up
    BoardLink_Task();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Board_Link(0)->linkUp);
  int answered = 0;
  for (int i = 0; i < 100 && Board_Link(0)->linkUp; ++i) {
    if (i % 25 == 0) {  // between requests: the board's frames are dropped meanwhile
      SetPanelInputBlocked(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      SetPanelInputBlocked(0);
    }
    if (Board_SendCmdAndWait(0, 0x68, 0x57, uint8_t(i), 0, 0) != 0) ++answered;
    BoardLink_Task();
    PanelKey_Task();
  }
  stop = true;
  board.join();
  EXPECT_EQ(answered, 100);
}

}  // namespace
