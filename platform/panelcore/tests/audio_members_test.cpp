// Members of the audio mixer: the 0x81 records they queue and the answers
// and level blocks they turn into signals.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "audio_effects.h"
#include "device_root.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// Fixture of all the tests here: a mixer object connected to the link, with the probe recording
// what is queued. Requests are checked through the probe's records, answers by emitting the link's
// deviceReply and reading signal spies on the mixer. Tests that look at queued records call
// clearCalls() first, so that nothing from the set-up is counted with them.
class AudioMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
    audio_.bizConnect();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  // The one queued record as {command, sub, param1, param2, param3}.
  static std::vector<int> onlyRecord() {
    // Only EXPECT can be used in a function that returns a value, so a wrong count is noted and an
    // empty list returned. That list equals no five-number record, so the caller's comparison
    // fails as well instead of reading a missing entry.
    const QVariantList records = PanelcoreProbe::instance().queuedRecords();
    EXPECT_EQ(records.size(), 1);
    if (records.size() != 1) return {};
    const QVariantMap r = records[0].toMap();
    return {r["command"].toInt(), r["subCommand"].toInt(), r["param1"].toInt(), r["param2"].toInt(),
            r["param3"].toInt()};
  }

  // Plays an answer of the mixer (command 0x81) as if it came from the device. Each argument is
  // cut to its low byte, so a 16-bit value has to be split by the caller: 300 goes as 44 and 1.
  // The tests read their spies straight after without running an event loop, so the answer must be
  // handled within the emit.
  static void reply(int sub, int p1, int p2, int p3 = 0) {
    model_Protocoldata r;
    r.command = 0x81;
    r.subCommand = uint8_t(sub);
    r.param1 = uint8_t(p1);
    r.param2 = uint8_t(p2);
    r.param3 = uint8_t(p3);
    emit PanelcoreLink::instance().deviceReply(r);
  }

  // Declared before the mixer object, so that it is constructed first and destroyed last: the
  // mixer lives wholly within the temporary root.
  TempDeviceRoot root_;
  CUiAudioSet_VESK_Desktop audio_;
};

// One request and the record it must queue. The request is a plain function pointer, so the
// lambdas in the table cannot capture anything; their values are written out in each call.
struct RecordCase {
  const char* what;
  void (*request)(CUiAudioSet_VESK_Desktop&);
  std::vector<int> record;
};

class AudioRecords : public AudioMembers, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(AudioRecords, QueueTheMixerRecord) {
  PanelcoreProbe::instance().clearCalls();
  GetParam().request(audio_);
  EXPECT_EQ(onlyRecord(), GetParam().record) << GetParam().what;
}

