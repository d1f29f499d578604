// An H.264 camera: units through the decoder instance, the decoder's padded
// 1920 x 1088 frames cut to the camera's 1920 x 1080 before the output.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "codec_test_support.h"
#include "core/tests/picture_fixture.h"
#include "device_root.h"
#include "media_output_double.h"
#include "uvc_camera.h"
#include "v4l2_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(UvcCameraH264, PaddedRowsAreCutBeforeTheOutput) {
  TempDeviceRoot root;
  ScratchDir dir;
  const std::string bin = dir.file("bin");
  std::filesystem::create_directories(bin);
  write_bytes(bin + "/v4l2-ctl", "#!/bin/sh\n", 10);
  std::filesystem::permissions(bin + "/v4l2-ctl", std::filesystem::perms::owner_all);
  const std::string path = bin + ":" + getenv("PATH");
  setenv("PATH", path.c_str(), 1);

  const std::string stream = dir.file("cam.h264");
  ASSERT_TRUE(
      run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 4 -c:v libx264 "
               "-preset ultrafast -bsf:v h264_metadata=aud=insert -f h264 " +
               stream));
  const std::vector<Bytes> units = access_units(read_bytes(stream));
  ASSERT_EQ(units.size(), 4u);

  V4l2Sim sim;
  SimNodeConfig node;
  node.node = "/dev/video3";
  node.formats = {SimFormat{V4L2_PIX_FMT_H264, {{1920, 1080}}, {sim_interval(30)}}};
  sim.addNode(node);
  sim.setPaced("/dev/video3", false);
  v4l2_use_port(&sim);
  root.writeFile("/dev/video3", "");
  std::filesystem::create_directories(root.prepare("/sys/bus/usb/devices/1-1/video4linux/video3"));
  std::filesystem::create_directory_symlink("../../devices/platform/fd000000.dwc3/usb1/1-1/video4linux/video3",
                                            root.prepare("/sys/class/video4linux/video3"));
  output_double().reset();
  kovavesk_uvc_camera_enable(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Each unit fed until the gate and the decoder take it; the first picture comes from the first unit.
  while (output_double().pictureCount() == 0 && std::chrono::steady_clock::now() < end) {
    for (const Bytes& u : units) {
      sim.feed("/dev/video3", u.data(), u.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
  }
  kovavesk_uvc_camera_enable(false);
  v4l2_use_port(nullptr);
  ASSERT_GE(output_double().pictureCount(), 1u);
  ASSERT_TRUE(
      run_tool("ffmpeg -hide_banner -y -i " + stream + " -frames:v 1 -pix_fmt nv12 -f rawvideo " + stream + ".nv12"));
  const Bytes ref = read_bytes(stream + ".nv12");
  std::lock_guard<std::mutex> l(output_double().lock);
  const ShownPicture& shown = output_double().pictures[0];
  ASSERT_EQ(shown.nv12.size(), ref.size());
  // testsrc2 changes little between its first frames; a picture squeezed from 1088 rows would be far off.
  EXPECT_GT(psnr(shown.nv12.data(), ref.data(), ref.size()), 35.0);
}

}  // namespace
