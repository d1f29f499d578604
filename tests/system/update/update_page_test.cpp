// The local update page of the real window (offscreen) against controld and
// the simulated boards in a private network namespace: Update tapped on a
// firmware stream package of the simulated USB disk sends it to controld,
// whose simulated configuration flash ("/dev/mtd0" under the device root)
// then holds the package's FPGA image, compared by cmp; a flash that fails
// its writes ends in the update hint's failure text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <fstream>
#include <string>

#include "device_root.h"
#include "main_window.h"
#include "netns.h"
#include "panelcore_probe.h"
#include "simulated_device.h"
#include "update_window.h"

namespace {

using namespace update_window;

constexpr char kPackage[] = "KOVA-QUARN_FPGA_PACKAGE_V1.0.2_20250301.img";

struct Outcome {
  bool opened = false, ended = false;
  QString error;
  std::string controldLog;
};

// controld (flash failing as `fault` names, when given) and the boards in a
// private namespace, the window tapping Update on `image`.
Outcome tapUpdate(const TempDeviceRoot& root, const QByteArray& image, const std::string& fault) {
  const std::string insmod = root.prepare("/fake-bin/insmod");
  std::ofstream(insmod) << "#!/bin/sh\nexit 0\n";
  chmod(insmod.c_str(), 0755);
  root.prepare("/sys/class/gpio/gpio106/value");
  root.prepare("/sys/class/gpio/gpio154/value");
  mountDisk(root, kPackage, image);
  std::vector<std::string> env{"DEVICE_SIM=1", "PATH=" + root.root() + "/fake-bin:" + getenv("PATH")};
  if (!fault.empty()) env.push_back("MTD_SIM_FAULT=" + fault);
  SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, env);
  Outcome out;
  {
    Window window;
    out.opened = window.open();
    if (out.opened) {
      window.tapUpdate();
      out.ended = window.waitStreamEnd(60000);
      settle(100);  // the failure's signal reaches the page
      out.error = window.updateError();
      EXPECT_TRUE(window.upgrading()) << "the update mask shows";
    }
  }
  out.controldLog = device.controld().log();
  return out;
}

void runInNamespace(const std::function<void()>& body) {
  // The forked child makes the application itself.
  const int status = run_in_private_netns([&] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    int argc = 1;
    char name[] = "update_page_system_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    body();
  });
  EXPECT_EQ(status, 0);
}

TEST(UpdatePageOnTheDevice, AFirmwareStreamLandsInTheFlash) {
  runInNamespace([] {
    TempDeviceRoot root;
    const QByteArray fpga = payload(300 * 1024 + 77, 7);
    const Outcome out = tapUpdate(root, fpgaImage(fpga), "");
    ASSERT_TRUE(out.opened);
    ASSERT_TRUE(out.ended) << out.controldLog;
    EXPECT_EQ(out.error, QString()) << out.controldLog;
    std::ofstream(root.root() + "/expected.bin", std::ios::binary).write(fpga.constData(), fpga.size());
    const std::string cmp =
        "cmp -n " + std::to_string(fpga.size()) + " " + root.root() + "/dev/mtd0 " + root.root() + "/expected.bin";
    EXPECT_EQ(system(cmp.c_str()), 0) << cmp;
  });
}

// The flash takes its first ten writes, then fails every one: controld
// refuses the blocks that follow and the page shows the failure.
TEST(UpdatePageOnTheDevice, AFlashThatFailsItsWritesShowsTheFailure) {
  runInNamespace([] {
    TempDeviceRoot root;
    const Outcome out = tapUpdate(root, fpgaImage(payload(64 * 1024, 9)), "write@10");
    ASSERT_TRUE(out.opened);
    ASSERT_TRUE(out.ended) << out.controldLog;
    EXPECT_EQ(out.error, QStringLiteral("Bin update error, Please restart")) << out.controldLog;
    EXPECT_NE(out.controldLog.find("While writing data failed"), std::string::npos) << out.controldLog;
  });
}

}  // namespace