// Values that change on the way: a volume of 140 is held to 100, a delay of 290 goes as 34 and 1
// (34 + 1 * 256), and bias power asked for channel 6 goes out with 0 in the channel's place. An
// effect read packs type and page into one byte, type << 4 | page, so type 3 of page 1 is 0x31.
INSTANTIATE_TEST_SUITE_P(
    Requests, AudioRecords,
    ::testing::Values(
        RecordCase{"volume", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioVolumn(6, 50); }, {0x81, 0x0E, 6, 50, 0}},
        RecordCase{"volume past full", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioVolumn(6, 140); },
                   {0x81, 0x0E, 6, 100, 0}},
        RecordCase{"monitor mix", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioMixChannel(0, 0x80, 1); },
                   {0x81, 0x0C, 0, 0x80, 1}},
        RecordCase{"AFV", [](CUiAudioSet_VESK_Desktop& a) { a.setAFVOnoff(2, true); }, {0x81, 0x08, 2, 1, 0}},
        RecordCase{"earphone", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioOnOff(9, 1); }, {0x81, 0x04, 9, 1, 0}},
        RecordCase{"bar 4", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioBarType(1); }, {0x81, 0x34, 0, 1, 0}},
        RecordCase{"delay in two bytes", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioDelay(1, 290); },
                   {0x81, 0x12, 1, 290 & 0xFF, 290 >> 8}},
        RecordCase{"delay source", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioDelayChannel(0, 5); },
                   {0x81, 0x2E, 0, 5, 0}},
        RecordCase{"levels", [](CUiAudioSet_VESK_Desktop& a) { a.getVolumeActive(); }, {0xF1, 0x50, 0, 0, 0}},
        RecordCase{"analog type", [](CUiAudioSet_VESK_Desktop& a) { a.setAnalogType(8, 3); }, {0x81, 0x30, 8, 3, 0}},
        RecordCase{"read analog type", [](CUiAudioSet_VESK_Desktop& a) { a.getAnalogType(7); },
                   {0x81, 0x31, 7, 0, 0}},
        RecordCase{"analog level", [](CUiAudioSet_VESK_Desktop& a) { a.setAnalogDb(6, 255); },
                   {0x81, 0x32, 6, 255, 0}},
        RecordCase{"read analog level", [](CUiAudioSet_VESK_Desktop& a) { a.getAnalogDb(6); }, {0x81, 0x33, 6, 0, 0}},
        RecordCase{"microphone power", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioMicPowerOnoff(6, 1); },
                   {0x81, 0x51, 6, 1, 0}},
        RecordCase{"connector mode", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioMicCannonMode(7, 2); },
                   {0x81, 0x54, 7, 2, 0}},
        RecordCase{"bias power", [](CUiAudioSet_VESK_Desktop& a) { a.setAudioMicBiasPowerOnoff(6, 1); },
                   {0x81, 0x58, 0, 1, 0}},
        RecordCase{"effect record of LINE's gain", [](CUiAudioSet_VESK_Desktop& a) { a.getAudioEffectParams(2, 0); },
                   {0xF1, 0x80, 0x02, 0, 0}},
        RecordCase{"echo of MIC2", [](CUiAudioSet_VESK_Desktop& a) { a.getAudioEffectParams(1, 3); },
                   {0xF1, 0x80, 0x31, 0, 0}}));

// Both a read (0x31) and a set (0x30) report the type, but only the set also raises
// updateAnalogTypeFin, hence two type signals and one of the other. The level 129 must come out as
// 129: taken as a signed byte it would be -127.
TEST_F(AudioMembers, AnalogAnswersBecomeThePagesSignals) {
  QSignalSpy type(&audio_, &CUiAudioSet_VESK_Desktop::updateAnalogType);
  QSignalSpy typeSet(&audio_, &CUiAudioSet_VESK_Desktop::updateAnalogTypeFin);
  QSignalSpy level(&audio_, &CUiAudioSet_VESK_Desktop::updateAnalogDb);
  reply(0x31, 8, 0);  // read back: the type only
  reply(0x30, 6, 2);  // set: the type, then the level is due
  reply(0x33, 7, 129);
  ASSERT_EQ(type.size(), 2);
  EXPECT_EQ(type[0], (QVariantList{8, 0}));
  EXPECT_EQ(type[1], (QVariantList{6, 2}));
  ASSERT_EQ(typeSet.size(), 1);
  EXPECT_EQ(typeSet[0][0].toInt(), 6);
  ASSERT_EQ(level.size(), 1);
  EXPECT_EQ(level[0], (QVariantList{7, 129}));
}

// One map becomes two records, the switch (0x5C) before the level (0x5E), and the level of 140 is
// held to 100. The read asks for both with the sub-commands one higher, 0x5D and 0x5F.
TEST_F(AudioMembers, NoiseReductionGoesOutAsSwitchAndLevel) {
  PanelcoreProbe::instance().clearCalls();
  audio_.setNoiseReduction(1, {{"OnOff", 1}, {"Level", 140}});
  audio_.getNoiseReductionFormDev(0);
  audio_.setNoiseReduction(2, {{"OnOff", 1}, {"Level", 20}});  // LINE has none
  std::vector<std::vector<int>> sent;
  for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
    const QVariantMap r = v.toMap();
    sent.push_back({r["subCommand"].toInt(), r["param1"].toInt(), r["param2"].toInt()});
  }
  // The whole list is compared, so order counts, and a record for input 2 would show up as an
  // extra entry.
  EXPECT_EQ(sent, (std::vector<std::vector<int>>{{0x5C, 1, 1}, {0x5E, 1, 100}, {0x5D, 0, 0}, {0x5F, 0, 0}}));
}

