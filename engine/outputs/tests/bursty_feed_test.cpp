// The programme arriving in bursts, as an encoder and an audio thread that
// caught up hand it over: pictures with their sound in groups pushed within
// one millisecond, and a stall of half a second now and then. Every copy the
// device makes (FLV and MP4 recordings, nginx's copy of the stream) must
// still have strictly rising stamps per track, and ffmpeg remuxes each to
// MP4 without a word at "-v error".
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "command.h"
#include "device_root.h"
#include "media_fixture.h"
#include "media_stamps.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "record_ctrl.h"
#include "rtmp_packetiser.h"
#include "rtmp_pusher.h"

namespace {

using namespace std::chrono_literals;

constexpr int kGroup = 4;       // pictures a burst
constexpr auto kStall = 500ms;  // after every kStallEvery pictures
constexpr int kStallEvery = 60;
constexpr int kPictures = 3 * kStallEvery;

// Feeds the clip from its key frame: kGroup pictures and the AAC frames
// that belong to them within one millisecond, then nothing for as long as
// they last; every kStallEvery pictures nothing for kStall as well. Once the
// sound alone is held up for a second and then comes all at once, as from an
// audio thread that caught up.
template <typename Video, typename Audio>
void feedInBursts(const MediaFixture& clip, Video video, Audio audio) {
  const auto period = std::chrono::microseconds(1000000 / clip.fps);
  const int sound_held_from = kStallEvery + kGroup, sound_held_until = sound_held_from + clip.fps;
  size_t a = 0;
  auto due = std::chrono::steady_clock::now();
  for (int n = 0; n < kPictures; n += kGroup) {
    for (int i = n; i < n + kGroup; ++i) {
      const auto& unit = clip.video_units[size_t(i) % clip.video_units.size()];
      video(unit.data(), uint32_t(unit.size()));
      if (i >= sound_held_from && i < sound_held_until) continue;
      for (; a * 1024 * size_t(clip.fps) < size_t(i + 1) * 48000; ++a) {
        const auto& f = clip.aac_frames[a % clip.aac_frames.size()];
        audio(f.data(), uint32_t(f.size()));
      }
    }
    due += period * kGroup;
    if ((n + kGroup) % kStallEvery == 0) due += kStall;
    std::this_thread::sleep_until(due);
  }
}

int videoPackets(const std::string& file) {
  return std::atoi(command_output("ffprobe -v error -select_streams v -count_packets -show_entries "
                                  "stream=nb_read_packets -of csv=p=0 '" +
                                  file + "'")
                       .c_str());
}

class BurstyRecording : public ::testing::TestWithParam<bool> {};

// The stamps of the stream's audio and video frames as they were sent (the
// sequence headers, which share their key frame's stamp, left out). Every
// 30th video frame the link is held up for 200 ms after sending it, as by a
// server slow to take it: what waited meanwhile goes out back to back.
std::vector<uint32_t> g_stamps[2];

void observeAndHoldUp(const char*, uint8_t type, const uint8_t* body, uint32_t size, uint32_t timestamp, int result) {
  if ((type != 8 && type != 9) || size < 2 || body[1] == 0 || result <= 0) return;
  std::vector<uint32_t>& stamps = g_stamps[type == 9];
  stamps.push_back(timestamp);
  if (type == 9 && stamps.size() % 30 == 0) std::this_thread::sleep_for(200ms);
}

// Where a track's stamps fail to rise; empty when they always do.
std::string notRising(const std::vector<uint32_t>& stamps) {
  for (size_t i = 1; i < stamps.size(); ++i)
    if (stamps[i] <= stamps[i - 1])
      return "frame " + std::to_string(i) + ": " + std::to_string(stamps[i]) + " after " +
             std::to_string(stamps[i - 1]);
  return "";
}

}  // namespace

TEST_P(BurstyRecording, RemuxesWithoutAnError) {
  const bool flv = GetParam();
  const MediaFixture& clip = MediaFixture::get();
  TempDeviceRoot root;
  const std::string path = root.root() + (flv ? "/bursty.flv" : "/bursty.mp4");
  record_ctrl_set_record_flv_or_mp4(flv);
  _RecordCtrl* r = record_ctrl_start_record(path.c_str(), clip.width, clip.height, clip.fps, 2, 48000, 0);
  ASSERT_NE(r, nullptr);
  feedInBursts(
      clip, [&](const uint8_t* d, uint32_t n) { record_ctrl_packet_video(r, d, n); },
      [&](const uint8_t* d, uint32_t n) { record_ctrl_packet_audio(r, d, n); });
  record_ctrl_stop_record(r);
  EXPECT_EQ(videoPackets(path), kPictures);
  EXPECT_EQ(decode_stamps_not_rising(path), "");
  EXPECT_EQ(remux_errors(path), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, BurstyRecording, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Flv" : "Mp4"); });

TEST(BurstyStream, NginxsCopyRemuxesWithoutAnError) {
  ASSERT_TRUE(enter_private_netns());
  signal(SIGPIPE, SIG_IGN);
  const MediaFixture& clip = MediaFixture::get();
  TempDeviceRoot root;
  NginxRtmp server;
  ASSERT_TRUE(server.running());
  const std::string url = server.url("bursty");
  root.writeFile("/usr/bin/rtmp.ini", url + "\n");
  rtmp_pusher_set_packet_observer(observeAndHoldUp);
  rtmp_pusher_ctrl_init();
  rtmp_pusher_ctrl_enable(true);
  for (int i = 0; i < 500 && rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()) != 2; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()), 2);
  feedInBursts(clip, rtmp_pusher_ctrl_push_h26x_data_v2, rtmp_pusher_ctrl_push_aac_data_v2);
  std::this_thread::sleep_for(300ms);  // the last units reach nginx
  rtmp_pusher_ctrl_uninit();
  rtmp_pusher_set_packet_observer(nullptr);
  EXPECT_EQ(notRising(g_stamps[0]), "") << "audio";
  EXPECT_EQ(notRising(g_stamps[1]), "") << "video";
  const std::string copy = server.recording("bursty");
  EXPECT_GT(videoPackets(copy), kPictures / 2);
  EXPECT_EQ(decode_stamps_not_rising(copy), "");
  EXPECT_EQ(remux_errors(copy), "");
}
