// Audio-follow-video over scripted levels of the simulated FPGA, stepped as
// the main loop steps it (5 ms passes of virtual time).
#include "audio_fixture.h"

namespace {

// Each word packs two levels, one per 16-bit half, and a lower number is louder: 0x00050009 holds
// 5 and 9.
constexpr uint32_t kSilent = 0x00FF00FF;  // above every threshold
constexpr uint32_t kLoud = 0x00050009;    // the smaller of the two levels counts: 5

// Tests set inputs and levels, then step Vfa_Task with virtual time and watch the two local UDP
// ports for view notifications. Settings, simulator and clock are shared by the helpers, so
// successive calls within a test continue from where the last one stopped.
class Vfa : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    ASSERT_TRUE(local1001_.bound() && local1002_.bound());
    sim.setTakeTimeMs(1);
    // Starts with every page quiet, so only the pages a test makes loud can activate an input.
    for (int page = 1; page <= 11; ++page) sim.setAudioLevel(page, kSilent);
    UserSetting* u = GetUserSetting();
    u->vfaOn = 1;
    // Input i gets view 10 + i, so the view number tells which input won: 13 means input 3.
    for (int i = 0; i < kVfaInputs; ++i) u->vfaInput[i].view = uint8_t(10 + i);
    // Empties both ports, so that a message left from set-up is not taken for a selection.
    local1001_.receive(0);
    local1002_.receive(0);
  }
  // Input i on its channel's page.
  void enable(int input, uint8_t channel) {
    GetUserSetting()->vfaInput[input].enabled = 1;
    GetUserSetting()->vfaInput[input].channel = channel;
  }
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      Vfa_Task();
      clock.advanceMs(5);
    }
  }
  // Runs until the next view selection is notified; the virtual ms it took,
  // or -1 within limit_ms. Checks that both local ports heard it.
  long msUntilSelected(uint32_t limit_ms, uint8_t* view = nullptr) {
    // The clock does not advance in the pass that selects, so a following call measures from the
    // moment of that selection.
    for (uint32_t t = 0; t <= limit_ms; t += 5) {
      const uint8_t last = View_GetLast();  // a take in preview/program mode swaps it
      Vfa_Task();
      const std::vector<std::string> got = local1001_.receive(0);
      if (!got.empty()) {
        EXPECT_EQ(got.size(), 1u);
        EXPECT_EQ(local1002_.receive(50), got);
        // The view is taken from the message's two hex digits at offset 12, then the whole message
        // is rebuilt around it and compared.
        const uint8_t selected = uint8_t(std::stoi(got[0].substr(12, 2), nullptr, 16));
        EXPECT_EQ(got[0], note(0x68, 25, last, selected, 1));
        if (view) *view = selected;
        return long(t);
      }
      clock.advanceMs(5);
    }
    return -1;
  }
  size_t levelReads() {
    size_t n = 0;
    // Only the low address byte is compared, so a level read counts whatever the upper address
    // bits are.
    for (const SimTransfer& t : registerTransfers())
      n += t.kind == SimTransfer::Read && (t.address & 0xFF) == P_AUDIO_LEVEL;
    return n;
  }

  UdpPeer local1001_{1001};
  UdpPeer local1002_{1002};
};

TEST_F(Vfa, OffReadsNoLevelAndChangesNoView) {
  GetUserSetting()->vfaOn = 0;
  enable(3, 5);
  sim.setAudioLevel(8, kLoud);
  // With the silence switch on too, 30000 ms would give either kind of selection ample time to
  // appear.
  GetUserSetting()->vfaSilenceSwitchOn = 1;
  run(30000);
  EXPECT_EQ(levelReads(), 0u);
  EXPECT_TRUE(local1001_.receive(0).empty());
}

TEST_F(Vfa, OneInputPast300msLoadsAndTakesItsViewOnceThenHolds2000ms) {
  GetUserSetting()->workMode = 1;
  enable(0, 6);
  enable(3, 5);
  sim.setAudioLevel(8, kLoud);  // channel 5 is page 8
  const unsigned takes = sim.takesCompleted();
  uint8_t view = 0;
  const long ms = msUntilSelected(1000, &view);
  EXPECT_GT(ms, 300);
  EXPECT_LE(ms, 400);
  EXPECT_EQ(view, 13);
  // The take exchanges current and last view, so the view just loaded ends up as the last one.
  EXPECT_EQ(View_GetLast(), 13) << "taken: the programme carries the view (preview/program mode)";
  EXPECT_GT(sim.takesCompleted(), takes);

  // Input 0 takes over at once, but the hold keeps the view for 2000 ms.
  sim.setAudioLevel(8, kSilent);
  sim.setAudioLevel(9, kLoud);  // channel 6
  const long next = msUntilSelected(3000, &view);
  // Counted from the first selection, not from the level change.
  EXPECT_GE(next, 2000);
  EXPECT_LE(next, 2500);
  EXPECT_EQ(view, 10);
}

