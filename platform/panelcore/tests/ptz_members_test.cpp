// PTZ members: presets and focus reach the camera's VISCA packets, an empty
// address sends nothing, the AI switches reach their camera and are kept, a
// preset of all cameras goes to each listed address, the programme
// protection and the cameras' settings outlive the object, the camera state
// is answered from those settings, the preset pictures come and go, and
// search answers name their camera.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "camera_search.h"
#include "device_root.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

class PtzMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  static QStringList payloads() {
    QStringList out;
    for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) out << v.toMap()["payload"].toString();
    return out;
  }

  TempDeviceRoot root_;
};

TEST_F(PtzMembers, PresetsAndFocusBecomeTheCamerasPackets) {
  CUiprocCommunication commu;
  commu.takeCameraView(12, "127.0.0.2");
  commu.clearCameraView(3, "127.0.0.2");
  commu.setCameraFocus(0, 2, 5, "127.0.0.2");
  commu.takeCameraView(12, "");
  const QStringList sent = payloads();
  ASSERT_EQ(sent.size(), 3);
  EXPECT_TRUE(sent[0].endsWith("8101043f020cff")) << sent[0].toStdString();
  EXPECT_TRUE(sent[1].endsWith("8101043f0003ff")) << sent[1].toStdString();
  EXPECT_TRUE(sent[2].endsWith("8101040825ff")) << sent[2].toStdString();
}

// A VISCA camera is reached on its stored port, an HTTP camera on port 80
// whatever port was stored for it, an unlisted address on the VISCA default.
TEST_F(PtzMembers, HttpCamerasAreReachedOnPort80) {
  {
    CUiSystemSet_VESK_Desktop sys;
    sys.setPTZConfig(1, QStringList{"127.0.0.2", "127.0.0.3"});
    sys.setPTZPortByIndex(0, 52381);
    sys.setPTZPortByIndex(1, 52382);
    sys.setPTZTypeByIndex(1, 3);
  }
  PanelcoreProbe::instance().clearCalls();
  CUiprocCommunication commu;
  commu.setCameraSite(0, 1, 17, "127.0.0.2");
  commu.setCameraSite(0, 1, 17, "127.0.0.3");
  commu.setCameraSite(0, 1, 17, "127.0.0.9");
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 3);
  const int want[] = {52381, 80, 1259};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i].toMap()["port"].toInt(), want[i]) << i;
}

TEST_F(PtzMembers, ProtectionIsKept) {
  {
    CUiSystemSet_VESK_Desktop sys;
    EXPECT_FALSE(sys.getPGMPTZProtect());
    sys.setPGMPTZProtect(1);
  }
  CUiSystemSet_VESK_Desktop later;
  EXPECT_TRUE(later.getPGMPTZProtect());
  later.setPGMPTZProtect(0);
  EXPECT_FALSE(later.getPGMPTZProtect());
}

// Tracking and the person frame of each camera go to that camera's address
// as VISCA on/off bytes, and are read back by a later object.
TEST_F(PtzMembers, AiSwitchesReachTheirCameraAndAreKept) {
  {
    CUiSystemSet_VESK_Desktop sys;
    sys.setPTZConfig(1, QStringList{"127.0.0.2", "127.0.0.3"});
  }
  PanelcoreProbe::instance().clearCalls();
  {
    CUiprocCommunication commu;
    EXPECT_FALSE(commu.getPTZTrack(0));
    EXPECT_FALSE(commu.getPTZHumanoidFrame(1));
    commu.dealPTZAI(0, 0, true);
    commu.dealPTZAI(1, 1, true);
    commu.dealPTZAI(1, 0, false);
    commu.dealPTZAI(2, 0, true);  // no third address: kept, nothing sent
  }
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 3);
  struct Want {
    const char* ip;
    const char* packet;
  };
  const Want want[] = {{"127.0.0.2", "810a115402ff"}, {"127.0.0.3", "810a115602ff"}, {"127.0.0.3", "810a115403ff"}};
  for (int i = 0; i < 3; ++i) {
    const QVariantMap r = records[i].toMap();
    EXPECT_EQ(r["ip"].toString(), want[i].ip) << i;
    EXPECT_TRUE(r["payload"].toString().endsWith(want[i].packet)) << r["payload"].toString().toStdString();
  }
  CUiprocCommunication later;
  EXPECT_TRUE(later.getPTZTrack(0));
  EXPECT_FALSE(later.getPTZHumanoidFrame(0));
  EXPECT_FALSE(later.getPTZTrack(1));
  EXPECT_TRUE(later.getPTZHumanoidFrame(1));
  EXPECT_TRUE(later.getPTZTrack(2));
}

// A preset of every camera: each listed address gets it, an empty entry none;
// an unknown action sends nothing.
TEST_F(PtzMembers, ScenePresetGoesToEveryListedCamera) {
  {
    CUiSystemSet_VESK_Desktop sys;
    sys.setPTZConfig(1, QStringList{"127.0.0.2", "", "127.0.0.4"});
  }
  CUiprocCommunication commu;
  commu.dealPTZScene(2, 3);
  commu.dealPTZScene(1, 5);
  commu.dealPTZScene(3, 1);
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 4);
  const char* want[][2] = {{"127.0.0.2", "8101043f0203ff"},
                           {"127.0.0.4", "8101043f0203ff"},
                           {"127.0.0.2", "8101043f0105ff"},
                           {"127.0.0.4", "8101043f0105ff"}};
  for (int i = 0; i < 4; ++i) {
    const QVariantMap r = records[i].toMap();
    EXPECT_EQ(r["ip"].toString(), want[i][0]) << i;
    EXPECT_TRUE(r["payload"].toString().endsWith(want[i][1])) << r["payload"].toString().toStdString();
  }
}

