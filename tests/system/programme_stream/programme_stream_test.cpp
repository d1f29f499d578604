// The simulated programme on an RTMP server: the daemon's layer and take
// code drives the simulated FPGA, the simulated programme capture paints
// what it shows, and the engine's programme module, encoder (on the codec
// library stand-in) and RTMP pusher publish it to nginx. ffmpeg reads
// nginx's recording: it shows the programme input's colour, and the other
// input's after a take.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "command.h"
#include "device_root.h"
#include "hdmi_frames.h"
#include "media_stamps.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "output_format.h"
#include "programme_captures.h"
#include "programme_video.h"
#include "recording_control.h"
#include "rtmp_pusher.h"
#include "simulated_fpga_daemon.h"
#include "take.h"
#include "udisk_ctrl.h"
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

  int streamedPictures() {
    return std::atoi(command_output("ffprobe -v error -select_streams v -count_packets -show_entries "
                                    "stream=nb_read_packets -of csv=p=0 '" +
                                    server->recording("programme") + "'")
                         .c_str());
  }
  // One USB disk, as the df stand-in lists it.
  void plugDisk() {
    root.writeFile("/host-bin/df",
                   "#!/bin/sh\necho '/dev/sda1 30G 1.0G 29G 4% " + root.root() + "/media/udisk/sda1'\n");
    chmod((root.root() + "/host-bin/df").c_str(), 0755);
    std::filesystem::create_directories(root.root() + "/media/udisk/sda1");
    udisk_ctrl_get_mount_udisk_info();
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

TEST_F(ProgrammeStream, ACustomOutputFormatKeepsTheProgrammeStreamedAndRecorded) {
  ASSERT_TRUE(recordingShows(kProgrammeInput)) << "last centre " << last_seen;
  // The daemon writes 124 (the custom timing) as three digits.
  root.writeFile("/usr/sddata/out_format.sav", "124");
  // The output format reads as what the capture delivers.
  ASSERT_TRUE(waitFor(
      [] {
        int w = 0, h = 0;
        float fps = 0;
        kovavesk_get_output_format(&w, &h, &fps);
        return w == 1920 && h == 1080 && fps == 60.0f;
      },
      5000));
  const int before = streamedPictures();
  ASSERT_TRUE(waitFor([&] { return streamedPictures() > before + 60; }, 15000)) << "the stream goes on";

  plugDisk();
  ASSERT_NE(kovavesk_start_record_media_file(1920, 1080, 60, 2, 48000), nullptr);
  const std::string file = kovavesk_get_current_media_file_name();
  const std::string pictures =
      "ffprobe -v error -select_streams v -count_packets -show_entries "
      "stream=nb_read_packets -of csv=p=0 '" +
      file + "'";
  EXPECT_TRUE(waitFor([&] { return std::atoi(command_output(pictures).c_str()) > 60; }, 20000))
      << "the recording takes the programme";
  kovavesk_stop_record_media_file();
  EXPECT_EQ(command_output("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height "
                           "-of csv=p=0 '" +
                           file + "'"),
            "h264,1920,1080\n");
  EXPECT_EQ(decode_errors(file), "") << "it plays";
}

}  // namespace
