/*
 * Checks the step that hands the device to the recovery, both through the launcher's command line
 * and by calling RebootToRecovery directly. Each test lays out a device root, runs the code with a
 * counting restart, and then compares status, restart count, printed text and the files left
 * behind. The failure cases also hold the code to its order of work: the command file comes before
 * the misc partition, and the restart comes last.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "file_size_limit.h"
#include "launcher_fixture.h"
#include "netns.h"
#include "package_builder.h"
#include "recovery_command.h"
#include "small_disk.h"

namespace {

// Compared as a whole, so it also shows that no error line for the log was printed. Each "done"
// shares a line with the step it ends.
const char kWipeOutput[] =
    "update: Rockchip Update Tool\n"
    "update: --wipe_all\n"
    "command: --wipe_all\n"
    "update: write command to command file: done\n"
    "update: write command to misc file: done\n"
    "update: reboot!\n";

}  // namespace

// Serves TEST_P and TEST_F alike. The TEST_F tests have no parameter, so they must not call
// GetParam.
class FactoryReset : public LauncherTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FactoryReset, WritesCommandMessageAndLogThenRestarts) {
  root.writeFile(kLogFile, std::string(1000, 'x'));  // an old log, longer than the cleared one
  LauncherRun r = run(GetParam());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.restarts, 1);
  EXPECT_EQ(r.out, kWipeOutput);
  EXPECT_EQ(root.readFile(kCommandFile), "--wipe_all\n");
  // Overwriting the old log in place would leave 488 of its 1000 bytes behind the zeros; the exact
  // match rules that out.
  EXPECT_EQ(root.readFile(kLogFile), std::string(512, '\0'));

  std::string misc = root.readFile(kMisc);
  ASSERT_EQ(misc.size(), kMiscSize);
  // The message takes bytes 16384 to 18431. The slices on both sides must equal the old content,
  // and the size check above shows that the partition was neither cut nor extended.
  EXPECT_EQ(misc.substr(0, 16384), misc_before.substr(0, 16384));
  EXPECT_EQ(misc.substr(16384, 2048), expected_bootloader_message("--wipe_all"));
  EXPECT_EQ(misc.substr(16384 + 2048), misc_before.substr(16384 + 2048));
}

INSTANTIATE_TEST_SUITE_P(Arguments, FactoryReset,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"factory"},
                                           std::vector<std::string>{"reset"}));

// Every way the reboot step can fail before the restart: the launcher stops
// with its message and a non-zero status, and never restarts.
struct RebootStepFailure {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need arrives
  // as arguments, with root as the host folder of the device root.
  void (*arrange)(LauncherTest& t, const std::string& root);
  // The whole last line: where a step prints its start without a line feed, the error follows on
  // the same line and both belong here.
  const char* last_line;
  bool misc_kept;     // the misc partition is still there, unchanged
  uint64_t room = 0;  // the storage takes a file only up to this size (0: no limit)
};

// Makes GoogleTest show the case by name instead of dumping the bytes of the struct.
void PrintTo(const RebootStepFailure& c, std::ostream* os) { *os << c.name; }

class RebootStepFails : public LauncherTest,
                        public ::testing::WithParamInterface<std::tuple<RebootStepFailure, std::vector<std::string>>> {
};

TEST_P(RebootStepFails, StopsWithoutRestart) {
  const RebootStepFailure& failure = std::get<0>(GetParam());
  const std::vector<std::string>& args = std::get<1>(GetParam());
  // Without a package the ota forms would not get as far as the reboot step. The package lies in a
  // default place, so it serves the form without a path too, and its 5000-byte image stays below
  // the 16384-byte limit of MiscFull.
  if (!args.empty() && args[0] == "ota")
    root.writeFile("/sdcard/update.img", build_package({{{"recovery", 5000}}}).bytes);
  failure.arrange(*this, root.root());
  std::unique_ptr<FileSizeLimit> full;
  // Set only after the package and the layout are written, and lifted before the checks, so that
  // the limit applies to the launcher's run alone.
  if (failure.room) full = std::make_unique<FileSizeLimit>(failure.room);
  LauncherRun r = run(args);
  full.reset();
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.restarts, 0);
  std::vector<std::string> out = lines(r.out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), failure.last_line) << r.out;
  if (failure.misc_kept) { EXPECT_EQ(root.readFile(kMisc), misc_before); }
}

// The cases follow the order in which RebootToRecovery opens its files. NoUserdata works because
// mkdir creates one level only: with the parent gone, the recovery folder cannot be made.
const RebootStepFailure kRebootStepFailures[] = {
    {"NoUserdata", [](LauncherTest&, const std::string& root) { std::filesystem::remove_all(root + "/userdata"); },
     "Open command file error.", true},
    {"LogIsAFolder",
     [](LauncherTest&, const std::string& root) {
       // By now the command file's replacement is prepared but not committed, so this failure
       // still comes before the first lasting write.
       std::filesystem::create_directories(root + "/userdata/recovery/log");
     },
     "Open log file error.", true},
    {"NoMisc",
     [](LauncherTest&, const std::string& root) { std::filesystem::remove(root + "/dev/block/by-name/misc"); },
     "Open misc file error.", false},
    {"CommandFileIsALink",
     [](LauncherTest& t, const std::string& root) {
       std::filesystem::create_directories(t.host("/userdata/recovery"));
       // The target is never created; the link at the command file's name is enough for the
       // refusal.
       t.link("/userdata/recovery/command", root + "/userdata/elsewhere");
     },
     "Open command file error.", true},
    // The storage ends before the bootloader message's place in the misc partition.
    {"MiscFull", [](LauncherTest&, const std::string&) {}, "update: write command to misc file: Write misc file error.",
     true, 16384},
};

INSTANTIATE_TEST_SUITE_P(
    Table, RebootStepFails,
    ::testing::Combine(::testing::ValuesIn(kRebootStepFailures),
                       ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"factory"},
                                         std::vector<std::string>{"reset"}, std::vector<std::string>{"ota"},
                                         std::vector<std::string>{"ota", "/sdcard/update.img"})),
    [](const auto& info) {
      // Test names cannot hold the slashes of a path, so a second argument shows as a suffix:
      // MiscFull_ota and MiscFull_ota_package stay distinct.
      const std::vector<std::string>& args = std::get<1>(info.param);
      std::string name = std::string(std::get<0>(info.param).name) + "_" + (args.empty() ? "none" : args[0]);
      return args.size() > 1 ? name + "_package" : name;
    });

// The recovery folder full (a small disk of its own), or a link at the
// command file's name (to a file of the device): the command file stays as
// it was, and so does what the link leads to; the misc partition is not
// written and nothing restarts.
TEST_F(FactoryReset, ACutOrLinkedCommandFileKeepsWhatWasThere) {
  const std::string recovery = host("/userdata/recovery");
  // The small disk is mounted in a mount namespace of its own, so the folder is seen without it
  // afterwards. The second half relies on that when it counts the folder's entries.
  const int status = run_in_private_mountns([&] {
    ASSERT_TRUE(mount_small_disk(recovery, 16 << 10));
    // Written before the disk is filled: the old command has its space already, and only the new
    // one runs out.
    root.writeFile(kCommandFile, "--wipe_data\n");
    ASSERT_TRUE(fill_disk(recovery));
    LauncherRun r = capture([&] { return RebootToRecovery("--update_package=/sdcard/update.img"); });
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.restarts, 0);
    EXPECT_EQ(lines(r.out).back(), "update: write command to command file: Write command file error.");
    EXPECT_EQ(root.readFile(kCommandFile), "--wipe_data\n");
    // A failed replacement must not leave its partly written file beside the command.
    EXPECT_EQ(files_besides_filler(recovery), std::vector<std::string>{recovery + "/command"});
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(root.readFile(kMisc), misc_before);

  root.writeFile("/userdata/settings.ini", "kept");
  link(kCommandFile, host("/userdata/settings.ini"));
  LauncherRun r = capture([&] { return RebootToRecovery("--update_package=/sdcard/update.img"); });
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.restarts, 0);
  EXPECT_EQ(root.readFile("/userdata/settings.ini"), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(host(kCommandFile)));
  EXPECT_EQ(root.readFile(kMisc), misc_before);
  // The distance between the iterators is the number of entries: just the link.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(recovery), std::filesystem::directory_iterator()), 1)
      << "nothing left beside the link";
}

TEST_F(FactoryReset, FailedRestartIsReported) {
  // Every write succeeds here, so the restart is reached; a count of 1 shows that it is not tried
  // again.
  restart_result = -EPERM;
  LauncherRun r = run({});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.restarts, 1);
  EXPECT_EQ(lines(r.out).back(), "update: reboot failed: Operation not permitted");
}

TEST_F(FactoryReset, UnknownArgumentPrintsOnlyTheBanner) {
  // Near misses: arguments are matched whole and by case, and an empty one is not taken for a
  // missing one, which would mean a factory reset.
  for (const char* arg : {"wipe", "Factory", "updates", "--help", ""}) {
    LauncherRun r = run({arg, "/userdata/update.img"});
    EXPECT_EQ(r.status, -1) << arg;
    EXPECT_EQ(r.out, "update: Rockchip Update Tool\n") << arg;
    EXPECT_EQ(r.restarts, 0);
  }
  EXPECT_FALSE(root.exists(kCommandFile));
  EXPECT_EQ(root.readFile(kMisc), misc_before);
}

TEST_F(FactoryReset, LongestCommandFitsTheMessage) {
  // The prefix has 18 characters, so 493 times 'p' makes 511. In the message, "recovery", the
  // command and two line feeds take 521 of the field's 768 bytes.
  std::string command = "--update_package=/" + std::string(kMaxCommandLength - 18, 'p');
  ASSERT_EQ(command.size(), 511u);
  LauncherRun r = capture([&] { return RebootToRecovery(command); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.restarts, 1);
  EXPECT_EQ(root.readFile(kCommandFile), command + "\n");
  EXPECT_EQ(root.readFile(kMisc).substr(16384, 2048), expected_bootloader_message(command));
}

TEST_F(FactoryReset, LongerCommandIsRefusedBeforeAnythingIsWritten) {
  // One 'p' more than the longest command that is accepted.
  std::string command = "--update_package=/" + std::string(kMaxCommandLength - 17, 'p');
  ASSERT_EQ(command.size(), 512u);
  LauncherRun r = capture([&] { return RebootToRecovery(command); });
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.restarts, 0);
  // Not even the "command:" line is printed, as the length is tested first.
  EXPECT_EQ(r.out, "Command too long: 512 characters (at most 511).\n");
  EXPECT_FALSE(root.exists(kCommandFile));
  EXPECT_FALSE(root.exists(kLogFile));
  EXPECT_EQ(root.readFile(kMisc), misc_before);
}
