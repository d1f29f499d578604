// The video player at a file's end, on the engine's own media player: the
// repeat mode picks the same file again, the folder's next file (wrapping at
// the last) or the end; a seek back to 0 is not taken for the end.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "castkit_api.h"
#include "device_model.h"
#include "device_root.h"
#include "media_file_ctrl.h"
#include "media_library.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

constexpr int kPollMs = 100;
constexpr int kWaitMs = 15000;

class VideoRepeat : public ::testing::Test {
 protected:
  // One 2-second clip at the player's smallest size, with sound (the player's clock).
  static void SetUpTestSuite() {
    clips_ = new QTemporaryDir;
    const std::string cmd =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi "
        "-i sine=frequency=440:sample_rate=48000 -t 2 -c:v libx264 -preset ultrafast -g 25 "
        "-pix_fmt yuv420p -c:a aac '" +
        clips_->filePath("clip.mp4").toStdString() + "'";
    clipMade_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
  }

  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
    panelcore::forget();
    ASSERT_TRUE(clipMade_);
    ASSERT_EQ(kovavesk_media_file_ctrl_init(), 0);
    // Two files of the clip in the disk's video folder.
    folder_ = QString::fromStdString(root_.prepare("/disk/video/x")).chopped(1);
    ASSERT_TRUE(QFile::copy(clips_->filePath("clip.mp4"), folder_ + "a.mp4"));
    ASSERT_TRUE(QFile::copy(clips_->filePath("clip.mp4"), folder_ + "b.mp4"));
    video_.setProperty("positionPollMs", kPollMs);
  }
  void TearDown() override {
    castkit_stop_play_media_file();
    kovavesk_media_file_ctrl_uninit();
    PanelcoreProbe::instance().clear();
  }

  // Starts `name` as the page does: the source stored, then the player.
  void play(const QString& name, int listIndex) {
    const QString path = folder_ + name;
    panelcore::storePlayerSource(UiprocEnum::E_SIGNAL_VIDEO1, listIndex + 1, path);
    video_.startPlay(path, panelcore::mediaDurationMs(path));
    ASSERT_TRUE(started_.wait(kWaitMs));
    ASSERT_EQ(started_.last().at(0).toInt(), 1) << "the engine plays the clip";
  }

  // Waits for the end's signal, either of them.
  bool waitForEnd() {
    return QTest::qWaitFor([&] { return updated_.count() + finished_.count() > 0; }, kWaitMs);
  }

  int highestPosition() const {
    int high = -1;
    for (const QList<QVariant>& p : positions_) high = std::max(high, p.at(0).toInt());
    return high;
  }

  static inline QTemporaryDir* clips_ = nullptr;
  static inline bool clipMade_ = false;
  TempDeviceRoot root_;
  QString folder_;
  UiprocDealSdk sdk_;
  UiprocVideoSet video_;
  QSignalSpy started_{&sdk_, &UiprocDealSdk::sigVideoPlayStart};
  QSignalSpy updated_{&video_, &UiprocVideoSet::sigUpdatePlayFile};
  QSignalSpy finished_{&video_, &UiprocVideoSet::sigPlayFinished};
  QSignalSpy positions_{&video_, &UiprocVideoSet::sigVideoPlayPos};
};

struct RepeatCase {
  const char* name;
  int loop;
  const char* playing;
  int playingIndex;
  const char* next;  // nullptr: the end
  int nextIndex;
};

class VideoRepeatModes : public VideoRepeat, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(VideoRepeatModes, FileEndAppliesTheMode) {
  const RepeatCase& c = GetParam();
  video_.setPlayLoopType(c.loop);
  play(c.playing, c.playingIndex);
  ASSERT_TRUE(waitForEnd()) << "the end of the file was found; highest position " << highestPosition();
  EXPECT_GE(highestPosition(), 1) << "the file played through before its end";
  if (!c.next) {
    EXPECT_EQ(finished_.count(), 1);
    EXPECT_EQ(updated_.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !castkit_media_file_is_playing(); }, kWaitMs))
        << "the ended file is stopped in the engine";
    QTest::qWait(3 * kPollMs);
    EXPECT_EQ(started_.count(), 1) << "nothing else started";
    return;
  }
  EXPECT_EQ(finished_.count(), 0);
  ASSERT_EQ(updated_.count(), 1);
  EXPECT_EQ(updated_.at(0).at(0).toString(), c.next);
  EXPECT_NEAR(updated_.at(0).at(1).toInt(), 2000, 100) << "the next file's length in ms";
  EXPECT_EQ(updated_.at(0).at(2).toInt(), c.nextIndex);
  EXPECT_EQ(panelcore::playerSourcePath(UiprocEnum::E_SIGNAL_VIDEO1), folder_ + c.next);
  EXPECT_EQ(panelcore::playerSourceIndex(UiprocEnum::E_SIGNAL_VIDEO1), c.nextIndex + 1);
  // The engine took the next start (it refuses one while the ended file is not stopped).
  ASSERT_TRUE(QTest::qWaitFor([&] { return started_.count() == 2; }, kWaitMs));
  EXPECT_EQ(started_.at(1).at(0).toInt(), 1);
  EXPECT_TRUE(castkit_media_file_is_playing());
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoRepeatModes,
                         ::testing::Values(RepeatCase{"one", UiprocVideoSet::E_LOOP_ONE, "a.mp4", 0, "a.mp4", 0},
                                           RepeatCase{"all_wraps", UiprocVideoSet::E_LOOP_ALL, "b.mp4", 1, "a.mp4", 0},
                                           RepeatCase{"all_next", UiprocVideoSet::E_LOOP_ALL, "a.mp4", 0, "b.mp4", 1},
                                           RepeatCase{"none", UiprocVideoSet::E_LOOP_NO, "a.mp4", 0, nullptr, 0}),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) { return info.param.name; });

// A seek back to the start reads 0 like an ended file: the file plays on.
TEST_F(VideoRepeat, SeekBackToTheStartIsNoEnd) {
  video_.setPlayLoopType(UiprocVideoSet::E_LOOP_NO);
  play("a.mp4", 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return highestPosition() >= 1; }, kWaitMs));
  QSignalSpy sought(&sdk_, &UiprocDealSdk::sigVideoPlayPosChangeFinish);
  sdk_.setSignalVideoPlayPos(0);
  ASSERT_TRUE(sought.wait(kWaitMs));
  positions_.clear();
  // Back at the start, then on to the end once more.
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(finished_.count(), 1);
  EXPECT_GE(highestPosition(), 1) << "the file played again from its start before it ended";
}

}  // namespace
