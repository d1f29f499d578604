// What panelcore writes onto the device's storage: scene and camera preset
// pictures, the switcher's picture slots, the stream URL file and the panel's
// settings. A write the storage cuts keeps what was there and the caller
// hears of it; a name that is a link (to a file or a node of the test's own)
// is neither written through nor replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "castkit_api.h"
#include "device_model.h"
#include "device_root.h"
#include "file_size_limit.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

class StoredWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  std::string host(const std::string& devicePath) const { return root_.prepare(devicePath); }
  // The names of the folder of a device path, hidden ones included.
  std::vector<std::string> namesBeside(const std::string& devicePath) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(host(devicePath)).parent_path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDeviceRoot root_;
};

std::string pngOf(QRgb colour) {
  QImage image(32, 18, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

// What a test puts at a name instead of a file: a link to a file, or to a
// node of the test's own (a copy of the null device where the test may make
// one, a FIFO where it may not), both outside the name's folder.
enum class AtTheName { LinkToAFile, LinkToANode };

struct Linked {
  std::string target;
  struct stat before {};
};

Linked placeLink(AtTheName at, const std::string& name, const std::string& elsewhere) {
  Linked l;
  std::filesystem::create_directories(elsewhere);
  if (at == AtTheName::LinkToAFile) {
    l.target = elsewhere + "/settings.ini";
    FILE* f = fopen(l.target.c_str(), "w");
    fputs("kept!", f);
    fclose(f);
  } else {
    l.target = elsewhere + "/node";
    if (mknod(l.target.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) EXPECT_EQ(mkfifo(l.target.c_str(), 0644), 0);
  }
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  EXPECT_EQ(symlink(l.target.c_str(), name.c_str()), 0);
  lstat(l.target.c_str(), &l.before);
  return l;
}

void expectLeftAsItWas(const Linked& l, const std::string& name) {
  struct stat st {};
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
  struct stat after {};
  ASSERT_EQ(lstat(l.target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, l.before.st_mode) << "a node stays a node";
  EXPECT_EQ(after.st_rdev, l.before.st_rdev);
  EXPECT_EQ(after.st_size, l.before.st_size) << "5 bytes stay 5 bytes";
}

// --- scene and camera preset pictures ------------------------------------------

struct PictureOwner {
  const char* name;
  const char* file;  // device path
  void (*store)(CUiSystemSet_VESK_Desktop&, CUiprocCommunication&);
  QString (*url)(CUiSystemSet_VESK_Desktop&, CUiprocCommunication&);
};

const PictureOwner kPictureOwners[] = {
    {"Scene", "/usr/sddata/scene/scene3.png",
     [](CUiSystemSet_VESK_Desktop& sys, CUiprocCommunication&) { sys.setSceneImage(3, nullptr); },
     [](CUiSystemSet_VESK_Desktop& sys, CUiprocCommunication&) { return sys.getSceneImage(3); }},
    {"CameraPreset", "/usr/sddata/ptz/camera2_1.png",
     [](CUiSystemSet_VESK_Desktop&, CUiprocCommunication& commu) { commu.setSceneImage("10.0.0.2", 2, 1, nullptr); },
     [](CUiSystemSet_VESK_Desktop&, CUiprocCommunication& commu) { return commu.getSceneImage("10.0.0.2", 2, 1); }}};

class StoredPictureTest : public StoredWritesTest, public ::testing::WithParamInterface<PictureOwner> {
 protected:
  void store() { GetParam().store(sys_, commu_); }
  QString url() { return GetParam().url(sys_, commu_); }
  CUiSystemSet_VESK_Desktop sys_;
  CUiprocCommunication commu_;
};

// A store the storage cuts at 50 bytes: the picture before stays whole and
// is still the one answered; without one, the view stays empty.
TEST_P(StoredPictureTest, ACutStoreKeepsThePictureBefore) {
  const PictureOwner& o = GetParam();
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "a picture before" : "no picture before");
    const std::string old = pngOf(qRgb(255, 0, 0));
    if (before) root_.writeFile(o.file, old);
    {
      const FileSizeLimit cut(50);
      ASSERT_TRUE(cut.ok());
      store();
    }
    if (before) {
      EXPECT_TRUE(root_.readFile(o.file) == old);
      EXPECT_FALSE(url().isEmpty());
      EXPECT_EQ(namesBeside(o.file), std::vector<std::string>{std::filesystem::path(o.file).filename()});
    } else {
      EXPECT_FALSE(root_.exists(o.file));
      EXPECT_EQ(url(), "") << "nothing stored: the view is empty";
    }
  }
  // With room, the store is a whole picture.
  store();
  QImage stored;
  ASSERT_TRUE(stored.load(QString::fromStdString(host(o.file)), "PNG"));
  EXPECT_EQ(stored.size(), QSize(16, 9));
}

TEST_P(StoredPictureTest, ALinkAtThePicturesNameIsLeftAsItWas) {
  const PictureOwner& o = GetParam();
  for (const AtTheName at : {AtTheName::LinkToAFile, AtTheName::LinkToANode}) {
    const std::string name = host(o.file);
    const Linked l = placeLink(at, name, root_.root() + "/elsewhere");
    store();
    expectLeftAsItWas(l, name);
    EXPECT_EQ(namesBeside(o.file), std::vector<std::string>{std::filesystem::path(o.file).filename()});
    std::filesystem::remove(name);
    std::filesystem::remove_all(root_.root() + "/elsewhere");
  }
}

INSTANTIATE_TEST_SUITE_P(Owners, StoredPictureTest, ::testing::ValuesIn(kPictureOwners),
                         [](const ::testing::TestParamInfo<PictureOwner>& i) { return std::string(i.param.name); });

// --- the switcher's picture slots -------------------------------------------------

struct SlotCase {
  const char* name;
  int kind, slot;
  const char* file;
  AtTheName at;
};

class PictureSlotWriteTest : public StoredWritesTest, public ::testing::WithParamInterface<SlotCase> {
 protected:
  void SetUp() override {
    StoredWritesTest::SetUp();
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(picture.save(source_));
    PanelcoreLink::instance().model().outputFormat = uint8_t(panelcore::outputFormatIndex("1920x1080@60"));
  }
  // Converts the disk's picture into the case's slot: what the page hears.
  int convert() {
    UiprocLogoSet_VESK_Desktop logo;
    QSignalSpy done(&logo, &UiprocLogoSet_VESK_Desktop::uiCreateBinForPic);
    if (GetParam().kind == UiprocEnum::E_METERIAL_BG)
      logo.backgroundPicToBin(GetParam().kind, GetParam().slot, source_);
    else
      logo.logoPngToBin(GetParam().kind, GetParam().slot, source_);
    return done.wait(10000) ? done.at(0).at(0).toInt() : 0;
  }
  const QString source_ = QString::fromStdString(host("/media/udisk/sda1/pic.png"));
};

// The slot's name is a link to another file (5 bytes) or to a node: both
// stay as they were, and the page hears the conversion failed.
TEST_P(PictureSlotWriteTest, ALinkAtTheSlotIsLeftAsItWas) {
  const std::string name = host(GetParam().file);
  const Linked l = placeLink(GetParam().at, name, root_.root() + "/elsewhere");
  EXPECT_EQ(convert(), -1);
  expectLeftAsItWas(l, name);
  if (GetParam().at == AtTheName::LinkToAFile) EXPECT_EQ(root_.readFile("/elsewhere/settings.ini"), "kept!");
  EXPECT_EQ(namesBeside(GetParam().file), std::vector<std::string>{std::filesystem::path(name).filename()});
}

// A conversion the storage cuts keeps the slot's picture before, and the
// page hears it failed.
TEST_P(PictureSlotWriteTest, ACutConversionKeepsThePictureBefore) {
  root_.writeFile(GetParam().file, "the picture before");
  {
    const FileSizeLimit cut(50);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(convert(), -1);
  }
  EXPECT_EQ(root_.readFile(GetParam().file), "the picture before");
  EXPECT_EQ(namesBeside(GetParam().file), std::vector<std::string>{std::filesystem::path(GetParam().file).filename()});
  EXPECT_EQ(convert(), 1) << "with room";
}

INSTANTIATE_TEST_SUITE_P(
    Slots, PictureSlotWriteTest,
    ::testing::Values(
        SlotCase{"BackgroundToAFile", UiprocEnum::E_METERIAL_BG, 2, "/usr/sddata/Background/BKG_002.bin",
                 AtTheName::LinkToAFile},
        SlotCase{"BackgroundToANode", UiprocEnum::E_METERIAL_BG, 2, "/usr/sddata/Background/BKG_002.bin",
                 AtTheName::LinkToANode},
        SlotCase{"LogoToANode", UiprocEnum::E_METERIAL_LOGO, 1, "/usr/sddata/LOGO/LOGO_001.bin", AtTheName::LinkToANode},
        SlotCase{"StillToAFile", UiprocEnum::E_METERIAL_STILL, 8, "/usr/sddata/Still/STILL_008.bin",
                 AtTheName::LinkToAFile}),
    [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

// --- the stream URL file --------------------------------------------------------------

// The URLs in use as the page hears them.
int urlsInUse(UiprocDealStream& stream) {
  QSignalSpy states(&stream, &UiprocDealStream::sigUpdateStreamStates);
  stream.getAllStreamStates();
  return states.wait(1000) ? states.first().at(0).toInt() : -1;
}

// A list that cannot be written (a storage that cuts it, a link at the
// file's name) leaves the file and the list in use as they were: the page
// never shows URLs that were not saved.
TEST_F(StoredWritesTest, AStreamUrlListThatCannotBeWrittenIsNotTheListInUse) {
  castkit_enable_rtmp_pusher(true);  // the states are reported while streaming
  UiprocDealStream stream;
  stream.setStreamUrlList(QVariantList{"rtmp://a/live/1"});
  ASSERT_EQ(root_.readFile("/usr/bin/rtmp.ini"), "rtmp://a/live/1\n");
  ASSERT_EQ(urlsInUse(stream), 1);
  const QVariantList three{"rtmp://b/live/1", "rtmp://b/live/2", "rtmp://b/live/3"};
  {
    const FileSizeLimit cut(10);
    ASSERT_TRUE(cut.ok());
    stream.setStreamUrlList(three);
  }
  EXPECT_EQ(root_.readFile("/usr/bin/rtmp.ini"), "rtmp://a/live/1\n");
  EXPECT_EQ(urlsInUse(stream), 1);

  const std::string name = host("/usr/bin/rtmp.ini");
  std::filesystem::remove(name);
  const Linked l = placeLink(AtTheName::LinkToAFile, name, root_.root() + "/elsewhere");
  stream.setStreamUrlList(three);
  expectLeftAsItWas(l, name);
  EXPECT_EQ(urlsInUse(stream), 1);
  EXPECT_EQ(namesBeside("/usr/bin/rtmp.ini"), std::vector<std::string>{"rtmp.ini"});

  std::filesystem::remove(name);
  stream.setStreamUrlList(three);
  EXPECT_EQ(urlsInUse(stream), 3);
  castkit_enable_rtmp_pusher(false);
}

// --- the panel's settings ---------------------------------------------------------------

// A settings write the storage cuts is refused whole: the file keeps what it
// held, the value read back is the stored one, and the caller is told; a
// link at the file's name refuses every change and leads nowhere.
TEST_F(StoredWritesTest, SettingsThatCannotBeWrittenAreNotStored) {
  ASSERT_TRUE(panelcore::store("language", "ZH"));
  const std::string file = root_.readFile("/usr/sddata/panelcore.ini");
  bool stored;
  {
    const FileSizeLimit cut(10);
    ASSERT_TRUE(cut.ok());
    stored = panelcore::store("language", "EN");
  }
  EXPECT_FALSE(stored);
  EXPECT_EQ(root_.readFile("/usr/sddata/panelcore.ini"), file);
  EXPECT_EQ(panelcore::language(), "ZH");
  EXPECT_TRUE(panelcore::store("language", "EN")) << "with room again";
  EXPECT_EQ(panelcore::language(), "EN");

  const std::string name = host("/usr/sddata/panelcore.ini");
  std::filesystem::remove(name);
  const Linked l = placeLink(AtTheName::LinkToAFile, name, root_.root() + "/elsewhere");
  EXPECT_FALSE(panelcore::store("language", "ZH"));
  EXPECT_FALSE(panelcore::forget());
  QCoreApplication::processEvents();  // no later write either
  expectLeftAsItWas(l, name);
  EXPECT_EQ(root_.readFile("/elsewhere/settings.ini"), "kept!");
}

}  // namespace
