// The audio mixer on the simulated FPGA: factors, bus masks and selectors,
// ports, knobs, gain presets, the power-on set-up and the poll task.
#include <cstring>

#include "audio_fixture.h"

namespace {

class Mixer : public AudioFixture {
 protected:
  uint32_t gain(int page) { return reg(page, P_AUDIO_GAIN); }
  // One register holds three ten-bit masks side by side: bus 0 in bits 0 to 9, bus 1 in 10 to 19,
  // bus 2 in 20 to 29.
  uint32_t mixField(int bus) { return reg(0, G_AUDIO_MIX) >> (10 * bus) & 0x3FF; }
  // Selectors are two bits wide; the tests read the monitor's at shift 8.
  uint32_t selector(int shift) { return reg(0, G_AUDIO_BUS) >> shift & 3; }
  // Counts writes only, so reads made by the code under test do not matter.
  size_t registerWrites() {
    size_t n = 0;
    for (const SimTransfer& t : registerTransfers()) n += t.kind == SimTransfer::Write;
    return n;
  }
  // Changes the user record alone. The mix registers follow only when the buses are programmed
  // again.
  void showOnProgramme(int layer, uint8_t input, uint8_t on) {
    GetUserSetting()->pgmLayer[layer].source = input;
    GetUserSetting()->pgmLayer[layer].on = on;
  }
};

struct FactorCase {
  const char* name;
  uint16_t value;
  uint8_t on;
  uint32_t factor;
};

class ChannelFactor : public Mixer, public testing::WithParamInterface<FactorCase> {};

// Channel c has its gain on page c + 1. Switching a channel off zeroes the gain but must not lose
// the volume, or switching it on again could not restore it.
TEST_P(ChannelFactor, VolumeAndOnGiveTheGainOfTheChannelsPage) {
  for (uint8_t c : {0, 4, 8}) {
    Audio_SetVolume(c, GetParam().value);
    Audio_SetOn(c, GetParam().on);
    EXPECT_EQ(gain(c + 1), GetParam().factor) << "channel " << int(c);
    EXPECT_EQ(Audio_GetVolume(c), GetParam().value) << "the volume is kept while off";
  }
}

// The factor is volume * 256 / 100 with the fraction dropped: 33 gives 84.48, so 84, and 100 gives
// 256.
INSTANTIATE_TEST_SUITE_P(Table, ChannelFactor,
                         testing::Values(FactorCase{"Half", 50, 1, 128}, FactorCase{"HalfOff", 50, 0, 0},
                                         FactorCase{"Third", 33, 1, 84}, FactorCase{"Full", 100, 1, 256},
                                         FactorCase{"Silent", 0, 1, 0}),
                         [](const testing::TestParamInfo<FactorCase>& i) { return std::string(i.param.name); });

class BusFactor : public Mixer, public testing::WithParamInterface<FactorCase> {};

// The same setters serve the buses: indexes 9 to 11 are buses 0 to 2, with their gains on pages 10
// to 12.
TEST_P(BusFactor, LevelAndOnGiveTheGainOfTheBussPage) {
  for (uint8_t b = 0; b < 3; ++b) {
    Audio_SetVolume(uint8_t(9 + b), GetParam().value);
    Audio_SetOn(uint8_t(9 + b), GetParam().on);
    EXPECT_EQ(gain(10 + b), GetParam().factor) << "bus " << int(b);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BusFactor,
                         testing::Values(FactorCase{"Zero", 0, 1, 0}, FactorCase{"Half", 50, 1, 128},
                                         FactorCase{"ThreeQuarters", 75, 1, 192}, FactorCase{"Full", 100, 1, 256},
                                         FactorCase{"Quarter", 25, 1, 64}, FactorCase{"FullOff", 100, 0, 0}),
                         [](const testing::TestParamInfo<FactorCase>& i) { return std::string(i.param.name); });

// Unclamped, 300 would give a gain of 768, three times full scale. Index 10 checks the same limit
// for a bus.
TEST_F(Mixer, VolumesAboveFullScaleAreClampedSoTheGainStaysInRange) {
  Audio_SetVolume(2, 300);
  EXPECT_EQ(Audio_GetVolume(2), 100);
  EXPECT_EQ(gain(3), 256u);
  Audio_SetVolume(10, 1000);
  EXPECT_EQ(Audio_GetVolume(10), 100);
  EXPECT_EQ(gain(11), 256u);
  Audio_SetKnob(1, 5000);  // an ADC value beyond the panel's ten bits
  EXPECT_EQ(Audio_GetVolume(0), 100);
}

struct KnobCase {
  const char* name;
  uint8_t knob;
  uint8_t knob4Select;
  uint16_t adc;
  uint8_t channel;  // 9 and 10: buses 0 and 1
  uint16_t volume;
};

class Knobs : public Mixer, public testing::WithParamInterface<KnobCase> {};

TEST_P(Knobs, AKnobSetsOnlyItsChannel) {
  // No row of the table expects 77, so a knob that moves a second channel, or none, is noticed.
  for (uint8_t c = 0; c < 12; ++c) Audio_SetVolume(c, 77);
  // Knob 4 serves two channels: select 0 gives it channel 3 and select 1 channel 4.
  Audio_SetKnob4Select(GetParam().knob4Select);
  Audio_SetKnob(GetParam().knob, GetParam().adc);
  for (uint8_t c = 0; c < 12; ++c)
    EXPECT_EQ(Audio_GetVolume(c), c == GetParam().channel ? GetParam().volume : 77) << "channel " << int(c);
}

// The volume is adc * 100 / 1024 with the fraction dropped: 700 gives 68.4, so 68, and 10 gives 0
// where 11 gives 1. The top reading of 1023 therefore ends at 99. Knobs do not map to channels in
// sequence: 5, 6 and 7 set channels 6, 7 and 8, while knob 8 sets channel 5.
INSTANTIATE_TEST_SUITE_P(Table, Knobs,
                         testing::Values(KnobCase{"Knob1", 1, 0, 512, 0, 50}, KnobCase{"Knob2Top", 2, 0, 1023, 1, 99},
                                         KnobCase{"Knob3Bottom", 3, 0, 0, 2, 0},
                                         KnobCase{"Knob4Channel3", 4, 0, 700, 3, 68},
                                         KnobCase{"Knob4Channel4", 4, 1, 700, 4, 68}, KnobCase{"Knob5", 5, 0, 10, 6, 0},
                                         KnobCase{"Knob6", 6, 0, 11, 7, 1}, KnobCase{"Knob7", 7, 0, 333, 8, 32},
                                         KnobCase{"Knob8", 8, 0, 1000, 5, 97}, KnobCase{"Knob9Bus0", 9, 0, 256, 9, 25},
                                         KnobCase{"Knob10Bus1", 10, 0, 768, 10, 75}),
                         [](const testing::TestParamInfo<KnobCase>& i) { return std::string(i.param.name); });

// The copy waits for 200 ms without a change. The second change at 150 ms moves it from 200 to 350
// ms, so at 349 ms the record is still old, and the value 20 never reaches it.
TEST_F(Mixer, AVolumeReachesTheUserRecord200msLaterAndAnotherChangeMovesIt) {
  const uint8_t before = GetUserSetting()->view.audio.channel[3].volume;
  Audio_SetVolume(3, 20);
  runTimersAfter(150);
  Audio_SetVolume(3, 21);
  runTimersAfter(199);
  EXPECT_EQ(GetUserSetting()->view.audio.channel[3].volume, before);
  runTimersAfter(1);
  EXPECT_EQ(GetUserSetting()->view.audio.channel[3].volume, 21);
}

TEST_F(Mixer, HdmiInputOnTheProgrammeLayerJoinsBus1UntilTheLayerGoesOff) {
  // Bits 0 to 3 of a mask are the HDMI inputs. They start clear here, so the 0x004 that input 2
  // adds stands out as 0x3F4.
  audio().output[1].mixMask = 0x3F0;
  audio().channel[2].hdmiEmbed = 1;
  showOnProgramme(0, 2, 1);
  showOnProgramme(1, 0, 0);
  Audio_ReapplyLayerBuses();
  EXPECT_EQ(mixField(1), 0x3F4u);
  showOnProgramme(0, 2, 0);
  EXPECT_EQ(mixField(1), 0x3F4u) << "nothing moves before the next programming";
  Audio_ReapplyLayerBuses();
  EXPECT_EQ(mixField(1), 0x3F0u);
  EXPECT_EQ(audio().output[1].mixMask, 0x3F0) << "the stored mask does not follow the layers";
}

// An embedding input is in the mask only while a layer shows it: input 1 is not shown, so 0x3FF
// loses bit 1 and becomes 0x3FD. Inputs 0 and 2 do not embed and keep their stored bits.
TEST_F(Mixer, OnlyEmbeddingInputsFollowTheLayersAndTheHdmiSwitchRemovesThemAll) {
  audio().output[1].mixMask = 0x3FF;
  audio().channel[1].hdmiEmbed = 1;  // not shown: leaves
  audio().channel[3].hdmiEmbed = 1;  // shown on layer 1
  showOnProgramme(0, 0, 1);          // input 0 does not embed: its bit stays as stored
  showOnProgramme(1, 3, 1);
  EXPECT_EQ(Audio_GetBusMask(1), 0x3FDu);
  // This byte is the HDMI switch of bus 1. At 0 it clears the four input bits whatever the layers
  // show, which leaves 0x3F0.
  audio().outByte[1] = 0;
  EXPECT_EQ(Audio_GetBusMask(1), 0x3F0u);
}

// Bus 0 follows the preset layers and bus 1 the programme layers. Input 3 is shown on the preset
// only, so it joins bus 0, whose stored mask is empty, and leaves bus 1, whose stored mask
// contains it.
TEST_F(Mixer, ThePresetBusFollowsThePresetLayers) {
  audio().output[0].mixMask = 0;
  audio().output[1].mixMask = 0x008;
  audio().channel[3].hdmiEmbed = 1;
  GetViewSetting()->pstLayer[1].source = 3;
  GetViewSetting()->pstLayer[1].on = 1;
  showOnProgramme(0, 0, 1);
  showOnProgramme(1, 0, 0);
  Audio_ReapplyLayerBuses();
  EXPECT_EQ(mixField(0), 0x008u);
  EXPECT_EQ(mixField(1), 0x000u) << "input 3 is not on the programme";
}

class TenBits : public Mixer, public testing::WithParamInterface<int> {};

TEST_P(TenBits, AMaskWithHigherBitsProgramsOnlyItsTenBitsAndKeepsTheOtherBuses) {
  const int bus = GetParam();
  GetUserSetting()->monitorSelect = 2;  // output type 2 listens to bus 2
  // Each field gets its own pattern, and bits 30 and 31, which belong to no bus, are set as well,
  // so damage outside the programmed field shows.
  const uint32_t others = 0xC0000000u | 0x2AAu << 20 | 0x0F0u << 10 | 0x155u;
  sim.setReg(FpgaAddr(0, G_AUDIO_MIX), others);
  // Cut to ten bits, 0xFC01 is 0x001. Without the cut its upper bits would spill into the next
  // bus, or into bits 30 and 31 for bus 2.
  Audio_ProgramBus(uint8_t(bus), 0xFC01);
  const uint32_t field = 0x3FFu << (10 * bus);
  EXPECT_EQ(reg(0, G_AUDIO_MIX), (others & ~field) | 1u << (10 * bus));
}

INSTANTIATE_TEST_SUITE_P(Buses, TenBits, testing::Values(0, 1, 2));

// Bus 1 already has its own mask, so listening to it moves the selector and must not write the mix
// register.
TEST_F(Mixer, MonitorOnBus1ListensThereWithoutProgrammingAMask) {
  Audio_SetMonitorSelect(1);
  EXPECT_EQ(selector(8), 1u);
  EXPECT_EQ(writeCount(0, G_AUDIO_MIX), 0u);
  EXPECT_EQ(Audio_GetMonitorSelect(), 1);
}

// Bus 2 is the monitor's own bus, so selecting it must also load its mask and level; otherwise the
// monitor would play with whatever the registers held. Level 75 gives 75 * 256 / 100 = 192.
TEST_F(Mixer, MonitorOnItsOwnBusProgramsThatBusAndItsLevel) {
  audio().output[2].mixMask = 0x0C3;
  audio().output[2].level = 75;
  Audio_SetMonitorSelect(2);
  EXPECT_EQ(selector(8), 2u);
  EXPECT_EQ(mixField(2), 0x0C3u);
  EXPECT_EQ(gain(12), 192u);
}

TEST_F(Mixer, Bus2ChangesNeverLandInTheFieldOfTheBusTheMonitorHears) {
  GetUserSetting()->monitorSelect = 0;
  // With the monitor on bus 0, this pattern in bus 0's field would reveal a bus 2 change written
  // to the wrong place.
  sim.setReg(FpgaAddr(0, G_AUDIO_MIX), 0x155);
  sim.setReg(FpgaAddr(0, G_AUDIO_BUS), 0);
  audio().output[2].mixMask = 0;
  Audio_ToggleMixBit(2, 5);
  EXPECT_EQ(mixField(0), 0x155u);
  EXPECT_EQ(mixField(2), 0x020u);
  // Switching HDMI on sets the four input bits, turning 0x020 into 0x02F, and must reach bus 2's
  // field even though the monitor hears bus 0.
  Audio_SetBusHdmi(2, 1);
  EXPECT_EQ(mixField(0), 0x155u);
  EXPECT_EQ(mixField(2), 0x02Fu);
  EXPECT_EQ(reg(0, G_AUDIO_BUS), 0u) << "the selectors stay as they were";
}

TEST_F(Mixer, PanelKeysToggleMixBitsBusesAndHdmiSwitches) {
  audio().output[0].mixMask = 0x3FF;
  // Bit 6 is 0x040, so 0x3FF becomes 0x3BF and the second press restores it.
  Audio_ToggleMixBit(0, 6);
  EXPECT_EQ(mixField(0), 0x3BFu);
  Audio_ToggleMixBit(0, 6);
  EXPECT_EQ(mixField(0), 0x3FFu);
  // Bus 1 is index 10 for the on switch and page 11 for the gain. Its level survives being off, so
  // the gain returns to 128.
  Audio_ToggleBusOn(1);
  EXPECT_EQ(gain(11), 0u);
  EXPECT_EQ(Audio_GetOn(10), 0);
  Audio_ToggleBusOn(1);
  EXPECT_EQ(gain(11), 128u);
  // The switch clears and sets the four HDMI bits together; the six bits above them stay.
  Audio_ToggleBusHdmi(0);
  EXPECT_EQ(Audio_GetBusHdmi(0), 0);
  EXPECT_EQ(mixField(0), 0x3F0u);
  Audio_ToggleBusHdmi(0);
  EXPECT_EQ(mixField(0), 0x3FFu);
  runTimersAfter(kAudioCopyDelayMs);
  // The delayed copy takes the whole audio block, so after it the user record and the live view
  // must match byte for byte.
  EXPECT_EQ(std::memcmp(&GetUserSetting()->view.audio, &audio(), sizeof(AudioBlock)), 0);
}

// The register counts samples, 48 to the millisecond: 340 * 48 = 16320. In the control register
// 0x100 means delay and 0x200 echo; only one may be on, so setting a delay replaces the echo. A
// negative delay becomes 0 and switches both off.
TEST_F(Mixer, DelayIsClampedTo340MsAndSwitchesTheEchoOff) {
  Audio_SetEchoDelay(0, 100);
  Audio_SetAudioDelay(0, 500);
  EXPECT_EQ(Audio_GetAudioDelay(0), 340);
  EXPECT_EQ(reg(7, P_AUDIO_DELAY), 16320u);
  EXPECT_EQ(reg(7, P_AUDIO_CTRL) & 0x300, 0x100u);
  Audio_SetAudioDelay(0, -5);
  EXPECT_EQ(Audio_GetAudioDelay(0), 0);
  EXPECT_EQ(reg(7, P_AUDIO_CTRL) & 0x300, 0u);
}

TEST_F(Mixer, EchoWritesSixFallingTapsFiveMsApartAndSwitchesTheDelayOff) {
  Audio_SetAudioDelay(1, 200);
  Audio_SetEchoDelay(1, 100);
  // Each tap holds its gain in the high half and its position in samples in the low half. The
  // first is at 100 * 48 = 4800 and the others follow 240 samples, or 5 ms, apart. Gains fall from
  // 60 to 10 percent of 256, fractions dropped: 153, 128, 102, 76, 51, 25.
  const uint32_t taps[6] = {153u << 16 | 4800, 128u << 16 | 5040, 102u << 16 | 5280,
                            76u << 16 | 5520,  51u << 16 | 5760,  25u << 16 | 6000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reg(8, P_AUDIO_ECHO + i), taps[i]) << "tap " << i;
  EXPECT_EQ(reg(8, P_AUDIO_CTRL) & 0x300, 0x200u);
  EXPECT_EQ(reg(7, P_AUDIO_CTRL) & 0x300, 0u) << "port 0 untouched";
  Audio_SetEchoDelay(1, 0);
  EXPECT_EQ(reg(8, P_AUDIO_CTRL) & 0x300, 0u);
}

// The last tap lies 25 ms after the first, so 1340 ms puts it at 1365 * 48 = 65520, which still
// fits 16 bits. At 1341 ms it would be 65568 and wrap to 32, ahead of the other taps.
TEST_F(Mixer, AnEchoBeyond1340MsIsClampedSoItsLastTapDoesNotWrap) {
  Audio_SetEchoDelay(0, 1500);
  EXPECT_EQ(Audio_GetEchoDelay(0), 1340);
  uint32_t last = 0;
  for (int i = 0; i < 6; ++i) {
    const uint32_t samples = reg(7, P_AUDIO_ECHO + i) & 0xFFFF;
    EXPECT_GT(samples, last) << "tap " << i << " comes after the one before";
    last = samples;
  }
  EXPECT_EQ(last, 65520u);
}

TEST_F(Mixer, PortSourcesGoIntoTheirRouteBytes) {
  // Each port has one byte of the route register, port 0 the lowest. Distinct bytes show that
  // setting port 1 changes the second byte only, and that source 9 changes none.
  sim.setReg(FpgaAddr(0, G_AUDIO_ROUTE), 0x04030201);
  Audio_SetPortSource(1, 8);
  EXPECT_EQ(reg(0, G_AUDIO_ROUTE), 0x04030801u);
  Audio_SetPortSource(0, 9);  // no such source
  EXPECT_EQ(reg(0, G_AUDIO_ROUTE), 0x04030801u);
  EXPECT_EQ(Audio_GetPortSource(1), 8);
}

TEST_F(Mixer, ChannelsFlagShowsTheLevelDisplaysButPage5) {
  Audio_SetChannelsFlag(1);
  // Page 5 is the exception: its flag must read 0 even while the other pages are switched on.
  for (int page = 1; page <= 11; ++page) EXPECT_EQ(reg(page, P_AUDIO_FLAG), page == 5 ? 0u : 1u) << page;
  Audio_SetChannelsFlag(0x100);  // only the low byte counts
  for (int page = 1; page <= 11; ++page) EXPECT_EQ(reg(page, P_AUDIO_FLAG), 0u) << page;
}

// Indexes the commands pass on unchecked: nothing outside the tables moves.
struct OutsideCase {
  const char* name;
  void (*call)();
};

class Outside : public Mixer, public testing::WithParamInterface<OutsideCase> {};

TEST_P(Outside, IsIgnored) {
  // Both records are copied whole, so a stray write anywhere in them is caught, not just one near
  // the index used.
  std::vector<uint8_t> user(sizeof(UserSetting)), view(sizeof(ViewSetting));
  std::memcpy(user.data(), GetUserSetting(), user.size());
  std::memcpy(view.data(), GetViewSetting(), view.size());
  sim.clearLog();
  GetParam().call();
  // Runs past the copy delay, so a copy wrongly scheduled by a refused call would happen before
  // the comparison.
  runTimersAfter(kAudioCopyDelayMs);
  EXPECT_EQ(std::memcmp(user.data(), GetUserSetting(), user.size()), 0);
  EXPECT_EQ(std::memcmp(view.data(), GetViewSetting(), view.size()), 0);
  EXPECT_EQ(registerWrites(), 0u);
  EXPECT_TRUE(only(boardFrames(), 0x81, 6).empty());
}

// Most rows use the first index past a table's end: 12 for channels and buses together, 3 for
// buses and spare volumes, 9 for gain presets, 2 for ports, 4 for HDMI inputs. Knobs count from 1,
// so both 0 and 11 are outside.
INSTANTIATE_TEST_SUITE_P(Table, Outside,
                         testing::Values(OutsideCase{"Volume12", [] { Audio_SetVolume(12, 5); }},
                                         OutsideCase{"On12", [] { Audio_SetOn(12, 0); }},
                                         OutsideCase{"BusMix3", [] { Audio_SetBusMix(3, 1); }},
                                         OutsideCase{"BusHdmi3", [] { Audio_SetBusHdmi(3, 0); }},
                                         OutsideCase{"ToggleBusHdmi3", [] { Audio_ToggleBusHdmi(3); }},
                                         OutsideCase{"ToggleMix3", [] { Audio_ToggleMixBit(3, 1); }},
                                         OutsideCase{"ToggleBusOn3", [] { Audio_ToggleBusOn(3); }},
                                         OutsideCase{"Byte3", [] { Audio_SetByte(3, 9); }},
                                         OutsideCase{"SpareVolume3", [] { Audio_SetSpareVolume(3, 9); }},
                                         OutsideCase{"GainIndex9", [] { Audio_SetGainIndex(9, 1); }},
                                         OutsideCase{"GainPreset9", [] { Audio_SetGainPreset(9, 1); }},
                                         OutsideCase{"Knob0", [] { Audio_SetKnob(0, 500); }},
                                         OutsideCase{"Knob11", [] { Audio_SetKnob(11, 500); }},
                                         OutsideCase{"Port2Source", [] { Audio_SetPortSource(2, 3); }},
                                         OutsideCase{"Port2Delay", [] { Audio_SetAudioDelay(2, 100); }},
                                         OutsideCase{"Port2Echo", [] { Audio_SetEchoDelay(2, 100); }},
                                         OutsideCase{"HdmiEmbed4", [] { Audio_SetHdmiEmbed(4, 1); }}),
                         [](const testing::TestParamInfo<OutsideCase>& i) { return std::string(i.param.name); });

TEST_F(Mixer, GettersOutsideTheTablesAnswerZeroAndAMissingPortNoSource) {
  audio().channel[11].volume = 42;  // the last spare volume, next to the buses
  EXPECT_EQ(Audio_GetVolume(12), 0);
  EXPECT_EQ(Audio_GetOn(12), 0);
  EXPECT_EQ(Audio_GetBusHdmi(3), 0);
  EXPECT_EQ(Audio_GetByte(3), 0);
  EXPECT_EQ(Audio_GetSpareVolume(3), 0);
  // The spare volumes sit in the volume fields of channel entries 9 to 11, so spare 2 is entry 11.
  // The buses keep their levels in the output entries instead.
  EXPECT_EQ(Audio_GetSpareVolume(2), 42);
  EXPECT_EQ(Audio_GetGainIndex(9), 0);
  EXPECT_EQ(Audio_GetGainPreset(9), 0u);
  EXPECT_EQ(Audio_GetHdmiEmbed(4), 0);
  EXPECT_EQ(Audio_GetAudioDelay(2), 0);
  EXPECT_EQ(Audio_GetEchoDelay(2), 0);
  EXPECT_EQ(Audio_GetPortSource(2), kAudioNoSource);
}

TEST_F(Mixer, AStoredGainIndexAbove4ReadsAsPreset0) {
  audio().channel[6].gainIndex = 9;  // as a damaged record would hold it
  // Kept to prove that an index of 9 does not push the write below into the next channel's entry.
  const AudioChannel next = audio().channel[7];
  EXPECT_EQ(Audio_GetGainIndex(6), 0);
  EXPECT_EQ(Audio_GetGainPreset(6), 7u);
  // The write uses the corrected index too, so it lands in preset 0. Presets are numbered 0 to 4.
  Audio_SetGainPreset(6, 12);
  EXPECT_EQ(audio().channel[6].gainPreset[0], 12u);
  EXPECT_EQ(std::memcmp(&audio().channel[7], &next, sizeof next), 0) << "nothing written past the presets";
  // An index above 4 is stored as 0, so the setter cannot put a bad index into the record.
  Audio_SetGainIndex(6, 7);
  EXPECT_EQ(audio().channel[6].gainIndex, 0);
}

// Channels 6 and 7 are microphones 0 and 1, and one frame carries both gains. The first frame
// holds the unchanged 50 and 40 cut to 31; the second replaces the 50 with 8. Channel 8 is no
// microphone, so two frames are all that may arrive.
TEST_F(Mixer, GainPresetsOfTheMicrophonesReachTheBoardLimitedTo31) {
  Audio_SetGainPreset(7, 40);
  Audio_SetGainIndex(6, 1);   // preset 1 of channel 6 is 8
  Audio_SetGainPreset(8, 9);  // the line channel's preset is only stored
  const std::vector<SimFrame> gains = only(boardFrames(), 0x81, 6);
  ASSERT_EQ(gains.size(), 2u);
  EXPECT_EQ((std::vector<uint8_t>{gains[0].bytes[4], gains[0].bytes[5], gains[0].bytes[6]}),
            (std::vector<uint8_t>{50, 31, 0}));
  EXPECT_EQ((std::vector<uint8_t>{gains[1].bytes[4], gains[1].bytes[5], gains[1].bytes[6]}),
            (std::vector<uint8_t>{8, 31, 0}));
  EXPECT_EQ(audio().channel[7].gainPreset[1], 40u) << "the preset keeps the value asked for";
  EXPECT_EQ(Audio_GetGainPreset(8), 9u);
}

class AudioPower : public Mixer {};

TEST_F(AudioPower, SetUpSilencesTheBusesAndSendsTheMicrophoneGains) {
  // Starting from non-zero registers makes the zeros below prove that the set-up wrote them.
  sim.setReg(FpgaAddr(10, P_AUDIO_GAIN), 99);
  sim.setReg(FpgaAddr(0, G_AUDIO_MIX), 0x3FFFFFFF);
  powerOn();
  EXPECT_EQ(gain(10), 0u);
  EXPECT_EQ(gain(11), 0u);
  EXPECT_EQ(gain(12), 0u);
  EXPECT_EQ(mixField(0), 0u);
  EXPECT_EQ(mixField(1), 0u);
  // Only the buses are silenced. The channels already have the gain for volume 50, so opening the
  // buses later is enough to let sound through.
  for (uint8_t c = 0; c < 9; ++c) EXPECT_EQ(gain(c + 1), 128u) << "channel " << int(c);
  EXPECT_EQ(reg(0, G_AUDIO_ROUTE) & 0xFFFF, 0x0706u) << "ports 0 and 1 from channels 6 and 7";
  const std::vector<SimFrame> gains = only(boardFrames(), 0x81, 6);
  ASSERT_FALSE(gains.empty());
  // Only the last gain frame counts, since set-up may send more than one; it must carry 3 and 8
  // for the two microphones.
  EXPECT_EQ((std::vector<uint8_t>{gains.back().bytes[4], gains.back().bytes[5], gains.back().bytes[6]}),
            (std::vector<uint8_t>{3, 8, 0}));
}

TEST_F(AudioPower, BusesStaySilentFor15sThenOneFullUpdateAndTheBoardsSync) {
  powerOn();
  boardFrames();
  // From here the log holds only what the poll task writes, so the first 14.9 s can be checked for
  // complete silence.
  sim.clearLog();
  runServices(14900);
  EXPECT_EQ(writeCount(0, G_AUDIO_MIX), 0u);
  EXPECT_EQ(gain(10), 0u);
  EXPECT_TRUE(boardFrames().empty());
  runServices(300);  // the board sync at 15 s, the first update 100 ms later
  EXPECT_EQ(gain(10), 128u);
  EXPECT_EQ(gain(11), 128u);
  EXPECT_EQ(mixField(0), 0x3FFu);
  EXPECT_EQ(mixField(1), 0x3FFu);
  EXPECT_EQ(writeCount(0, G_AUDIO_MIX), 2u) << "one update: buses 0 and 1";
  const std::vector<SimFrame> frames = boardFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].command(), 0x68);
  EXPECT_EQ(frames[0].sub(), 1);
  EXPECT_EQ(frames[1].command(), 0xF0);
  EXPECT_EQ(frames[1].sub(), 0x81);
  // The same 13-byte block a reset sends, now with gains 3 and 8: the first twelve bytes add up to
  // the closing 57.
  EXPECT_EQ(frames[1].block, (std::vector<uint8_t>{1, 1, 0, 2, 2, 3, 8, 0, 0, 20, 20, 0, 57}));

