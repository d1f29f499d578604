// The webcam end to end on the simulated gadget: an independent Python USB
// host negotiates, plugs in and streams; this process feeds programme
// pictures the way the capture and the encoder do. ffmpeg compares the MJPEG
// pictures with the source; ffprobe decodes the H.264 the host kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "fourcc.h"
#include "rkmpp_encoder.h"
#include "uvc_ctrl.h"
#include "uvc_sim.h"

namespace {

using namespace std::chrono_literals;
// Both feed branches ask for exactly this size, so a host that negotiates another one gets no
// pictures.
constexpr int W = 1920, H = 1080;
constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');

// A programme picture with edges, gradients and colour.
std::vector<uint8_t> source_picture() {
  // NV12 holds a full-size luma plane, then interleaved U and V at half size in both directions:
  // 1920 * 1080 * 3 / 2 = 3110400 bytes.
  std::vector<uint8_t> p(size_t(W) * H * 3 / 2);
  // The sum peaks at 16 + 199 + 20 = 235, so it cannot wrap in a byte. Every other 240-pixel band
  // is raised by 20, which gives the vertical edges.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) p[size_t(y) * W + x] = uint8_t(16 + ((x / 8 + y / 6) % 200) + ((x / 240) % 2) * 20);
  uint8_t* uv = p.data() + size_t(W) * H;
  // U climbs from left to right and V from top to bottom, both from 64 to 191: the last column
  // gives 64 + 959 * 128 / 960 = 191.
  for (int y = 0; y < H / 2; ++y)
    for (int x = 0; x < W / 2; ++x) {
      uv[size_t(y) * W + 2 * x] = uint8_t(64 + (x * 128) / (W / 2));
      uv[size_t(y) * W + 2 * x + 1] = uint8_t(64 + (y * 128) / (H / 2));
    }
  return p;
}

// The feeder only pushes raw pictures into the encoder; the encoded ones reach the webcam through
// this callback.
int encoder_callback(unsigned char* data, int length, int, int width, int height) {
  uvc_gadget_ctrl_copy_to_uvc_buffer(data, width, height, length, FOURCC_H264);
  return 0;
}

class UvcSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DEVICE_SIM", "1", 1);
    root_.writeFile("/sys/class/video4linux/video2/name", "uvc gadget\n");
    root_.writeFile("/sys/kernel/config/usb_gadget/rockchip/functions/uvc.gs6/streaming/bInterfaceNumber", "1\n");
    root_.writeFile("/dev/dri/card0", "");
    source_ = source_picture();
    std::ofstream(root_.root() + "/source.nv12", std::ios::binary)
        .write(reinterpret_cast<const char*>(source_.data()), std::streamsize(source_.size()));
    UvcSim_Board().listen();
    uvc_gadget_ctrl_init();
    // Up to 500 waits of 10 ms, about 5 s, for the node to be opened. If it is not, SetUp ends
    // before the feeder exists and TearDown still runs, hence its joinable check.
    for (int i = 0; i < 500 && !UvcSim_Board().nodeOpen(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(UvcSim_Board().nodeOpen());
    feeder_ = std::thread([this] { feed(); });
  }

  void TearDown() override {
    // The feeder uses both the encoder and the gadget, so it has to end first; after the join
    // encoder_ can be read without a lock. The encoder goes before the gadget because its callback
    // copies into the gadget's buffers.
    run_ = false;
    if (feeder_.joinable()) feeder_.join();
    if (encoder_ >= 0) rkmpp_encoder_api_uninit(encoder_);
    uvc_gadget_ctrl_uninit();
    UvcSim_Board().stopListening();
  }

  // 30 pictures a second while a host streams: raw ones through the FIFO
  // (every second one for MJPEG), encoded ones through the encoder.
  void feed() {
    unsigned frame = 0;
    while (run_) {
      // Zeros match neither branch, so nothing is fed unless the gadget reports a 1920x1080 MJPEG
      // or H.264 format.
      int w = 0, h = 0, fps = 0;
      uint32_t fourcc = 0;
      uvc_gadget_ctrl_get_video_width_height_fps_format(&w, &h, &fps, &fourcc);
      if (fourcc == FOURCC_MJPG && w == W && h == H && frame % 2 == 1) {
        if (unsigned char* slot =
                uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(nullptr, int(source_.size()), W, H, FOURCC_NV12)) {
          memcpy(slot, source_.data(), source_.size());
          uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
        }
      } else if (fourcc == FOURCC_H264 && w == W && h == H) {
        // Created on the first H.264 round; while the handle stays negative, later rounds try
        // again.
        if (encoder_ < 0)
          encoder_ = rkmpp_encoder_api_init(W, H, 30, FOURCC_NV12, RKMPP_CODING_AVC, 4000, 30, 0, 0, encoder_callback);
        unsigned char* slot = nullptr;
        if (encoder_ >= 0 && rkmpp_encoder_api_push_video_data_to_buf_fifo_start(encoder_, &slot, int(source_.size()),
                                                                                  W, H, FOURCC_NV12) >= 0) {
          memcpy(slot, source_.data(), source_.size());
          // Only the copy in the slot changes, not source_: frame 2 flips byte 74, and the modulo
          // keeps the index inside the luma plane.
          slot[(frame * 37) % (W * H)] ^= 0xFF;  // pictures that differ
          rkmpp_encoder_api_push_video_data_to_buf_fifo_end(encoder_);
        }
      }
      ++frame;
      std::this_thread::sleep_for(33ms);
    }
  }

  // Blocks until the Python host exits. The status check is an EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  std::string host(const std::string& format, const std::string& out, int pictures) {
    const std::string cmd = "python3 '" KV_UVC_HOST "' '" + root_.root() + "/dev/uvc_host' " + format + " '" + out +
                            "' --pictures " + std::to_string(pictures) + " 2>&1";
    CommandResult r = run_command(cmd);
    EXPECT_EQ(0, r.status) << r.output;
    return r.output;
  }

