// The media library's members: pictures become the switcher's picture files,
// copies land in the device, and every engine request is answered (here by
// the engine as it runs without a media player: refusing, never pausing).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <chrono>
#include <cstdlib>

#include "castkit_api.h"
#include "delayed_playback.h"
#include "device_model.h"
#include "device_root.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"
#include "unwritten_fifo.h"
#include "usb_disk.h"

namespace {

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
    panelcore::forget();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  QString hostPath(const std::string& devicePath) const { return QString::fromStdString(root_.prepare(devicePath)); }

  TempDeviceRoot root_;
};

int le16(const QByteArray& bytes, int at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; }

struct PictureCase {
  const char* name;
  int kind;
  int slot;
  int width, height;
  const char* file;  // the switcher's file under the device root
  int fileWidth, fileHeight;
};

class PictureFileTest : public MediaTest, public ::testing::WithParamInterface<PictureCase> {};

// The file holds a 20-byte head (width, height at 16 and 18) and RGB lines.
TEST_P(PictureFileTest, PictureBecomesTheSwitchersFile) {
  const PictureCase& c = GetParam();
  QImage picture(c.width, c.height, QImage::Format_RGB888);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) picture.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, 200));
  const QString source = hostPath("/media/udisk/sda1/pic.png");
  ASSERT_TRUE(picture.save(source));

  // The output the switcher reports (wide pictures are scaled to it).
  const int format = panelcore::outputFormatIndex("1920x1080@60");
  ASSERT_GE(format, 0);
  PanelcoreLink::instance().model().outputFormat = uint8_t(format);
  UiprocLogoSet_VESK_Desktop logo;
  QSignalSpy done(&logo, &UiprocLogoSet_VESK_Desktop::uiCreateBinForPic);
  if (c.kind == UiprocEnum::E_METERIAL_BG)
    logo.backgroundPicToBin(c.kind, c.slot, source);
  else
    logo.logoPngToBin(c.kind, c.slot, source);
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(done.at(0).at(0).toInt(), 1);

  const QByteArray bytes = QByteArray::fromStdString(root_.readFile(c.file));
  ASSERT_EQ(bytes.size(), 20 + 3 * c.fileWidth * c.fileHeight);
  EXPECT_EQ(le16(bytes, 16), c.fileWidth);
  EXPECT_EQ(le16(bytes, 18), c.fileHeight);
  if (c.fileWidth == c.width) {  // not scaled: the pixels as they were
    const int x = c.width - 1, y = c.height - 1;
    const int at = 20 + 3 * (y * c.width + x);
    EXPECT_EQ(uint8_t(bytes[at]), (x * 7) % 256);
    EXPECT_EQ(uint8_t(bytes[at + 1]), (y * 13) % 256);
    EXPECT_EQ(uint8_t(bytes[at + 2]), 200);
  }
  EXPECT_FALSE(QFile::exists(hostPath(c.file) + ".part"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureFileTest,
    ::testing::Values(
        PictureCase{"Background2", UiprocEnum::E_METERIAL_BG, 2, 64, 36, "/usr/sddata/Background/BKG_002.bin", 64, 36},
        PictureCase{"Overlay8", UiprocEnum::E_METERIAL_STILL, 8, 400, 200, "/usr/sddata/Still/STILL_008.bin", 400, 200},
        // Wider than the switcher takes: scaled to the output (1920x1080 here).
        PictureCase{"WideLogo3", UiprocEnum::E_METERIAL_LOGO, 3, 3000, 100, "/usr/sddata/LOGO/LOGO_003.bin", 1920, 64}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST_F(MediaTest, UnreadablePictureLeavesTheOldFile) {
  root_.writeFile("/usr/sddata/Background/BKG_001.bin", "old picture");
  root_.writeFile("/media/udisk/sda1/broken.bmp", "not a picture");
  UiprocLogoSet_VESK_Desktop logo;
  QSignalSpy done(&logo, &UiprocLogoSet_VESK_Desktop::uiCreateBinForPic);
  logo.backgroundPicToBin(UiprocEnum::E_METERIAL_BG, 1, hostPath("/media/udisk/sda1/broken.bmp"));
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(done.at(0).at(0).toInt(), -1);
  EXPECT_EQ(root_.readFile("/usr/sddata/Background/BKG_001.bin"), "old picture");
}

TEST_F(MediaTest, DeletingRemovesThePictureFile) {
  root_.writeFile("/usr/sddata/LOGO/LOGO_003.bin", "logo");
  UiprocLogoSet_VESK_Desktop logo;
  logo.deletePicBin(UiprocEnum::E_METERIAL_LOGO, 3);
  EXPECT_FALSE(root_.exists("/usr/sddata/LOGO/LOGO_003.bin"));
}

TEST_F(MediaTest, CopyIntoTheDevice) {
  root_.writeFile("/media/udisk/sda1/kova-quarn/logo/a.png", "picture bytes");
  UiprocPublic pub;
  const QString folder = hostPath("/media/udisk/sda1/kova-quarn/logo/a.png").chopped(5);
  const QVariantMap copy = pub.cpoyFiletoLocalPath(UiprocEnum::E_METERIAL_LOGO, "a.png", folder);
  ASSERT_EQ(copy.value("fileName").toString(), "a.png");
  QFile copied(copy.value("filePath").toString() + "a.png");
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), QByteArray("picture bytes"));
  EXPECT_TRUE(copy.value("filePath").toString().startsWith(QString::fromStdString(root_.root())));
  // A file that is not there: no copy, and the page takes it as a failed conversion.
  EXPECT_TRUE(pub.cpoyFiletoLocalPath(UiprocEnum::E_METERIAL_LOGO, "gone.png", folder).isEmpty());
}

// The lists offer regular files only, and a length is read from nothing
// else: a FIFO, a folder or a link to a device node or to the FIFO on the
// disk is left out, and asking its length answers 0 at once, never waiting
// for a writer.
TEST_F(MediaTest, ListsAndLengthsTakeRegularFilesOnly) {
  mountDisk(root_, true);
  std::string videos = root_.prepare("/media/udisk/sda1/kova-quarn/video/x");
  videos.pop_back();  // the disk's video folder, made
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -t 1 -c:v libx264 " +
                           std::string("-preset ultrafast -pix_fmt yuv420p '") + videos + "clip.mp4'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  UnwrittenFifo fifo(videos + "fifo.mp4");
  ASSERT_TRUE(fifo.made());
  ASSERT_EQ(mkdir((videos + "folder.mp4").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/null", (videos + "device.mp4").c_str()), 0);
  ASSERT_EQ(symlink(fifo.path().c_str(), (videos + "link.mp4").c_str()), 0);

  UiprocVideoSet video;
  QSignalSpy files(&video, &UiprocVideoSet::sigFileInfo), finished(&video, &UiprocVideoSet::sigFileInfoFinish);
  EXPECT_EQ(video.getVideoFileList(UiprocEnum::E_METERIAL_ORI_H), 1);
  ASSERT_TRUE(finished.wait(5000));
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files.at(0).at(0).toMap().value("fileName").toString(), "clip.mp4");

  for (const char* name : {"fifo.mp4", "folder.mp4", "device.mp4", "link.mp4"}) {
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(video.getVideoFileDuration(QString::fromStdString(videos + name)), 0) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << name;
  }
  EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";
  EXPECT_NEAR(video.getVideoFileDuration(QString::fromStdString(videos + "clip.mp4")), 1000, 100);
  mountDisk(root_, false);
}

// A video file is read as itself: one whose content is an FFmpeg concat
// playlist is listed (it is a regular file), and asking its length answers 0
// at once, opening nothing it names (a FIFO beside it, a link to a device
// node, a link to a clip elsewhere).
TEST_F(MediaTest, APlaylistUnderAVideoNameHasNoLengthAndOpensNothing) {
  mountDisk(root_, true);
  std::string videos = root_.prepare("/media/udisk/sda1/kova-quarn/video/x");
  videos.pop_back();
  const std::string clip = root_.prepare("/elsewhere/clip.mp4");
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -c:v libx264 " +
                           std::string("-preset ultrafast -pix_fmt yuv420p '") + clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  UnwrittenFifo fifo(videos + "named.fifo");
  ASSERT_TRUE(fifo.made());
  ASSERT_EQ(symlink("/dev/zero", (videos + "zero.bin").c_str()), 0);
  ASSERT_EQ(symlink(clip.c_str(), (videos + "linked.bin").c_str()), 0);
  UiprocVideoSet video;
  for (const char* target : {"named.fifo", "zero.bin", "linked.bin"}) {
    const QString playlist = QString::fromStdString(videos) + "list-" + target + ".mp4";
    QFile file(playlist);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("ffconcat version 1.0\nfile '") + target + "'\n");
    file.close();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(video.getVideoFileDuration(playlist), 0) << target;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << target;
  }
  EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";
  QSignalSpy finished(&video, &UiprocVideoSet::sigFileInfoFinish);
  EXPECT_EQ(video.getVideoFileList(UiprocEnum::E_METERIAL_ORI_H), 3) << "the lists take regular files by name";
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_NEAR(video.getVideoFileDuration(QString::fromStdString(clip)), 1000, 100);
  mountDisk(root_, false);
}

// The home page's picture tiles show the picture of the slot each layer uses;
// the players' files are kept beside them.
TEST_F(MediaTest, SourcesNameTheSlotsInUse) {
  CUiInputSet_VESK_Desktop input;
  input.setSignalBackground(2, "/usr/sddata/material/0/b.bmp");
  input.setSignalLOGO(2, "/usr/sddata/material/1/l.png");
  input.setSignalSource(UiprocEnum::E_SIGNAL_BACKGROUND, 2);
  input.setSignalSource(UiprocEnum::E_SIGNAL_LOGO, 3);
  input.setSignalSource(UiprocEnum::E_SIGNAL_VIDEO1, 4, "/disk/v.mp4");
  const QVariantMap source = input.getSignalSource(UiprocEnum::E_SIGNAL_MEDIA);
  EXPECT_EQ(source["background"].toString(), "/usr/sddata/material/0/b.bmp");
  EXPECT_EQ(source["logo"].toString(), "") << "logo slot 3 is empty";
  EXPECT_EQ(source["video1"].toString(), "/disk/v.mp4");
  EXPECT_EQ(source["video1Index"].toInt(), 4);
  input.setSignalSource(UiprocEnum::E_SIGNAL_VIDEO1, -1, "");
  EXPECT_EQ(input.getSignalSource(UiprocEnum::E_SIGNAL_VIDEO1)["video1"].toString(), "");
}

// Every request is answered, also when the engine refuses.
TEST_F(MediaTest, RefusedStartIsAnswered) {
  UiprocDealSdk sdk;
  UiprocVideoSet video;
  QSignalSpy started(&sdk, &UiprocDealSdk::sigVideoPlayStart);
  video.startPlay("/nowhere/a.mp4", 60000);
  ASSERT_TRUE(started.wait(5000));
  EXPECT_LE(started.at(0).at(0).toInt(), 0);
  QSignalSpy stopped(&sdk, &UiprocDealSdk::sigVideoStopFinish);
  sdk.stopSignalVideoSourcePlay();
  EXPECT_TRUE(stopped.wait(5000));
}

// The answer to a pause is the engine's pause flag, not the request.
TEST_F(MediaTest, PauseAnswerIsTheEnginesFlag) {
  UiprocDealSdk sdk;
  QSignalSpy state(&sdk, &UiprocDealSdk::sigVideoPlayState);
  sdk.setSignalVideoPlayOrPause(true);
  ASSERT_TRUE(state.wait(5000));
  EXPECT_EQ(state.at(0).at(0).toInt(), 0) << "nothing plays, so nothing is paused";
  QSignalSpy seek(&sdk, &UiprocDealSdk::sigVideoPlayPosChangeFinish);
  sdk.setSignalVideoPlayPos(12);
  EXPECT_TRUE(seek.wait(5000));
}

// The engine takes a new delay only while replay is off: the stand-in
// switches it off around the change. A set is not answered (the replay
// page's count would take the answer as its length); the question after it
// is, with the length in force.
TEST_F(MediaTest, ReplayLengthChangedWhileOn) {
  delayed_playback_init();
  UiprocDealSdk sdk;
  castkit_delay_playback_set_seconds(10);
  castkit_delayed_playback_enabled(true);
  ASSERT_TRUE(castkit_delayed_playback_is_enabled());
  QSignalSpy time(&sdk, &UiprocDealSdk::sigPlayBackTime);
  sdk.setPlayBackTime(20);
  EXPECT_EQ(castkit_delay_playback_get_seconds(), 20);
  EXPECT_TRUE(castkit_delayed_playback_is_enabled());
  sdk.setPlayBackTime(0);  // out of range: the length in force stays
  sdk.getPlayBackTime();
  ASSERT_TRUE(time.wait(5000));
  QCoreApplication::processEvents();
  ASSERT_EQ(time.size(), 1) << "only the question is answered";
  EXPECT_EQ(time.at(0).at(0).toInt(), 20);
  castkit_delayed_playback_enabled(false);
  delayed_playback_uninit();
}

}  // namespace
