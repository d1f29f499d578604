// controld's start-up steps on an empty settings folder (make the folder, load
// the records), then the independent decoder reads what they wrote.
#include <gtest/gtest.h>

#include "command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device_root.h"
#include "file.h"
#include "settings.h"
#include "video_format.h"

namespace {

struct DecoderRun {
  int status;
  std::string output;
};

// Hands the status back unchecked, so each test judges it. The arguments reach the shell as they
// are, and whoever builds them must quote paths.
DecoderRun decoder(const std::string& args) {
  const CommandResult run = run_command(std::string("python3 ") + KV_SETTINGS_DECODER + " " + args + " 2>&1");
  return DecoderRun{run.status, run.output};
}

class SettingsDecoder : public ::testing::Test {
 protected:
  // The temporary root is a member, so it exists before these steps write their files. What they
  // print is captured and dropped.
  void SetUp() override {
    Settings_ResetForTests();
    testing::internal::CaptureStdout();
    SdData_MakeDir();
    Settings_Init();
    testing::internal::GetCapturedStdout();
  }
  std::string folder() const { return "'" + root.root() + "/usr/sddata'"; }
  TempDeviceRoot root;
};

TEST_F(SettingsDecoder, AgreesWithTheColdStart) {
  DecoderRun run = decoder("cold-start " + folder());
  EXPECT_EQ(run.status, 0) << run.output;
  // The space before the 0 matters: without it "10 failed" would match too.
  EXPECT_NE(run.output.find(" 0 failed"), std::string::npos) << run.output;
}

TEST_F(SettingsDecoder, ReadsBackWhatLaterSavesWrite) {
  UserSetting* u = GetUserSetting();
  UserSetting_SetOutputTiming(0, 82);
  ASSERT_EQ(VidFmt_ComputeCvtCustom(1366, 768, 60), 1);
  std::snprintf(u->mvLabel[5].text, sizeof u->mvLabel[5].text, "%s", "CAM LIVE");
  ASSERT_EQ(UserSetting_Save(0), 1);
  ViewSetting* buffer = GetViewFileBuffer();
  std::memcpy(buffer, GetViewSetting(), sizeof *buffer);
  // Only the file buffer is changed, and ViewSetting_Save writes from it: view 3 reads back
  // 100,0,960,1080, with y and height as copied from the current view.
  buffer->pstLayer[2].windowX = 100;
  buffer->pstLayer[2].windowWidth = 960;
  ASSERT_EQ(ViewSetting_Save(3), 1);
  ASSERT_EQ(ViewSetting_Save(35), 1);

  // label:6 and btname were not set here, so they show that the saves left the start-up values
  // alone.
  DecoderRun run = decoder("get " + folder() + " output0 custom label:5 label:6 btname views viewlayer:3,2");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "output0=82 4096x2160 4400x2250 60\n"
            "custom=1366x768x60\n"
            "label:5=CAM LIVE\n"
            "label:6=PROGRAM\n"
            "btname=kova-quarn_s\n"
            "views=3 35\n"
            "viewlayer:3,2=2 100,0,960,1080\n");
}

}  // namespace
