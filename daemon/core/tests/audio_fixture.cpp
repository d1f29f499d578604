/*
 * Connects the daemon's audio code to a simulated effect board and Bluetooth module. A global test
 * environment creates both once and then opens the board link, the serial port and the UDP side;
 * each test only resets them. Bytes sent on board link 1 go straight into the simulated board, and
 * its answers are pushed back into the same link. The Bluetooth module advances only when polled,
 * which the clock's sleep hook does while the daemon waits.
 */
#include "audio_fixture.h"

#include "channels.h"
#include "device_root.h"
#include "netns.h"
#include "systick.h"
#include "uart.h"
#include "udp.h"

namespace {

// Once a process: serial port 2 and the UDP side stay open as long as it does.
struct Neighbours {
  // Must stay ahead of bt, whose device path is prepared inside this root; members are built in
  // the order declared.
  TempDeviceRoot root;
  SimBoard board{"audio", [](const uint8_t* bytes, size_t length) { Board_PushBytes(1, bytes, int(length)); }};
  SimBtModule bt{root.prepare("/dev/ttyS5"), SimBtModule::Mode::Driven, [] { return GetSysTick(); }};
};
Neighbours* g_neighbours = nullptr;

class AudioEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Comes before Udp_Init so that its sockets are opened in the private namespace.
    ASSERT_TRUE(enter_private_netns());
    g_neighbours = new Neighbours;
    ASSERT_TRUE(g_neighbours->bt.ok());
    g_neighbours->board.setAddress(1);
    InitRs232CommandVariable();
    BoardLink_Init();
    UARTInit(2);
    Udp_Init();
  }
};
// The test framework takes ownership of the environment, so it must not be deleted here.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new AudioEnvironment);

void toBoard(const uint8_t* bytes, int length) { EffectBoard().feed(bytes, size_t(length)); }

}  // namespace

SimBoard& EffectBoard() { return g_neighbours->board; }
SimBtModule& BtModule() { return g_neighbours->bt; }

AudioFixture::AudioFixture() {
  // The settings start-up of the base fixture already talks to the module.
  clock.setSleepHook([] { BtModule().poll(); });
  Board_Link(1)->send = toBoard;
}

void AudioFixture::SetUp() {
  BtModule().reset();
  EffectBoard().setSilent(false);
  EffectBoard().clearAnswers();
  ServicesFixture::SetUp();
  // Set again in case the base set-up replaced the link's send function.
  Board_Link(1)->send = toBoard;
  Audio_ResetForTests();
  AudioBoard_ResetForTests();
  Bt_ResetForTests();
  Vfa_ResetForTests();
  // Polling takes in what the start-up wrote to the module; the reset then discards it, so a test
  // begins with an empty log.
  BtModule().poll();
  BtModule().reset();
  EffectBoard().clearLog();
  sim.clearLog();
}

void AudioFixture::TearDown() {
  BtModule().poll();
  // Removed before the base tear-down, so sleeps in there no longer poll the module.
  clock.setSleepHook(nullptr);
  ServicesFixture::TearDown();
}

std::vector<SimFrame> AudioFixture::boardFrames() {
  std::vector<SimFrame> frames = EffectBoard().received();
  EffectBoard().clearLog();
  return frames;
}

std::vector<SimFrame> AudioFixture::only(const std::vector<SimFrame>& frames, uint8_t command, uint8_t sub) {
  std::vector<SimFrame> out;
  for (const SimFrame& f : frames)
    if (f.command() == command && f.sub() == sub) out.push_back(f);
  return out;
}

std::vector<std::string> AudioFixture::btLines() {
  BtModule().poll();
  std::vector<std::string> lines = BtModule().lines();
  BtModule().clearLog();
  return lines;
}

void AudioFixture::runTimersWithModule(uint32_t ms) {
  BtModule().poll();
  runTimersAfter(ms);
  BtModule().poll();
}

// Builds the expected text: "<F", seven bytes and their sum in hex, then ">". note(0x81, 3, 0, 1,
// 0) sums to 0x86 and gives "<F0100810300010086>".
std::string AudioFixture::note(uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  const uint8_t b[7] = {1, 0, command, sub, d0, d1, d2};
  uint8_t sum = 0;
  std::string s = "<F";
  char two[3];
  for (uint8_t x : b) {
    sum = uint8_t(sum + x);
    snprintf(two, sizeof two, "%02x", x);
    s += two;
  }
  snprintf(two, sizeof two, "%02x", sum);
  return s + two + ">";
}
