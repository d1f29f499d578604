// PTZ members: presets and focus reach the camera's VISCA packets, an empty
// address sends nothing, and the programme protection outlives the object.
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

}  // namespace
