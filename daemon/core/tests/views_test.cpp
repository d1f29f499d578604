// Views: load, store, recall, the empty cache and the input crops.
#include <cstring>
#include <filesystem>

#include "services_fixture.h"

namespace {

class Views : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    u = GetUserSetting();
    live = GetViewSetting();
  }
  // Input n measures w x h with a format (127: none), as the signal state
  // records it for the input's port.
  void measure(int n, uint16_t w, uint16_t h, uint8_t format) {
    TimingRecord& t = u->inputTiming[Input_GetSignalPort(n)];
    t.formatIndex = format;
    t.hActive = w;
    t.vActiveField = h;
  }
  void setCrop(int n, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    InputCfg& c = u->inputCfg[n];
    c.cropX = x;
    c.cropY = y;
    c.cropWidth = w;
    c.cropHeight = h;
  }
  std::vector<int> crop(int n) {
    const InputCfg& c = u->inputCfg[n];
    return {c.cropX, c.cropY, c.cropWidth, c.cropHeight};
  }
  UserSetting* u = nullptr;
  ViewSetting* live = nullptr;
};

TEST_F(Views, LoadOutsideTheRangeChangesNothing) {
  u->currentView = 3;
  const std::string before(reinterpret_cast<const char*>(live), sizeof *live);
  capture();
  View_Load(40);
  View_Load(-1);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(u->currentView, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(live), sizeof *live), before);
}

// A view index comes from a command byte that may be anything up to 255.
TEST_F(Views, StoreOutsideTheRangeIsIgnored) {
  u->currentView = 3;
  for (int n : {36, 100, 255}) View_Store(n);
  EXPECT_EQ(u->currentView, 3);
  for (const auto& entry : std::filesystem::directory_iterator(root.root() + "/usr/sddata"))
    EXPECT_NE(entry.path().filename().string().substr(0, 4), "view") << entry.path();
  EXPECT_EQ(View_IsEmptyCached(36), 1);
  EXPECT_EQ(View_IsEmptyCached(255), 1);
}

TEST_F(Views, StoreMakesTheViewCurrentAndCachedAndLoadBringsItBack) {
  View_RefreshEmptyCache();
  EXPECT_EQ(View_IsEmptyCached(5), 1);
  live->pstLayer[1].windowX = 640;
  live->pstOverlay.logoOn = 1;
  View_Store(5);
  EXPECT_EQ(View_IsEmptyCached(5), 0);
  EXPECT_EQ(u->currentView, 5);
  EXPECT_EQ(View_GetUsedMask(0), 1 << 5);

  live->pstLayer[1].windowX = 0;
  live->pstOverlay.logoOn = 0;
  u->currentView = 0;
  View_Load(5);
  EXPECT_EQ(u->currentView, 5);
  EXPECT_EQ(live->pstLayer[1].windowX, 640);
  EXPECT_EQ(live->pstOverlay.logoOn, 1);
}

TEST_F(Views, LoadKeepsTheLiveAudio) {
  live->audio.channel[2].volume = 11;
  live->audio.output[0].mixMask = 0x1E0;
  View_Store(2);
  live->audio.channel[2].volume = 77;
  live->audio.output[0].mixMask = 0x040;
  live->pstLayer[0].windowY = 99;
  const std::string audio(reinterpret_cast<const char*>(&live->audio), sizeof live->audio);
  View_Load(2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&live->audio), sizeof live->audio), audio);
  EXPECT_EQ(live->audio.channel[2].volume, 77);
  EXPECT_NE(live->pstLayer[0].windowY, 99);  // the rest of the view came from the file
}

TEST_F(Views, FailedStoreLeavesTheCacheAsTheFileIs) {
  View_RefreshEmptyCache();
  std::filesystem::create_directories(root.root() + "/usr/sddata/view6.sav/blocker");  // the rename cannot replace it
  capture();
  View_Store(6);
  printed();
  EXPECT_EQ(View_IsEmptyCached(6), 1);
}

