// The sound-effect pads' members: the pads kept under the device root, the
// factory reset of the pads, the USB microphone's ids, the panel keys'
// refresh and an effect played on the engine's own audio-file player.
#include "audio_pads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "audio_file_player.h"
#include "castkit_api.h"
#include "device_model.h"
#include "objects_fixture.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

constexpr int kWaitMs = 5000;

class AudioPads : public PanelObjectsTest {
 protected:
  void SetUp() override {
    PanelObjectsTest::SetUp();
    panelcore::forget();
  }
  QString folder() const { return panelcore::deviceMaterialFolder(UiprocEnum::E_METERIAL_AUDIOEffECT); }
  CUiAudioSet_VESK_Desktop audio_;
};

TEST_F(AudioPads, DeliveredPadsThenStoredOnes) {
  QVariantMap pads = audio_.getAllAudioEffects();
  EXPECT_EQ(pads["effect1"].toString(), folder() + "Cheer.mp3");
  EXPECT_EQ(pads["effect8"].toString(), folder() + "Laughter.mp3");
  EXPECT_EQ(pads["effect9"].toString(), "");
  EXPECT_EQ(pads["effect16"].toString(), "");
  EXPECT_EQ(pads["effectIndex"].toInt(), 0) << "no current pad yet";

  audio_.setAudioEffect(11, "/usr/sddata/material/4/boo.mp3");
  audio_.setAudioEffect(2, "/usr/sddata/material/4/horn.wav");
  audio_.setCurrentEffect(11, "/usr/sddata/material/4/boo.mp3");
  // Another object (a later start) reads what was kept.
  CUiAudioSet_VESK_Desktop later;
  pads = later.getAllAudioEffects();
  EXPECT_EQ(pads["effect11"].toString(), "/usr/sddata/material/4/boo.mp3");
  EXPECT_EQ(pads["effect2"].toString(), "/usr/sddata/material/4/horn.wav");
  EXPECT_EQ(pads["effect1"].toString(), folder() + "Cheer.mp3");
  EXPECT_EQ(pads["effectIndex"].toInt(), 11);
}

struct RefusedCase {
  const char* what;
  int pad;
  const char* path;
};

class AudioPadsRefused : public AudioPads, public ::testing::WithParamInterface<RefusedCase> {};

// A pad keeps its file unless given another one.
TEST_P(AudioPadsRefused, LeavesEveryPadAsItWas) {
  audio_.setAudioEffect(3, "/x/kept.mp3");
  audio_.setCurrentEffect(3, "/x/kept.mp3");
  const QVariantMap before = audio_.getAllAudioEffects();
  audio_.setAudioEffect(GetParam().pad, GetParam().path);
  audio_.setCurrentEffect(GetParam().pad, GetParam().path);
  EXPECT_EQ(audio_.getAllAudioEffects(), before) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Pads, AudioPadsRefused,
                         ::testing::Values(RefusedCase{"empty path", 3, ""}, RefusedCase{"pad 0", 0, "/x/a.mp3"},
                                           RefusedCase{"pad 17", 17, "/x/a.mp3"}));

