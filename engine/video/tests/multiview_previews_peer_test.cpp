// The multiview previews judged from outside: ffmpeg's crop, scale and RGB
// conversion of the same NV12 frame is the reference for every ring picture,
// ffprobe reads the preview JPEG. Then the whole path on the simulated board,
// started through the engine's video start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "file_bytes.h"
#include "fourcc.h"
#include "fpga_state.h"
#include "hdmi_frames.h"
#include "multiview_previews.h"
#include "output_format.h"
#include "v4l2_sim.h"

namespace {

constexpr double kMinPsnr = 35.0;

// Smooth but busy content: a wrong crop origin or size shows at once. Sums of
// separable waves, from per-row and per-column tables.
std::vector<uint8_t> testFrame(int w, int h) {
  std::vector<uint8_t> f(size_t(w) * h * 3 / 2);
  // Steps are measured on a 1280-wide grid: column 960 of a 1920 frame and column 640 of a 1280
  // frame both sample position 640.
  const double s = 1280.0 / w;  // the same picture at both sizes
  auto table = [](int n, double step, double period, double (*fn)(double)) {
    std::vector<double> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) t[size_t(i)] = fn(i * step / period);
    return t;
  };
  // The declared pointer type picks the double overload of std::sin and std::cos.
  double (*sn)(double) = std::sin;
  double (*cs)(double) = std::cos;
  const auto sx23 = table(w, s, 23, sn), cy17 = table(h, s, 17, cs);
  const auto sx160 = table(w, s, 160, sn), cx160 = table(w, s, 160, cs);
  const auto sy80 = table(h, s, 80, sn), cy80 = table(h, s, 80, cs);
  // The second bracket has the form sin a cos b + cos a sin b, which is sin(a + b): a diagonal
  // wave bounded by 1. Luma therefore stays within 126 - 90 = 36 and 126 + 90 = 216, and the cast
  // to uint8_t cannot wrap.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f[size_t(y) * w + x] = uint8_t(126 + 50 * sx23[size_t(x)] * cy17[size_t(y)] +
                                     40 * (sx160[size_t(x)] * cy80[size_t(y)] + cx160[size_t(x)] * sy80[size_t(y)]));
  // Chroma has half the samples each way, so its step is doubled: chroma column 320 lies at the
  // same place as luma column 640. Both components stay within 128 - 45 = 83 and 128 + 45 = 173.
  const int cw = w / 2, ch = h / 2;
  const auto sx90 = table(cw, 2 * s, 90, sn), cx90 = table(cw, 2 * s, 90, cs);
  const auto sy130 = table(ch, 2 * s, 130, sn), cy130 = table(ch, 2 * s, 130, cs);
  const auto sx110 = table(cw, 2 * s, 110, sn), cx110 = table(cw, 2 * s, 110, cs);
  const auto sy70 = table(ch, 2 * s, 70, sn), cy70 = table(ch, 2 * s, 70, cs);
  uint8_t* uv = f.data() + size_t(w) * h;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      const size_t i = size_t(x), j = size_t(y);
      // A chroma row holds w / 2 pairs of U then V, so its stride is w bytes, the same as a luma
      // row.
      uv[j * w + 2 * i] = uint8_t(128 + 45 * (sx90[i] * cy130[j] + cx90[i] * sy130[j]));
      uv[j * w + 2 * i + 1] = uint8_t(128 + 45 * (cx110[i] * cy70[j] + sx110[i] * sy70[j]));
    }
  return f;
}

std::vector<uint8_t> readAll(const std::string& path) { return file_bytes(path); }