// The crop an input gets back with a view: the stored one while the input
// measures what it did when the view was stored, the whole picture when the
// size changed, nothing while the input has no signal.
struct CropCase {
  const char* name;
  uint16_t storedW, storedH;  // measured when the view was stored
  uint16_t nowW, nowH;        // measured when it is loaded
  uint8_t nowFormat;          // format of the input at load
  uint16_t cropW, cropH;      // the stored crop's size
  std::vector<int> expected;  // the crop after the load
};
void PrintTo(const CropCase& c, std::ostream* os) { *os << c.name; }

class CropRestore : public Views, public testing::WithParamInterface<CropCase> {};

TEST_P(CropRestore, FollowsTheMeasuredSize) {
  const CropCase& c = GetParam();
  const int input = 2;
  measure(input, c.storedW, c.storedH, 10);
  setCrop(input, 100, 50, c.cropW, c.cropH);
  live->pstLayer[0].source = input;
  live->pstLayer[0].on = 1;
  View_Store(4);
  setCrop(input, 7, 7, 7, 7);
  measure(input, c.nowW, c.nowH, c.nowFormat);
  View_Load(4);
  EXPECT_EQ(crop(input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CropRestore,
    testing::Values(CropCase{"SameSize", 1920, 1080, 1920, 1080, 10, 800, 600, {100, 50, 800, 600}},
                    CropCase{"OtherSizeWithFormat", 1920, 1080, 1280, 720, 2, 800, 600, {0, 0, 4096, 2160}},
                    CropCase{"OtherSizeNoInput", 1920, 1080, 1280, 720, 127, 800, 600, {7, 7, 7, 7}},
                    CropCase{"SizeZero", 1920, 1080, 0, 0, 10, 800, 600, {7, 7, 7, 7}},
                    CropCase{"SnapshotCropZero", 1920, 1080, 1920, 1080, 10, 0, 600, {0, 0, 4096, 2160}}),
    [](const testing::TestParamInfo<CropCase>& i) { return std::string(i.param.name); });

TEST_F(Views, OnlyActiveLayersOfInputsRestoreTheirCrop) {
  measure(1, 1920, 1080, 10);
  measure(3, 1920, 1080, 10);
  live->pstLayer[0] = LayerRecord{};
  live->pstLayer[0].source = 1;  // off
  live->pstLayer[1] = LayerRecord{};
  live->pstLayer[1].source = 3;
  live->pstLayer[1].on = 1;
  View_Store(8);  // crop snapshots 0, 0, 0, 0 of the stored size: a load resets to the whole picture
  setCrop(1, 5, 5, 5, 5);
  setCrop(3, 5, 5, 5, 5);
  View_Load(8);
  EXPECT_EQ(crop(1), (std::vector<int>{5, 5, 5, 5}));
  EXPECT_EQ(crop(3), (std::vector<int>{0, 0, 4096, 2160}));
}

TEST_F(Views, RecallTakesAsTheWorkModeSaysAndTheDeferredRecallAlwaysTakes) {
  View_Store(1);
  struct Case {
    uint8_t workMode;
    void (*recall)(int);
    size_t takes;  // FPGA take starts
  };
  for (const Case c : {Case{1, View_Recall, 0}, Case{0, View_Recall, 1}, Case{1, RecallViewAndTake, 1}}) {
    SCOPED_TRACE(std::to_string(c.workMode) + (c.recall == View_Recall ? " View_Recall" : " RecallViewAndTake"));
    u->workMode = c.workMode;
    u->currentView = 0;
    u->lastView = 9;
    sim.clearLog();
    capture();
    c.recall(1);
    printed();
    size_t starts = 0;
    for (const SimTransfer& t : writesOf(0, G_TAKE_CTRL))
      if (t.value & 1) ++starts;
    EXPECT_EQ(starts, c.takes);
    // A take in preview/program mode exchanges the current and the last view.
    if (c.takes && c.workMode == 1)
      EXPECT_EQ((std::vector<int>{u->currentView, u->lastView}), (std::vector<int>{9, 1}));
    else
      EXPECT_EQ((std::vector<int>{u->currentView, u->lastView}), (std::vector<int>{1, 9}));
  }
}

}  // namespace
