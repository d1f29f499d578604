// The simulated programme on an RTMP server: the daemon's layer and take
// code drives the simulated FPGA, the simulated programme capture paints
// what it shows, and the engine's programme module, encoder (on the codec
// library stand-in) and RTMP pusher publish it to nginx. ffmpeg reads
// nginx's recording: it shows the programme input's colour, and the other
// input's after a take.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "command.h"
#include "device_root.h"
#include "hdmi_frames.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "output_format.h"
#include "programme_captures.h"
#include "programme_video.h"
#include "rtmp_pusher.h"
#include "simulated_fpga_daemon.h"
#include "take.h"
#include "v4l2_port.h"
#include "v4l2_sim.h"

namespace {

constexpr int kProgrammeInput = 0, kPresetInput = 2;

bool waitFor(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms / 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return done();
}

class ProgrammeStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(enter_private_netns());
    signal(SIGPIPE, SIG_IGN);
    server = std::make_unique<NginxRtmp>();
    ASSERT_TRUE(server->running());
    root.writeFile("/usr/bin/rtmp.ini", server->url("programme") + "\n");

    old_path = quietCaptureTools(root);
    daemon.start(root, kProgrammeInput, kPresetInput);

    // The engine: output format, RTMP pusher (enabled, so the programme is
    // encoded), programme module on the simulated capture nodes.
    v4l2_use_port(&V4l2Sim_Board());
    kovavesk_monitor_output_format_init();
    rtmp_pusher_ctrl_init();
    rtmp_pusher_ctrl_enable(true);
    ASSERT_EQ(kovavesk_csi_video_init(), 0);
  }
  void TearDown() override {
    kovavesk_csi_video_uninit();
    rtmp_pusher_ctrl_uninit();
    v4l2_use_port(nullptr);
    daemon.stop();
    setenv("PATH", old_path.c_str(), 1);
  }
  // The centre colour of the last picture nginx has recorded, as ffmpeg
  // decodes it; empty before there is one.
  std::string lastCentre() {
    return command_output("ffmpeg -v quiet -i '" + server->recording("programme") +
                          "' -vf crop=16:16:952:532,scale=1:1 -f rawvideo -pix_fmt rgb24 - | tail -c 3 | od -An -tu1");
  }
  bool recordingShows(int input) {
    const Rgb want = sim_input_colour(input);
    return waitFor(
        [&] {
          int r = -1, g = -1, b = -1;
          if (sscanf(lastCentre().c_str(), "%d %d %d", &r, &g, &b) != 3) return false;
          last_seen = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
          return std::abs(r - want.r) < 20 && std::abs(g - want.g) < 20 && std::abs(b - want.b) < 20;
        },
        25000);
  }

  TempDeviceRoot root;
  std::unique_ptr<NginxRtmp> server;
  std::string old_path;
  DaemonOnSimulatedFpga daemon;
  std::string last_seen;
};

TEST_F(ProgrammeStream, NginxRecordsTheProgrammeInputThenThePresetOneAfterATake) {
  ASSERT_TRUE(recordingShows(kProgrammeInput)) << "last centre " << last_seen;
  const std::string probe = command_output(
      "ffprobe -v error -select_streams v -show_entries "
      "stream=codec_name,profile,width,height -of csv=p=0 '" +
      server->recording("programme") + "'");
  EXPECT_EQ(probe, "h264,High,1920,1080\n");

  ASSERT_EQ(Take_Execute(0), 1);
  EXPECT_TRUE(recordingShows(kPresetInput)) << "last centre " << last_seen;
}

}  // namespace
