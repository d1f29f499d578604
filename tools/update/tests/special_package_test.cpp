// A package is a regular file. A FIFO, a link to one or a link to a device
// node under a package's name is refused at once and counts as no package,
// as a missing one does: the built program given such a name ends with the
// missing package's error. (A faulty open of the FIFO would wait for its
// writer, who comes after 3 s: the fault fails on the time taken.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "spawn_program.h"
#include "unwritten_fifo.h"
#include "update_fixture.h"

namespace {

constexpr char kGiven[] = "/udisk/x.img";
constexpr long kAtOnceMs = 1000;  // well below the FIFO's writer coming at 3 s

struct ProgramRun {
  int status = -1;  // wait status; -1 when it had to be killed
  std::string out;
  long took_ms = 0;
};

// The update program with a device root: it never restarts this machine.
ProgramRun run_program(const TempDeviceRoot& root, const std::vector<std::string>& args) {
  std::vector<std::string> argv{UPDATE_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = root.root() + "/update.log";
  ProgramRun r;
  const auto began = std::chrono::steady_clock::now();
  Child child = Spawn(argv).env({"DEVICE_ROOT=" + root.root()}).outputTo(log).start();
  r.status = child.wait(10000);
  r.took_ms =
      long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
  if (r.status == -1) child.kill();
  std::ostringstream text;
  text << std::ifstream(log).rdbuf();
  r.out = text.str();
  return r;
}

enum class Node { Fifo, FifoLink, DevZeroLink };

void PrintTo(Node node, std::ostream* os) {
  const char* const names[] = {"Fifo", "LinkToAFifo", "LinkToDevZero"};
  *os << names[int(node)];
}

}  // namespace

class SpecialPackage : public UpdateTest, public ::testing::WithParamInterface<Node> {};

TEST_P(SpecialPackage, TheProgramRefusesItAtOnceAsAMissingPackage) {
  const ProgramRun missing = run_program(root, {"ota", kGiven});
  ASSERT_TRUE(WIFEXITED(missing.status));
  ASSERT_NE(WEXITSTATUS(missing.status), 0);

  std::unique_ptr<UnwrittenFifo> fifo;
  const std::string path = root.prepare(kGiven);
  switch (GetParam()) {
    case Node::Fifo:
      fifo = std::make_unique<UnwrittenFifo>(path);
      break;
    case Node::FifoLink:
      fifo = std::make_unique<UnwrittenFifo>(root.prepare("/udisk/elsewhere"));
      ASSERT_EQ(symlink(fifo->path().c_str(), path.c_str()), 0);
      break;
    case Node::DevZeroLink:
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
      break;
  }
  ASSERT_TRUE(!fifo || fifo->made());
  const ProgramRun refused = run_program(root, {"ota", kGiven});
  ASSERT_NE(refused.status, -1) << "still running after 10 s:\n" << refused.out;
  EXPECT_LT(refused.took_ms, kAtOnceMs);
  ASSERT_TRUE(WIFEXITED(refused.status));
  EXPECT_EQ(WEXITSTATUS(refused.status), WEXITSTATUS(missing.status));
  // What a missing package prints, after the refusal.
  const std::string refusal = std::string(kGiven) + " : not a regular file, refused\n";
  const size_t at = refused.out.find(refusal);
  ASSERT_NE(at, std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.substr(0, at) + refused.out.substr(at + refusal.size()), missing.out);
  if (fifo) EXPECT_EQ(fifo->releases(), 0) << "nothing waited in an open of the FIFO";
  EXPECT_FALSE(root.exists(kCommandFile));
  EXPECT_EQ(root.readFile(kRecovery), "");
}

std::string node_name(const ::testing::TestParamInfo<Node>& info) { return ::testing::PrintToString(info.param); }

INSTANTIATE_TEST_SUITE_P(Nodes, SpecialPackage, ::testing::Values(Node::Fifo, Node::FifoLink, Node::DevZeroLink),
                         node_name);

// "ota" alone: a FIFO in the first default place is passed over as a missing
// package would be, for the package in the second.
TEST_F(UpdateTest, AFifoInTheFirstDefaultPlaceIsNoPackage) {
  UnwrittenFifo fifo(root.prepare("/userdata/update.img"));
  ASSERT_TRUE(fifo.made());
  place({{{"recovery", 100}}}, "/sdcard/update.img");
  LauncherRun r = run({"ota"});
  EXPECT_TRUE(lines_in_order(r.out, {"/userdata/update.img : not a regular file, refused",
                                     "/userdata/update.img does not exist! try to use /sdcard/update.img to update",
                                     "find /sdcard/update.img"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(root.readFile(kCommandFile), "--update_package=/sdcard/update.img\n");
}
