// controld powers on in a device root laid out as scripts/run lays it out, on
// the simulated FPGA: the board versions from the GPIO files, the key LED
// block on serial port 0 (checked by an independent Python reader on the
// panel side of the pseudo-terminal) and the fan ramp in the PWM file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "netns.h"
#include "spawn_program.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PowerOnSystem, VersionsLedBlockAndFanRamp) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(system(("DEVICE_ROOT='" + root.root() + "' sh -c '. " + RUN_D + "/board_files.sh' >/dev/null").c_str()),
              0);
    root.writeFile("/sys/class/thermal/thermal_zone0/temp", "60000\n");  // 72 %: a ramp of 10 % steps
    int pty = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(pty, 0);
    grantpt(pty);
    unlockpt(pty);
    ASSERT_EQ(symlink(ptsname(pty), root.prepare("/dev/ttyS8").c_str()), 0);
    const std::string log = root.root() + "/controld.log";
    Child controld = Spawn({CONTROLD_PATH}).env({"DEVICE_SIM=1"}).outputTo(log).closeInChild(pty).start();
    std::ostringstream reader;
    reader << "python3 " << PEER_DIR << "/led_reader.py --pty-fd " << pty;
    const int rc = system(reader.str().c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0) << readFile(log);

    // The fan: off at power-on, then 10 % and 20 % three seconds apart.
    std::vector<int> pwm;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end && (pwm.empty() || pwm.back() != 204)) {
      const std::string text = root.readFile("/sys/class/hwmon/hwmon0/pwm1");
      if (!text.empty() && (pwm.empty() || pwm.back() != std::stoi(text))) pwm.push_back(std::stoi(text));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!pwm.empty() && pwm.front() == 255) pwm.erase(pwm.begin());  // the first fan step may still be due
    EXPECT_EQ(pwm, (std::vector<int>{229, 204})) << "PWM values seen";

    controld.kill();
    close(pty);
    const std::string out = readFile(log);
    for (const char* line :
         {"checkBoardVersion value =1\r\n", "SetMainBoardVersion: 1\r\n", "checkAudioBoardVersion value =0\r\n",
          "SetAudioBoardVersion: 0\r\n", "PowerOnSetup\r\n", "Power ON "})
      EXPECT_NE(out.find(line), std::string::npos) << line << out.substr(0, 2000);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