struct SeveralCase {
  const char* name;
  uint8_t commonOn;
  int selections;
};

class SeveralInputs : public Vfa, public testing::WithParamInterface<SeveralCase> {};

TEST_P(SeveralInputs, SelectTheCommonViewOnlyWhenItsSwitchIsOn) {
  GetUserSetting()->vfaCommonSwitchOn = GetParam().commonOn;
  GetUserSetting()->vfaCommonView = 30;
  enable(1, 7);
  enable(2, 8);
  sim.setAudioLevel(10, kLoud);
  sim.setAudioLevel(11, kLoud);
  int selections = 0;
  uint8_t view = 0;
  // Collects selections until 10000 ms pass without one, so a repeated load of the common view
  // would raise the count above 1.
  for (long ms = msUntilSelected(10000, &view); ms >= 0; ms = msUntilSelected(10000, &view)) {
    ++selections;
    EXPECT_EQ(view, 30);
  }
  EXPECT_EQ(selections, GetParam().selections);
}

INSTANTIATE_TEST_SUITE_P(Table, SeveralInputs,
                         testing::Values(SeveralCase{"CommonOff", 0, 0}, SeveralCase{"CommonOn", 1, 1}),
                         [](const testing::TestParamInfo<SeveralCase>& i) { return std::string(i.param.name); });

TEST_F(Vfa, SilenceSelectsTheSilenceViewOnceAfterTheHoldTime) {
  GetUserSetting()->vfaSilenceSwitchOn = 1;
  // View 7 lies below the inputs' views, which start at 10, so it can only come from silence.
  GetUserSetting()->vfaSilenceView = 7;
  enable(0, 6);
  uint8_t view = 0;
  const long ms = msUntilSelected(3000, &view);
  EXPECT_GE(ms, 2000);
  EXPECT_LE(ms, 2100);
  EXPECT_EQ(view, 7);
  EXPECT_EQ(msUntilSelected(10000), -1) << "while it stays current nothing more is loaded";
}

TEST_F(Vfa, AViewLoadedByCommandMakesTheNextDecisionLoadItsViewAgain) {
  enable(3, 5);
  sim.setAudioLevel(8, kLoud);
  ASSERT_GE(msUntilSelected(1000), 0);
  EXPECT_EQ(msUntilSelected(5000), -1) << "the same view is not loaded again";
  // The input stays loud throughout; the command is the only change before view 13 is loaded
  // again.
  View_LoadFromCommand(2);
  uint8_t view = 0;
  EXPECT_GE(msUntilSelected(1000, &view), 0);
  EXPECT_EQ(view, 13);
}

TEST_F(Vfa, AFlickeringInputCountsOnlyItsActiveSamples) {
  enable(3, 5);
  sim.setAudioLevel(8, kLoud);
  capture();
  // Toggle the level at every sample the task takes.
  size_t reads = levelReads();
  bool loud = true;
  long selectedAt = -1;
  for (uint32_t t = 0; t < 1000 && selectedAt < 0; t += 5) {
    Vfa_Task();
    if (!local1001_.receive(0).empty()) selectedAt = long(t);
    // A changed read count marks a pass that sampled. Flipping the level then makes samples
    // alternate loud and silent, so five active ones span at least nine samples.
    if (levelReads() != reads) {
      reads = levelReads();
      loud = !loud;
      sim.setAudioLevel(8, loud ? kLoud : kSilent);
    }
    clock.advanceMs(5);
  }
  EXPECT_GT(selectedAt, 0);
  EXPECT_TRUE(printedLine("state 2 afv valid_count=5\r\n")) << printed();
}

TEST_F(Vfa, ABlipWithNothingAfterItReturnsToWaitingWithoutAView) {
  enable(3, 5);
  capture();
  run(40);  // the first sample after the start
  sim.setAudioLevel(8, kLoud);
  run(30);  // one sample hears it
  sim.setAudioLevel(8, kSilent);
  EXPECT_EQ(msUntilSelected(1500), -1);
  // The sample that heard the blip is not itself counted, hence 0.
  EXPECT_TRUE(printedLine("state 2 afv valid_count=0\r\n")) << printed();
}

TEST_F(Vfa, AChannelBeyondThePageMapIsNeverActiveAndReadsNothing) {
  enable(0, 11);
  enable(1, 200);
  // Even the highest threshold an 8-bit value can hold must not make an unmapped channel active.
  GetUserSetting()->vfaInput[0].threshold = 255;
  run(2000);
  // Zero reads show that the channel is rejected before the level register is accessed, not merely
  // judged silent afterwards.
  EXPECT_EQ(levelReads(), 0u);
  EXPECT_TRUE(local1001_.receive(0).empty());
}

}  // namespace