TEST_F(PtzMembers, CameraSettingsAreKeptAndOutOfRangeValuesRefused) {
  {
    CUiSystemSet_VESK_Desktop sys;
    EXPECT_EQ(sys.getPTZPortByIndex(2), 1259);
    EXPECT_EQ(sys.getPTZSpeedByIndex(2), 17);
    sys.setPTZPortByIndex(2, 5678);
    sys.setPTZSpeedByIndex(2, 8);
    sys.setPTZFocusByIndex(2, 0);
    sys.setPTZTypeByIndex(2, 3);
    sys.setPTZPortByIndex(2, 0);
    sys.setPTZPortByIndex(2, 65536);
    sys.setPTZSpeedByIndex(2, 0);
    sys.setPTZSpeedByIndex(2, 18);
    sys.setPTZTypeByIndex(2, 1);
  }
  CUiSystemSet_VESK_Desktop later;
  EXPECT_EQ(later.getPTZPortByIndex(2), 5678);
  EXPECT_EQ(later.getPTZSpeedByIndex(2), 8);
  EXPECT_EQ(later.getPTZFocusByIndex(2), 0);
  EXPECT_EQ(later.getPTZTypeByIndex(2), 3);
  EXPECT_EQ(later.getPTZPortByIndex(1), 1259);
}

TEST_F(PtzMembers, CameraStateIsAnsweredFromTheSettings) {
  CUiSystemSet_VESK_Desktop sys;
  sys.setPTZConfig(2, QStringList{"10.0.0.1", "10.0.0.2"});
  sys.setPTZPortByIndex(1, 5678);
  sys.setPTZFocusByIndex(1, 0);
  sys.setPTZTypeByIndex(1, 3);
  CUiprocCommunication commu;
  QSignalSpy answers(&commu, &CUiprocCommunication::updateCameraState);
  commu.getCameraState(1, "10.9.9.9");
  commu.getCameraState(0, "10.0.0.1");
  commu.getCameraState(3, "10.0.0.4");  // beyond the list: the address asked about
  EXPECT_TRUE(answers.isEmpty());       // answered later, as a device answers
  for (int i = 0; i < 50 && answers.size() < 3; ++i) answers.wait(20);
  ASSERT_EQ(answers.size(), 3);
  EXPECT_EQ(answers[0][0].toString(), "1-3-10.0.0.2-5678-0");
  EXPECT_EQ(answers[1][0].toString(), "0-0-10.0.0.1-1259-1");
  EXPECT_EQ(answers[2][0].toString(), "3-0-10.0.0.4-1259-1");
  EXPECT_TRUE(payloads().isEmpty()) << "the camera is not asked";
}

TEST_F(PtzMembers, PresetPicturesAreStoredPerCameraAndCleared) {
  CUiprocCommunication commu;
  EXPECT_EQ(commu.getSceneImage("10.0.0.1", 1, 2), "");
  commu.setSceneImage("10.0.0.1", 1, 2, nullptr);
  const QString first = commu.getSceneImage("10.0.0.1", 1, 2);
  EXPECT_TRUE(first.startsWith("file://")) << first.toStdString();
  EXPECT_EQ(commu.getSceneImage("10.0.0.2", 2, 2), "") << "another camera's preset";
  commu.setSceneImage("10.0.0.1", 1, 2, nullptr);
  const QString second = commu.getSceneImage("10.0.0.1", 1, 2);
  EXPECT_FALSE(second.isEmpty());
  EXPECT_NE(second, first) << "a new store is a new address, so the page reloads it";
  commu.clearSceneImage(1, 2);
  EXPECT_EQ(commu.getSceneImage("10.0.0.1", 1, 2), "");
  commu.setSceneImage("10.0.0.1", 9, 2, nullptr);  // no such camera
  EXPECT_EQ(commu.getSceneImage("10.0.0.1", 9, 2), "");
}

TEST(CameraSearchAnswer, NamesItsCamera) {
  const QHostAddress sender("127.0.0.1");
  const QByteArray fields = QByteArrayLiteral("MAC:00-01\xFFIPADR:");
  struct Case {
    QByteArray datagram;
    QString address;
  } cases[] = {
      {"\x02" + fields + "192.168.5.163\xFFNAME:CAM1\xFF\x03", "192.168.5.163"},
      {"\x02" + fields + "192.168.5.300\xFF\x03", ""},
      {"\x02" + fields + "192.168.5\xFF\x03", ""},
      {"\x02" + fields + "a.b.c.d\xFF\x03", ""},
      {QByteArrayLiteral("\x02MAC:00-01\xFF\x03"), "127.0.0.1"},  // no address field: the sender
      {QByteArrayLiteral("\x90\x41\xFF"), ""},                    // a VISCA reply
      {CameraSearch::enquiry(), ""},                              // our own question
  };
  for (const Case& c : cases)
    EXPECT_EQ(CameraSearch::answerAddress(c.datagram, sender), c.address) << c.datagram.toHex().toStdString();
}

}  // namespace