// Each answer reports the switch and the level together; the effects menu
// reads the on flags the board last answered.
TEST_F(AudioMembers, NoiseAnswersAndStatus) {
  // The second signal must carry the switch from the first answer (1) beside the new level (40),
  // so the mixer has to keep the half it was told earlier. Of the first signal only its arrival is
  // checked, as no level had been answered in this test by then. The answer for input 3 must leave
  // the count at two.
  QSignalSpy noise(&audio_, &CUiAudioSet_VESK_Desktop::sigAudioNoiseReducetion);
  reply(0x5D, 1, 1);
  reply(0x5F, 1, 40);
  reply(0x5F, 3, 40);  // no such input
  ASSERT_EQ(noise.size(), 2);
  EXPECT_EQ(noise[1], (QVariantList{1, 1, 40}));
  model_Protocoldata echo;
  echo.command = 0xF1;
  echo.subCommand = 0x80;
  // Type 3 (echo) of page 1, 0x31. The block is sixteen bytes with only the first set, which is
  // enough to read as echo switched on.
  echo.param1 = 3 << 4 | 1;
  echo.payload = QByteArray::fromHex("0100");
  echo.payload.append(QByteArray(14, 0));
  emit PanelcoreLink::instance().deviceReply(echo);
  const QVariantMap status = audio_.getAudioAdvanceStatus(1, 0);
  EXPECT_EQ(status["noiseEnable"].toInt(), 1);
  EXPECT_EQ(status["echoEnable"].toInt(), 1);
  EXPECT_EQ(status["reverbEnable"].toInt(), 0);
  // The flags are kept per page: the echo answered for page 1 must not show on page 0.
  EXPECT_EQ(audio_.getAudioAdvanceStatus(0, 0)["echoEnable"].toInt(), 0);
}

// Each call has one bad argument beside a good one, so each check is tried alone: page 3, type 5
// and page -1. Pages run 0 to 2 and types 0 to 4.
TEST_F(AudioMembers, BadEffectRequestsSendNothing) {
  PanelcoreProbe::instance().clearCalls();
  audio_.getAudioEffectParams(3, 1);
  audio_.getAudioEffectParams(0, 5);
  audio_.setAudioEffectParams(-1, 2, {{"reverbEnable", 1}});
  EXPECT_TRUE(PanelcoreProbe::instance().queuedRecords().isEmpty());
}

// Each effect record goes out through the real builder and comes back, from
// the queued block, as the same record (the gain in hundredths).
struct EffectCase {
  const char* what;
  int page;
  int type;
  QVariantMap sent;
  // What the block must decode to. It differs from what was sent where the builder converts or
  // sorts, as with the gain and the equalizer; the other effects must come back unchanged.
  QVariantMap answered;
};

class EffectRecords : public AudioMembers, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectRecords, RoundTripThroughTheBlock) {
  const EffectCase& c = GetParam();
  PanelcoreProbe::instance().clearCalls();
  audio_.setAudioEffectParams(c.page, c.type, c.sent);
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 1) << c.what;
  const QVariantMap r = records[0].toMap();
  EXPECT_EQ(r["command"].toInt(), 0xF0);
  EXPECT_EQ(r["subCommand"].toInt(), 0x80);
  EXPECT_EQ(r["param1"].toInt(), c.type << 4 | c.page) << c.what;
  // The probe gives the payload as hex text, so it is turned back into raw bytes before it is
  // decoded or sent as an answer.
  const QByteArray block = QByteArray::fromHex(r["payload"].toString().toLatin1());
  EXPECT_EQ(panelcore::effectRecord(c.type, block), c.answered) << c.what;

  // The same block answered by the switcher reaches the screens.
  QSignalSpy answers(&audio_, &CUiAudioSet_VESK_Desktop::sigAudioEffectParams);
  // Page and type travel only in param1, not in the block, so the answer must repeat the packed
  // byte for the mixer to choose the right decoder and report the right page.
  model_Protocoldata answer;
  answer.command = 0xF1;
  answer.subCommand = 0x80;
  answer.param1 = uint8_t(c.type << 4 | c.page);
  answer.payload = block;
  emit PanelcoreLink::instance().deviceReply(answer);
  ASSERT_EQ(answers.size(), 1);
  EXPECT_EQ(answers[0][0].toInt(), c.page);
  EXPECT_EQ(answers[0][1].toInt(), c.type);
  EXPECT_EQ(answers[0][2].toMap(), c.answered) << c.what;
}