// Both buffers must hold n bytes and n must not be zero; callers compare the sizes first.
double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  const double mse = sum / double(n);
  // Identical pictures would divide by zero, so they get a fixed 99 dB, well above the limit.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class MultiviewPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    root.prepare(kPreviewJpegFile);  // the device's /tmp
    multiview_buffers_init();
    kovavesk_dvp_video_enable_pvw_to_jpeg(true);
    dir = root.root();
  }
  void TearDown() override {
    // Mode 0 stores no pictures, so it is set before the buffers are released. The mode is not a
    // member of the fixture and would otherwise carry over into the next test.
    kovavesk_qt_display_set_mode_crop_pvw_image(0);
    multiview_buffers_uninit();
  }
  // ffmpeg's pictures of one NV12 frame, one per filter chain, as R, G, B
  // bytes: one ffmpeg run with an output per chain.
  std::vector<std::vector<uint8_t>> references(const std::string& nv12_file, int w, int h,
                                               const std::vector<std::string>& chains) {
    // For two chains A and B the graph becomes [0:v]split=2[in0][in1];[in0]A[out0];[in1]B[out1],
    // and output i is written to ref<i>.rgb.
    std::string graph = "[0:v]split=" + std::to_string(chains.size());
    for (size_t i = 0; i < chains.size(); ++i) graph += "[in" + std::to_string(i) + "]";
    std::string outputs;
    for (size_t i = 0; i < chains.size(); ++i) {
      graph += ";[in" + std::to_string(i) + "]" + chains[i] + "[out" + std::to_string(i) + "]";
      outputs += " -map '[out" + std::to_string(i) + "]' -f rawvideo -pix_fmt rgb24 " + dir + "/ref" +
                 std::to_string(i) + ".rgb";
    }
    // The single quotes keep the shell from acting on the brackets and semicolons of the graph.
    // 2>&1 puts ffmpeg's error text into r.output, where a failed check prints it.
    const CommandResult r =
        run_command("ffmpeg -v error -y -f rawvideo -pix_fmt nv12 -s " + std::to_string(w) + "x" + std::to_string(h) +
                    " -i " + nv12_file + " -filter_complex '" + graph + "'" + outputs + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < chains.size(); ++i) out.push_back(readAll(dir + "/ref" + std::to_string(i) + ".rgb"));
    return out;
  }
  void send(const std::vector<uint8_t>& f, int w, int h) {
    usleep(90000);  // past the 80 ms rate gate on the real clock
    kovavesk_dvp_video_frame_callback(const_cast<uint8_t*>(f.data()), int(f.size()),
                                      _Zarkeno_Video_Format_Enum{FOURCC_NV12, uint32_t(w), uint32_t(h), 60});
  }

  TempDeviceRoot root;
  std::string dir;
  // Room for one 1920 x 1080 RGB picture, the largest that is popped, so the same buffer serves
  // every window.
  std::vector<char> out = std::vector<char>(1920 * 1080 * 3);
};