  TempDeviceRoot root_;
  std::vector<uint8_t> source_;
  std::atomic<bool> run_{true};
  std::thread feeder_;
  int encoder_ = -1;
};

TEST_F(UvcSystem, MjpegPicturesMatchTheSourceWithRisingCounters) {
  const std::string out = root_.root() + "/mjpeg";
  const std::string log = host("mjpeg", out, 5);
  std::regex counter_line("picture (\\d+) counter (\\d+)");
  std::vector<long> counters;
  for (std::sregex_iterator it(log.begin(), log.end(), counter_line), end; it != end; ++it)
    counters.push_back(std::stol((*it)[2]));
  ASSERT_EQ(5u, counters.size()) << log;
  for (size_t i = 1; i < counters.size(); ++i) EXPECT_GT(counters[i], counters[i - 1]) << log;
  for (int i = 0; i < 5; i += 2) {
    char name[16];
    snprintf(name, sizeof name, "/%04d.jpg", i);
    // The raw source is input 0 and the JPEG input 1, converted to NV12 so that both sides compare
    // alike. ffmpeg reports on stderr, hence the redirect.
    const std::string psnr = command_output(
        "ffmpeg -hide_banner -nostats -f rawvideo -pix_fmt nv12 -s 1920x1080 -i '" + root_.root() +
        "/source.nv12' -i '" + out + name + "' -lavfi '[1:v]format=nv12[b];[0:v][b]psnr' -f null - 2>&1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(psnr, m, std::regex("average:([0-9.]+|inf)"))) << psnr;
    // Identical pictures give inf; JPEG is lossy, so an average of 30 dB is enough.
    EXPECT_TRUE(m[1] == "inf" || std::stod(m[1]) >= 30.0) << psnr;
  }
}

TEST_F(UvcSystem, H264StreamIsDecodable) {
  const std::string out = root_.root() + "/stream.h264";
  host("h264", out, 20);
  const std::string probe = command_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                           "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                                           out + "' 2>&1");
  std::smatch m;
  // A good line reads h264,1920,1080,20; one without a numeric frame count fails here, before stoi
  // sees it.
  ASSERT_TRUE(std::regex_search(probe, m, std::regex("h264,1920,1080,(\\d+)"))) << probe;
  EXPECT_GE(std::stoi(m[1]), 10) << probe;
}

}  // namespace
