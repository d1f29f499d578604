// The about and Bluetooth pages' members: the switcher records they queue,
// the answers turned into the pages' signals, and the log export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <memory>

#include "device_root.h"
#include "file_size_limit.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"
#include "unwritten_fifo.h"
#include "usb_disk.h"

namespace {

class AboutObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPanelObjects();
    sys_.bizConnect();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  static void reply(int command, int sub, int p2, const QByteArray& payload = {}) {
    model_Protocoldata r;
    r.command = uint8_t(command);
    r.subCommand = uint8_t(sub);
    r.param2 = uint8_t(p2);
    r.payload = payload;
    emit PanelcoreLink::instance().deviceReply(r);
  }

  TempDeviceRoot root_;
  CUiSystemSet_VESK_Desktop sys_;
};

TEST_F(AboutObjectsTest, BluetoothRequestsAreTheSwitchersRecords) {
  sys_.sendBlutToothName(1);
  sys_.getBlueToothSwitch();
  sys_.setBlueToothSwitch(1);
  sys_.setBlueToothSwitch(0);
  const std::vector<std::vector<int>> expected = {
      {0xF1, 0x45, 0, 0, 0}, {0x81, 0x41, 0, 0, 0}, {0x81, 0x40, 0, 1, 0}, {0x81, 0x40, 0, 0, 0}};
  EXPECT_EQ(queuedRecords(), expected);
}