TEST_F(MultiviewPeer, EveryRingPictureMatchesFfmpegOfTheSameFrame) {
  // Thumbnail origins on the 1280 x 720 grid: four in a row at y 360, the fifth below the first.
  const int xs[kThumbnails] = {0, 320, 640, 960, 0}, ys[kThumbnails] = {360, 360, 360, 360, 540};
  for (const int w : {1280, 1920}) {
    const int h = w * 9 / 16;
    const std::vector<uint8_t> frame = testFrame(w, h);
    const std::string file = dir + "/frame.nv12";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    // A 1080p frame is first brought down to 720p, so one set of crop coordinates serves both
    // sizes.
    const std::string to720 = w == 1280 ? "" : "scale=1280:720:flags=bilinear,";
    // ffmpeg's crop takes width and height before the origin: cut(640, 0, 640, 360, 744, 420)
    // gives crop=640:360:640:0 and then scale=744:420.
    auto cut = [&](int x, int y, int cw, int ch, int ow, int oh) {
      return to720 + "format=rgb24,crop=" + std::to_string(cw) + ":" + std::to_string(ch) + ":" + std::to_string(x) +
             ":" + std::to_string(y) + ",scale=" + std::to_string(ow) + ":" + std::to_string(oh) + ":flags=bilinear";
    };
    // Whole multiview, preset, programme, thumbnails 0-4; last a preset
    // window cut 4 pixels off, which must not pass.
    std::vector<std::string> chains = {w == 1920 ? "format=rgb24" : "scale=1920:1080:flags=bilinear,format=rgb24",
                                       cut(0, 0, 640, 360, 744, 420), cut(640, 0, 640, 360, 744, 420)};
    // The thumbnails take indexes 3 to 7, which puts the shifted window at 8; the judge calls and
    // refs[8] below depend on this order.
    for (int i = 0; i < kThumbnails; ++i) chains.push_back(cut(xs[i], ys[i], 320, 180, 364, 204));
    chains.push_back(cut(4, 0, 640, 360, 744, 420));
    const std::vector<std::vector<uint8_t>> refs = references(file, w, h, chains);

    // The sizes are read in the body, after the pop that fills them (an
    // argument beside the pop's call could be read before it).
    int gw = 0, gh = 0, fc = 0;
    // An empty ring returns 0 and fails the first check. That ASSERT leaves only the lambda, so
    // psnr never reads beyond a reference of another size, and the test still goes on to the next
    // picture. Expected sizes are 6220800 bytes for the whole picture, 937440 for a window and
    // 222768 for a thumbnail.
    auto judge = [&](int bytes, size_t ref, const char* what) {
      ASSERT_EQ(size_t(bytes), refs[ref].size()) << what << " at " << w;
      EXPECT_EQ(size_t(gw) * gh * 3, refs[ref].size()) << what;
      const double db = psnr(reinterpret_cast<const uint8_t*>(out.data()), refs[ref].data(), refs[ref].size());
      printf("%s from %dx%d: %.1f dB\n", what, w, h, db);
      EXPECT_GE(db, kMinPsnr) << what << " at " << w << "x" << h;
    };
    kovavesk_qt_display_set_mode_crop_pvw_image(2);
    send(frame, w, h);
    judge(kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &gw, &gh, &fc), 0, "whole multiview");

    // Mode 1 fills the window and thumbnail rings and leaves the whole ring alone, so a second
    // send is needed. That one frame feeds all seven pops that follow.
    kovavesk_qt_display_set_mode_crop_pvw_image(1);
    send(frame, w, h);
    judge(kovavesk_pop_buf_from_fifo_pgm_image_to_qt(out.data(), &gw, &gh, &fc), 2, "programme window");
    for (int i = 0; i < kThumbnails; ++i)
      judge(kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(i, out.data(), &gw, &gh, &fc), 3 + size_t(i),
            ("thumbnail " + std::to_string(i)).c_str());
    // The preset window is popped last because the shift check below still needs it in out.
    judge(kovavesk_pop_buf_from_fifo_pst_image_to_qt(out.data(), &gw, &gh, &fc), 1, "preset window");
    const double off = psnr(reinterpret_cast<const uint8_t*>(out.data()), refs[8].data(), refs[8].size());
    EXPECT_LT(off, kMinPsnr) << "the comparison must tell a 4-pixel shift apart";
  }
}

TEST_F(MultiviewPeer, FfprobeReadsThePreviewJpegAtTheCaptureSize) {
  kovavesk_qt_display_set_mode_crop_pvw_image(2);
  for (const int w : {1280, 1920}) {
    const int h = w * 9 / 16;
    const std::vector<uint8_t> frame = testFrame(w, h);
    const std::string jpeg = dir + kPreviewJpegFile;
    // A snapshot is made on every third taken frame, so three frames are enough wherever the count
    // stands; the loop stops as soon as the file is there.
    for (int i = 0; i < 3 && access(jpeg.c_str(), F_OK) != 0; ++i) send(frame, w, h);
    ASSERT_EQ(access(jpeg.c_str(), F_OK), 0) << w;
    const CommandResult r = run_command(
        "ffprobe -v error -select_streams v:0 -show_entries "
        "stream=codec_name,width,height -of csv=p=0 " +
        jpeg);
    EXPECT_EQ(r.status, 0);
    // csv=p=0 leaves out the section name, so the line is just "mjpeg,1280,720" for the smaller
    // frame.
    EXPECT_EQ(r.output, "mjpeg," + std::to_string(w) + "," + std::to_string(h) + "\n");
    // A snapshot is written only while the file is absent; if it stayed, the 1920 round would read
    // the 1280 picture again.
    unlink(jpeg.c_str());
  }
}