// One equalizer filter with all its fields. The same helper builds the sent and the expected
// filters, so the two sides cannot differ in their keys.
QVariantMap filter(int index, int enable, int type, int fc, int gain) {
  return {{"filterIndex", index}, {"filterEnable", enable}, {"filterType", type}, {"filterFc", fc},
          {"filterGain", gain}};
}

const QVariantMap kReverb{{"reverbEnable", 1}, {"reverbDry", 50}, {"reverbWet", 100}, {"reverbWidth", 100},
                          {"reverbRoom", 60}, {"reverbDamping", 50}, {"reverbMono", 0}};
// The attenuation of -200 has to keep its sign, and it, like the cut-off of 7500, does not fit in
// one byte.
const QVariantMap kEcho{{"echoEnable", 0},   {"echoCutOffFreq", 7500}, {"echoAttenuation", -200},
                        {"echoDelay", 400},  {"echoMaxDelay", 1000},   {"echoHQEnable", 1},
                        {"echoDry", 100},    {"echoWet", 100}};
const QVariantMap kVoice{{"voiceEnable", 1}, {"voicePitch", 200}, {"voiceFormant", 130}};

// Each type from 0 to 4 appears once, with the pages mixed, so the packed bytes are 0x02, 0x10,
// 0x21, 0x30 and 0x42; swapped halves would fail. The gain of -12.5 returns as -1250. The
// equalizer sends filters 2, 0, 1 and 4 and gets back 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Effects, EffectRecords,
    ::testing::Values(
        EffectCase{"gain", 2, 0, {{"gainEnable", 1}, {"gainMute", 0}, {"gainGain", -12.5}},
                   {{"gainEnable", 1}, {"gainMute", 0}, {"gainGain", -1250}}},
        // Filters are placed by their index whatever their order; a missing
        // field is 0 and an unknown index is dropped.
        EffectCase{"equalizer",
                   0,
                   1,
                   {{"eqEnable", 1},
                    {"eqFilter", QVariantList{filter(2, 1, 7, 3000, 2), filter(0, 0, 5, 100, -3),
                                              filter(1, 1, 6, 800, 1), filter(4, 1, 1, 1, 1)}}},
                   {{"eqEnable", 1},
                    {"eqFilter",
                     QVariantList{filter(0, 0, 5, 100, -3), filter(1, 1, 6, 800, 1), filter(2, 1, 7, 3000, 2)}}}},
        EffectCase{"reverb", 1, 2, kReverb, kReverb}, EffectCase{"echo", 0, 3, kEcho, kEcho},
        EffectCase{"voice", 2, 4, kVoice, kVoice}));

// The answers carry the read sub-commands, each one above the set sub-command of the same item in
// the request table (0x0E sets the volume, 0x0F answers it). All seven go out before anything is
// checked, so a count of one for each spy also shows that no answer raises another item's signal.
TEST_F(AudioMembers, AnswersBecomeTheMixerSignals) {
  QSignalSpy volume(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioVolumn);
  QSignalSpy mix(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioMixOnOff);
  QSignalSpy afv(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioAFVOnOff);
  QSignalSpy onoff(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioOnOff);
  QSignalSpy bar(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioBarType);
  QSignalSpy delay(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioDelay);
  QSignalSpy source(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioDelayChannel);
  reply(0x0F, 6, 50);
  reply(0x0D, 1, 0x81, 1);
  reply(0x09, 3, 1);
  reply(0x05, 10, 0);
  reply(0x35, 0, 1);
  // The delay comes low byte first: 44 and 1 must be joined to 300 again.
  reply(0x13, 0, 300 & 0xFF, 300 >> 8);
  reply(0x2F, 1, 2);
  ASSERT_EQ(volume.size(), 1);
  EXPECT_EQ(volume[0], (QVariantList{6, 50}));
  ASSERT_EQ(mix.size(), 1);
  EXPECT_EQ(mix[0], (QVariantList{1, 0x81, 1}));
  ASSERT_EQ(afv.size(), 1);
  EXPECT_EQ(afv[0], (QVariantList{3, true}));
  ASSERT_EQ(onoff.size(), 1);
  EXPECT_EQ(onoff[0], (QVariantList{10, false}));
  ASSERT_EQ(bar.size(), 1);
  EXPECT_EQ(bar[0][0].toInt(), 1);
  ASSERT_EQ(delay.size(), 1);
  EXPECT_EQ(delay[0], (QVariantList{0, 300}));
  ASSERT_EQ(source.size(), 1);
  EXPECT_EQ(source[0], (QVariantList{1, 2}));
}

