// PTZ members: presets and focus reach the camera's VISCA packets, an empty
// address sends nothing, the AI switches reach their camera and are kept, a
// preset of all cameras goes to each listed address, and the programme
// protection outlives the object.
#include <gtest/gtest.h>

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

}  // namespace
