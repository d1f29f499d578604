// The sound-effect pads' members: the pads kept under the device root, the
// factory reset of the pads, the USB microphone's ids, the panel keys'
// refresh and an effect played on the engine's own audio-file player and
// heard on the HDMI output's card.
#include "audio_pads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "alsa_sim.h"
#include "audio_file_player.h"
#include "audio_fixtures.h"
#include "audio_samples.h"
#include "castkit_api.h"
#include "device_model.h"
#include "hdmitx_audio.h"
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
  // Every delivered file is there again as delivered (the "x" that stood
  // under one of their names is gone): each an MP3 of a second or so.
  for (int pad = 1; pad <= 8; ++pad) {
    const QString file = pads[QStringLiteral("effect%1").arg(pad)].toString();
    EXPECT_GT(audio_.getAudioFileDuration(file), 200) << file.toStdString();
    EXPECT_LT(audio_.getAudioFileDuration(file), 2000) << file.toStdString();
  }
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
  // A start the engine refuses, queued after them, says when both have run
  // (its volume is set first) and leaves whatever plays alone. ("Not
  // playing" alone says nothing: it holds too before a late start.)
  sdk.playAudioEffect(longPath, 5);
  sdk.stopPlayAudioEffect();
  sdk.playAudioEffect(dir.filePath("none.wav"), 7);
  EXPECT_TRUE(QTest::qWaitFor([] { return castkit_get_audio_file_play_volume() == 7; }, kWaitMs));
  QTest::qWait(300);
  EXPECT_FALSE(kovavesk_audio_file_is_playing()) << "the stop does not overtake the start";
  kovavesk_audio_file_ctrl_uninit();
}

// A pad played through the library is heard on the processor's HDMI output:
// the engine's player feeds the output's mixer, whose play thread writes the
// simulated "rockchiphdmi" card. What the card played is the file, as long as
// the file, scaled by the pad's volume: a test tone, and a delivered pad file.
class AudioPadsHeard : public AudioPads, public ::testing::WithParamInterface<const char*> {};

TEST_P(AudioPadsHeard, EffectReachesTheHdmiCard) {
  constexpr int kCard = 2;
  constexpr int kFrameBytes = 4;  // 48 kHz stereo S16
  SimCardConfig hdmi;
  hdmi.number = kCard;
  hdmi.id = "rockchiphdmi";
  hdmi.formats = "S16_LE";
  hdmi.rates = "44100 48000";
  AlsaSim sim(root_.root(), {hdmi});
  ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
  kovavesk_audio_file_ctrl_init();
  // The card is being fed (silence) before the pad plays.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim.played(kCard).size() >= 4 * size_t(kHdmitxAudioBlock); }, kWaitMs));

  std::string file = audio_fixture("tone.wav");  // 1.5 s, 48 kHz stereo
  if (std::string(GetParam()) != "tone.wav") {
    ASSERT_TRUE(panelcore::layOutDeliveredEffects());
    file = (folder() + GetParam()).toStdString();
  }
  UiprocDealSdk sdk;
  sdk.playAudioEffect(QString::fromStdString(file), 20);
  EXPECT_TRUE(QTest::qWaitFor([] { return kovavesk_audio_file_is_playing(); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([] { return !kovavesk_audio_file_is_playing(); }, kWaitMs));
  QTest::qWait(200);  // the mixer's last blocks reach the card
  kovavesk_audio_file_ctrl_uninit();
  kovavesk_hdmitx_audio_out_uninit();

  // The play thread writes whole blocks; those of silence (before, after,
  // and the one that follows an underrun on a loaded machine) are left out.
  const std::string played = sim.played(kCard);
  const size_t block = kHdmitxAudioBlock;
  std::string heard;
  for (size_t at = 0; at + block <= played.size(); at += block)
    if (played.find_first_not_of('\0', at) < at + block) heard += played.substr(at, block);
  ASSERT_FALSE(heard.empty()) << "the card played only silence";
  std::string reference = ffmpeg_reference_pcm(file);
  EXPECT_NEAR(double(heard.size()) / (48000 * kFrameBytes), double(reference.size()) / (48000 * kFrameBytes), 0.03)
      << "as long as the file";

  // The pad's volume index 20 on the file's samples, then compared where
  // they stand (the file starts a block), with a few frames' leeway.
  audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, reinterpret_cast<unsigned char*>(&reference[0]),
                                        int(reference.size()), 20);
  int shift = 0;
  EXPECT_GT(aligned_snr_db(reference, heard, 8, &shift), 40.0);
}

INSTANTIATE_TEST_SUITE_P(Files, AudioPadsHeard, ::testing::Values("tone.wav", "Dindin.mp3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

}  // namespace
