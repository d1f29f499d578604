// The camera source end to end on a simulated node: plugged in sysfs, probed,
// captured, unplugged (one black picture) and plugged back.
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/picture_fixture.h"
#include "device_root.h"
#include "media_output_double.h"
#include "uvc_camera.h"
#include "v4l2_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Pred>
bool waitFor(Pred pred, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

void plug(const TempDeviceRoot& root) {
  std::filesystem::create_directories(root.prepare("/sys/bus/usb/devices/1-1/video4linux/video2"));
  std::filesystem::create_directory_symlink(
      "../../devices/platform/fd000000.dwc3/xhci-hcd.0.auto/usb1/1-1/video4linux/video2",
      root.prepare("/sys/class/video4linux/video2"));
}

void unplug(const TempDeviceRoot& root) {
  std::filesystem::remove_all(root.prepare("/sys/bus/usb/devices/1-1"));
  std::filesystem::remove(root.prepare("/sys/class/video4linux/video2"));
}

bool isBlack(const ShownPicture& p) {
  const size_t luma = size_t(p.width) * p.height;
  if (p.nv12.size() != luma * 3 / 2) return false;
  for (size_t i = 0; i < p.nv12.size(); i += 997)
    if (p.nv12[i] != (i < luma ? 0 : 128)) return false;
  return true;
}

TEST(UvcCameraSupervisor, PlugCaptureUnplugReplug) {
  TempDeviceRoot root;
  ScratchDir dir;
  // v4l2-ctl through PATH: a fake that logs its command line.
  const std::string bin = dir.file("bin"), log = dir.file("v4l2-ctl.log");
  std::filesystem::create_directories(bin);
  {
    std::ofstream fake(bin + "/v4l2-ctl");
    fake << "#!/bin/sh\necho \"v4l2-ctl $*\" >> " << log << "\n";
  }
  std::filesystem::permissions(bin + "/v4l2-ctl", std::filesystem::perms::owner_all);
  const std::string path = bin + ":" + getenv("PATH");
  setenv("PATH", path.c_str(), 1);

  V4l2Sim sim;
  SimNodeConfig node;
  node.node = "/dev/video2";
  node.card = "simulated camera";
  node.formats = {SimFormat{V4L2_PIX_FMT_MJPEG, {{1280, 720}, {1920, 1080}}, {sim_interval(30)}},
                  SimFormat{V4L2_PIX_FMT_H264, {{1920, 1080}}, {sim_interval(30)}}};
  sim.addNode(node);
  sim.setPaced("/dev/video2", false);
  v4l2_use_port(&sim);
  root.writeFile("/dev/video2", "");

  const std::string jpg = dir.file("f.jpg");
  ASSERT_TRUE(
      run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 -pix_fmt yuvj422p " + jpg));
  const std::vector<uint8_t> frame = read_bytes(jpg);
  output_double().reset();
  plug(root);
  kovavesk_uvc_camera_enable(true);
  EXPECT_TRUE(kovavesk_uvc_camera_is_enable());
  // The capture says so once v4l2-ctl has run, before it has opened the
  // node and set its format: both are waited for.
  const auto formatSet = [&] {
    for (const SimEvent& e : sim.events("/dev/video2"))
      if (e.kind == SimEvent::SetFormat) return true;
    return false;
  };
  ASSERT_TRUE(waitFor(
      [&] {
        return sim.openDescriptors("/dev/video2") > 0 && kovavesk_uvc_camera_is_capturing() && formatSet();
      },
      10000));
  // Equal MJPEG and H.264 rates: MJPEG at 1920x1080 is chosen.
  bool set = false;
  for (const SimEvent& e : sim.events("/dev/video2"))
    if (e.kind == SimEvent::SetFormat) {
      set = true;
      EXPECT_EQ(e.fourcc, uint32_t(V4L2_PIX_FMT_MJPEG));
      EXPECT_EQ(e.width, 1920u);
      EXPECT_EQ(e.height, 1080u);
    }
  EXPECT_TRUE(set);
  const std::string expected = "v4l2-ctl -d " + root.root() +
                               "/dev/video2 --set-fmt-video=pixelformat=JPEG --stream-mmap=1 --stream-count=3 "
                               "--stream-poll\n";
  {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
  }
  ASSERT_TRUE(waitFor(
      [&] {
        sim.feed("/dev/video2", frame.data(), frame.size());
        return output_double().pictureCount() >= 1;
      },
      10000));
  {
    ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + jpg +
                         " -vf scale=in_range=full:out_range=full -pix_fmt nv12 -f rawvideo " + jpg + ".nv12"));
    const std::vector<uint8_t> ref = read_bytes(jpg + ".nv12");
    std::lock_guard<std::mutex> l(output_double().lock);
    ASSERT_EQ(output_double().pictures[0].nv12.size(), ref.size());
    EXPECT_GT(psnr(output_double().pictures[0].nv12.data(), ref.data(), ref.size()), 35.0);
  }

  // No frames for a while: the capture thread ends with an error; the
  // supervisor shows black and starts the capture again.
  auto logText = [&] {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto blackCount = [] {
    std::lock_guard<std::mutex> l(output_double().lock);
    size_t n = 0;
    for (const ShownPicture& p : output_double().pictures) n += isBlack(p);
    return n;
  };
  ASSERT_TRUE(waitFor([&] { return logText() == expected + expected; }, 15000));
  EXPECT_EQ(blackCount(), 1u);
  ASSERT_TRUE(
      waitFor([&] { return sim.openDescriptors("/dev/video2") > 0 && kovavesk_uvc_camera_is_capturing(); }, 10000));

  // Unplugged: the node goes, the capture ends, a black picture shows. (On a
  // loaded machine the restarted capture may already have timed out once
  // more without frames, showing its own black picture first.)
  const size_t black_before_unplug = blackCount();
  SimFaults gone;
  gone.missing = true;
  gone.dqbuf_errno = ENODEV;
  sim.setFaults("/dev/video2", gone);
  unplug(root);
  sim.feed("/dev/video2", frame.data(), frame.size());
  ASSERT_TRUE(waitFor([] { return !kovavesk_uvc_camera_is_capturing(); }, 15000));
  ASSERT_TRUE(waitFor([&] { return sim.openDescriptors("/dev/video2") == 0; }, 15000));
  EXPECT_GT(blackCount(), black_before_unplug);
  {
    std::lock_guard<std::mutex> l(output_double().lock);
    ASSERT_FALSE(output_double().pictures.empty());
    EXPECT_TRUE(isBlack(output_double().pictures.back()));
  }
  const std::string before_replug = logText();

  // Plugged back: a new capture with the same format and the same command.
  sim.setFaults("/dev/video2", SimFaults{});
  sim.clearEvents("/dev/video2");
  plug(root);
  ASSERT_TRUE(waitFor(
      [&] {
        return sim.openDescriptors("/dev/video2") > 0 && kovavesk_uvc_camera_is_capturing() && formatSet();
      },
      10000));
  for (const SimEvent& e : sim.events("/dev/video2"))
    if (e.kind == SimEvent::SetFormat) {
      EXPECT_EQ(e.width, 1920u);
    }
  EXPECT_EQ(logText(), before_replug + expected);
  kovavesk_uvc_camera_enable(false);
  EXPECT_FALSE(kovavesk_uvc_camera_is_enable());
  EXPECT_EQ(sim.openDescriptors("/dev/video2"), 0);
  v4l2_use_port(nullptr);
}

}  // namespace
