/*
 * Runs the launcher against packages built for each case and checks the exit status, the restart
 * count, the printed lines, and what ends up in the recovery partition, the command file and misc.
 * With a package path the run copies the recovery items to the partition, checks them, and then
 * hands the path to the recovery system; with "ota" alone it only hands over a default path. Each
 * test places its packages before the run, and refused runs must leave command file, misc and
 * partition as they were.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "update_fixture.h"

namespace {

// Pads to eight digits but does not cut: 16394 gives 0x0000400a, and a size above 32 bits would
// print more digits. The space at the end belongs to the line, as lines are compared whole.
std::string hex_size(uint64_t size) {
  char text[40];
  snprintf(text, sizeof text, "fileBufferSize = 0x%08llx ", static_cast<unsigned long long>(size));
  return text;
}

const char kUpdateSuccess[] = "================== Update recovery Success ==============";
const char kCheckSuccess[] = "================== Check recovery Success ==============";

}  // namespace

TEST_F(UpdateTest, WritesVerifiesAndRestartsIntoTheUpdate) {
  // One full 16384-byte chunk and a partial one of 10 bytes: 16394 is 0x400a, and each chunk
  // prints one "=", hence the two in the progress lines below.
  PackageLayout layout{{{"recovery", 16384 + 10}}};
  BuiltPackage pkg = place(layout);
  LauncherRun r = run({"ota", kPackage});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.restarts, 1);
  // Compares the whole output, so an extra, missing or reordered line fails here, which the
  // in-order matching of the other tests would let through.
  EXPECT_EQ(r.out,
            "update: Rockchip Update Tool\n"
            "### WriteFwData() Enter \n"
            "===========================\n"
            "  update recovery start\n"
            "m_fwOffset = 0x00000200 \n"
            "fileBufferSize = 0x0000400a \n"
            "==\n"
            "================== Update recovery Success ==============\n"
            "### CheckFwData() Enter \n"
            "===========================\n"
            "  Check recovery start\n"
            "m_fwOffset = 0x00000200 \n"
            "fileBufferSize = 0x0000400a \n"
            "==\n"
            "================== Check recovery Success ==============\n"
            "find /userdata/fw/update.img\n"
            "command: --update_package=/userdata/fw/update.img\n"
            "update: write command to command file: done\n"
            "update: write command to misc file: done\n"
            "update: reboot!\n");
  EXPECT_TRUE(partition_holds(pkg, layout, {0}));
  // The recovery sees the package where the device has it, not where the host keeps the root.
  EXPECT_EQ(root.readFile(kCommandFile), "--update_package=/userdata/fw/update.img\n");
  std::string misc = root.readFile(kMisc);
  // The message fills 2048 bytes at offset 16384 of misc. The two checks after it compare
  // everything before and behind that block, so a write that strays outside it fails.
  EXPECT_EQ(misc.substr(16384, 2048), expected_bootloader_message("--update_package=/userdata/fw/update.img"));
  EXPECT_EQ(misc.substr(0, 16384), misc_before.substr(0, 16384));
  EXPECT_EQ(misc.substr(16384 + 2048), misc_before.substr(16384 + 2048));
}

// Packages that must update: the partition holds exactly their recovery items.
struct GoodPackage {
  const char* name;
  PackageLayout layout;
  // Order counts: the items are expected back to back in the partition in the order listed here.
  std::vector<size_t> recovery;  // indexes of the items that belong in the partition
};

// gtest finds this by the argument's type and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const GoodPackage& c, std::ostream* os) { *os << c.name; }

class UpdatesFrom : public UpdateTest, public ::testing::WithParamInterface<GoodPackage> {};

TEST_P(UpdatesFrom, PartitionHoldsTheRecoveryItems) {
  const GoodPackage& c = GetParam();
  BuiltPackage pkg = place(c.layout);
  // This table goes through the "update" command, the other tests through "ota", so both words are
  // run with a package path.
  LauncherRun r = run({"update", kPackage});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.restarts, 1);
  EXPECT_TRUE(partition_holds(pkg, c.layout, c.recovery));

  std::vector<std::string> expected;
  // All items are written before the first is checked, so the expected lines come from two loops.
  // The bar has one "=" per started chunk: 20000 bytes give 2, 3 * 16384 + 77 give 4, and an empty
  // item gives an empty line. The high half counts only in the wide form: with high 7 but not
  // wide, 40000 is still expected as 0x00009c40.
  for (size_t i : c.recovery) {
    const PackageItem& item = c.layout.items[i];
    expected.push_back(hex_size(item.wide ? uint64_t(item.high) << 32 | item.size : item.size));
    expected.push_back(std::string((item.size + 16383) / 16384, '='));
    expected.push_back(kUpdateSuccess);
  }
  for (size_t i : c.recovery) {
    // The low 32 bits are enough here because the one wide case in the table has a high half of 0.
    expected.push_back(hex_size(c.layout.items[i].size));
    expected.push_back(kCheckSuccess);
  }
  expected.push_back("command: --update_package=/userdata/fw/update.img");
  expected.push_back("update: reboot!");
  EXPECT_TRUE(lines_in_order(r.out, expected));
  EXPECT_EQ(r.out.find(root.root()), std::string::npos) << "the device root leaks into:\n" << r.out;
  EXPECT_EQ(root.readFile(kCommandFile), "--update_package=/userdata/fw/update.img\n");
}

// Items 0 to 14 are fillers, item 15 is the last record the header holds, and item 16 starts at
// 140 + 16 * 112 = 1932, exactly where the header ends. Both of the last two are named "recovery",
// so reading one record too many would add 3000 bytes to the partition.
std::vector<PackageItem> sixteen_with_recovery_last() {
  std::vector<PackageItem> items;
  for (int i = 0; i < 15; ++i) items.push_back({"part" + std::to_string(i), uint32_t(100 + i)});
  items.push_back({"recovery", 20000});
  items.push_back({"recovery", 3000});  // a 17th record, past the header's table
  return items;
}

// Sizes cover zero, one byte, whole chunks and a partial last chunk. The count case claims 20
// items where 17 records exist, and expects item 15 alone. The last case starts the inner image at
// the odd offset 0x12345, so positions must be taken relative to it.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdatesFrom,
    ::testing::Values(GoodPackage{"SizeNotAMultipleOfTheChunk",
                                  {{{"boot", 5000}, {"recovery", 3 * 16384 + 77}, {"system", 20000}}},
                                  {1}},
                      GoodPackage{"WholeChunks", {{{"recovery", 2 * 16384}}}, {0}},
                      GoodPackage{"OneByte", {{{"recovery", 1}}}, {0}},
                      GoodPackage{"EmptyItem", {{{"recovery", 0}, {"boot", 3000}}}, {0}},
                      GoodPackage{"WideSizeForm", {{{"recovery", 40000, true, 0}}}, {0}},
                      GoodPackage{"HighHalfIgnoredWithoutTheWideForm", {{{"recovery", 40000, false, 7}}}, {0}},
                      GoodPackage{"TwoRecoveryItemsEachFromItsOwnPosition",
                                  {{{"recovery", 20000}, {"boot", 100}, {"recovery", 30001}}},
                                  {0, 2}},
                      GoodPackage{"CountAbove16ReadsOnly16Records", {sixteen_with_recovery_last(), 0x200, 20}, {15}},
                      GoodPackage{"UnalignedInnerImage", {{{"uboot", 999}, {"recovery", 17000}}, 0x12345}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, PackageFoundOnAMountPointStillUpdatesFromTheGivenPath) {
  // The given path is how the recovery will name the package; here the
  // launcher finds it on the USB disk's mount point.
  PackageLayout layout{{{"recovery", 5000}}};
  // The package lies at this path alone, so the two places tried before it must come up empty.
  BuiltPackage pkg = place(layout, "/mnt/usb_storage/update.img");
  LauncherRun r = run({"ota", "/mnt/udisk/update.img"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.restarts, 1);
  // The path has to be passed here, since the default one holds no package in this test and dd
  // would fail.
  EXPECT_TRUE(partition_holds(pkg, layout, {0}, "/mnt/usb_storage/update.img"));
  EXPECT_TRUE(lines_in_order(
      r.out, {"===>>>>We will try: /udisk/update.img ", "===>>>>We will try: /mnt/udisk/update.img ",
              "===>>>>We will try: /mnt/usb_storage/update.img ",
              "Get Fw total Size = " + std::to_string(pkg.bytes.size()) + " Bytes", kUpdateSuccess, kCheckSuccess,
              "find /mnt/udisk/update.img", "command: --update_package=/mnt/udisk/update.img"}));
  EXPECT_EQ(r.out.find("/mnt/sdcard/"), std::string::npos);  // the search stops at the first package
}

TEST_F(UpdateTest, LongestPathIsTaken) {
  // "/userdata/", 200 letters and a slash make 211 characters; 40 more letters and ".img" bring it
  // to 255. The length is split over a directory and a file because Linux limits a single name to
  // 255 bytes.
  std::string path = "/userdata/" + std::string(200, 'd') + "/" + std::string(255 - 211 - 4, 'f') + ".img";
  ASSERT_EQ(path.size(), 255u);
  PackageLayout layout{{{"recovery", 100}}};
  place(layout, path);
  LauncherRun r = run({"ota", path});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.restarts, 1);
  EXPECT_EQ(root.readFile(kCommandFile), "--update_package=" + path + "\n");
}

TEST_F(UpdateTest, LongerPathIsRefusedBeforeAnythingIsWritten) {
  std::string path = "/userdata/" + std::string(200, 'd') + "/" + std::string(256 - 211 - 4, 'f') + ".img";
  ASSERT_EQ(path.size(), 256u);
  // The package does exist at the long path, so the refusal can only come from the length, not
  // from a missing file.
  place({{{"recovery", 100}}}, path);
  LauncherRun r = run({"ota", path});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.restarts, 0);
  EXPECT_EQ(r.out, "update: Rockchip Update Tool\nPackage path too long: 256 characters (at most 255).\n");
  EXPECT_EQ(root.readFile(kRecovery), "");
  EXPECT_FALSE(root.exists(kCommandFile));
  EXPECT_EQ(root.readFile(kMisc), misc_before);
}

// "ota" alone: no partition write, the package from its default places.
struct DefaultPlace {
  const char* name;
  // Device paths that get a package before the run.
  std::vector<const char*> present;
  std::vector<std::string> lines;  // in order
  const char* package;             // nullptr: no update
};

void PrintTo(const DefaultPlace& c, std::ostream* os) { *os << c.name; }

class UpdateFromDefaultPlace : public UpdateTest, public ::testing::WithParamInterface<DefaultPlace> {};

TEST_P(UpdateFromDefaultPlace, NamesThePackageOrFails) {
  const DefaultPlace& c = GetParam();
  for (const char* path : c.present) place({{{"recovery", 100}}}, path);
  LauncherRun r = run({"ota"});
  EXPECT_TRUE(lines_in_order(r.out, c.lines));
  // Each package placed has a 100-byte recovery item, so a copy made by mistake would show up as a
  // partition that is no longer empty.
  EXPECT_EQ(root.readFile(kRecovery), "");
  if (c.package) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.restarts, 1);
    EXPECT_EQ(root.readFile(kCommandFile), std::string("--update_package=") + c.package + "\n");
  } else {
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.restarts, 0);
    EXPECT_FALSE(root.exists(kCommandFile));
    EXPECT_EQ(root.readFile(kMisc), misc_before);
  }
}

// The first case fills both places to show that /userdata wins, the second only the fallback, and
// the third neither, which must end without a restart.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFromDefaultPlace,
    ::testing::Values(DefaultPlace{"Userdata",
                                   {"/userdata/update.img", "/sdcard/update.img"},
                                   {"find /userdata/update.img", "command: --update_package=/userdata/update.img"},
                                   "/userdata/update.img"},
                      DefaultPlace{"Sdcard",
                                   {"/sdcard/update.img"},
                                   {"/userdata/update.img does not exist! try to use /sdcard/update.img to update",
                                    "find /sdcard/update.img", "command: --update_package=/sdcard/update.img",
                                    "update: reboot!"},
                                   "/sdcard/update.img"},
                      DefaultPlace{"Nowhere",
                                   {},
                                   {"/userdata/update.img does not exist! try to use /sdcard/update.img to update",
                                    "/sdcard/update.img does not exist!"},
                                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });
