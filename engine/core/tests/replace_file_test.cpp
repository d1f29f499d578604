// Files replaced whole: what a name holds after a replacement, a write the
// storage cuts, a name that is a link or no file, and writers of one name
// side by side.
#include "replace_file.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "regular_file.h"

// Every fsync of this program, counted: whether a replacement waited for the
// storage device shows only in the calls it made.
std::atomic<int> g_fsyncs{0};
extern "C" int fsync(int fd) {
  ++g_fsyncs;
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names of a folder, hidden ones included.
std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv-replace-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(mkdir((dir_ + "/slot").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/elsewhere").c_str(), 0755), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string slot(const std::string& name = "file.bin") const { return dir_ + "/slot/" + name; }
  std::string dir_;
};

TEST_F(ReplaceFileTest, ANewOrOldFileBecomesTheNewBytesWholeAndNothingElseIsLeft) {
  for (const std::string& old : {std::string(), std::string("an older and longer content")}) {
    if (!old.empty()) writeAll(slot(), old);
    ASSERT_TRUE(replace_file(slot().c_str(), "new", 3));
    EXPECT_EQ(readAll(slot()), "new");
    EXPECT_EQ(names(dir_ + "/slot"), std::vector<std::string>{"file.bin"});
  }
  // The same through an open folder, and a file built by several writes.
  const int folder = open((dir_ + "/slot").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ASSERT_TRUE(replace_file_at(folder, "file.bin", "at", 2));
  EXPECT_EQ(readAll(slot()), "at");
  FileReplacement built(folder, "file.bin");
  EXPECT_TRUE(built.write("one ", 4) && built.write("two", 3));
  EXPECT_EQ(readAll(slot()), "at") << "not before the commit";
  EXPECT_TRUE(built.commit());
  EXPECT_EQ(readAll(slot()), "one two");
  {
    FileReplacement dropped(folder, "file.bin");
    dropped.write("never", 5);
  }
  EXPECT_EQ(readAll(slot()), "one two") << "a replacement never committed changes nothing";
  EXPECT_EQ(names(dir_ + "/slot"), std::vector<std::string>{"file.bin"});
  close(folder);
}

// A storage that takes 50 bytes of a file and no more: the old file stays
// whole, the caller learns why, and the cut new file is gone.
TEST_F(ReplaceFileTest, AWriteTheStorageCutsKeepsTheOldFileAndSaysSo) {
  const std::string old(200, 'o');
  writeAll(slot(), old);
  const std::string bigger(4096, 'n');
  bool replaced;
  int error;
  {
    const FileSizeLimit cut(50);
    ASSERT_TRUE(cut.ok());
    replaced = replace_file(slot().c_str(), bigger.data(), bigger.size());
    error = errno;
  }
  EXPECT_FALSE(replaced);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(readAll(slot()), old);
  EXPECT_EQ(names(dir_ + "/slot"), std::vector<std::string>{"file.bin"});
}

// What the name holds besides a file. Nothing is written through a link nor
// is the link replaced: the link and what it leads to stay as they were.
enum class Held { LinkToAFile, LinkToAFifo, LinkToADevice, LinkToNothing, Fifo, Folder };

struct HeldCase {
  const char* name;
  Held held;
  int error;
};

class HeldNameTest : public ReplaceFileTest, public ::testing::WithParamInterface<HeldCase> {};

// Puts what the case names at `name`; the link's target (in the test's own
// folder), empty for no link.
std::string place(Held held, const std::string& name, const std::string& elsewhere) {
  std::string target;
  switch (held) {
    case Held::LinkToAFile:
      target = elsewhere + "/settings.ini";
      writeAll(target, "kept");
      break;
    case Held::LinkToAFifo:
      target = elsewhere + "/fifo";
      EXPECT_EQ(mkfifo(target.c_str(), 0644), 0);
      break;
    case Held::LinkToADevice:
      // A node of our own (a copy of the null device) where the test may
      // make one; a FIFO stands in for it where it may not.
      target = elsewhere + "/node";
      if (mknod(target.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) EXPECT_EQ(mkfifo(target.c_str(), 0644), 0);
      break;
    case Held::LinkToNothing:
      target = elsewhere + "/missing";
      break;
    case Held::Fifo:
      EXPECT_EQ(mkfifo(name.c_str(), 0644), 0);
      break;
    case Held::Folder:
      EXPECT_EQ(mkdir(name.c_str(), 0755), 0);
      break;
  }
  if (!target.empty()) EXPECT_EQ(symlink(target.c_str(), name.c_str()), 0);
  return target;
}

TEST_P(HeldNameTest, IsRefusedAndLeftAsItWas) {
  const std::string name = slot();
  const std::string target = place(GetParam().held, name, dir_ + "/elsewhere");
  struct stat before {};
  if (!target.empty()) lstat(target.c_str(), &before);

  const std::string bytes(230420, 'p');
  EXPECT_FALSE(replace_file(name.c_str(), bytes.data(), bytes.size()));
  EXPECT_EQ(errno, GetParam().error);

  struct stat st {};
  ASSERT_EQ(lstat(name.c_str(), &st), 0);
  if (!target.empty()) {
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
    EXPECT_EQ(std::filesystem::read_symlink(name).string(), target);
    struct stat after {};
    if (GetParam().held == Held::LinkToNothing) {
      EXPECT_NE(lstat(target.c_str(), &after), 0) << "nothing made where the link leads";
    } else {
      ASSERT_EQ(lstat(target.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode) << "a node stays a node";
      EXPECT_EQ(after.st_rdev, before.st_rdev);
      EXPECT_EQ(after.st_size, before.st_size);
    }
    if (GetParam().held == Held::LinkToAFile) EXPECT_EQ(readAll(target), "kept");
  } else {
    EXPECT_EQ(GetParam().held == Held::Fifo, S_ISFIFO(st.st_mode));
    EXPECT_EQ(GetParam().held == Held::Folder, S_ISDIR(st.st_mode));
  }
  EXPECT_EQ(names(dir_ + "/slot"), std::vector<std::string>{"file.bin"}) << "no new file left beside it";
}

INSTANTIATE_TEST_SUITE_P(Names, HeldNameTest,
                         ::testing::Values(HeldCase{"LinkToAFile", Held::LinkToAFile, ELOOP},
                                           HeldCase{"LinkToAFifo", Held::LinkToAFifo, ELOOP},
                                           HeldCase{"LinkToADevice", Held::LinkToADevice, ELOOP},
                                           HeldCase{"LinkToNothing", Held::LinkToNothing, ELOOP},
                                           HeldCase{"Fifo", Held::Fifo, EEXIST},
                                           HeldCase{"Folder", Held::Folder, EISDIR}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

// Streams written where they are (dumps, logs, files the caller fills): a
// regular file or a new one is opened; a link, a FIFO or a folder is
// refused at once, and nothing is written through the link.
TEST_P(HeldNameTest, IsNeverOpenedToWriteInPlace) {
  const std::string name = slot();
  const std::string target = place(GetParam().held, name, dir_ + "/elsewhere");
  // A reader at the FIFO, so that a faulty open would not wait but succeed.
  const int reader = open((target.empty() ? name : target).c_str(), O_RDONLY | O_NONBLOCK);
  for (const int flags : {O_CREAT | O_TRUNC, O_CREAT | O_APPEND, 0}) {
    EXPECT_LT(open_regular_file_to_write(name.c_str(), flags), 0) << flags;
    FILE* f = fopen_regular_file_to_write(name.c_str(), flags);
    EXPECT_EQ(f, nullptr) << flags;
    if (f) fclose(f);
  }
  if (reader >= 0) close(reader);
  if (GetParam().held == Held::LinkToAFile) EXPECT_EQ(readAll(target), "kept");
  if (GetParam().held == Held::LinkToNothing) EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ReplaceFileTest, ARegularOrNewFileIsOpenedToWriteInPlace) {
  const int made = open_regular_file_to_write(slot().c_str(), O_CREAT);
  ASSERT_GE(made, 0);
  EXPECT_EQ(write(made, "first", 5), 5);
  close(made);
  FILE* appended = fopen_regular_file_to_write(slot().c_str(), O_APPEND);
  ASSERT_NE(appended, nullptr);
  fputs(" more", appended);
  fclose(appended);
  EXPECT_EQ(readAll(slot()), "first more");
  const int truncated = open_regular_file_to_write(slot().c_str(), O_TRUNC);
  ASSERT_GE(truncated, 0);
  EXPECT_EQ(fcntl(truncated, F_GETFL) & O_NONBLOCK, 0) << "writes wait as usual";
  close(truncated);
  EXPECT_EQ(readAll(slot()), "");
  EXPECT_LT(open_regular_file_to_write(slot("new").c_str(), 0), 0) << "made only when asked";
}

TEST_F(ReplaceFileTest, NamesThatAreNoPlainNameAreRefused) {
  EXPECT_FALSE(replace_file((dir_ + "/missing-folder/file.bin").c_str(), "x", 1));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(replace_file((dir_ + "/slot/").c_str(), "x", 1));
  EXPECT_EQ(errno, EINVAL);
  const int folder = open((dir_ + "/slot").c_str(), O_RDONLY | O_DIRECTORY);
  for (const char* name : {"", ".", "..", "a/b"}) {
    EXPECT_FALSE(replace_file_at(folder, name, "x", 1)) << name;
    EXPECT_EQ(errno, EINVAL) << name;
  }
  close(folder);
  EXPECT_EQ(names(dir_ + "/slot"), std::vector<std::string>{});
}

// Two writers replace one file over and over while a reader reads it: every
// read finds one of the two contents whole, and nothing is left beside it.
TEST_F(ReplaceFileTest, WritersSideBySideEachLeaveAWholeFile) {
  const std::string a(65536, 'a'), b(40000, 'b');
  writeAll(slot(), a);
  std::atomic<bool> failed{false}, stop{false};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 200; ++i)
      if (!replace_file(slot().c_str(), bytes.data(), bytes.size())) failed = true;
  };
  int reads = 0, torn = 0;
  std::thread reader([&] {
    while (!stop) {
      const std::string got = readAll(slot());
      ++reads;
      torn += got != a && got != b;
    }
  });
  std::thread wa(writer, a), wb(writer, b);
  wa.join();
  wb.join();
  stop = true;
  reader.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(names(dir_ + "/slot"), std::vector<std::string>{"file.bin"});
}

// A recording's file is made new where its folder is, whatever stands on its
// path: a name taken or a folder on the way that is a link refuses it, and
// nothing is made where a link leads.
TEST_F(ReplaceFileTest, ANewFileIsMadeOnlyInTheFoldersOfItsPath) {
  ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/link").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    int error;  // 0: made
  };
  writeAll(slot("taken"), "kept");
  ASSERT_EQ(symlink("../elsewhere/to", slot("named").c_str()), 0);
  const Case cases[] = {
      {"new", slot("new.mp4"), 0},
      {"a file at the name", slot("taken"), EEXIST},
      {"a link at the name", slot("named"), EEXIST},
      {"a folder on the way is a link", dir_ + "/link/new.mp4", ENOTDIR},
      {"a folder missing", dir_ + "/none/new.mp4", ENOENT},
      {"a way back up", dir_ + "/slot/../slot/up.mp4", ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    const int fd = create_new_regular_file(c.path.c_str(), O_WRONLY);
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "rec", 3), 3);
      close(fd);
    }
  }
  EXPECT_EQ(readAll(slot("new.mp4")), "rec");
  EXPECT_EQ(readAll(slot("taken")), "kept");
  EXPECT_TRUE(names(dir_ + "/elsewhere").empty());
}

// The recording folder swapped for a link to another folder and back, over
// and over, while new files are made in it: each one is in the folder, never
// where the link leads (the folder was checked before the file's name was
// chosen, and the file is made by that name later).
TEST_F(ReplaceFileTest, AFolderSwappedForALinkNeverCarriesANewFileOutOfIt) {
  const std::string folder = dir_ + "/slot", swap = dir_ + "/swap";
  ASSERT_EQ(symlink("elsewhere", swap.c_str()), 0);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    while (!stop)
      if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
  });
  int made = 0;
  for (int i = 0; i < 2000; ++i) {
    const int fd = create_new_regular_file((folder + "/VID_" + std::to_string(i) + ".flv").c_str(), O_WRONLY);
    if (fd >= 0) {
      ++made;
      close(fd);
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 100);
  EXPECT_GT(made, 0);
  EXPECT_TRUE(names(dir_ + "/elsewhere").empty()) << names(dir_ + "/elsewhere").size() << " files went through the link";
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  const std::string real = S_ISDIR(st.st_mode) ? folder : swap;
  EXPECT_EQ(names(real).size(), size_t(made));
}

// A file kept on storage waits for it (the bytes, then the folder's rename);
// one of the RAM disk never does, and is replaced whole all the same.
TEST_F(ReplaceFileTest, OnlyAFileKeptOnStorageWaitsForIt) {
  struct Case {
    FileReplacement::Sync sync;
    bool waits;
  };
  for (const Case& c : {Case{FileReplacement::kSynced, true}, Case{FileReplacement::kRamDisk, false}}) {
    writeAll(slot(), "old");
    const int before = g_fsyncs.load();
    ASSERT_TRUE(replace_file(slot().c_str(), "new", 3, c.sync));
    EXPECT_EQ(g_fsyncs.load() - before, c.waits ? 2 : 0) << c.waits;
    EXPECT_EQ(readAll(slot()), "new");
  }
}

}  // namespace
