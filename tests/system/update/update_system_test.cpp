// Starts the simulated boards (board_sim) and controld under DEVICE_SIM in a
// fresh device root and its own network namespace, with a fake insmod on
// PATH, and runs one scenario of the Python sender, which speaks UDP to
// controld, scripts the boards through their control FIFO and compares what
// landed in the flash and on the boards with cmp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_root.h"
#include "lzmat_encoder.h"
#include "netns.h"
#include "simulated_device.h"

namespace {

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An FPGA configuration of the kind a compressed image carries: stretches
// that repeat, stretches that do not, and a 1024-byte piece stored as it is.
void writeCompressedImage(const TempDeviceRoot& root) {
  std::vector<uint8_t> data;
  uint32_t x = 12345;
  auto noise = [&](size_t n) {
    for (size_t i = 0; i < n; ++i) {
      x = x * 1103515245 + 12345;
      data.push_back(uint8_t(x >> 16));
    }
  };
  noise(1024);
  for (int i = 0; i < 6000; ++i) data.push_back(uint8_t((i % 37) * 3 + i / 1500));
  noise(1500);
  for (int i = 0; i < 2000; ++i) data.push_back(0xFF);
  const std::vector<uint8_t> records = LzmatEncodeRecords(data.data(), data.size());
  writeFile(root.root() + "/lzmat-data.bin", data);
  writeFile(root.root() + "/lzmat-records.bin", records);
}

void runScenario(const std::string& name) {
  TempDeviceRoot root;
  const std::string insmod = root.prepare("/fake-bin/insmod");
  std::ofstream(insmod) << "#!/bin/sh\nprintf 'insmod %s\\n' \"$*\" >> \"$DEVICE_ROOT/insmod.log\"\n";
  chmod(insmod.c_str(), 0755);
  root.prepare("/sys/class/gpio/gpio106/value");
  root.prepare("/sys/class/gpio/gpio154/value");
  writeCompressedImage(root);
  int status = run_in_private_netns([&] {
    const std::string control = root.root() + "/dev/boards.ctl";
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH},
                           {"DEVICE_SIM=1", "PATH=" + root.root() + "/fake-bin:" + getenv("PATH")});
    const std::string& simLog = device.boardsLog();
    const std::string& log = device.controldLog();
    ASSERT_TRUE(device.boardsUp()) << device.boards().log();
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && python3 update_scenarios.py " << name << " --root " << root.root() << " --log "
        << log << " --sim-log " << simLog << " --control " << control;
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    EXPECT_EQ(rc, 0) << "controld:\n" << device.controld().log() << "\nboards:\n" << device.boards().log();
  });
  EXPECT_EQ(status, 0);
}

TEST(UpdateSystem, AStreamLandsByteForByteInTheFlashAndOnTheBoards) { runScenario("stream"); }
TEST(UpdateSystem, CompressedFpgaImageDecodesIntoTheFlash) { runScenario("compressed"); }
TEST(UpdateSystem, DamagedAndMisnumberedBlocksAreSentAgain) { runScenario("resend"); }
TEST(UpdateSystem, ABoardBlockThatNeverSucceedsFailsTheUpdate) { runScenario("refused"); }
TEST(UpdateSystem, VersionAndControlQueries) { runScenario("queries"); }
TEST(UpdateSystem, AGarbageBlock0SilencesNoOne) { runScenario("garbage"); }

}  // namespace
