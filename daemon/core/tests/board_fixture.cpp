#include "board_fixture.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "channels.h"
#include "device_root.h"
#include "netns.h"
#include "uart.h"
#include "udp.h"

namespace {

struct Boards {
  TempDeviceRoot root;
  SimBoard panel{"panel", root.prepare("/dev/ttyS8")};
  SimBoard audio{"audio", root.prepare("/dev/ttyS3")};
};
Boards* g_boards = nullptr;

// Once a process: the serial receive threads live as long as it does.
class BoardsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(enter_private_netns());
    g_boards = new Boards;
    ASSERT_TRUE(g_boards->panel.ok() && g_boards->audio.ok());
    g_boards->audio.setAddress(1);
    InitRs232CommandVariable();
    BoardLink_Init();
    UARTInit(0);
    UARTInit(1);
    Udp_Init();
  }
  // The boards and the serial threads stay to the end; their folder goes now.
  void TearDown() override {
    if (g_boards) g_boards->root.removeFolder();
  }
};
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new BoardsEnvironment);

void drainCommandChannel() {
  const uint8_t index = getUsedChannel(kSourceSerial, 0);
  if (index == kNoChannel) return;
  Channel_BeginVisit(index);
  uint8_t c;
  while (Channel_ReadByte(&c)) {
  }
}

}  // namespace

SimBoard& PanelBoard() { return g_boards->panel; }
SimBoard& AudioBoard() { return g_boards->audio; }

void BoardLinks::SetUp() {
  ASSERT_NE(g_boards, nullptr);
  for (SimBoard* b : {&PanelBoard(), &AudioBoard()}) {
    b->setSilent(false);
    b->setAnswerDelayMs(0);
    b->setBadChecksum(false);
    b->setUnsolicitedSequence(std::nullopt);
    b->clearAnswers();
  }
  SetPanelInputBlocked(0);
  // What an earlier test left on the wire is dropped; the link records start
  // afresh over the same rings (their receive threads keep running).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (uint8_t p = 0; p < 2; ++p) {
    ZarkenoProtocol* link = Board_Link(p);
    uint8_t c;
    while (pipe_read(link->source, &c)) {
    }
    Init_ZarkenoProtocol(link, link->source, link->onFrame, link->send);
  }
  drainCommandChannel();
  PanelBoard().clearLog();
  AudioBoard().clearLog();
  ClearNeighbourCalls();
}

bool BoardLinks::waitForBytes(uint8_t port, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (!pipe_isEmpty(Board_Link(port)->source)) return true;
    usleep(1000);
  }
  return false;
}

bool BoardLinks::runUntilFrame(uint8_t port, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (Task_ZarkenoProtocol(Board_Link(port))) return true;
    usleep(1000);
  }
  return false;
}
