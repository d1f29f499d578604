/*
 * Checks the numbered view files: which indexes are accepted, how a stored view reads back, and
 * what ends up in memory when a file is missing or damaged. Saving and loading both go through the
 * buffer behind GetViewFileBuffer(), so a test fills it, makes the call and inspects it. Every
 * test begins after a completed start-up, and the last one covers the plain test file instead.
 */
#include <filesystem>

#include "settings_fixture.h"

namespace {

namespace fs = std::filesystem;

class ViewFiles : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    init();
  }
  std::string view(int n) { return root.readFile(sd("view" + std::to_string(n) + ".sav")); }
};

TEST_F(ViewFiles, IndexesOutsideTheRangeAreRefused) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(ViewSetting_Save(-1), 0);
  EXPECT_EQ(ViewSetting_Save(36), 0);
  EXPECT_EQ(ViewSetting_IsEmpty(40), 1);
  EXPECT_EQ(ViewSetting_IsEmpty(-1), 1);
  EXPECT_FALSE(ViewSetting_Load(36));
  std::string out = testing::internal::GetCapturedStdout();
  // Comparing the whole output also shows that the refused saves and the emptiness checks print
  // nothing.
  EXPECT_EQ(out, "try again _LoadViewSetting_help(36)\r\n");
  EXPECT_EQ(GetViewFileBuffer()->validity, kViewValid);  // an empty view was built
  EXPECT_EQ(std::distance(fs::directory_iterator(root.root() + "/usr/sddata"), fs::directory_iterator()), 3);
}

TEST_F(ViewFiles, StoredViewsReadBackAndShowInTheMask) {
  ViewSetting* buffer = GetViewFileBuffer();
  // The pattern overwrites the validity word as well, so finding kViewValid after the save shows
  // that saving sets it.
  std::memset(buffer, 0x3C, sizeof *buffer);
  EXPECT_EQ(ViewSetting_Save(5), 1);
  const std::string stored = view(5);
  ASSERT_EQ(stored.size(), 740u);
  EXPECT_TRUE(SameBytes(stored, bytesOf(*buffer)));
  EXPECT_EQ(buffer->validity, kViewValid);
  EXPECT_EQ(ViewSetting_Save(33), 1);

  std::memset(buffer, 0, sizeof *buffer);
  EXPECT_TRUE(ViewSetting_Load(5));
  EXPECT_TRUE(SameBytes(bytesOf(*buffer), stored));
  testing::internal::CaptureStdout();
  EXPECT_EQ(ViewSetting_IsEmpty(5), 0);
  // Each mask covers eight views, one bit per view. View 5 is bit 5 of mask 0, which is 0x20; view
  // 33 is 4 x 8 + 1, so bit 1 of mask 4, which is 0x02. Mask 5 would start at view 40, past the
  // last one.
  EXPECT_EQ(ViewSetting_GetUsedMask(0), 0x20);
  EXPECT_EQ(ViewSetting_GetUsedMask(4), 0x02);
  EXPECT_EQ(ViewSetting_GetUsedMask(5), 0x00);
  testing::internal::GetCapturedStdout();
}

TEST_F(ViewFiles, MissingViewThatIsNotCurrentLoadsEmpty) {
  // Must differ from 7, because a missing current view is loaded from the live view instead.
  GetUserSetting()->currentView = 0;
  ViewSetting* buffer = GetViewFileBuffer();
  std::memset(buffer, 0xCD, sizeof *buffer);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ViewSetting_Load(7));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("open file view7.sav fail\r\n"), std::string::npos);
  EXPECT_NE(out.find("try again _LoadViewSetting_help(7)\r\n"), std::string::npos);
  EXPECT_TRUE(SameBytes(bytesOf(buffer->pstLayer), bytesOf(GetUserSetting()->pgmLayer)));
  const OverlayBlock& ov = buffer->pstOverlay;
  EXPECT_EQ(ov.bkgOn | ov.ovFlags[2] | ov.stillOn | ov.dskOn | ov.logoOn | ov.chromaOn, 0);
  EXPECT_EQ(ov.txtOn, 0xCD);  // everything else keeps the buffer's content
  EXPECT_EQ(buffer->audio.channel[3].volume, 0xCD);
  EXPECT_EQ(buffer->validity, kViewValid);
}

TEST_F(ViewFiles, MissingCurrentViewLoadsTheLiveView) {
  GetUserSetting()->currentView = 7;
  // Changes only the live view, so the comparison below fails if the buffer is filled from the
  // user record.
  GetViewSetting()->pstOverlay.txtX = 444;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ViewSetting_Load(7));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(SameBytes(bytesOf(*GetViewFileBuffer()), bytesOf(*GetViewSetting())));
}

TEST_F(ViewFiles, DamagedViewFilesAreReadTwiceAndRejected) {
  ViewSetting good = *GetViewSetting();
  good.validity = kViewValid;
  ViewSetting bad = good;
  bad.validity = 0x12345679;
  root.writeFile(sd("view2.sav"), bytesOf(bad));
  root.writeFile(sd("view3.sav"), bytesOf(good).substr(0, 739));  // one byte short
  *GetViewFileBuffer() = good;                                    // a short read must not borrow this validity word
  OpenCounter counter(root.root() + "/usr/sddata");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ViewSetting_Load(2));
  EXPECT_FALSE(ViewSetting_Load(3));
  EXPECT_EQ(ViewSetting_IsEmpty(2), 1);
  std::string out = testing::internal::GetCapturedStdout();
  // Loading and the emptiness check each read view2.sav twice, which makes four; view3.sav is only
  // loaded, hence two.
  EXPECT_EQ(counter.opens("view2.sav"), 4);
  EXPECT_EQ(counter.opens("view3.sav"), 2);
  EXPECT_NE(out.find("read file view3.sav fail\r\n"), std::string::npos);
}

TEST_F(ViewFiles, DeleteAllRemovesEveryViewFile) {
  // The first, a middle and the last valid index.
  for (int n : {0, 17, 35}) EXPECT_EQ(ViewSetting_Save(n), 1);
  ViewSetting_DeleteAll();
  EXPECT_EQ(GetViewFileBuffer()->validity, 0u);
  for (int n : {0, 17, 35}) EXPECT_FALSE(root.exists(sd("view" + std::to_string(n) + ".sav")));
  EXPECT_TRUE(root.exists(sd("save0.sav")));
  ViewSetting_DeleteAll();  // nothing left to delete is no error
}

TEST_F(ViewFiles, TestFileWriteReadAndPatch) {
  const char text[] = "THIS IS TEST FILE";
  EXPECT_EQ(TestFile_Write(text, sizeof text), 1);
  char back[32] = {};
  // 17 characters and the terminator, since sizeof counts both.
  EXPECT_EQ(TestFile_Read(back, sizeof back), 18);
  EXPECT_STREQ(back, text);
  // "THIS IS TEST " is 13 characters long, so the four digits replace "FILE" exactly and the
  // stored terminator stays.
  EXPECT_EQ(TestFile_WriteAt("0042", 13, 4), 1);
  std::memset(back, 0, sizeof back);
  EXPECT_EQ(TestFile_Read(back, 10), 10);
  EXPECT_EQ(std::string(back), "THIS IS TE");
  EXPECT_EQ(TestFile_Read(back, sizeof back), 18);
  EXPECT_STREQ(back, "THIS IS TEST 0042");
}

}  // namespace
