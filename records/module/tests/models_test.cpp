/*
 * Checks the defaults of the parameter models and that a reset brings a changed model back to
 * them. The reset cases spoil some fields first, so that an incomplete reset shows. The folder
 * tests also depend on process-wide state, the static devtype and the DEVICE_ROOT variable, so
 * they restore the first and clear the second to keep other tests independent of order.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "model_audio.h"
#include "model_globalenum.h"
#include "model_kovaquarn.h"
#include "model_scene.h"
#include "model_update_tool_vesk.h"
#include "model_zorvparam.h"

namespace {
// Untouched reference record, compared with whole layers through operator==.
const _LayerParam_Desktop kDefaultLayer;
}

TEST(LayerParam, FourteenthValueIs255RestZero) {
  for (int i = 0; i < _LayerParam_Desktop::kValues; ++i) EXPECT_EQ(kDefaultLayer.values[i], i == 13 ? 255 : 0) << i;
}

TEST(ModelScene, FreshModelHasTwoDefaultLayersAndSixteenBanks) {
  ModelScene scene;
  ASSERT_EQ(scene.layers.size(), 2);
  EXPECT_EQ(scene.layers[0], kDefaultLayer);
  EXPECT_EQ(scene.layers[1], kDefaultLayer);
  for (const auto& slot : scene.layerSlots) EXPECT_EQ(slot, kDefaultLayer);
  EXPECT_EQ(scene.getMaxBankCount(), 16);
  EXPECT_EQ(scene.getMaxBankNameLength(), 16);
  EXPECT_EQ(scene.getMaxLayerCount(), 2);
  EXPECT_EQ(scene.timeoutMs, 3000);
  // The OR is zero only when both values are zero.
  EXPECT_EQ(scene.values2[0] | scene.values2[1], 0);
  for (int i = 0; i < 9; ++i) {
    const int expected[5] = {i, -20, 0, 1, 1};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(scene.vfaEntries[i][j], expected[j]) << i << "," << j;
  }
  for (int v : scene.vfaWords) EXPECT_EQ(v, 0);
  for (int v : scene.vfaBytes) EXPECT_EQ(v, 0);
  for (const auto& record : scene.dskRecords)
    for (int v : record) EXPECT_EQ(v, 0);
}

// The builders take the scene by value: copies must own their layers, and
// re-initialising must neither leak nor touch other copies (ASan/LSan watch).
TEST(ModelScene, CopiesOwnTheirLayersAndReinitialiseCleanly) {
  auto original = std::make_unique<ModelScene>();
  // Values that differ from the defaults, 0 and 3000, so a copy that fell back to them would fail
  // below.
  original->layers[1].values[4] = 640;
  original->timeoutMs = 500;

  ModelScene byValue = *original;
  ModelScene assigned;
  assigned = *original;
  original.reset();  // the copies outlive the model they came from

  EXPECT_EQ(byValue.layers[1].values[4], 640);
  // QVector shares its data between copies until a write; this write must detach byValue and leave
  // 640 in assigned.
  byValue.layers[1].values[4] = 1;
  EXPECT_EQ(assigned.layers[1].values[4], 640);
  EXPECT_EQ(assigned.timeoutMs, 500);

  // If initParam sized the list before resetting maxLayerCount, this 4 would leave four layers
  // instead of two.
  assigned.maxLayerCount = 4;
  assigned.initParam();  // back to the defaults, two layers again
  assigned.initParam();
  EXPECT_EQ(assigned.layers.size(), 2);
  EXPECT_EQ(assigned.layers[1], kDefaultLayer);
  EXPECT_EQ(assigned.timeoutMs, 3000);
  EXPECT_EQ(byValue.layers[1].values[4], 1);
}

TEST(ModelKovaQuarn, InputPropertyAndOutputDefaults) {
  ModelKovaQuarn model;
  EXPECT_EQ(model.timeoutMs, 3000);
  for (const auto& record : model.inputProperty) {
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(record[i], 0) << i;
    for (int i = 13; i <= 16; ++i) EXPECT_EQ(record[i], 50) << i;
    for (int i = 17; i <= 19; ++i) EXPECT_EQ(record[i], 128) << i;
    EXPECT_EQ(record[20], 0);
    EXPECT_EQ(record[21], 1);
  }
  for (int v : model.tens) EXPECT_EQ(v, 10);
  EXPECT_EQ(model.outputFormat, 0);
  EXPECT_EQ(model.outputWidth, 1920);
  EXPECT_EQ(model.outputHeight, 1080);
  EXPECT_EQ(model.value1, 0);
  for (uint8_t b : model.area208) EXPECT_EQ(b, 0);
  for (const auto& name : model.inputNames) EXPECT_TRUE(name.isEmpty());
}

TEST(ModelKovaQuarn, InitParamResetsAChangedModel) {
  ModelKovaQuarn model;
  // Position 14 lies in the 13 to 16 group, so the reset must bring back 50, not 0.
  model.inputProperty[3][14] = 7;
  model.inputNames[2] = "CAM 3";
  model.outputWidth = 1280;
  model.tens[0] = 1;
  model.initParam();
  EXPECT_EQ(model.inputProperty[3][14], 50);
  EXPECT_TRUE(model.inputNames[2].isEmpty());
  EXPECT_EQ(model.outputWidth, 1920);
  EXPECT_EQ(model.tens[0], 10);
}

TEST(ModelKovaQuarn, ClassWideValues) {
  EXPECT_EQ(ModelKovaQuarn::devtype, 1);
  EXPECT_EQ(ModelKovaQuarn::ptzHead, 1);
}

struct DiskFolderCase {
  int devtype;
  const char* folder;
};

// Runs each folder case with its own devtype. The value is static, so it is saved before the test
// and restored after it, which googletest does even when an assertion fails.
class DiskFolder : public ::testing::TestWithParam<DiskFolderCase> {
 protected:
  void SetUp() override {
    saved_ = ModelKovaQuarn::devtype;
    // A device root left in the environment would prefix the path and break the exact comparison.
    unsetenv("DEVICE_ROOT");
  }
  void TearDown() override { ModelKovaQuarn::devtype = saved_; }
  int saved_ = 1;
};

TEST_P(DiskFolder, ByDeviceType) {
  ModelKovaQuarn::devtype = GetParam().devtype;
  EXPECT_EQ(ModelKovaQuarn::getSdCardPathByDevType(), QString(GetParam().folder));
}

// Only 1 selects the first folder; 0, 2 and -1 show that zero, larger and negative values share
// the second.
INSTANTIATE_TEST_SUITE_P(Table, DiskFolder,
                         ::testing::Values(DiskFolderCase{1, "/media/udisk0/kova-brel/"},
                                           DiskFolderCase{0, "/media/udisk0/kova-quarn/"},
                                           DiskFolderCase{2, "/media/udisk0/kova-quarn/"},
                                           DiskFolderCase{-1, "/media/udisk0/kova-quarn/"}),
                         [](const ::testing::TestParamInfo<DiskFolderCase>& info) {
                           const int t = info.param.devtype;
                           // googletest allows no minus sign in a test name, so -1 becomes
                           // devtype_minus1 and 2 becomes devtype_2.
                           return std::string(t < 0 ? "devtype_minus" : "devtype_") + std::to_string(t < 0 ? -t : t);
                         });

// Expects the first folder without setting devtype, so it relies on the start value 1 that
// DiskFolder restores.
TEST(DiskFolderOnHost, FollowsTheDeviceRoot) {
  setenv("DEVICE_ROOT", "/tmp/devroot-x", 1);
  const QString path = ModelKovaQuarn::getSdCardPathByDevType();
  unsetenv("DEVICE_ROOT");
  EXPECT_EQ(path, "/tmp/devroot-x/media/udisk0/kova-brel/");
}

TEST(ModelAudio, EveryBlockOfEveryChannelReadsZero) {
  ModelAudio audio;
  // Index 52 is the last of the 3 + 10 * 5 = 53 values of the last channel, so a clear that
  // stopped short would leave it set.
  audio.effectBlock1[2][52] = 12;
  audio.effectBlock3[0][7] = -4;
  audio.levelPairs[1][1] = 3;
  audio.head = 77;
  audio.initParam();
  EXPECT_EQ(audio.head, 0);
  for (int c = 0; c < ModelAudio::kChannels; ++c) {
    for (int v : audio.levelPairs[c]) EXPECT_EQ(v, 0);
    for (int v : audio.effectBlock0[c]) EXPECT_EQ(v, 0);
    for (int v : audio.effectBlock1[c]) EXPECT_EQ(v, 0);
    for (int v : audio.effectBlock2[c]) EXPECT_EQ(v, 0);
    for (int v : audio.effectBlock3[c]) EXPECT_EQ(v, 0);
    for (int v : audio.effectBlock4[c]) EXPECT_EQ(v, 0);
  }
}

TEST(ModelZorvParam, ConstructionIsDefinedAndInitSetsTheDefaults) {
  model_zorvparam model;
  EXPECT_EQ(model.timeoutMs, 3000);
  EXPECT_EQ(model.outputWidth, 0);
  // Position 15 gets 50 only from init(), so 0 here shows that construction did not run it.
  EXPECT_EQ(model.inputProperty[4][15], 0);

  model.bypassMode[2] = 1;
  model.dskRecords[0][9] = 5;
  model.init();
  EXPECT_EQ(model.timeoutMs, 3000);
  EXPECT_EQ(model.familyCode, 0x4100);
  EXPECT_EQ(model.outputFormat, 0);
  EXPECT_EQ(model.outputWidth, 1920);
  EXPECT_EQ(model.outputHeight, 1080);
  EXPECT_EQ(model.bypassMode[2], 0);
  EXPECT_EQ(model.dskRecords[0][9], 0);
  for (const auto& record : model.inputProperty) {
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(record[i], 0) << i;
    for (int i = 13; i <= 19; ++i) EXPECT_EQ(record[i], 50) << i;
    EXPECT_EQ(record[20], 0);
    EXPECT_EQ(record[21], 0);
  }
  for (int v : model.tens) EXPECT_EQ(v, 10);
}

TEST(SmallModels, UpdateToolModelStartsEmpty) {
  model_update_tool_vesk model;
  EXPECT_TRUE(model.text1.isEmpty() && model.text2.isEmpty() && model.text3.isEmpty());
  EXPECT_TRUE(model.text4.isEmpty() && model.text5.isEmpty() && model.data.isEmpty());
  // Built only to show that the holder's constructor and destructor link.
  model_GlobalEnum holder;
  (void)holder;
}