TEST_F(AboutObjectsTest, BluetoothAnswersBecomeThePagesSignals) {
  QSignalSpy onoff(&sys_, &CUiSystemSet_VESK_Desktop::updateBlutToothSwitch);
  QSignalSpy name(&sys_, &CUiSystemSet_VESK_Desktop::updateBlueToothDevName);
  reply(0x81, 0x41, 1);
  reply(0x81, 0x41, 0);
  reply(0x81, 0x42, 1);  // pairing: not the switch
  ASSERT_EQ(onoff.size(), 2);
  EXPECT_EQ(onoff[0][0].toInt(), 1);
  EXPECT_EQ(onoff[1][0].toInt(), 0);

  const struct {
    QByteArray block;  // name bytes, then the checksum byte
    QString name;
  } names[] = {{QByteArray("studio-7") + char(0x5A), "studio-7"},
               {QByteArray("ab\0zz", 5) + char(1), "ab"},
               {QByteArray(1, char(0)), ""}};
  for (const auto& n : names) reply(0xF1, 0x45, 0, n.block);
  reply(0xF1, 0x45, 0, {});  // no block: nothing
  ASSERT_EQ(name.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(name[i][0].toString(), names[i].name);
}

TEST_F(AboutObjectsTest, LogExportCopiesTheLogFolderToTheDisk) {
  root_.writeFile("/userdata/log/panel.log", "first line\n");
  root_.writeFile("/media/udisk/sda1/kova-log/panel.log", "an older copy");
  mountDisk(root_, true);
  QSignalSpy finished(&sys_, &CUiSystemSet_VESK_Desktop::sigShowCopyLogFinished);
  sys_.copyLogToUdisk();
  ASSERT_TRUE(finished.wait(1000));
  QFile copy(QString::fromStdString(root_.prepare("/media/udisk/sda1/kova-log/panel.log")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("first line\n"));
  mountDisk(root_, false);
}

// A hostile or full disk: the export never leads out of the disk, keeps
// what the disk held wherever it cannot copy whole, and the page hears
// "finished" only when every log of the device is on the disk. A kova-log
// that is a link (to a folder of the device), a file or a FIFO is refused
// whole; a log's name on the disk that is a link (to a file of the device)
// or a folder is neither written through nor replaced. A name in the
// device's log folder that is a link to a FIFO is no log: it is passed over
// at once, unread (its writer comes after 3 s: a faulty open fails on the
// time taken). A disk that takes no byte more, or only the first log, keeps
// the older copies whole.
enum class LogDisk {
  Plain,
  FolderLinksOut,
  FolderIsAFile,
  FolderIsAFifo,
  LogLinksOut,
  LogIsAFolder,
  DeviceLogIsAFifoLink,
  DiskTakesNothing,
  DiskTakesTheFirstLog
};

struct LogExportCase {
  const char* name;
  LogDisk disk;
  bool panelCopied, engineCopied;  // which logs reach the disk
  bool finished;                   // the page's end: finished, else failed
};

void PrintTo(const LogExportCase& c, std::ostream* os) { *os << c.name; }

class LogExportTest : public AboutObjectsTest, public ::testing::WithParamInterface<LogExportCase> {};

TEST_P(LogExportTest, CopiesWholeIntoTheDisksOwnFolderAndSaysWhetherAllWent) {
  const LogExportCase& c = GetParam();
  const std::string log = "/media/udisk/sda1/kova-log";
  const std::string engineLog(4096, 'e');
  root_.prepare(log);  // the disk's mount folder
  root_.writeFile("/userdata/log/panel.log", "first line\n");
  root_.writeFile("/userdata/log/engine.log", engineLog);
  // What lies outside the disk: a folder and a file of the device.
  root_.writeFile("/usr/sddata/own/panel.log", "the device's own");
  root_.writeFile("/usr/sddata/settings.ini", "the device's settings");
  const std::string ownFolder = root_.prepare("/usr/sddata/own"), settings = root_.prepare("/usr/sddata/settings.ini");
  const bool olderCopies = c.disk == LogDisk::DiskTakesNothing || c.disk == LogDisk::DiskTakesTheFirstLog;
  if (olderCopies) {
    root_.writeFile(log + "/panel.log", "an older panel log");
    root_.writeFile(log + "/engine.log", "an older engine log");
  }
  std::unique_ptr<UnwrittenFifo> fifo;
  switch (c.disk) {
    case LogDisk::Plain:
    case LogDisk::DiskTakesNothing:
    case LogDisk::DiskTakesTheFirstLog:
      break;
    case LogDisk::FolderLinksOut:
      ASSERT_EQ(symlink(ownFolder.c_str(), root_.prepare(log).c_str()), 0);
      break;
    case LogDisk::FolderIsAFile:
      root_.writeFile(log, "a file");
      break;
    case LogDisk::FolderIsAFifo:
      fifo = std::make_unique<UnwrittenFifo>(root_.prepare(log));
      ASSERT_TRUE(fifo->made());
      break;
    case LogDisk::LogLinksOut:
      ASSERT_EQ(symlink(settings.c_str(), root_.prepare(log + "/panel.log").c_str()), 0);
      break;
    case LogDisk::LogIsAFolder:
      ASSERT_EQ(mkdir(root_.prepare(log + "/panel.log").c_str(), 0755), 0);
      break;
    case LogDisk::DeviceLogIsAFifoLink:
      fifo = std::make_unique<UnwrittenFifo>(root_.prepare("/userdata/fifo"));
      ASSERT_TRUE(fifo->made());
      ASSERT_EQ(symlink(fifo->path().c_str(), root_.prepare("/userdata/log/fifo.log").c_str()), 0);
      break;
  }
  mountDisk(root_, true);
  QSignalSpy finished(&sys_, &CUiSystemSet_VESK_Desktop::sigShowCopyLogFinished);
  QSignalSpy failed(&sys_, &CUiSystemSet_VESK_Desktop::sigShowCopyLogFailed);
  QElapsedTimer took;
  took.start();
  {
    // A full disk: a file may grow to no byte, or to the first log's size.
    std::unique_ptr<FileSizeLimit> full;
    if (c.disk == LogDisk::DiskTakesNothing) full = std::make_unique<FileSizeLimit>(0);
    if (c.disk == LogDisk::DiskTakesTheFirstLog) full = std::make_unique<FileSizeLimit>(100);
    ASSERT_TRUE(!full || full->ok());
    sys_.copyLogToUdisk();
  }
  EXPECT_LT(took.elapsed(), 1000);
  ASSERT_TRUE(until([&] { return finished.size() + failed.size() > 0; }, 1000));
  mountDisk(root_, false);
  EXPECT_EQ(finished.size(), c.finished ? 1 : 0);
  EXPECT_EQ(failed.size(), c.finished ? 0 : 1);

  EXPECT_EQ(root_.readFile("/usr/sddata/own/panel.log"), "the device's own");
  const QStringList own =
      QDir(QString::fromStdString(ownFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  EXPECT_EQ(own.join(' ').toStdString(), "panel.log");
  EXPECT_EQ(root_.readFile("/usr/sddata/settings.ini"), "the device's settings");
  if (c.panelCopied) EXPECT_EQ(root_.readFile(log + "/panel.log"), "first line\n");
  if (c.engineCopied) EXPECT_TRUE(root_.readFile(log + "/engine.log") == engineLog);
  if (olderCopies && !c.panelCopied) EXPECT_EQ(root_.readFile(log + "/panel.log"), "an older panel log");
  if (olderCopies && !c.engineCopied) EXPECT_EQ(root_.readFile(log + "/engine.log"), "an older engine log");
  struct stat st;
  if (c.disk == LogDisk::LogLinksOut) {
    ASSERT_EQ(lstat(root_.prepare(log + "/panel.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as it was";
  }
  if (c.disk == LogDisk::FolderIsAFile) EXPECT_EQ(root_.readFile(log), "a file");
  if (c.disk == LogDisk::FolderIsAFifo) {
    ASSERT_EQ(lstat(root_.prepare(log).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  if (!c.panelCopied && !c.engineCopied && !olderCopies) EXPECT_FALSE(root_.exists(log + "/engine.log"));
  EXPECT_FALSE(root_.exists(log + "/fifo.log"));
  // Nothing half-written is left beside the copies.
  QStringList onDisk;
  if (QFileInfo(QString::fromStdString(root_.prepare(log))).isDir())
    onDisk = QDir(QString::fromStdString(root_.prepare(log))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                           QDir::Hidden | QDir::System);
  for (const QString& name : onDisk) EXPECT_TRUE(name == "panel.log" || name == "engine.log") << name.toStdString();
  if (fifo) EXPECT_EQ(fifo->releases(), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(
    Disks, LogExportTest,
    ::testing::Values(LogExportCase{"Plain", LogDisk::Plain, true, true, true},
                      LogExportCase{"KovaLogLinksToADeviceFolder", LogDisk::FolderLinksOut, false, false, false},
                      LogExportCase{"KovaLogIsAFile", LogDisk::FolderIsAFile, false, false, false},
                      LogExportCase{"KovaLogIsAFifo", LogDisk::FolderIsAFifo, false, false, false},
                      LogExportCase{"ALogLinksToADeviceFile", LogDisk::LogLinksOut, false, true, false},
                      LogExportCase{"ALogIsAFolderOnTheDisk", LogDisk::LogIsAFolder, false, true, false},
                      LogExportCase{"ADeviceLogLinksToAFifo", LogDisk::DeviceLogIsAFifoLink, true, true, true},
                      LogExportCase{"AFullDiskTakesNothing", LogDisk::DiskTakesNothing, false, false, false},
                      LogExportCase{"AFullDiskTakesTheFirstLogOnly", LogDisk::DiskTakesTheFirstLog, true, false,
                                    false}),
    [](const ::testing::TestParamInfo<LogExportCase>& i) { return std::string(i.param.name); });

}  // namespace
