// What the USB disk holds under a file's name is read as itself: a FIFO, a
// link to one, a link to a device node or a folder is no file. Each member
// that opens a name from the disk answers for it what it answers for a
// missing file, at once: nothing waits in an open of the FIFO (its writer
// would come after 3 s and let a waiting open go, so a fault fails on the
// time taken instead of hanging) and nothing reads a device without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <atomic>
#include <fstream>
#include <memory>

#include "disk_picture.h"
#include "endless_device.h"
#include "firmware_stream.h"
#include "media_library.h"
#include "objects_fixture.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"
#include "unwritten_fifo.h"
#include "usb_disk.h"

namespace {

constexpr qint64 kAtOnceMs = 1000;  // well below the FIFO's writer coming at 3 s

enum class Node { Missing, File, Fifo, FifoLink, DeviceLink, Folder };

struct NodeCase {
  const char* name;
  Node node;
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

const NodeCase kNotFiles[] = {{"Missing", Node::Missing},
                              {"Fifo", Node::Fifo},
                              {"LinkToAFifo", Node::FifoLink},
                              {"LinkToADevice", Node::DeviceLink},
                              {"Folder", Node::Folder}};

std::string nodeName(const ::testing::TestParamInfo<NodeCase>& info) { return info.param.name; }

// Puts `node` at the host path `path`. A FIFO (for a link, made elsewhere
// on the disk) is kept in `fifo`; a device link leads to `device`.
void place(Node node, const std::string& path, std::unique_ptr<UnwrittenFifo>& fifo, const char* device = "/dev/null") {
  switch (node) {
    case Node::Missing:
      break;
    case Node::File:
      std::ofstream(path) << "a picture";
      break;
    case Node::Fifo:
      fifo = std::make_unique<UnwrittenFifo>(path);
      ASSERT_TRUE(fifo->made());
      break;
    case Node::FifoLink:
      fifo = std::make_unique<UnwrittenFifo>(path + ".fifo");
      ASSERT_TRUE(fifo->made());
      ASSERT_EQ(symlink(fifo->path().c_str(), path.c_str()), 0);
      break;
    case Node::DeviceLink:
      ASSERT_EQ(symlink(device, path.c_str()), 0);
      break;
    case Node::Folder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      break;
  }
}

class DiskFilesTest : public PanelObjectsTest {
 protected:
  void SetUp() override {
    PanelObjectsTest::SetUp();
    mountDisk(root_, true);
  }
  void TearDown() override {
    mountDisk(root_, false);
    PanelObjectsTest::TearDown();
  }
  std::string disk(const std::string& name) const { return root_.prepare("/media/udisk/sda1/" + name); }
  static int releases(const std::unique_ptr<UnwrittenFifo>& fifo) { return fifo ? fifo->releases() : 0; }
};

// --- the stream page's URL file ------------------------------------------------

class StreamUrlFileTest : public DiskFilesTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(StreamUrlFileTest, GivesNoUrlsAtOnce) {
  std::unique_ptr<UnwrittenFifo> fifo;
  place(GetParam().node, disk("stream_url.txt"), fifo);
  CUiSystemSet_VESK_Desktop sys;
  QElapsedTimer took;
  took.start();
  EXPECT_TRUE(sys.getStreamConfig().isEmpty());
  EXPECT_LT(took.elapsed(), kAtOnceMs);
  EXPECT_EQ(releases(fifo), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(NotFiles, StreamUrlFileTest, ::testing::ValuesIn(kNotFiles), nodeName);

TEST_F(DiskFilesTest, ARegularStreamUrlFileGivesItsUrls) {
  root_.writeFile("/media/udisk/sda1/stream_url.txt", "rtmp://a/1\nrtmp://b/2\n");
  CUiSystemSet_VESK_Desktop sys;
  EXPECT_EQ(sys.getStreamConfig().join(' ').toStdString(), "rtmp://a/1 rtmp://b/2");
}

// --- the update page --------------------------------------------------------------

// The list offers the regular package only; choosing any other name is
// refused at once, as a name the disk does not hold is.
TEST_F(DiskFilesTest, TheUpdateListOffersRegularPackagesOnlyAndRefusesTheOthersAtOnce) {
  root_.writeFile("/media/udisk/sda1/a.img", "a firmware stream");
  std::unique_ptr<UnwrittenFifo> fifo, linked, none;
  place(Node::Fifo, disk("fifo.img"), fifo);
  place(Node::FifoLink, disk("link.img"), linked);
  place(Node::DeviceLink, disk("zero.img"), none, "/dev/zero");
  place(Node::Folder, disk("folder.img"), none);

  CUiSystemSet_VESK_Desktop sys;
  const QStringList listed = sys.getUpgradeVersionList();
  EXPECT_EQ(listed.join(' ').toStdString(), "a.img");

  CUiMCUSet_VESK_Desktop mcu;
  mcu.connectBIZ();
  for (const char* name : {"fifo.img", "link.img", "folder.img", "zero.img", "missing.img"}) {
    SCOPED_TRACE(name);
    // A listed /dev/zero would be streamed from without end: the list has
    // failed already.
    if (listed.contains(QLatin1String(name)) && std::string(name) == "zero.img") continue;
    QSignalSpy failed(&mcu, &CUiMCUSet_VESK_Desktop::sendUpdateFailed);
    QElapsedTimer took;
    took.start();
    sys.start_upgrade_software(QString::fromLatin1(name));
    EXPECT_LT(took.elapsed(), kAtOnceMs) << "the window's thread went on";
    EXPECT_TRUE(panelcore::waitUpdateJob(0)) << "no update started";
    ASSERT_TRUE(failed.wait(1000));
  }
  mcu.disconnectBIZ();
  EXPECT_EQ(releases(fifo) + releases(linked), 0) << "nothing waited in an open of a FIFO";
}

// A package stored in the device under a name the cloud gives: one that is
// no file is not there, and starting it fails at once.
class StoredPackageTest : public DiskFilesTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(StoredPackageTest, IsNoPackage) {
  std::unique_ptr<UnwrittenFifo> fifo;
  place(GetParam().node, root_.prepare("/usr/sddata/update/v2.img"), fifo);
  const QString name = QStringLiteral("v2.img");
  UiprocPublic pub;
  EXPECT_FALSE(pub.isUpdateFileExits(name));
  CUiSystemSet_VESK_Desktop sys;
  CUiMCUSet_VESK_Desktop mcu;
  mcu.connectBIZ();
  QSignalSpy failed(&mcu, &CUiMCUSet_VESK_Desktop::sendUpdateFailed);
  QElapsedTimer took;
  took.start();
  sys.start_upgrade_software(name, true);
  EXPECT_LT(took.elapsed(), kAtOnceMs) << "the window's thread went on";
  EXPECT_TRUE(panelcore::waitUpdateJob(0)) << "no update started";
  EXPECT_TRUE(failed.wait(1000));
  mcu.disconnectBIZ();
  EXPECT_EQ(releases(fifo), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(NotFiles, StoredPackageTest, ::testing::ValuesIn(kNotFiles), nodeName);

// A stream is read from a regular file only: a package whose name was given
// to a device node or a FIFO after it was listed fails at once, unread.
class FirmwareStreamSourceTest : public DiskFilesTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(FirmwareStreamSourceTest, IsRefusedAtOnceWithoutReading) {
  EndlessDevice device;
  ASSERT_FALSE(device.path().empty());
  std::unique_ptr<UnwrittenFifo> fifo;
  const std::string path = disk("x.img");
  place(GetParam().node, path, fifo, device.path().c_str());
  std::atomic<bool> ended{false}, ok{true};
  panelcore::FirmwareStreamLink nowhere;
  nowhere.port = 9;  // discard: nothing may be sent anyway
  nowhere.replyMs = 100;
  nowhere.attempts = 1;
  ASSERT_TRUE(panelcore::startFirmwareStream(
      QString::fromStdString(path),
      [&](const panelcore::FirmwareStreamResult& r) {
        ok = r.ok;
        ended = true;
      },
      nowhere));
  EXPECT_TRUE(panelcore::waitUpdateJob(int(kAtOnceMs))) << "still reading";
  device.end();  // lets a faulty read go
  ASSERT_TRUE(panelcore::waitUpdateJob(10000));
  EXPECT_TRUE(ended.load());
  EXPECT_FALSE(ok.load());
  EXPECT_EQ(releases(fifo), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(NotFiles, FirmwareStreamSourceTest,
                         ::testing::Values(NodeCase{"LinkToAnEndlessDevice", Node::DeviceLink},
                                           NodeCase{"Fifo", Node::Fifo}, NodeCase{"LinkToAFifo", Node::FifoLink}),
                         nodeName);

// --- the media library's pictures and copies ---------------------------------------

// Every other member that opens a name of the disk: a picture's size, its
// conversion into the switcher's picture file, its copy into the device.
class DiskNameTest : public DiskFilesTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(DiskNameTest, IsAnsweredAsAMissingFileAtOnce) {
  std::unique_ptr<UnwrittenFifo> fifo;
  const std::string folder = disk("kova-quarn/logo/x");
  place(GetParam().node, folder.substr(0, folder.size() - 1) + "pic.png", fifo);
  const QString folderPath = QString::fromStdString(folder).chopped(1);
  const QString path = folderPath + "pic.png";
  root_.writeFile("/usr/sddata/Background/BKG_001.bin", "old picture");
  QElapsedTimer took;

  UiprocLogoSet_VESK_Desktop logo;
  took.start();
  const QVariantMap size = logo.getImageWH(path);
  EXPECT_LT(took.elapsed(), kAtOnceMs) << "picture size";
  EXPECT_EQ(size.value("width").toInt(), 0);
  EXPECT_EQ(size.value("height").toInt(), 0);

  QSignalSpy converted(&logo, &UiprocLogoSet_VESK_Desktop::uiCreateBinForPic);
  took.restart();
  logo.backgroundPicToBin(UiprocEnum::E_METERIAL_BG, 1, path);
  ASSERT_TRUE(converted.wait(10000));
  EXPECT_LT(took.elapsed(), kAtOnceMs) << "picture file";
  EXPECT_EQ(converted.at(0).at(0).toInt(), -1);
  EXPECT_EQ(root_.readFile("/usr/sddata/Background/BKG_001.bin"), "old picture");

  UiprocPublic pub;
  took.restart();
  EXPECT_TRUE(pub.cpoyFiletoLocalPath(UiprocEnum::E_METERIAL_LOGO, "pic.png", folderPath).isEmpty());
  EXPECT_LT(took.elapsed(), kAtOnceMs) << "copy into the device";
  const std::string copied = "/usr/sddata/material/" + std::to_string(UiprocEnum::E_METERIAL_LOGO) + "/pic.png";
  EXPECT_FALSE(root_.exists(copied));
  EXPECT_FALSE(root_.exists(copied + ".part"));

  EXPECT_EQ(releases(fifo), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(NotFiles, DiskNameTest, ::testing::ValuesIn(kNotFiles), nodeName);

// --- the picture slots ------------------------------------------------------------

// A slot's stored picture is handed to the screens, which load it on the
// window's thread: a stored name that now holds anything but a file (a later
// disk's FIFO, a device, a folder) is answered as an empty slot everywhere the
// slots are answered, and the slot shows again once a file is back under it.
// A missing file keeps its name, as it always has.
struct SlotCase {
  const char* name;
  Node node;
  bool shown;
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class PictureSlotTest : public DiskFilesTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(PictureSlotTest, ShowsOnlyWhatIsAFile) {
  std::unique_ptr<UnwrittenFifo> fifo;
  const std::string held = disk("held.png");
  place(GetParam().node, held, fifo);
  const QString path = QString::fromStdString(held);
  CUiInputSet_VESK_Desktop input;
  const struct {
    const char* kind;
    int signal, layer;
    const char* field;  // getSignalSource's
    void (CUiInputSet_VESK_Desktop::*set)(int, const QString&);
    QVariantMap (CUiInputSet_VESK_Desktop::*all)();
  } kinds[] = {
      {"background", UiprocEnum::E_SIGNAL_BACKGROUND, UiprocEnum::E_LAYER_BG, "background",
       &CUiInputSet_VESK_Desktop::setSignalBackground, &CUiInputSet_VESK_Desktop::getAllSignalBackGround},
      {"logo", UiprocEnum::E_SIGNAL_LOGO, UiprocEnum::E_LAYER_LOGO, "logo", &CUiInputSet_VESK_Desktop::setSignalLOGO,
       &CUiInputSet_VESK_Desktop::getAllSignalLogo},
      {"still", UiprocEnum::E_SIGNAL_STILL, UiprocEnum::E_LAYER_STILL, "cpation",
       &CUiInputSet_VESK_Desktop::setSignalStill, &CUiInputSet_VESK_Desktop::getAllSignalStill},
  };
  const QString expected = GetParam().shown ? path : QString();
  QElapsedTimer took;
  took.start();
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    (input.*k.set)(3, path);
    input.setSignalSource(k.signal, 3);
    EXPECT_EQ((input.*k.all)().value(QStringLiteral("%1%2").arg(k.kind).arg(3)).toString(), expected);
    EXPECT_EQ(input.getSignalSource(k.signal).value(k.field).toString(), expected);
    EXPECT_EQ(input.getSignalLightStateByLayerType(k.layer).value("state3").toInt(),
              int(GetParam().shown ? UiprocEnum::E_LED_LIGHT_ON : UiprocEnum::E_LED_LIGHT_OFF));
    EXPECT_EQ(input.isSignalChangeEnable(k.layer, 3), GetParam().shown);
    EXPECT_EQ(panelcore::filledSlots(k.kind), GetParam().shown ? QList<int>{3} : QList<int>{});
  }
  EXPECT_LT(took.elapsed(), kAtOnceMs);
  EXPECT_EQ(releases(fifo), 0) << "nothing opened the FIFO";

  // A file back under the stored name: the slot shows it again.
  fifo.reset();
  if (GetParam().node == Node::Folder) rmdir(held.c_str());
  unlink(held.c_str());
  root_.writeFile("/media/udisk/sda1/held.png", "a picture");
  EXPECT_EQ(input.getAllSignalLogo().value("logo3").toString(), path);
}

INSTANTIATE_TEST_SUITE_P(Nodes, PictureSlotTest,
                         ::testing::Values(SlotCase{"File", Node::File, true}, SlotCase{"Missing", Node::Missing, true},
                                           SlotCase{"Fifo", Node::Fifo, false},
                                           SlotCase{"LinkToAFifo", Node::FifoLink, false},
                                           SlotCase{"LinkToADevice", Node::DeviceLink, false},
                                           SlotCase{"Folder", Node::Folder, false}),
                         [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

// --- the screens' pictures --------------------------------------------------------

// The screens load a listed or stored picture by its name some time after it
// was looked at: through the library, a name that holds anything but a file
// by then gives no picture at once, and nothing waits in an open of a FIFO.
class DiskPictureTest : public DiskFilesTest, public ::testing::WithParamInterface<NodeCase> {};

// The picture's id as the screens' loader hands it to the provider.
QString pictureId(const QString& path, int revision = 0) {
  const QUrl source(DiskPicture::url(path, revision));
  return source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
}

TEST_P(DiskPictureTest, GivesNoPictureAtOnce) {
  EndlessDevice device;
  ASSERT_FALSE(device.path().empty());
  std::unique_ptr<UnwrittenFifo> fifo;
  const std::string held = disk("held.png");
  place(GetParam().node, held, fifo, device.path().c_str());
  DiskPicture pictures;
  QElapsedTimer took;
  took.start();
  QSize size(-1, -1);
  EXPECT_TRUE(pictures.requestImage(pictureId(QString::fromStdString(held), 2), &size, QSize(320, 0)).isNull());
  EXPECT_LT(took.elapsed(), kAtOnceMs);
  device.end();  // lets a faulty read go
  EXPECT_EQ(releases(fifo), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(NotFiles, DiskPictureTest, ::testing::ValuesIn(kNotFiles), nodeName);

// A picture file under a name with the characters a URL gives a meaning to:
// whole, at the size asked for, its full size told.
TEST_F(DiskFilesTest, APictureOfAnyNameIsShownWholeOrScaled) {
  QImage picture(64, 32, QImage::Format_RGB32);
  picture.fill(Qt::red);
  DiskPicture pictures;
  for (const char* name : {"plain.png", "a b#c?d%25e&f.png", "pic\xc3\xa9 (1).png"}) {
    const QString path = QString::fromStdString(disk(name));
    ASSERT_TRUE(picture.save(path, "PNG")) << name;
    QSize size;
    const QImage whole = pictures.requestImage(pictureId(path), &size, QSize());
    EXPECT_EQ(whole.size(), QSize(64, 32)) << name;
    EXPECT_EQ(size, QSize(64, 32)) << name;
    EXPECT_EQ(whole.pixelColor(10, 10), QColor(Qt::red)) << name;
    EXPECT_EQ(pictures.requestImage(pictureId(path, 3), &size, QSize(32, 0)).size(), QSize(32, 16)) << name;
    EXPECT_EQ(pictures.requestImage(pictureId(path), &size, QSize(0, 8)).size(), QSize(16, 8)) << name;
  }
}

// --- the library's folders on the disk -------------------------------------------

// The media library's folders are made on the disk itself: a library or kind
// folder that is a link (to a folder of the device) is refused, so nothing
// is made outside the disk and the disk is not taken as ready.
struct LibraryCase {
  const char* name;
  const char* link;  // the disk's name that links to a device folder; none when null
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class LibraryFoldersTest : public DiskFilesTest, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(LibraryFoldersTest, AreMadeOnTheDiskOnly) {
  root_.prepare("/usr/sddata/own/x");  // a folder of the device
  const std::string own = root_.root() + "/usr/sddata/own";
  disk("x");  // the disk's mount folder
  if (GetParam().link) ASSERT_EQ(symlink(own.c_str(), disk(GetParam().link).c_str()), 0);
  UiprocPublic pub;
  QSignalSpy ready(&pub, SIGNAL(sigShowUdiskInfo()));
  pub.initUdiskPath();
  const bool plain = !GetParam().link;
  EXPECT_EQ(ready.wait(plain ? 1000 : 100), plain);
  EXPECT_EQ(
      QDir(QString::fromStdString(own)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString(), "")
      << "nothing made outside the disk";
  if (plain)
    for (const char* folder : {"background", "logo", "overlay", "audio", "effect", "video", "record"})
      EXPECT_TRUE(QFileInfo(QString::fromStdString(disk(std::string("kova-quarn/") + folder))).isDir()) << folder;
}

INSTANTIATE_TEST_SUITE_P(Disks, LibraryFoldersTest,
                         ::testing::Values(LibraryCase{"Plain", nullptr},
                                           LibraryCase{"LibraryLinksToADeviceFolder", "kova-quarn"},
                                           LibraryCase{"AKindFolderLinksToADeviceFolder", "kova-quarn/logo"}),
                         [](const ::testing::TestParamInfo<LibraryCase>& i) { return std::string(i.param.name); });

}  // namespace
