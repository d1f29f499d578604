/*
 * Runs the disk table against a temporary device root, where a scripted df decides which disks are
 * mounted and how full they are. A test writes df's output with setDf(), runs
 * udisk_ctrl_get_mount_udisk_info() for one pass and reads the slots back through the getters. The
 * table and the time of the last flush outlive a single test, so SetUp() clears the table, and the
 * test that starts the poll thread must also end it. Tests that need an exact time install a
 * VirtualClock; the poll thread test runs in real time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "castkit_api.h"
#include "device_root.h"
#include "engine_start.h"
#include "systick_clock.h"
#include "udisk_ctrl.h"

// What the engine API answers, as this test sets it.
namespace {
// Atomic because the poll thread may ask for these while the test's own thread sets them.
std::atomic<int> g_hw_version{0};
std::atomic<bool> g_recording{false};
}  // namespace
int kovavesk_get_hw_version(void) { return g_hw_version; }
bool castkit_is_recording(void) { return g_recording; }

namespace {
// A device root with a fake df first on PATH; it prints whatever the test
// last wrote with setDf().
class UdiskTable : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = getenv("PATH");
    // The script reads its text file on each call, so a setDf() takes effect at the next pass
    // without touching the script. The -T form has a file of its own, as its lines carry a file
    // system type column.
    root_.writeFile("/fake/bin/df",
                    "#!/bin/sh\n"
                    "if [ \"$1\" = -T ]; then exec cat \"$DEVICE_ROOT/fake/df_T.txt\"; fi\n"
                    "exec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
    // Without the execute bit the PATH search would pass over the script and run the system's df.
    chmod((root_.root() + "/fake/bin/df").c_str(), 0755);
    // The old PATH stays behind the fake folder, since the script itself needs cat.
    setenv("PATH", (root_.root() + "/fake/bin:" + old_path_).c_str(), 1);
    // Recording names contain the local time; a fixed zone makes the expected names hold on any
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    setDf("");
    std::filesystem::create_directories(root_.root() + "/tmp");
    // Disks found by an earlier test would otherwise keep their slots and shift the indexes
    // expected here.
    udisk_ctrl_clear_all_udisk_msg();
    g_hw_version = 0;
    g_recording = false;
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  // A mount point under the device root, created as a folder.
  std::string disk(const std::string& name) {
    // The folder has to exist: a mount point that df lists but that is not there is reported as
    // read-only.
    const std::string path = root_.root() + "/media/" + name;
    std::filesystem::create_directories(path);
    return path;
  }
  // One line in df's column order: device, size, used, available, use in percent, mount point.
  // Used and percent are fixed, so they need not fit the sizes given.
  static std::string line(const std::string& mount, const char* size, const char* avail) {
    return std::string("/dev/sda1 ") + size + " 1.0G " + avail + " 10% " + mount + "\n";
  }
  void setDf(const std::string& text) { root_.writeFile("/fake/df.txt", text); }

  TempDeviceRoot root_;
  std::string old_path_;
};
}  // namespace

struct SizeCase {
  const char* field;
  uint32_t kb;
};
// Without this, gtest would print the raw bytes of the struct. It looks the function up by the
// type's namespace, so the two must stay together.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << '"' << c.field << '"'; }

class UdiskSize : public ::testing::TestWithParam<SizeCase> {};
TEST_P(UdiskSize, ConvertsToDecimalKilobytes) { EXPECT_EQ(udisk_ctrl_size_to_kb(GetParam().field), GetParam().kb); }
// Units are powers of 1000, so 29G is 29 * 1000000 kB, and 2.5K rounds up to 3. An empty field or
// an unknown unit gives 0. A number without a unit is not taken as bytes: 99999999999 bytes would
// be about 100 million kB, well below the limit, yet it saturates.
INSTANTIATE_TEST_SUITE_P(Table, UdiskSize,
                         ::testing::Values(SizeCase{"29G", 29000000}, SizeCase{"7.5G", 7500000},
                                           SizeCase{"4.1G", 4100000}, SizeCase{"512M", 512000},
                                           SizeCase{"98M", 98000}, SizeCase{"980K", 980}, SizeCase{"2.5K", 3},
                                           SizeCase{"1.2T", 1200000000}, SizeCase{"4.2T", 4200000000u},
                                           SizeCase{"0", 0}, SizeCase{"", 0}, SizeCase{"1.5X", 0},
                                           // Above 4294967295 kB the value saturates instead of wrapping.
                                           SizeCase{"4.3T", 0xFFFFFFFFu}, SizeCase{"5T", 0xFFFFFFFFu},
                                           SizeCase{"12T", 0xFFFFFFFFu}, SizeCase{"2.0P", 0xFFFFFFFFu},
                                           SizeCase{"99999999999", 0xFFFFFFFFu}));

TEST_F(UdiskTable, SlotsStayWithTheirDisksAcrossPlugAndUnplug) {
  const std::string a = disk("udisk0"), b = disk("udisk1"), c = disk("udisk2");
  setDf(line(a, "30G", "29G"));
  // A pass that got through returns -1, whether or not it found a disk; 0 comes back when the
  // scratch file could not be written.
  EXPECT_EQ(udisk_ctrl_get_mount_udisk_info(), -1);
  _udisk_msg* m = udisk_ctrl_get_udisk_msg(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->present, 1);
  EXPECT_STREQ(m->path, a.c_str());
  EXPECT_EQ(m->avail, 29000000u);
  EXPECT_EQ(m->size, 30000000u);
  EXPECT_EQ(m->space_ok, 1);
  EXPECT_EQ(m->read_only, 0);

  setDf(line(a, "30G", "29G") + line(b, "8.0G", "7.5G"));
  udisk_ctrl_get_mount_udisk_info();
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(1), b.c_str());

  setDf(line(b, "8.0G", "7.5G"));  // the first disk is pulled
  udisk_ctrl_get_mount_udisk_info();
  EXPECT_FALSE(udisk_ctrl_is_exist_udisk(0));
  // A free slot inside the table gives an empty string; only an index outside it gives null.
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(0), "");
  // The second disk must not move up to slot 0, or an index held by a caller would suddenly mean
  // another disk.
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(1), b.c_str());

  setDf(line(b, "8.0G", "7.5G") + line(c, "16G", "15G"));  // a new disk takes the lowest free slot
  udisk_ctrl_get_mount_udisk_info();
  // The new disk is listed after the one in slot 1 and still goes to slot 0: the place in df's
  // output does not decide the slot.
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(0), c.c_str());
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(1), b.c_str());
}

TEST_F(UdiskTable, AMountPointListedTwiceTakesOneSlot) {
  const std::string a = disk("udisk0");
  setDf(line(a, "30G", "29G") + line(a, "30G", "28G"));
  for (int pass = 0; pass < 2; ++pass) {  // as a new disk, then as one already held
    udisk_ctrl_get_mount_udisk_info();
    EXPECT_STREQ(udisk_ctrl_get_mnt_path(0), a.c_str()) << pass;
    // The later line wins, 28G over 29G, in both passes.
    EXPECT_EQ(udisk_ctrl_get_udisk_msg(0)->avail, 28000000u) << pass;
    EXPECT_FALSE(udisk_ctrl_is_exist_udisk(1)) << pass;
    EXPECT_FALSE(udisk_ctrl_is_exist_udisk(2)) << pass;
  }
}

TEST_F(UdiskTable, AFourthDiskWaitsForAFreeSlot) {
  const std::string d[4] = {disk("udisk0"), disk("udisk1"), disk("udisk2"), disk("udisk3")};
  setDf(line(d[0], "1G", "1G") + line(d[1], "1G", "1G") + line(d[2], "1G", "1G"));
  udisk_ctrl_get_mount_udisk_info();
  setDf(line(d[0], "2G", "2G") + line(d[1], "1G", "1G") + line(d[2], "1G", "1G") + line(d[3], "1G", "1G"));
  udisk_ctrl_get_mount_udisk_info();
  // With all three slots taken, the extra disk is left out and pushes nobody aside.
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(udisk_ctrl_get_mnt_path(i), d[i].c_str());
  EXPECT_EQ(udisk_ctrl_get_udisk_msg(0)->avail, 2000000u);  // the three still get their sizes
  // The fourth is listed before the first goes: it takes the freed slot.
  setDf(line(d[3], "1G", "1G") + line(d[1], "1G", "1G") + line(d[2], "1G", "1G"));
  udisk_ctrl_get_mount_udisk_info();
  // This needs the slots of vanished disks freed before new ones are placed. Going down the list
  // in one sweep would find no room for the fourth disk, which comes first.
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(0), d[3].c_str());
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(1), d[1].c_str());
}

TEST_F(UdiskTable, LittleSpaceAndReadOnlyDisks) {
  const std::string low = disk("udisk0"), empty = disk("udisk1");
  const std::string gone = root_.root() + "/media/udisk2";  // listed, but nothing there to write to
  setDf(line(low, "1.0G", "98M") + line(empty, "1.0G", "0") + line(gone, "1.0G", "500M"));
  EXPECT_EQ(udisk_ctrl_get_mount_udisk_info(), -1);
  EXPECT_EQ(udisk_ctrl_get_udisk_msg(0)->avail, 98000u);
  EXPECT_TRUE(udisk_ctrl_is_no_enough_space(0));
  EXPECT_EQ(udisk_ctrl_get_udisk_msg(1)->avail, 0u);
  EXPECT_TRUE(udisk_ctrl_is_read_only(2));
  char out[UDISK_FILENAME_MAX] = "untouched";
  udisk_ctrl_create_new_filename(2, true, out);
  // A refusal for a read-only disk leaves the caller's buffer as it was, so the caller has to
  // preset it to notice.
  EXPECT_STREQ(out, "untouched");
  udisk_ctrl_create_new_filename(0, true, out);  // not enough space
  EXPECT_STREQ(out, "untouched");
}

TEST_F(UdiskTable, ScratchFileThatCannotBeWrittenKeepsTheTable) {
  const std::string a = disk("udisk0");
  setDf(line(a, "30G", "29G"));
  udisk_ctrl_get_mount_udisk_info();
  std::filesystem::remove_all(root_.root() + "/tmp");
  // The folder has something in it, so neither opening the name for writing nor a plain remove can
  // clear the way.
  std::filesystem::create_directories(root_.root() + "/tmp/extendevinfo.txt/blocked");  // a folder in its place
  // df now lists nothing. Had the pass used this output, the slot would be empty, so a disk still
  // in place shows that the failed pass changed nothing.
  setDf("");
  EXPECT_EQ(udisk_ctrl_get_mount_udisk_info(), 0);
  EXPECT_TRUE(udisk_ctrl_is_exist_udisk(0));
}

// A link at the scratch file's name (to a file of the device) is neither
// written through nor replaced: the table stays until df's lines can be
// kept again.
TEST_F(UdiskTable, ScratchFileNameThatIsALinkIsNeverWrittenThrough) {
  const std::string a = disk("udisk0");
  setDf(line(a, "30G", "29G"));
  udisk_ctrl_get_mount_udisk_info();
  root_.writeFile("/usr/sddata/settings.ini", "kept");
  const std::string scratch = root_.prepare("/tmp/extendevinfo.txt");
  // An earlier pass may have left a regular file here, and symlink() fails on a name already in
  // use.
  std::filesystem::remove(scratch);
  ASSERT_EQ(symlink(root_.prepare("/usr/sddata/settings.ini").c_str(), scratch.c_str()), 0);
  setDf("");
  EXPECT_EQ(udisk_ctrl_get_mount_udisk_info(), 0);
  EXPECT_TRUE(udisk_ctrl_is_exist_udisk(0));
  EXPECT_EQ(root_.readFile("/usr/sddata/settings.ini"), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(scratch));
  std::filesystem::remove(scratch);
  // With the link gone the same empty df output is taken in, so the earlier refusal leaves no
  // lasting state behind.
  EXPECT_EQ(udisk_ctrl_get_mount_udisk_info(), -1);
  EXPECT_FALSE(udisk_ctrl_is_exist_udisk(0)) << "df lists no disk now";
}

TEST_F(UdiskTable, SlotIndexesOutsideTheTable) {
  // An index outside the table answers as read-only, which keeps a caller from writing there,
  // while the space check below answers false. A caller cannot rely on the space check alone to
  // reject a bad index.
  EXPECT_TRUE(udisk_ctrl_is_read_only(5));
  EXPECT_FALSE(udisk_ctrl_is_no_enough_space(5));
  EXPECT_FALSE(udisk_ctrl_is_exist_udisk(3));
  EXPECT_EQ(udisk_ctrl_get_udisk_msg(-1), nullptr);
  EXPECT_EQ(udisk_ctrl_get_mnt_path(3), nullptr);
  char out[8] = "x";
  udisk_ctrl_create_new_filename(3, true, out);
  EXPECT_STREQ(out, "x");
  // Passes if the call returns: a null buffer must be tolerated.
  udisk_ctrl_create_new_filename(0, true, nullptr);
}

struct NamingCase {
  int hw_version;
  bool flv;
  // What follows the mount point in the full name. Version 1 has its own folder; 0 and 2 share the
  // other one.
  const char* tail;
};
void PrintTo(const NamingCase& c, std::ostream* os) { *os << "hw" << c.hw_version << (c.flv ? " flv" : " mp4"); }

// Takes WithParamInterface and not TestWithParam, because UdiskTable already derives from Test and
// a second Test base would make the class ambiguous.
class UdiskNaming : public UdiskTable, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(UdiskNaming, NamesTheFileByStartTimeInTheHardwaresFolder) {
  const std::string a = disk("udisk0");
  setDf(line(a, "30G", "29G"));
  udisk_ctrl_get_mount_udisk_info();
  g_hw_version = GetParam().hw_version;
  VirtualClock clock(0);
  // 2025-02-12 09:05:07 UTC, from the virtual clock's epoch.
  const uint64_t target_ms = 1739351107000ull;
  // advanceMs() takes a distance, so the clock's present time is subtracted from the target.
  clock.advanceMs(target_ms - systick_getTick_us() / 1000);
  char out[UDISK_FILENAME_MAX] = {};
  udisk_ctrl_create_new_filename(0, GetParam().flv, out);
  EXPECT_EQ(std::string(out), a + GetParam().tail);
  const std::string folder = std::filesystem::path(out).parent_path();
  // The fixture made only the mount point, so the folders below it must have been created by the
  // time the name is handed out.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

INSTANTIATE_TEST_SUITE_P(Versions, UdiskNaming,
                         ::testing::Values(NamingCase{0, false, "/kova-quarn/record/VID_20250212_090507.mp4"},
                                           NamingCase{0, true, "/kova-quarn/record/VID_20250212_090507.flv"},
                                           NamingCase{1, false, "/kova-brel/record/VID_20250212_090507.mp4"},
                                           NamingCase{2, true, "/kova-quarn/record/VID_20250212_090507.flv"}));

TEST_F(UdiskTable, NameThatWouldNotFitIsRefused) {
  // 230 characters of mount path: the name needs more than 256 bytes.
  const std::string longer = disk("udisk0" + std::string(230 - root_.root().size() - 13, 'd'));
  ASSERT_GE(longer.size(), 229u);
  setDf(line(longer, "30G", "29G"));
  udisk_ctrl_get_mount_udisk_info();
  ASSERT_TRUE(udisk_ctrl_is_exist_udisk(0));
  char out[UDISK_FILENAME_MAX];
  memset(out, 'x', sizeof out);
  // Keeps the comparison below inside the buffer should the call write nothing.
  out[sizeof out - 1] = '\0';
  udisk_ctrl_create_new_filename(0, true, out);
  // Here the buffer is emptied, unlike the refusals for space or a read-only disk, which leave it
  // alone.
  EXPECT_STREQ(out, "");
}

TEST_F(UdiskTable, MountPointsWithSpacesStayWhole) {
  const std::string spaced = disk("udisk0/My Disk");
  setDf(line(spaced, "30G", "29G"));
  udisk_ctrl_get_mount_udisk_info();
  // The mount point is the rest of the line, not its next word; split at the space it would end in
  // "My".
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(0), spaced.c_str());
  EXPECT_FALSE(udisk_ctrl_is_read_only(0));
}

TEST_F(UdiskTable, PageCacheDropsAtMostEveryTenSeconds) {
  VirtualClock clock(0);
  clock.advanceMs(1000ull * 3600 * 24 * 400);  // the last flush of this process lies far behind
  const std::string node = "/proc/sys/vm/drop_caches";
  root_.prepare(node);
  // Removes the node after looking, so each check sees only a write made since the one before.
  auto flushed = [&] {
    const bool was = root_.readFile(node) == "3\n";
    std::remove((root_.root() + node).c_str());
    return was;
  };
  udisk_ctrl_drop_caches();
  EXPECT_TRUE(flushed());
  clock.advanceMs(5000);
  udisk_ctrl_drop_caches();
  EXPECT_FALSE(flushed());
  clock.advanceMs(5000);
  udisk_ctrl_drop_caches();  // 10 s: not yet more than 10
  EXPECT_FALSE(flushed());
  clock.advanceMs(1000);
  udisk_ctrl_drop_caches();
  // 11 s after the first flush, but only 1 s after the last call: calls that do not flush must not
  // restart the interval.
  EXPECT_TRUE(flushed());
  clock.stepWallBackMs(3600 * 1000);  // the clock set back an hour
  udisk_ctrl_drop_caches();
  // No time has passed since the last flush, yet it flushes again: the interval follows the wall
  // clock, and a time before the last flush counts as due. Otherwise flushing would stop for an
  // hour.
  EXPECT_TRUE(flushed());
}

TEST_F(UdiskTable, PollThreadFollowsDfAndFlushesWhileRecording) {
  const std::string a = disk("udisk0"), b = disk("udisk1");
  setDf(line(a, "30G", "29G"));
  g_recording = true;
  root_.prepare("/proc/sys/vm/drop_caches");
  udisk_ctrl_thread_process_init();
  // The checks from here on are EXPECT, not ASSERT: a failure must not leave the test before the
  // thread is ended below.
  EXPECT_STREQ(udisk_ctrl_get_mnt_path(0), a.c_str());  // filled before the thread runs
  setDf(line(b, "8.0G", "7.5G"));
  bool followed = false;
  // Polls for up to 3 s of real time and stops as soon as the table has followed.
  for (int i = 0; i < 60 && !followed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    followed = udisk_ctrl_get_mnt_path(0) == b;  // a swap in one pass: the freed slot is reused
  }
  EXPECT_TRUE(followed);
  // The flush syncs every file system first, which may take a while.
  for (int i = 0; i < 100 && root_.readFile("/proc/sys/vm/drop_caches").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(root_.readFile("/proc/sys/vm/drop_caches"), "3\n");
  udisk_ctrl_thread_process_uninit();  // the thread has ended: the root may go
}

TEST_F(UdiskTable, ReadersNeverSeeAHalfWrittenSlot) {
  const std::string a = disk("udisk0");
  const std::string big = line(a, "30G", "29G"), small = line(a, "8.0G", "7.5G");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 24; ++i) {
      // The same disk is listed each time with other sizes, so the slot stays taken and only its
      // numbers change. Writing df's text and running the pass in one thread keeps df from reading
      // a half-written file.
      setDf(i % 2 ? big : small);
      udisk_ctrl_get_mount_udisk_info();
    }
    done = true;
  });
  int torn = 0, reads = 0;
  while (!done.load()) {
    const _udisk_msg* m = udisk_ctrl_get_udisk_msg(0);
    // The two fields are read one after the other while passes go on, so what the pointer shows
    // must not change in between.
    const uint32_t size = m->size, avail = m->avail;
    // Zeros are the slot before the first pass. A mix such as size 30000000 with avail 7500000
    // comes from two different passes and counts as torn.
    const bool whole = (size == 0 && avail == 0) || (size == 30000000 && avail == 29000000) ||
                       (size == 8000000 && avail == 7500000);
    torn += !whole;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn, 0) << reads << " reads";
}

TEST_F(UdiskTable, Fat32CheckAndFileIndexHelpers) {
  const std::string a = disk("udisk0");
  root_.writeFile("/fake/df_T.txt", "/dev/sda1 vfat 30G 1G 29G 4% " + a + "\n");
  EXPECT_EQ(udisk_ctrl_check_if_disk_fat32(a.c_str()), 0);
  root_.writeFile("/fake/df_T.txt", "/dev/sda1 exfat 30G 1G 29G 4% " + a + "\n");
  // exfat contains "fat" too, so a loose match on the type would wrongly accept it.
  EXPECT_EQ(udisk_ctrl_check_if_disk_fat32(a.c_str()), -1);
  char first[16];
  EXPECT_EQ(returned_value_from_popen_command("printf 'one\\ntwo\\n'", first, sizeof first), 0);
  // Only the first line of the command's output is returned, without its newline.
  EXPECT_STREQ(first, "one");
  for (const char* name : {"REC_0000007.mp4", "REC_0000123.mp4", "REC_12.mp4", "OTHER_0009999.mp4"})
    root_.writeFile(std::string("/media/udisk0/") + name, "");
  // The result is the highest index found, not the next free one; the larger 9999 is passed over
  // because its prefix differs.
  EXPECT_EQ(udisk_file_search_return_index(a.c_str(), "REC_"), 123);
  root_.writeFile("/media/udisk0/REC_9999999.mp4", "");
  // 9999999 is the largest number seven digits can hold, and there the index starts over at 0.
  EXPECT_EQ(udisk_file_search_return_index(a.c_str(), "REC_"), 0);
}
