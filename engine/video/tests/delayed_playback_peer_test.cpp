// Delayed replay end to end on the real decoder and the HDMI output's ring on
// the simulated card: units made by ffmpeg and libx264 are pushed at the
// programme rate, the screen is dumped, and ffmpeg's own decode of every unit
// tells which one the screen shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "command.h"
#include "delayed_playback.h"
#include "device_root.h"
#include "file_bytes.h"
#include "hdmitx_display.h"
#include "media_fixture.h"

using namespace std::chrono_literals;

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 60;

template <typename F>
bool eventually(F&& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The luma the display showed, from its RGB dump (grey pictures: R = G = B).
std::vector<uint8_t> screenLuma(const std::string& png) {
  const std::string raw = png + ".rgb";
  EXPECT_EQ(run_command("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + png +
                        "' -f rawvideo -pix_fmt rgb24 '" + raw + "'")
                .status,
            0);
  const std::vector<uint8_t> rgb = file_bytes(raw);
  std::vector<uint8_t> y;
  if (rgb.size() != size_t(kW) * kH * 3) return y;
  y.resize(size_t(kW) * kH);
  for (size_t i = 0; i < y.size(); ++i) {
    const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    y[i] = uint8_t(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255));
  }
  return y;
}

// The luma PSNR of the screen against ffmpeg's decode of each unit in turn.
std::vector<double> psnrByUnit(const std::vector<uint8_t>& screen, const std::string& h264) {
  std::vector<double> out;
  FILE* pipe = popen(
      ("ffmpeg -nostdin -hide_banner -loglevel error -i '" + h264 + "' -f rawvideo -pix_fmt yuv420p - 2>/dev/null")
          .c_str(),
      "r");
  if (!pipe) return out;
  std::vector<uint8_t> frame(size_t(kW) * kH * 3 / 2);
  while (fread(frame.data(), 1, frame.size(), pipe) == frame.size()) {
    double sum = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
      const double d = double(screen[i]) - frame[i];
      sum += d * d;
    }
    const double mse = sum / double(screen.size());
    out.push_back(mse == 0 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse));
  }
  pclose(pipe);
  return out;
}

}  // namespace

TEST(DelayedPlaybackPeer, TheScreenShowsTheUnitOneDelayBehindTheNewest) {
  setenv("DEVICE_SIM", "1", 1);
  TempDeviceRoot root;
  root.writeFile("/dev/dri/card0", "");
  ASSERT_EQ(kovavesk_hdmitx_display_init(), 0);
  ASSERT_TRUE(eventually([] { return kovavesk_hdmitx_display_is_connected(); }, 10s));

  // Grey ramps moving 37 levels a frame: every unit differs from its
  // neighbours all over the picture, and none repeats within the clip's 180
  // units (the ramp's period is 211). Levels stay inside 20-230, so the
  // scaler's overshoot at a ramp's edge is not clipped on screen. Every unit
  // is a key unit: a machine too slow to decode in real time drops units from
  // the full queue, which must not leave the shown picture undecodable.
  const std::unique_ptr<MediaFixture> clip(
      MediaFixture::make(kW, kH, kFps, 3, 0, "keyint=1",
                         "color=c=gray:size=480x270:rate=60,geq=lum='mod(X*2+Y+N*37,211)+20':cb=128:cr=128,"
                         "scale=1920:1080"));
  ASSERT_EQ(clip->video_units.size(), 180u);

  delayed_playback_init();
  ASSERT_EQ(delay_playback_set_seconds(1), 1);
  delayed_playback_enabled(true);
  ASSERT_TRUE(delayed_playback_is_enabled());

  // The programme: one unit every 1/60 s.
  std::atomic<int> pushed{0};
  std::atomic<bool> stop{false};
  std::thread programme([&] {
    auto due = std::chrono::steady_clock::now();
    for (const auto& unit : clip->video_units) {
      if (stop) break;
      delayed_playback_push_video_queue(unit.data(), int(unit.size()));
      ++pushed;
      due += std::chrono::microseconds(1000000 / kFps);
      std::this_thread::sleep_until(due);
    }
  });

  // One second of delay, then the display fills its ring before it shows.
  ASSERT_TRUE(eventually([&] { return pushed >= 170; }, 20s));
  const std::string png = root.prepare("/dev/dri/card0.png");
  const int newest = pushed;
  root.writeFile("/dev/dri/card0.dump", "");
  struct stat st;
  const bool dumped =
      eventually([&] { return !root.exists("/dev/dri/card0.dump") && stat(png.c_str(), &st) == 0; }, 5s);
  stop = true;
  programme.join();
  delayed_playback_enabled(false);
  delayed_playback_uninit();
  kovavesk_hdmitx_display_uninit();
  unsetenv("DEVICE_SIM");
  ASSERT_TRUE(dumped);

  const std::vector<uint8_t> screen = screenLuma(png);
  ASSERT_EQ(screen.size(), size_t(kW) * kH);
  const std::vector<double> psnr = psnrByUnit(screen, clip->h264_path);
  ASSERT_EQ(psnr.size(), clip->video_units.size());
  std::vector<int> matches;
  for (size_t i = 0; i < psnr.size(); ++i)
    if (psnr[i] > 40) matches.push_back(int(i));
  const auto best = std::max_element(psnr.begin(), psnr.end());
  ASSERT_EQ(matches.size(), 1u) << "units above 40 dB; best " << *best << " at " << (best - psnr.begin()) << " newest "
                                << newest;
  // At least the delay behind the newest unit (59 units at 60 a second; the
  // dump can come up to 100 ms after the request), and no more than the
  // delay plus the display's ring behind it.
  const int shown = matches[0];
  RecordProperty("units_behind_newest", newest - shown);
  EXPECT_LE(shown, newest - 59 + 6) << "newest " << newest;
  EXPECT_GE(shown, newest - 59 - 120) << "newest " << newest;
}
