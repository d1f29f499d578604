#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "update_fixture.h"

namespace {

const char kUpdateFail[] = "================== Update recovery Fail ==============";
const char kCheckFail[] = "================== Check recovery Fail ==================";
const char kBreak[] = "Some errors happen, update process break...";
const char kUpdatePartitionFail[] = " Update partition recovery fail ";
const char kCheckPartitionFail[] = " Check partition recovery fail ";
const char kOldRecovery[] = "the recovery that was there before ";

enum class Partition { kFile, kMissing, kFull, kZero, kNull };

// One failure of `update ota PACKAGE`: what is printed (in order), what main
// returns, whether the machine restarts, and what becomes of the partition.
struct Failure {
  const char* name;
  std::optional<PackageLayout> package;  // none: no package anywhere
  Partition partition;
  std::vector<std::string> lines;
  int status;
  bool restarts;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

PackageLayout one_recovery() { return {{{"boot", 3000}, {"recovery", 50000}}}; }

PackageLayout with_magic(const char* magic) {
  PackageLayout layout = one_recovery();
  layout.magic = magic;
  return layout;
}

PackageLayout with_count(int32_t count) {
  PackageLayout layout = one_recovery();
  layout.count = count;
  return layout;
}

PackageLayout cut_to(std::function<uint64_t(const BuiltPackage&)> where) {
  PackageLayout layout = one_recovery();
  layout.keep = where(build_package(layout));
  return layout;
}

// A restart after a failed copy uses the recovery that was there: the package
// goes to the recovery system, which checks it itself.
std::vector<std::string> then_update(std::vector<std::string> lines) {
  for (const char* line :
       {"find /userdata/fw/update.img", "command: --update_package=/userdata/fw/update.img",
        "update: write command to command file: done", "update: write command to misc file: done", "update: reboot!"})
    lines.push_back(line);
  return lines;
}

}  // namespace

class UpdateFails : public UpdateTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(UpdateFails, AsTheTableSays) {
  const Failure& c = GetParam();
  if (c.package) place(*c.package);
  root.writeFile(kRecovery, kOldRecovery);
  switch (c.partition) {
    case Partition::kFile:
      break;
    case Partition::kMissing:
      std::filesystem::remove(host(kRecovery));
      break;
    case Partition::kFull:
      link(kRecovery, "/dev/full");
      break;
    case Partition::kZero:
      link(kRecovery, "/dev/zero");
      break;
    case Partition::kNull:
      link(kRecovery, "/dev/null");
      break;
  }
  LauncherRun r = run({"ota", kPackage});
  EXPECT_TRUE(lines_in_order(r.out, c.lines));
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.restarts, c.restarts ? 1 : 0);
  EXPECT_EQ(lines(r.out).back(), c.lines.back()) << "nothing may follow the last line";
  if (c.partition == Partition::kFile) {
    EXPECT_EQ(root.readFile(kRecovery), kOldRecovery);
  }
  if (c.restarts) {
    EXPECT_EQ(root.readFile(kCommandFile), "--update_package=/userdata/fw/update.img\n");
  } else {
    EXPECT_FALSE(root.exists(kCommandFile));
    EXPECT_EQ(root.readFile(kMisc), misc_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFails,
    ::testing::Values(
        Failure{"WrongMagic",
                with_magic("RKAF"),
                Partition::kFile,
                {"m_fwOffset = 0xffffffff ", "### GetData error ###", kBreak},
                -1,
                false},
        Failure{"NoRecoveryItem",
                PackageLayout{{{"boot", 3000},
                               {"recovery_bak", 2000},
                               {"recoveryrecoveryrecoveryrecovery", 2000},
                               {"Recovery", 2000}}},
                Partition::kFile,
                then_update({"## Not found recovery in update.img ##", "", kUpdateFail, kUpdatePartitionFail}), 0,
                true},
        Failure{"WriteError",
                one_recovery(),
                Partition::kFull,
                {"fileBufferSize = 0x0000c350 ", "### Write Error !!!", "", kUpdateFail, kUpdatePartitionFail},
                -1,
                false},
        Failure{"TamperedPartition",
                one_recovery(),
                Partition::kZero,
                {"================== Update recovery Success ==============", "  Check recovery start",
                 "fileBufferSize = 0x0000c350 ", "", kCheckFail, kCheckPartitionFail},
                -1,
                false},
        Failure{"PartitionReadsShort",
                one_recovery(),
                Partition::kNull,
                {"  Check recovery start", "### Read from flash Error !!!", "", kCheckFail, kCheckPartitionFail},
                -1,
                false},
        Failure{"NoRecoveryPartition", one_recovery(), Partition::kMissing,
                then_update({"re:WriteFwData<[0-9]+> Open /dev/block/by-name/recovery failed! Error:No such file or "
                             "directory",
                             kUpdatePartitionFail}),
                0, true},
        Failure{"CountZero",
                with_count(0),
                Partition::kFile,
                {"### ERROR:DownloadImage-->No Found item ###", kBreak},
                -1,
                false},
        Failure{"CountNegative",
                with_count(-5),
                Partition::kFile,
                {"### ERROR:DownloadImage-->No Found item ###", kBreak},
                -1,
                false},
        Failure{"TruncatedOuterHeader",
                cut_to([](const BuiltPackage&) { return 60; }),
                Partition::kFile,
                {"re:GetFwOffset<[0-9]+> Read update.img failed!", "m_fwOffset = 0xffffffff ", "### GetData error ###",
                 kBreak},
                -1,
                false},
        Failure{"TruncatedInnerHeader",
                cut_to([](const BuiltPackage&) { return 0x200 + 1000; }),
                Partition::kFile,
                {"m_fwOffset = 0x00000200 ", "### GetData error ###", kBreak},
                -1,
                false},
        Failure{"TruncatedInRecoveryItem", cut_to([](const BuiltPackage& pkg) { return pkg.data_offsets[1] + 40000; }),
                Partition::kFile,
                then_update({"ERROR:RKA_File_Download-->GetFileData failed", "", kUpdateFail, kUpdatePartitionFail}), 0,
                true},
        Failure{"WideSizeBeyondThePackage", PackageLayout{{{"recovery", 50000, true, 1}}}, Partition::kFile,
                then_update({"ERROR:RKA_File_Download-->GetFileData failed", "", kUpdateFail, kUpdatePartitionFail}), 0,
                true},
        Failure{"NoPackage",
                std::nullopt,
                Partition::kFile,
                {"===>>>>We will try: /udisk/update.img ", "===>>>>We will try: /mnt/udisk/update.img ",
                 "===>>>>We will try: /mnt/usb_storage/update.img ", "===>>>>We will try: /mnt/sdcard/update.img ",
                 "===>>>>We will try: /mnt/external_sd/update.img ",
                 "*** No find valid mount point for 'update.img' ***", "### Error : Not find update.img ### ", kBreak},
                -1,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The check reads the whole item back: a change in its last, partial chunk
// is found as well as one in the first.
TEST_F(UpdateTest, CheckFindsAChangeInAnyChunk) {
  PackageLayout layout{{{"recovery", 3 * 16384 + 5}}};
  place(layout);
  FwPackage written;
  ASSERT_EQ(capture([&] { return WriteFwData(written, kPackage, "recovery"); }).status, kFwOk);
  for (size_t at : {size_t(0), size_t(16384 + 99), size_t(3 * 16384 + 4)}) {
    std::string partition = root.readFile(kRecovery);
    partition[at] ^= 0x40;
    root.writeFile(kRecovery, partition);
    FwPackage pkg;
    pkg.path = kPackage;
    pkg.size = static_cast<int64_t>(build_package(layout).bytes.size());
    LauncherRun r = capture([&] { return CheckFwData(pkg, kPackage, "recovery"); });
    EXPECT_EQ(r.status, -1) << "byte " << at;
    EXPECT_EQ(lines(r.out).back(), kCheckFail) << "byte " << at;
    partition[at] ^= 0x40;
    root.writeFile(kRecovery, partition);
    EXPECT_EQ(capture([&] { return CheckFwData(pkg, kPackage, "recovery"); }).status, 0);
  }
}

// The check reads the package the partition was written from, not what the
// name holds by then: another package put under the name after the write
// leaves the check as it is (the written item is what is compared).
TEST_F(UpdateTest, CheckReadsThePackageWrittenFrom) {
  PackageLayout layout{{{"recovery", 2 * 16384 + 7}}};
  place(layout);
  FwPackage written;
  ASSERT_EQ(capture([&] { return WriteFwData(written, kPackage, "recovery"); }).status, kFwOk);
  // Another package (its recovery the second item: other bytes) renamed
  // over the name, as a copy that replaces the file would.
  place({{{"boot", 100}, {"recovery", 2 * 16384 + 7}}}, "/userdata/fw/other.img");
  ASSERT_EQ(std::rename(host("/userdata/fw/other.img").c_str(), host(kPackage).c_str()), 0);
  EXPECT_EQ(capture([&] { return CheckFwData(written, kPackage, "recovery"); }).status, 0);
  // A check of its own opens the name: the other package differs.
  FwPackage fresh;
  fresh.path = kPackage;
  EXPECT_EQ(capture([&] { return CheckFwData(fresh, kPackage, "recovery"); }).status, -1);
}

// The recovery reads its command file line by line: a package path with a
// line feed would hand it a second command of the path's choosing (here a
// wipe of the user data). Such a command is refused and the device stays up.
TEST_F(UpdateTest, PathWithALineFeedIsNotPassedToTheRecovery) {
  const std::string path = "/userdata/fw/update\n--wipe_all";
  place({{{"boot", 3000}}}, path);  // no recovery item: the update goes on to the restart
  LauncherRun r = run({"ota", path});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.restarts, 0);
  EXPECT_EQ(lines(r.out).back(), "Command has a line break: refused.");
  EXPECT_FALSE(root.exists(kCommandFile));
  EXPECT_EQ(root.readFile(kMisc), misc_before);
}