TEST_F(AudioPads, DeleteAllGoesBackToTheDeliveredPads) {
  QDir().mkpath(folder());
  for (const char* name : {"Cheer.mp3", "boo.mp3"}) {
    QFile file(folder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  audio_.setAudioEffect(1, folder() + "boo.mp3");
  audio_.setAudioEffect(12, folder() + "boo.mp3");
  audio_.setCurrentEffect(12, folder() + "boo.mp3");
  audio_.deleteAllAudioEffects();
  const QVariantMap pads = audio_.getAllAudioEffects();
  EXPECT_EQ(pads["effect1"].toString(), folder() + "Cheer.mp3");
  EXPECT_EQ(pads["effect12"].toString(), "");
  EXPECT_EQ(pads["effectIndex"].toInt(), 0);
  EXPECT_FALSE(QFile::exists(folder() + "boo.mp3")) << "the copied file goes";
  EXPECT_TRUE(QFile::exists(folder() + "Cheer.mp3")) << "a delivered file stays";
}

TEST(AudioPadsUsbId, Fields) {
  struct Case {
    const char* usbid;
    const char* vid;
    const char* pid;
  };
  for (const Case& c : {Case{"4155:3634\n", "4155", "3634"}, Case{"046d:0a44", "046d", "0a44"}, Case{"", "", ""},
                        Case{"4155", "", ""}, Case{"4155:\n", "", ""}, Case{"a:b:c", "", ""}}) {
    const QVariantMap ids = panelcore::usbIdFields(c.usbid);
    EXPECT_EQ(ids["usbVid"].toString(), c.vid) << c.usbid;
    EXPECT_EQ(ids["usbPid"].toString(), c.pid) << c.usbid;
  }
}

TEST_F(AudioPads, NoMicrophoneHasNoIds) {
  const QVariantMap ids = audio_.getMicUsbId();
  EXPECT_EQ(ids["usbVid"].toString(), "");
  EXPECT_EQ(ids["usbPid"].toString(), "");
}

struct RefreshCase {
  const char* what;
  int type;
  int index;
  std::vector<std::vector<int>> records;
};

class AudioPadsRefresh : public AudioPads, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(AudioPadsRefresh, AsksTheKeysChannel) {
  audio_.getBtnRefresh(GetParam().type, 0, GetParam().index);
  EXPECT_EQ(queuedRecords(), GetParam().records) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Keys, AudioPadsRefresh,
                         ::testing::Values(RefreshCase{"AFV 3", 0, 2, {{0x81, 0x09, 2, 0, 0}, {0x81, 0x0D, 1, 0, 0}}},
                                           RefreshCase{"AFV past HDMI4", 0, 4, {}},
                                           RefreshCase{"Tisk mute of MIC1", 1, 6, {{0x81, 0x05, 6, 0, 0}}},
                                           RefreshCase{"Tisk mute of the speaker", 2, 10, {{0x81, 0x05, 10, 0, 0}}},
                                           RefreshCase{"no such channel", 1, 11, {}},
                                           RefreshCase{"no such key kind", 3, 1, {}}));

// The switcher's answers to the refresh reach the screens as their signals.
TEST_F(AudioPads, RefreshAnswersBecomeSignals) {
  audio_.bizConnect();
  QSignalSpy afv(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioAFVOnOff);
  QSignalSpy onoff(&audio_, &CUiAudioSet_VESK_Desktop::updateAudioOnOff);
  audio_.getBtnRefresh(0, 0, 2);
  audio_.getBtnRefresh(1, 0, 6);
  for (const auto& r : queuedRecords()) {
    model_Protocoldata answer;
    answer.command = uint8_t(r[0]);
    answer.subCommand = uint8_t(r[1]);
    answer.param1 = uint8_t(r[2]);
    answer.param2 = 1;
    emit PanelcoreLink::instance().deviceReply(answer);
  }
  ASSERT_EQ(afv.size(), 1);
  EXPECT_EQ(afv[0], (QVariantList{2, true}));
  ASSERT_EQ(onoff.size(), 1);
  EXPECT_EQ(onoff[0], (QVariantList{6, true}));
  audio_.bizDisconnect();
}

// An effect plays on the engine's audio-file player at the pad's volume,
// its length read from the file; the stop asked at once after it still ends it.
TEST_F(AudioPads, EffectPlaysOnTheEnginesPlayer) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pad.wav");
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 3 '" + path.toStdString() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Longer than any wait below, so a start left running is still playing.
  const QString longPath = dir.filePath("long.wav");
  const std::string longCmd =
      "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 '" + longPath.toStdString() + "'";
  ASSERT_EQ(std::system(longCmd.c_str()), 0);
  EXPECT_NEAR(audio_.getAudioFileDuration(path), 3000, 50);
  EXPECT_EQ(audio_.getAudioFileDuration(dir.filePath("none.wav")), 0);

  kovavesk_audio_file_ctrl_init();
  UiprocDealSdk sdk;
  sdk.playAudioEffect(longPath, 20);
  EXPECT_TRUE(QTest::qWaitFor([] { return kovavesk_audio_file_is_playing(); }, kWaitMs));
  EXPECT_EQ(castkit_get_audio_file_play_volume(), 20);
  sdk.stopPlayAudioEffect();
  EXPECT_TRUE(QTest::qWaitFor([] { return !kovavesk_audio_file_is_playing(); }, kWaitMs));

  // A stop that overtook its start would leave the file playing: the worker
  // runs them in order, however late it gets to them on a loaded machine.
  sdk.playAudioEffect(longPath, 5);
  sdk.stopPlayAudioEffect();
  EXPECT_TRUE(QTest::qWaitFor([] { return castkit_get_audio_file_play_volume() == 5; }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([] { return !kovavesk_audio_file_is_playing(); }, kWaitMs));
  QTest::qWait(300);
  EXPECT_FALSE(kovavesk_audio_file_is_playing()) << "the stop does not overtake the start";
  kovavesk_audio_file_ctrl_uninit();
}

}  // namespace
