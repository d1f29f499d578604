/*
 * Runs the file layer against a scratch device root and checks both the codes it returns and what
 * is left on disk. Tests seed files through root under device paths such as /usr/sddata/rec.sav,
 * call the layer mostly with names relative to that folder, then read the result back through root
 * rather than through the layer. Printed messages are captured, either because their exact text is
 * expected or to keep them out of the test output. Several tests count the folder's entries to
 * show that no temporary file stays behind.
 */
#include "file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "device_root.h"

namespace {

namespace fs = std::filesystem;

class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override { SdData_MakeDir(); }
  std::string sd(const std::string& name) const { return std::string("/usr/sddata/") + name; }
  // Constructed with the fixture, so the scratch root exists before SetUp makes the data folder in
  // it.
  TempDeviceRoot root;
};

// The handle must stay null after a failed open, and closing that null handle returns an error
// code rather than crashing.
TEST_F(FileLayer, RelativeReadOfMissingFileFailsQuietly) {
  FileHandle fp = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(f_open(fp, "missing.sav", FA_READ), FR_NO_FILE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(fp, nullptr);
  EXPECT_EQ(f_close(fp), FR_NO_FILE);  // harmless on a null handle
}

// The same failure through the absolute-path call prints one line with the full path; the relative
// call above prints nothing.
TEST_F(FileLayer, AbsoluteReadOfMissingFilePrints) {
  FileHandle fp = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(f_open_abs(fp, "/usr/sddata/missing.sav", FA_READ), FR_NO_FILE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open file /usr/sddata/missing.sav error\n");
}

struct ModeCase {
  int mode;
  bool exists;
  int result;
  // In the read case this is also the text the read must return, as the file is left alone.
  const char* after;  // file content after writing "AB" at the start, or null when nothing opened
};

class OpenModes : public FileLayer, public ::testing::WithParamInterface<ModeCase> {};

// Opens a file under one mode, then reads or writes through the handle to show which access the
// mode gave. The content afterwards tells truncation from update in place.
TEST_P(OpenModes, OpensByModeBits) {
  const ModeCase& c = GetParam();
  if (c.exists) root.writeFile(sd("f.bin"), "xyz123");
  FileHandle fp = nullptr;
  testing::internal::CaptureStdout();
  int rc = f_open(fp, "f.bin", c.mode);
  // Taken only to discard it: the result code is what counts here, not the message.
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, c.result);
  if (rc != FR_OK) {
    EXPECT_EQ(fp, nullptr);
    // A refused open must neither create the file nor remove one that was there.
    EXPECT_EQ(root.exists(sd("f.bin")), c.exists);
    return;
  }
  uint32_t n = 0;
  // Only a mode with the read bit and no create bit is read from; all the others write two bytes.
  if (c.mode & FA_READ && !(c.mode & (FA_CREATE_ALWAYS | FA_CREATE_NEW))) {
    char buf[8] = {};
    EXPECT_EQ(f_read(fp, buf, 6, &n), FR_OK);
    EXPECT_EQ(std::string(buf, n), c.after);
  } else {
    EXPECT_EQ(f_write(fp, "AB", 2, &n), FR_OK);
    EXPECT_EQ(n, 2u);
  }
  EXPECT_EQ(f_close(fp), FR_OK);
  EXPECT_EQ(root.readFile(sd("f.bin")), c.after);
}

// Existing files start as "xyz123". "AB" afterwards means the open truncated, while "ABz123" means
// two bytes were overwritten and four kept. FA_CREATE_NEW succeeds on an existing file and
// truncates it, and 0x30 does not create a missing one.
INSTANTIATE_TEST_SUITE_P(
    ByExistence, OpenModes,
    ::testing::Values(ModeCase{0, true, FR_INVALID_PARAMETER, nullptr},
                      ModeCase{0, false, FR_INVALID_PARAMETER, nullptr}, ModeCase{FA_READ, true, FR_OK, "xyz123"},
                      ModeCase{FA_READ, false, FR_NO_FILE, nullptr}, ModeCase{FA_WRITE, false, FR_OK, "AB"},
                      ModeCase{FA_WRITE, true, FR_OK, "AB"},  // plain write truncates
                      ModeCase{FA_CREATE_NEW, true, FR_OK, "AB"},
                      ModeCase{FA_CREATE_ALWAYS | FA_WRITE, false, FR_OK, "AB"},
                      ModeCase{FA_CREATE_ALWAYS | FA_WRITE, true, FR_OK, "AB"},
                      ModeCase{0x10, true, FR_OK, "ABz123"},  // update in place
                      ModeCase{0x30, true, FR_OK, "ABz123"}, ModeCase{0x30, false, FR_NO_FILE, nullptr}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      // Some modes occur twice, so the suffix keeps the names unique, as the framework requires.
      // The mode is printed in decimal: 0x30 gives mode48_existing and mode48_missing.
      return "mode" + std::to_string(info.param.mode) + (info.param.exists ? "_existing" : "_missing");
    });

TEST_F(FileLayer, LoadIsLimitedToTheMaximumAndReturnsTheCountRead) {
  char buf[300];
  root.writeFile(sd("forty.bin"), std::string(40, 'a'));
  root.writeFile(sd("twohundred.bin"), std::string(200, 'b'));
  EXPECT_EQ(File_Load("forty.bin", buf, 100), 40);
  EXPECT_EQ(File_Load("twohundred.bin", buf, 100), 100);
  EXPECT_EQ(File_Load("missing.bin", buf, 100), 0);
}

// The old record is longer than the new one, so any of its 500 bytes left after the 9 new ones
// would show. One directory entry means only rec.sav remains.
TEST_F(FileLayer, SaveReplacesTheFileAndLeavesNoTemporary) {
  root.writeFile(sd("rec.sav"), std::string(500, 'o'));
  EXPECT_EQ(File_Save("rec.sav", "new bytes", 9), 1);
  EXPECT_EQ(root.readFile(sd("rec.sav")), "new bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(root.root() + "/usr/sddata"), fs::directory_iterator()), 1);
}

TEST_F(FileLayer, SaveIntoMissingFolderFails) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(File_Save("nofolder/rec.sav", "x", 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("open file nofolder/rec.sav fail\r\n"), std::string::npos);
}

TEST_F(FileLayer, NamesThatDoNotFitAreRefusedNotTruncated) {
  // The prefix is 12 characters and the name 244, which with the terminator makes 257. The second
  // name has 239, so its path takes 252 bytes and leaves four of the 256 unused.
  std::string name(256 - 12, 'n');          // "/usr/sddata/" + name needs 257 bytes
  std::string fits(256 - 12 - 1 - 4, 'f');
  testing::internal::CaptureStdout();
  EXPECT_EQ(File_Save(name.c_str(), "x", 1), 0);
  FileHandle fp = nullptr;
  EXPECT_EQ(f_open(fp, name.c_str(), FA_CREATE_ALWAYS | FA_WRITE), FR_NO_FILE);
  testing::internal::GetCapturedStdout();
  // A truncated name would have created a file here under a shorter name.
  EXPECT_TRUE(fs::is_empty(root.root() + "/usr/sddata"));
  EXPECT_EQ(File_Save(fits.c_str(), "x", 1), 1);
  char c = 0;
  EXPECT_EQ(File_Load(fits.c_str(), &c, 1), 1);
}

// A write that the file system cuts short (here: the file-size limit) must be
// reported as a failure and must not touch the stored file.
TEST_F(FileLayer, ShortWriteFailsAndKeepsTheOldFile) {
  root.writeFile(sd("rec.sav"), "old record");
  // The size limit holds for a whole process, so a child takes it and the test runner stays
  // unlimited.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The signal's default action would kill the child; ignored, it lets the write past 1000 bytes
    // fail with an error that File_Save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string big(3028, 'N');
    // Exit code 0 means the save reported failure. _exit skips exit handlers and does not flush
    // output buffers copied from the parent.
    _exit(File_Save("rec.sav", big.data(), big.size()) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "short write reported as success";
  EXPECT_EQ(root.readFile(sd("rec.sav")), "old record");
  EXPECT_EQ(std::distance(fs::directory_iterator(root.root() + "/usr/sddata"), fs::directory_iterator()), 1)
      << "nothing left beside it";
}

// A link at a record's name (to a file outside the settings) is never
// written through nor replaced, by a save or by an open for writing; the
// save says it failed.
TEST_F(FileLayer, ALinkAtTheNameIsNeverWrittenThrough) {
  root.writeFile("/outside/settings.ini", "kept");
  const std::string target = root.root() + "/outside/settings.ini";
  for (const char* name : {"rec.sav", "test_0.txt", "LOGO_001.bin"})
    fs::create_symlink(target, root.root() + "/usr/sddata/" + name);
  testing::internal::CaptureStdout();
  EXPECT_EQ(File_Save("rec.sav", "new", 3), 0);
  EXPECT_EQ(File_WriteAt("test_0.txt", "0042", 0, 4), 0);
  FileHandle fp = nullptr;
  EXPECT_EQ(f_open(fp, "LOGO_001.bin", FA_CREATE_ALWAYS | FA_WRITE), FR_NO_FILE);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("wirte file rec.sav fail"), std::string::npos);
  EXPECT_EQ(root.readFile("/outside/settings.ini"), "kept");
  for (const char* name : {"rec.sav", "test_0.txt", "LOGO_001.bin"})
    EXPECT_TRUE(fs::is_symlink(root.root() + "/usr/sddata/" + name)) << name;
  // The three links and nothing else: the refused save left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(root.root() + "/usr/sddata"), fs::directory_iterator()), 3);
}

// "THIS IS TEST " is 13 characters, so offset 13 replaces exactly "FILE". A missing file is an
// error and is not created.
TEST_F(FileLayer, WriteAtPatchesAnExistingFile) {
  root.writeFile(sd("test_0.txt"), "THIS IS TEST FILE");
  EXPECT_EQ(File_WriteAt("test_0.txt", "0042", 13, 4), 1);
  EXPECT_EQ(root.readFile(sd("test_0.txt")), "THIS IS TEST 0042");
  testing::internal::CaptureStdout();
  EXPECT_EQ(File_WriteAt("absent.txt", "x", 0, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("open file absent.txt fail\r\n"), std::string::npos);
  EXPECT_FALSE(root.exists(sd("absent.txt")));
}

// The folder made by SetUp is removed first, so the call has something to create. Since "beta" has
// no slash after it, a file's full path can be passed to make just its parent folders.
TEST_F(FileLayer, MakeDirsCreatesOnlyComponentsEndingInSlash) {
  fs::remove_all(root.root() + "/usr");
  fs::create_directories(root.root() + "/usr");
  EXPECT_EQ(File_MakeDirs("/usr/sddata/"), 0);
  EXPECT_TRUE(fs::is_directory(root.root() + "/usr/sddata"));
  EXPECT_EQ(File_MakeDirs("/alpha/beta"), 0);
  EXPECT_TRUE(fs::is_directory(root.root() + "/alpha"));
  EXPECT_FALSE(fs::exists(root.root() + "/alpha/beta"));
}

TEST_F(FileLayer, MakeDirsReportsAComponentThatIsAFile) {
  root.writeFile("/blocker", "file");
  testing::internal::CaptureStdout();
  EXPECT_EQ(File_MakeDirs("/blocker/sub/"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mkdir   error\n");
}

// Clearing keeps the data folder itself, and deleting a folder that does not exist counts as
// success.
TEST_F(FileLayer, DeleteTreeEmptiesTheFolderAndFollowsNoLinks) {
  root.writeFile(sd("a.sav"), "1");
  root.writeFile(sd("LOGO/LOGO_001.bin"), "2");
  root.writeFile(sd("text/deep/er/x.sav"), "3");
  root.writeFile("/outside/keep.txt", "keep");
  fs::create_directory_symlink(root.root() + "/outside", root.root() + "/usr/sddata/link");
  EXPECT_EQ(SdData_Clear(), 0);
  EXPECT_TRUE(fs::is_directory(root.root() + "/usr/sddata"));
  EXPECT_EQ(root.readFile("/outside/keep.txt"), "keep");
  EXPECT_FALSE(root.exists(sd("a.sav")));
  EXPECT_FALSE(root.exists(sd("text")));
  EXPECT_EQ(File_DeleteTree("/no/such/folder/"), 0);
  // The link is removed here so that the emptiness check holds whether or not the clear removed
  // it; removing a missing path is no error.
  fs::remove(root.root() + "/usr/sddata/link");
  EXPECT_TRUE(fs::is_empty(root.root() + "/usr/sddata"));
}

TEST_F(FileLayer, UnlinkRemovesFilesAndEmptyFolders) {
  root.writeFile(sd("gone.sav"), "x");
  fs::create_directories(root.root() + "/usr/sddata/empty");
  EXPECT_EQ(f_unlink("gone.sav"), FR_OK);
  EXPECT_EQ(f_unlink("empty"), FR_OK);
  EXPECT_EQ(f_unlink("gone.sav"), FR_NO_FILE);
  EXPECT_FALSE(root.exists(sd("empty")));
}

// "/a/b/" and 12 more characters need 18 bytes with the terminator, more than the 16 given. The
// refused join leaves an empty string, not a partial path.
TEST(FileJoinPath, AddsOneSlashAndRefusesOverflow) {
  char out[16];
  EXPECT_TRUE(File_JoinPath("/a/b", "c", out, sizeof out));
  EXPECT_STREQ(out, "/a/b/c");
  EXPECT_TRUE(File_JoinPath("/a/b/", "c", out, sizeof out));
  EXPECT_STREQ(out, "/a/b/c");
  EXPECT_FALSE(File_JoinPath("/a/b/", "0123456789ab", out, sizeof out));
  EXPECT_STREQ(out, "");
}

}  // namespace
