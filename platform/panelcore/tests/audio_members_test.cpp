// Members of the audio mixer: the 0x81 records they queue and the answers
// and level blocks they turn into signals.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "device_root.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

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
    const QVariantList records = PanelcoreProbe::instance().queuedRecords();
    EXPECT_EQ(records.size(), 1);
    if (records.size() != 1) return {};
    const QVariantMap r = records[0].toMap();
    return {r["command"].toInt(), r["subCommand"].toInt(), r["param1"].toInt(), r["param2"].toInt(),
            r["param3"].toInt()};
  }

  static void reply(int sub, int p1, int p2, int p3 = 0) {
    model_Protocoldata r;
    r.command = 0x81;
    r.subCommand = uint8_t(sub);
    r.param1 = uint8_t(p1);
    r.param2 = uint8_t(p2);
    r.param3 = uint8_t(p3);
    emit PanelcoreLink::instance().deviceReply(r);
  }

  TempDeviceRoot root_;
  CUiAudioSet_VESK_Desktop audio_;
};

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
        RecordCase{"levels", [](CUiAudioSet_VESK_Desktop& a) { a.getVolumeActive(); }, {0xF1, 0x50, 0, 0, 0}}));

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

TEST_F(AudioMembers, AnalogPageAndTypeAreKeptAndBadOnesRefused) {
  EXPECT_EQ(audio_.getSelPageAndType(), (QVariantMap{{"nPage", 0}, {"nType", 0}}));
  audio_.setSelPageAndType(2, 3);
  audio_.setSelPageAndType(3, 1);   // no such page
  audio_.setSelPageAndType(1, -1);  // no such type
  CUiAudioSet_VESK_Desktop other;   // another object reads what is stored
  EXPECT_EQ(other.getSelPageAndType(), (QVariantMap{{"nPage", 2}, {"nType", 3}}));
}

// Page p's pair sits at bytes 2(p-1), 2(p-1)+1; the mixer lists HDMI1-4, the
// USB camera, earphone, speaker, BT, MIC1, MIC2, LINE.
TEST_F(AudioMembers, LevelBlockInTheMixersOrder) {
  QSignalSpy levels(&audio_, &CUiAudioSet_VESK_Desktop::updateVolumeActive);
  QByteArray block(22, 0);
  for (int i = 0; i < 22; ++i) block[i] = char(i);
  block[21] = char(200);  // louder than silent reads silent
  model_Protocoldata r;
  r.command = 0xF1;
  r.subCommand = 0x50;
  r.payload = block;
  emit PanelcoreLink::instance().deviceReply(r);
  ASSERT_EQ(levels.size(), 1);
  QVariantList expected;
  for (int v : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 19, 20, 60, 10, 11, 12, 13, 14, 15, 16, 17}) expected << v;
  EXPECT_EQ(levels[0][0].toList(), expected);
  r.payload = block.left(21);  // short: nothing
  emit PanelcoreLink::instance().deviceReply(r);
  EXPECT_EQ(levels.size(), 1);
}

}  // namespace