  sim.clearLog();
  runServices(1000);
  EXPECT_EQ(writeCount(0, G_AUDIO_MIX), 0u) << "no update without a request";
  // A request is served by the poll task, not inside the call, hence the 150 ms run before the
  // writes are counted.
  Audio_RequestUpdate();
  runServices(150);
  EXPECT_EQ(writeCount(0, G_AUDIO_MIX), 2u);
}

TEST_F(AudioPower, HdmiEmbedReachesTheBusAtTheNextUpdate) {
  powerOn();
  // Passes the 15 s start-up silence and the first update, after which bus 1 holds 0x3FF.
  runServices(15200);
  showOnProgramme(0, 1, 1);
  showOnProgramme(1, 1, 0);
  audio().output[1].mixMask = 0x3F0;
  // Setting the flag also asks for an update. That one applies the stored 0x3F0 plus bit 1 for the
  // shown input, giving 0x3F2.
  Audio_SetHdmiEmbed(1, 1);
  EXPECT_EQ(mixField(1), 0x3FFu) << "not at once";
  runServices(150);
  EXPECT_EQ(mixField(1), 0x3F2u);
  EXPECT_EQ(GetUserSetting()->view.audio.channel[1].hdmiEmbed, 1) << "copied into the user record";
}

}  // namespace
