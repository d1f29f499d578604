// What the stand-in keeps over a restart: the HDMI-wait start-up time and the language.
#include "device_model.h"

#include <gtest/gtest.h>

#include "device_root.h"
#include "uiproc_main.h"
#include "uiproc_objects.h"

namespace {

TEST(DeviceModelTest, StartUpTimeDefaultsToEightAndPersists) {
  TempDeviceRoot root;
  EXPECT_EQ(panelcore::sdkInitTime(), 8);
  {
    // The scope destroys the first object before the next is built, so the value read back cannot
    // come from a member of the object that set it.
    CUiSystemSet_VESK_Desktop screens;
    screens.setSDKInitTime(-11);
  }
  CUiSystemSet_VESK_Desktop nextStart;
  EXPECT_EQ(nextStart.getSDKInitTime(), -11);
  // Checks the file's own text, since the getter alone could be answered from memory.
  EXPECT_NE(root.readFile("/usr/sddata/panelcore.ini").find("sdkInitTime=-11"), std::string::npos);
}

TEST(DeviceModelTest, BrokenStoredStartUpTimeReadsAsDefault) {
  TempDeviceRoot root;
  // The key is present but not a number; a conversion that yields 0 would fail the expected 8.
  root.writeFile("/usr/sddata/panelcore.ini", "[General]\nsdkInitTime=abc\n");
  EXPECT_EQ(panelcore::sdkInitTime(), 8);
}

TEST(DeviceModelTest, LanguageDefaultsToEnglishAndPersists) {
  TempDeviceRoot root;
  EXPECT_EQ(UiprocMain::getLanguage(), "EN");
  // Set through panelcore but read through UiprocMain, so both must use the same value.
  panelcore::setLanguage("ZH");
  EXPECT_EQ(UiprocMain::getLanguage(), "ZH");
}

}  // namespace