// The engine's video start-up runs the multiview capture on the simulated
// board: the previews show what the simulated FPGA composes.
TEST(MultiviewOnTheBoard, RunsThroughTheVideoStartUp) {
  TempDeviceRoot root;
  root.prepare(kPreviewJpegFile);
  // The explicit length keeps the trailing NUL as a third byte; the literal alone would give a
  // string of two.
  root.writeFile("/usr/sddata/pvw_format.sav", std::string("10\0", 3));
  FpgaVideoState s;
  s.output_width = 1920;
  s.output_height = 1080;
  s.bank_a_on_programme = true;  // pages 8, 9 on the programme output
  // The second value is the input shown: the checks below expect input 1 from this layer in the
  // programme pane and input 2 from layer 2 in the preset pane.
  s.layers[0] = FpgaLayerState{true, 1, 0, 0, 1920, 1080, 256};
  s.layers[2] = FpgaLayerState{true, 2, 0, 0, 1920, 1080, 256};
  ASSERT_TRUE(fpga_state_publish(s));
  // Set before start-up, because changing the environment while other threads may read it is not
  // thread-safe.
  setenv("DEVICE_SIM", "1", 1);
  kovavesk_qt_display_set_mode_crop_pvw_image(2);
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  kovavesk_video_ctrl_init();

  std::vector<char> out(1920 * 1080 * 3);
  // Tries up to 500 times, 10 ms apart, so about 5 seconds in all. It stops at the first picture,
  // which leaves out and the sizes holding exactly the one to be checked.
  auto waitFor = [&](const std::function<int()>& pop) {
    for (int i = 0; i < 500; ++i) {
      if (pop() > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  // Three bytes per pixel, rows packed: (480, 270) at width 1920 starts at byte (270 * 1920 + 480)
  // * 3 = 1556640. The margin of 8 leaves room for rounding in the colour conversion.
  auto expectColour = [&](int w, int x, int y, int input, const char* what) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.data()) + (size_t(y) * w + x) * 3;
    const Rgb c = sim_input_colour(input);
    EXPECT_NEAR(p[0], c.r, 8) << what;
    EXPECT_NEAR(p[1], c.g, 8) << what;
    EXPECT_NEAR(p[2], c.b, 8) << what;
  };
  int w = 0, h = 0, fourcc = 0;
  ASSERT_TRUE(waitFor([&] { return kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(out.data(), &w, &h, &fourcc); }));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // The large panes are 960 x 540 at this size, so their centres are at x 480 and 960 + 480 =
  // 1440.
  expectColour(1920, 480, 270, 2, "preset pane");
  expectColour(1920, 1440, 270, 1, "programme pane");
  // Centres of the 480 x 270 input panes: 540 + 135 = 675 for the upper row and 810 + 135 = 945
  // for the lower. Pane i shows input i.
  const int tx[kThumbnails] = {240, 720, 1200, 1680, 240}, ty[kThumbnails] = {675, 675, 675, 675, 945};
  for (int i = 0; i < kThumbnails; ++i) expectColour(1920, tx[i], ty[i], i, "input pane");

  kovavesk_qt_display_set_mode_crop_pvw_image(1);
  ASSERT_TRUE(waitFor([&] { return kovavesk_pop_buf_from_fifo_pgm_image_to_qt(out.data(), &w, &h, &fourcc); }));
  // The points sampled from here on are window centres: (372, 210) of 744 x 420 and (182, 102) of
  // 364 x 204.
  expectColour(744, 372, 210, 1, "programme window");
  ASSERT_TRUE(waitFor([&] { return kovavesk_pop_buf_from_fifo_pst_image_to_qt(out.data(), &w, &h, &fourcc); }));
  expectColour(744, 372, 210, 2, "preset window");
  for (int i = 0; i < kThumbnails; ++i) {
    ASSERT_TRUE(waitFor(
        [&] { return kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(i, out.data(), &w, &h, &fourcc); }));
    expectColour(364, 182, 102, i, "thumbnail");
  }
  // Waits up to about 3 seconds; if no snapshot comes, the ffprobe comparison below is what fails.
  for (int i = 0; i < 300 && !root.exists(kPreviewJpegFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const CommandResult r = run_command("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " +
                                      root.root() + kPreviewJpegFile);
  EXPECT_EQ(r.output, "mjpeg,1920,1080\n");

  kovavesk_video_ctrl_uninit();
  // Read straight after the uninit call with no wait, so that call must not return before the
  // capture device is closed.
  EXPECT_EQ(V4l2Sim_Board().openDescriptors("/dev/video0"), 0) << "closed by the supervisor on its way out";
  // Later tests in the same process would otherwise inherit the setting.
  unsetenv("DEVICE_SIM");
}

}  // namespace