// The first read expects page 0 and type 0, so nothing may be stored in the root yet. Each refused
// call pairs a bad value with a good one, and the pair 2 and 3 read at the end shows that the good
// half is not taken either.
TEST_F(AudioMembers, AnalogPageAndTypeAreKeptAndBadOnesRefused) {
  EXPECT_EQ(audio_.getSelPageAndType(), (QVariantMap{{"nPage", 0}, {"nType", 0}}));
  audio_.setSelPageAndType(2, 3);
  audio_.setSelPageAndType(3, 1);   // no such page
  audio_.setSelPageAndType(1, -1);  // no such type
  CUiAudioSet_VESK_Desktop other;   // another object reads what is stored
  EXPECT_EQ(other.getSelPageAndType(), (QVariantMap{{"nPage", 2}, {"nType", 3}}));
}

// controld sends the levels of FPGA audio pages 1-11 in order, left and right
// of each; channels 0-10 sit on pages 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7. Each
// page gets its own reading, so a strip fed from the wrong page shows up.
TEST_F(AudioMembers, LevelBlockLandsOnEachStripsMeters) {
  struct Strip {
    const char* name;
    int page;
    // Equal to 2 * (page - 1) in each row: the reported list keeps the page order, not the channel
    // order. BT, channel 5 on page 8, is therefore at 14 and not at 10.
    int listIndex;  // left reading; right follows
  };
  const Strip strips[] = {{"HDMI1", 1, 0},     {"HDMI2", 2, 2},   {"HDMI3", 3, 4}, {"HDMI4", 4, 6},
                          {"USB camera", 5, 8}, {"earphone", 6, 10}, {"speaker", 7, 12}, {"BT", 8, 14},
                          {"MIC1", 9, 16},     {"MIC2", 10, 18},  {"LINE", 11, 20}};
  QSignalSpy levels(&audio_, &CUiAudioSet_VESK_Desktop::updateVolumeActive);
  QByteArray block(23, 0);  // 22 readings and the sum
  for (const Strip& s : strips) {
    // Left is 2 * page and right one more, so the 22 readings are all different, from 2 and 3 on
    // page 1 to 22 and 23 on page 11.
    block[2 * (s.page - 1)] = char(2 * s.page);
    block[2 * (s.page - 1) + 1] = char(2 * s.page + 1);
  }
  // Replaces the 23 on the right of page 11. The byte must be read as unsigned to be 200, and it
  // is then reported as 60, the value expected below.
  block[2 * (11 - 1) + 1] = char(200);  // quieter than silent reads silent
  model_Protocoldata r;
  r.command = 0xF1;
  r.subCommand = 0x50;
  r.payload = block;
  emit PanelcoreLink::instance().deviceReply(r);
  ASSERT_EQ(levels.size(), 1);
  const QVariantList readings = levels[0][0].toList();
  ASSERT_EQ(readings.size(), 22);
  for (const Strip& s : strips) {
    EXPECT_EQ(readings[s.listIndex].toInt(), 2 * s.page) << s.name;
    EXPECT_EQ(readings[s.listIndex + 1].toInt(), s.page == 11 ? 60 : 2 * s.page + 1) << s.name;
  }
  // 21 bytes lack the last reading as well as the sum. The spy keeps its earlier signal, so a
  // count still at one means that the short block raised none.
  r.payload = block.left(21);  // short: nothing
  emit PanelcoreLink::instance().deviceReply(r);
  EXPECT_EQ(levels.size(), 1);
}

}  // namespace
