// The about and Bluetooth pages' members: the switcher records they queue,
// the answers turned into the pages' signals, and the log export.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"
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

}  // namespace
