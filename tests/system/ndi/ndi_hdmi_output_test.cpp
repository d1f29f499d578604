// End to end on the real HDMI output: the engine's sender in another
// process, our discovery and receive here, the hardware decoder and the
// HDMI output's frame ring on the simulated display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "castkit_api.h"
#include "command.h"
#include "device_root.h"
#include "hdmitx_display.h"
#include "ndi_discovery.h"
#include "ndi_rx_output.h"
#include "ndi_testkit.h"
#include "peer_process.h"

using namespace std::chrono_literals;

namespace {

// ffmpeg's psnr of the display's PNG against ffmpeg's own decode of the
// clip's first frame scaled to the output.
double psnrOfScreen(const std::string& png, const std::string& clip) {
  const std::string out = command_output(
      "ffmpeg -nostdin -hide_banner -i '" + png + "' -i '" + clip +
      "' -filter_complex '[0:v]format=rgb24[s];[1:v]trim=end_frame=1,scale=1920:1080,format=rgb24[r];[s][r]psnr' "
      "-frames:v 1 -f null - 2>&1");
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("average:(inf|[0-9.]+)"))) {
    ADD_FAILURE() << out;
    return 0;
  }
  return m[1] == "inf" ? 1000 : std::stod(m[1]);
}

}  // namespace

TEST(NdiHdmiOutput, A720pSourceFillsTheSimulatedDisplay) {
  setenv("DEVICE_SIM", "1", 1);
  TempDeviceRoot root;
  root.writeFile("/dev/dri/card0", "");
  ASSERT_GE(kovavesk_hdmitx_display_init(), 0);

  // A still picture, so any frame on screen can be compared with frame 0.
  const std::string dir = temp_dir();
  ASSERT_EQ(run_command("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=1 "
                        "-frames:v 1 '" +
                        dir +
                        "/still.png' && ffmpeg -nostdin -hide_banner -loglevel error -y "
                        "-loop 1 -framerate 30 -i '" +
                        dir +
                        "/still.png' -frames:v 60 -c:v libx264 -preset ultrafast "
                        "-qp 18 -pix_fmt yuv420p -bf 0 -g 30 -f h264 '" +
                        dir + "/still.h264' 2>&1")
                .status,
            0);
  SenderPeer peer(SENDER_PEER, {dir + "/still.h264", aac_sine_clip().adts_path, "30", "1280", "720"});
  const std::string name = peer.waitReady(20000);
  ASSERT_FALSE(name.empty());
  ASSERT_GE(ndi_find_source(3, 30), 1);
  ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>(name.c_str())), 1);

  // The display shows its first frame once its ring has filled (about three
  // seconds at 30 frames a second): dump the screen until the picture is there.
  const std::string png = root.prepare("/dev/dri/card0.png");
  double psnr = 0;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (psnr < 30.0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1s);
    unlink(png.c_str());
    root.writeFile("/dev/dri/card0.dump", "");
    struct stat st;
    ASSERT_TRUE(
        eventually([&] { return !root.exists("/dev/dri/card0.dump") && stat(png.c_str(), &st) == 0; }, 10000ms, 20ms));
    EXPECT_EQ(command_output("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + png + "'"),
              "1920,1080\n");
    psnr = psnrOfScreen(png, dir + "/still.h264");
  }
  EXPECT_GE(psnr, 30.0);
  kovavesk_ndi_rx_ctrl_disconnect_source();
  kovavesk_hdmitx_display_uninit();
  unsetenv("DEVICE_SIM");
}
