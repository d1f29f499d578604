// The factory reset's members: the switcher's reset record, the panel's
// stored settings forgotten (all, or one group), the scene pictures removed,
// and the update launcher's factory reset written without a restart.
#include <gtest/gtest.h>

#include "device_model.h"
#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

class FactoryObjectsTest : public PanelObjectsTest {
 protected:
  void SetUp() override {
    PanelObjectsTest::SetUp();
    panelcore::forget();
  }
  CUiSystemSet_VESK_Desktop sys_;
};

TEST_F(FactoryObjectsTest, SwitcherResetRecord) {
  sys_.setFactory();
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 1);
  const QVariantMap r = records[0].toMap();
  EXPECT_EQ(r["command"].toInt(), 0x68);
  EXPECT_EQ(r["subCommand"].toInt(), 0x06);
}

TEST_F(FactoryObjectsTest, ClearConfigFileForgetsEverySetting) {
  sys_.setFan(2);
  sys_.setWaitTime(40);
  sys_.setTimezone(20);
  sys_.clearConfigFile();
  EXPECT_EQ(sys_.getTimezoneOffset(), 0) << "UTC+0 again";
  EXPECT_EQ(sys_.getWaitTime(), CUiSystemSet_VESK_Desktop().getWaitTime());
  EXPECT_FALSE(stored("fan", QVariant()).isValid());
}

// Each member forgets only its own group.
TEST_F(FactoryObjectsTest, GroupsAreForgottenAlone) {
  CUiInputSet_VESK_Desktop input;
  CUiTransSet_VESK_Desktop trans;
  UiprocAnswerWeb web;
  input.setSignalSource(UiprocEnum::E_SIGNAL_LOGO, 3);
  input.setSignalSource(UiprocEnum::E_SIGNAL_VIDEO1, 2, "/media/udisk/sda1/a.mp4");
  trans.setEffectModeConfig(5);
  store("streamBindUrl", "rtmp://bound/1");
  store("keep", 7);

  input.deleteAllSignalSource();
  EXPECT_TRUE(input.getSignalSource(UiprocEnum::E_SIGNAL_VIDEO1)["video1"].toString().isEmpty());
  EXPECT_EQ(stored(QStringLiteral("signalSource/%1").arg(UiprocEnum::E_SIGNAL_LOGO), -1).toInt(), -1);
  EXPECT_EQ(trans.getEffectModeConfig(), 5);

  trans.clearEffectMode();
  EXPECT_EQ(trans.getEffectModeConfig(), -1);
  EXPECT_EQ(stored("streamBindUrl", "").toString(), "rtmp://bound/1");

  web.unBindDev();
  EXPECT_EQ(stored("streamBindUrl", "").toString(), "");
  EXPECT_EQ(stored("keep", 0).toInt(), 7);
}

TEST_F(FactoryObjectsTest, EverySceneImageIsRemoved) {
  for (int index : {0, 5, 15}) root_.writeFile("/usr/sddata/scene/scene" + std::to_string(index) + ".png", "png");
  root_.writeFile("/usr/sddata/scene/other.txt", "kept");
  sys_.clearSceneImage();
  for (int index : {0, 5, 15}) EXPECT_FALSE(root_.exists("/usr/sddata/scene/scene" + std::to_string(index) + ".png"));
  EXPECT_TRUE(root_.exists("/usr/sddata/scene/other.txt"));
  EXPECT_TRUE(sys_.getSceneImage(5).isEmpty());
}

// The launcher writes the recovery's command and its bootloader message; the
// restart is not bound here, so the test process goes on.
TEST_F(FactoryObjectsTest, FactoryUpdateHandsTheDeviceToTheRecovery) {
  root_.writeFile("/dev/block/by-name/misc", std::string(20000, '\0'));
  root_.writeFile("/userdata/.keep", "");  // the device's data partition
  sys_.setFactoryUpdate();
  EXPECT_EQ(root_.readFile("/userdata/recovery/command"), "--wipe_all\n");
  const std::string misc = root_.readFile("/dev/block/by-name/misc");
  ASSERT_GE(misc.size(), 16384u + 2048u);
  EXPECT_EQ(misc.substr(16384, 13), "boot-recovery");
  EXPECT_TRUE(sys_.checkFactoryReset());
}

}  // namespace
