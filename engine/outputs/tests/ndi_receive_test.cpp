// The NDI receive path from scripted sources on the wire through the
// hardware decoder (the codec library, with its 16-aligned decoded strides)
// to the HDMI output's frame ring on the simulated display, and the sound to
// the HDMI output's simulated card. Pictures are read from the ring slot the
// display shows and compared with ffmpeg's own decode and scale of the same
// source by ffmpeg's psnr filter.
#include "ndi_receive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "audio_file_player.h"
#include "audio_fixtures.h"
#include "audio_samples.h"
#include "avqueue.h"
#include "command.h"
#include "hdmitx_audio.h"
#include "ndi/ndi_script.h"
#include "ndi_discovery.h"
#include "ndi_h264_head.h"
#include "ndi_real_outputs.h"
#include "ndi_rx_output.h"
#include "ndi_testkit.h"

using namespace std::chrono_literals;
using ndi_outputs::RealOutputs;
using ndi_outputs::RingFrame;
using ndi_script::Source;

namespace {

// A still picture of ffmpeg's test pattern as an H.264 clip: every frame
// shows the same picture, so any shown frame can be compared with frame 0.
struct StillClip {
  std::string dir, h264;
};
StillClip stillClip(int width, int height, bool detailed = true) {
  StillClip c;
  c.dir = temp_dir();
  c.h264 = c.dir + "/still.h264";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string encode =
      " -frames:v 10 -c:v libx264 -preset ultrafast -qp 18 -pix_fmt yuv420p -bf 0 -g 5 -f h264 '" + c.h264 + "'";
  const std::string cmd =
      detailed
          ? "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                ":rate=1 -frames:v 1 '" + c.dir +
                "/still.png' && ffmpeg -nostdin -hide_banner -loglevel error -y "
                "-loop 1 -framerate 30 -i '" +
                c.dir + "/still.png'" + encode
          : "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=black:s=" + size + ":r=30" + encode;
  EXPECT_EQ(run_command(cmd + " 2>&1").status, 0);
  return c;
}

// ffmpeg's psnr of the shown 1920x1080 NV12 picture against ffmpeg's decode
// of the clip's first frame scaled to 1920x1080; inf for identical pictures.
double psnrAgainstFfmpeg(const StillClip& clip, const std::vector<uint8_t>& shown) {
  const std::string shown_path = clip.dir + "/shown.nv12", ref = clip.dir + "/ref.nv12";
  std::ofstream(shown_path, std::ios::binary).write(reinterpret_cast<const char*>(shown.data()), long(shown.size()));
  EXPECT_EQ(run_command("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + clip.h264 +
                        "' -frames:v 1 -vf scale=1920:1080:flags=bilinear -pix_fmt nv12 -f rawvideo '" + ref + "' 2>&1")
                .status,
            0);
  const std::string out =
      command_output("ffmpeg -nostdin -hide_banner -f rawvideo -pix_fmt nv12 -s 1920x1080 -i '" + shown_path +
                     "' -f rawvideo -pix_fmt nv12 -s 1920x1080 -i '" + ref + "' -lavfi psnr -f null - 2>&1");
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("average:(inf|[0-9.]+)"))) {
    ADD_FAILURE() << out;
    return 0;
  }
  return m[1] == "inf" ? INFINITY : std::stod(m[1]);
}

class NdiReceive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!outputs_) outputs_ = std::make_unique<RealOutputs>();
    kovavesk_ndi_rx_audio_set_volume(24);
  }
  void TearDown() override { kovavesk_ndi_rx_ctrl_disconnect_source(); }
  int64_t frames() const { return outputs_->framesPushed(); }

  // Makes the source known to the receive side and connects to it; waits
  // until the receiver (and, for a source without PTZ, the PTZ probe) is on.
  void connect(Source& src, const std::string& name, int receivers = 2) {
    ASSERT_GE(ndi_find_source(2, 30), 1);
    ASSERT_TRUE(eventually([&] { return src.connections() == 0; })) << "the discovery's probes let go";
    ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>(name.c_str())), 1);
    ASSERT_TRUE(eventually([&] { return src.connections() >= receivers; }));
  }

  std::unique_ptr<RealOutputs> outputs_;
};

}  // namespace

struct FitCase {
  int width, height;
  bool shown;
  double min_psnr;
  bool in_place;  // shown from the decoder's buffers, as decoded
};

class NdiReceiveFit : public NdiReceive, public ::testing::WithParamInterface<FitCase> {};

TEST_P(NdiReceiveFit, H264SourcesAreFittedToTheOutputInOneSlotOfItsSize) {
  const FitCase c = GetParam();
  const StillClip clip = stillClip(c.width, c.height, c.shown);
  const int64_t in_place = outputs_->framesShownInPlace();
  Source src("Fit source");
  ASSERT_TRUE(src.playH264File(clip.h264, c.width, c.height, 30));
  connect(src, "Fit source");
  if (!c.shown) {
    ASSERT_TRUE(eventually([&] { return src.unitsPlayed() >= 10; }));
    EXPECT_EQ(frames(), 0) << "nothing of a picture this big is shown";
    return;
  }
  ASSERT_TRUE(eventually([&] { return frames() >= 3; }));
  const RingFrame f = outputs_->lastFrame();
  EXPECT_EQ(f.width, 1920);
  EXPECT_EQ(f.height, 1080);
  EXPECT_EQ(f.fourcc, 0x3231564E);  // "NV12"
  EXPECT_EQ(f.stamp, 0u);
  const double psnr = psnrAgainstFfmpeg(clip, f.nv12);
  EXPECT_GE(psnr, c.min_psnr) << c.width << "x" << c.height;
  // Pictures of the output's size are scanned out where they were decoded
  // (the decoder's first of a size, and any while the display lags, are copied).
  if (c.in_place)
    EXPECT_TRUE(eventually([&] { return outputs_->framesShownInPlace() > in_place; }));
  else
    EXPECT_EQ(outputs_->framesShownInPlace(), in_place);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NdiReceiveFit,
                         ::testing::Values(FitCase{1280, 720, true, 30.0, false},  // scaled up
                                           FitCase{960, 540, true, 30.0, false},   // decoded as 544: cut, then scaled
                                           FitCase{1920, 1080, true, 60.0, true},  // decoded as 1088: cut by the plane
                                           FitCase{1920, 800, true, 30.0, false},  // one side matches: still fills
                                           FitCase{3840, 2160, false, 0.0, false}),  // too big: nothing
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(NdiReceive, EachFrameIsShownOnceThoughTheFrameSyncRepeatsIt) {
  const StillClip clip = stillClip(640, 360);
  Source src("Counted source");
  connect(src, "Counted source");
  ASSERT_TRUE(src.playH264File(clip.h264, 640, 360, 30, false));
  ASSERT_TRUE(eventually([&] { return src.unitsPlayed() == 10; }));
  // Every unit once; the decoder may keep the last frame back. Frames the
  // frame sync repeated would arrive over the next few frame times.
  EXPECT_TRUE(eventually([&] { return frames() >= 9; }));
  std::this_thread::sleep_for(500ms);
  EXPECT_GE(frames(), 9);
  EXPECT_LE(frames(), 10);
}

TEST_F(NdiReceive, UyvyPicturesAreConvertedAndFittedToTheOutput) {
  std::vector<uint8_t> uyvy(640 * 360 * 2);
  for (size_t i = 0; i < uyvy.size(); i += 4) {
    uyvy[i] = 128;      // U
    uyvy[i + 1] = 200;  // Y
    uyvy[i + 2] = 128;  // V
    uyvy[i + 3] = 200;  // Y
  }
  Source src("UYVY source");
  src.playUyvy(uyvy, 640, 360, 30);
  connect(src, "UYVY source");
  ASSERT_TRUE(eventually([&] { return frames() >= 2; }));
  const RingFrame f = outputs_->lastFrame();
  EXPECT_EQ(f.width, 1920);
  EXPECT_EQ(f.height, 1080);
  ASSERT_EQ(f.nv12.size(), size_t(1920 * 1080 * 3 / 2));
  for (size_t i : {size_t(0), size_t(1920 * 540 + 960), size_t(1920 * 1080 - 1)}) EXPECT_EQ(f.nv12[i], 200) << i;
  for (size_t i : {size_t(1920 * 1080), f.nv12.size() - 1}) EXPECT_EQ(f.nv12[i], 128) << i;
}

// Until the HDMI output is set up the receive path takes nothing, not even
// sound.
TEST(NdiReceiveUnplugged, NothingIsTakenWhileTheOutputIsNotConnected) {
  RealOutputs outputs(false);
  const StillClip clip = stillClip(640, 360);
  Source src("Unplugged output");
  ASSERT_TRUE(src.playH264File(clip.h264, 640, 360, 30));
  src.playAudio([](float* planar, int samples) { std::fill(planar, planar + 2 * samples, 0.5f); }, 2, 48000);
  ASSERT_GE(ndi_find_source(2, 30), 1);
  ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>("Unplugged output")), 1);
  ASSERT_TRUE(eventually([&] { return src.unitsPlayed() >= 10; }));
  EXPECT_EQ(outputs.framesPushed(), 0);
  EXPECT_EQ(kovavesk_ndi_rx_ctrl_get_pcm_fifo_size(), 0);
  ASSERT_TRUE(outputs.connect());
  EXPECT_TRUE(eventually([&] { return outputs.framesPushed() >= 1; }));
  kovavesk_ndi_rx_ctrl_disconnect_source();
}

namespace {

struct Levels {
  double left_rms = 0, right_rms = 0;
  int left_crossings = 0, right_crossings = 0;
  size_t samples = 0;
};

// The blocks the HDMI output's card played that carry sound (it is fed
// silence between them), as interleaved stereo samples.
std::vector<std::vector<int16_t>> soundBlocks(const std::string& played) {
  std::vector<std::vector<int16_t>> blocks;
  for (size_t at = 0; at + kHdmitxAudioBlock <= played.size(); at += kHdmitxAudioBlock) {
    std::vector<int16_t> b(kHdmitxAudioBlock / 2);
    std::memcpy(b.data(), played.data() + at, kHdmitxAudioBlock);
    if (std::any_of(b.begin(), b.end(), [](int16_t v) { return v != 0; })) blocks.push_back(std::move(b));
  }
  return blocks;
}

Levels levelsOf(const std::vector<std::vector<int16_t>>& blocks) {
  Levels l;
  double ls = 0, rs = 0;
  int16_t pl = 0, pr = 0;
  for (const auto& p : blocks) {
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      const int16_t a = p[i], b = p[i + 1];
      ls += double(a) * a;
      rs += double(b) * b;
      l.left_crossings += (pl < 0) != (a < 0);
      l.right_crossings += (pr < 0) != (b < 0);
      pl = a;
      pr = b;
      l.samples++;
    }
  }
  if (l.samples) {
    l.left_rms = std::sqrt(ls / double(l.samples));
    l.right_rms = std::sqrt(rs / double(l.samples));
  }
  return l;
}

// The engine's gain for a volume index, read off its volume call.
double gainOf(int index) {
  int16_t probe[2] = {10000, 10000};
  audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, reinterpret_cast<unsigned char*>(probe), 4, index);
  return probe[0] / 10000.0;
}

// Sines of the given amplitudes (0: silent) and frequencies on the channels.
std::function<void(float*, int)> sines(std::vector<std::pair<float, float>> channels) {
  auto phase = std::make_shared<int64_t>(0);
  return [channels, phase](float* planar, int samples) {
    for (size_t c = 0; c < channels.size(); ++c)
      for (int i = 0; i < samples; ++i)
        planar[c * size_t(samples) + size_t(i)] =
            channels[c].first * std::sin(2 * M_PI * channels[c].second * double(*phase + i) / 48000.0);
    *phase += samples;
  };
}

}  // namespace

struct SoundCase {
  const char* name;
  std::vector<std::pair<float, float>> channels;  // amplitude, frequency
  int volume;
  double left_rms, right_rms;  // expected, before the gain
  int left_hz, right_hz;
};

class NdiReceiveSound : public NdiReceive, public ::testing::WithParamInterface<SoundCase> {};

// Channel 1 of the HDMI output's mixer, alone, goes to the card unchanged.
TEST_P(NdiReceiveSound, BothChannelsReachTheHdmiOutputAtThePlayVolume) {
  const SoundCase c = GetParam();
  Source src(c.name);
  src.playAudio(sines(c.channels), int(c.channels.size()), 48000);
  ASSERT_EQ(kovavesk_ndi_rx_audio_set_volume(c.volume), c.volume);
  connect(src, c.name);
  ASSERT_TRUE(eventually([&] { return soundBlocks(outputs_->played()).size() >= 26; }, 10s, 50ms));
  const auto blocks = soundBlocks(outputs_->played());
  const Levels l = levelsOf(std::vector<std::vector<int16_t>>(blocks.begin() + 2, blocks.end()));
  const double gain = gainOf(c.volume);
  const double seconds = double(l.samples) / 48000.0;
  EXPECT_NEAR(l.left_rms, c.left_rms * gain, 0.03 * c.left_rms * gain + 2);
  EXPECT_NEAR(l.right_rms, c.right_rms * gain, 0.03 * c.right_rms * gain + 2);
  EXPECT_NEAR(l.left_crossings / seconds / 2, c.left_hz, c.left_hz * 0.03 + 1);
  EXPECT_NEAR(l.right_crossings / seconds / 2, c.right_hz, c.right_hz * 0.03 + 1);
}

constexpr double kRms = 32768.0 / M_SQRT2;

INSTANTIATE_TEST_SUITE_P(
    Sources, NdiReceiveSound,
    ::testing::Values(SoundCase{"Stereo", {{0.5f, 440.f}, {0.25f, 660.f}}, 24, 0.5 * kRms, 0.25 * kRms, 440, 660},
                      SoundCase{
                          "Stereo quieter", {{0.5f, 440.f}, {0.25f, 660.f}}, 18, 0.5 * kRms, 0.25 * kRms, 440, 660},
                      SoundCase{"Silent left", {{0.0f, 0.f}, {0.5f, 1000.f}}, 24, 0.0, 0.5 * kRms, 0, 1000},
                      SoundCase{"Mono", {{0.4f, 500.f}}, 24, 0.4 * kRms, 0.4 * kRms, 500, 500}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(NdiReceive, SilenceOnEveryChannelIsNotPassedOn) {
  Source src("Silent source");
  src.playAudio(sines({{0.0f, 0.f}, {0.0f, 0.f}}), 2, 48000);
  connect(src, "Silent source");
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(1), 0);
  EXPECT_TRUE(soundBlocks(outputs_->played()).empty());
  EXPECT_EQ(kovavesk_ndi_rx_ctrl_get_pcm_fifo_size(), 0);
}

// An audio file (440 Hz) playing on the HDMI output holds the received
// sound (1 kHz) back: it is taken from the ring all the same, and heard once
// the file has ended.
TEST_F(NdiReceive, WhileAnAudioFilePlaysTheRingDrainsUnheard) {
  kovavesk_audio_file_ctrl_init();
  std::string file = audio_fixture("tone.wav");
  ASSERT_EQ(audio_file_ctrl_play_start(&file[0]), 1);
  ASSERT_TRUE(kovavesk_audio_file_is_playing());
  Source src("Drained source");
  src.playAudio(sines({{0.5f, 1000.f}, {0.5f, 1000.f}}), 2, 48000);
  connect(src, "Drained source");
  int most_queued = 0, most_waiting = 0;
  while (kovavesk_audio_file_is_playing()) {
    most_queued = std::max(most_queued, kovavesk_hdmitx_audio_dev_pcm_data_len(1));
    most_waiting = std::max(most_waiting, kovavesk_ndi_rx_ctrl_get_pcm_fifo_size());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(most_queued, 0) << "nothing of the source on the HDMI output while the file plays";
  EXPECT_LT(most_waiting, 3 * 4096) << "the ring is taken from all the same";
  auto heard = [&] {
    int blocks = 0;
    for (const auto& b : soundBlocks(outputs_->played())) {
      const Levels l = levelsOf({b});
      blocks += std::abs(l.left_crossings * 48000.0 / double(l.samples) / 2 - 1000) < 60;
    }
    return blocks;
  };
  EXPECT_TRUE(eventually([&] { return heard() >= 3; }, 10s, 50ms));
  kovavesk_audio_file_ctrl_uninit();
}

TEST_F(NdiReceive, VolumeIndexesOutsideZeroTo37AreIgnored) {
  struct Case {
    int set, result;
  } cases[] = {{30, 30}, {38, 30}, {-1, 30}, {0, 0}, {37, 37}, {100, 37}, {24, 24}};
  for (const Case& c : cases) {
    EXPECT_EQ(kovavesk_ndi_rx_audio_set_volume(c.set), c.result) << c.set;
    EXPECT_EQ(kovavesk_ndi_rx_audio_get_play_volume(), c.result);
  }
}

TEST_F(NdiReceive, TenConnectsAndDisconnectsLeaveNoThreadDecoderOrRing) {
  const StillClip clip = stillClip(640, 360);
  Source src("Cycled source");
  ASSERT_TRUE(src.playH264File(clip.h264, 640, 360, 30));
  src.playAudio(sines({{0.5f, 440.f}, {0.5f, 440.f}}), 2, 48000);
  ASSERT_GE(ndi_find_source(2, 30), 1);
  // The discovery's probes have let go (the source's threads for them end too).
  ASSERT_TRUE(eventually([&] { return src.connections() == 0; }));
  const size_t threads = thread_names().size();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const int64_t pictures = frames();
    const size_t sounds = soundBlocks(outputs_->played()).size();
    ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>("Cycled source")), 1);
    EXPECT_TRUE(ndi_rx_ctrl_get_source_connect_status());
    if (i % 3 == 0) {
      EXPECT_TRUE(eventually([&] { return frames() > pictures && soundBlocks(outputs_->played()).size() > sounds; },
                             10s, 50ms));
    }
    kovavesk_ndi_rx_ctrl_disconnect_source();
  }
  EXPECT_FALSE(ndi_rx_ctrl_get_source_connect_status());
  EXPECT_FALSE(ndi_rx_output_has_pcm_ring());
  EXPECT_FALSE(ndi_rx_output_has_queue());
  EXPECT_EQ(ndi_rx_output_decoder(), -1);
  EXPECT_TRUE(eventually([&] { return src.connections() == 0; }));
  // No more threads than before: the source may still have been reaping a
  // probe's connection when the count was taken.
  EXPECT_TRUE(eventually([&] { return thread_names().size() <= threads; })) << thread_names().size() << " " << threads;
}

TEST_F(NdiReceive, ANameNotInTheListConnectsNothing) {
  EXPECT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>("Nobody")), 0);
  EXPECT_FALSE(ndi_rx_ctrl_get_source_connect_status());
  EXPECT_FALSE(ndi_rx_output_has_queue());
  EXPECT_EQ(ndi_rx_output_decoder(), -1);
}

TEST_F(NdiReceive, ARescanWhileConnectedKeepsShowingTheConnectedSource) {
  const StillClip small = stillClip(640, 360);
  const StillClip other = stillClip(1280, 720);
  auto first = std::make_unique<Source>("First");
  Source shown("Shown");
  ASSERT_TRUE(first->playH264File(other.h264, 1280, 720, 30));
  ASSERT_TRUE(shown.playH264File(small.h264, 640, 360, 30));
  connect(shown, "Shown");
  ASSERT_TRUE(eventually([&] { return frames() >= 2; }));
  // The list changes under the connection: the first source goes, another
  // comes, and the finder the connection was found with is replaced.
  first.reset();
  Source later("Later");
  ASSERT_TRUE(later.playH264File(other.h264, 1280, 720, 30));
  for (int i = 0; i < 2; ++i) ASSERT_GE(ndi_find_source(1, 30), 2);
  const int64_t before = frames();
  ASSERT_TRUE(eventually([&] { return frames() >= before + 10; }));
  int w = 0, h = 0;
  float fps = 0;
  ndi_rx_ctrl_get_source_xres_yres(&w, &h, &fps);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  EXPECT_FLOAT_EQ(fps, 30.0f);
  EXPECT_TRUE(eventually([&] { return later.connections() == 0; }))
      << "nothing stays connected to the source that took the old index";
}

TEST(NdiReceiveRules, FrameIntervalKeepsTheLastForNoRateAndStaysInEightBits) {
  struct Case {
    uint8_t current;
    float fps;
    uint8_t expected;
  } cases[] = {{33, 60.f, 16}, {33, 30.f, 33}, {33, 25.f, 40}, {16, 0.f, 16},   {16, -5.f, 16},
               {16, NAN, 16},  {33, 3.f, 255}, {33, 1.f, 255}, {33, 0.5f, 255}, {33, 5000.f, 1}};
  for (const Case& c : cases) EXPECT_EQ(ndi_rx_next_frame_interval(c.current, c.fps), c.expected) << c.fps;
}

TEST(NdiReceiveRules, SilenceIsEveryChannelExactlyZero) {
  std::vector<float> planar(2 * 1024, 0.0f);
  EXPECT_TRUE(ndi_rx_audio_is_silent(planar.data(), 2, 1024, 1024));
  planar[1024 + 1023] = 1e-30f;  // the right channel's last sample
  EXPECT_FALSE(ndi_rx_audio_is_silent(planar.data(), 2, 1024, 1024));
  EXPECT_TRUE(ndi_rx_audio_is_silent(planar.data(), 1, 1024, 1024)) << "the left channel alone is silent";
  planar[1024 + 1023] = -0.0f;
  EXPECT_TRUE(ndi_rx_audio_is_silent(planar.data(), 2, 1024, 1024));
}

TEST(NdiReceiveRules, TheH264HeadIsTheFirstStartCodeBeforeAKnownHeader) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int offset;
  } cases[] = {
      {"at the start", {0, 0, 0, 1, 0x67, 0x42}, 0},
      {"behind a header", {44, 0, 0, 0, 'H', '2', '6', '4', 0, 0, 0, 1, 0x09, 0xF0}, 8},
      {"more zeros first", {0, 0, 0, 0, 1, 0x65, 0x88}, 1},
      {"SEI is not a head", {0, 0, 0, 1, 0x06, 5, 0, 0, 0, 1, 0x41, 0x9A}, 6},
      {"three-byte code only", {0, 0, 1, 0x65, 0x88, 0x80}, 0},
      {"code at the very end", {7, 7, 0, 0, 0, 1}, 0},
      {"nothing", {1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"every table byte", {9, 9, 0, 0, 0, 1, 0x02}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NDI_Dev_Select_H264_Data_Head(c.bytes.data(), int(c.bytes.size())), c.offset) << c.what;
  EXPECT_EQ(NDI_Dev_Select_H264_Data_Head(nullptr, 10), 0);
  int heads = 0;
  for (int b = 0; b < 256; ++b) heads += NDI_Dev_Is_H264_Type(uint8_t(b));
  EXPECT_EQ(heads, 15);
}

// A decoder that fell a full queue behind: the newest units are left out up
// to the next key frame (the oldest lost would break the pictures that refer
// to them), and a key frame arriving on a full queue replaces what waits.
TEST(NdiReceiveRules, AFullQueueLeavesOutUnitsUpToTheNextKeyFrame) {
  // Each unit is tagged by its last byte; a key frame is an IDR slice behind
  // its parameter sets.
  auto p = [](uint8_t tag) { return std::vector<uint8_t>{0, 0, 0, 1, 0x41, 0x9A, tag}; };
  auto key = [](uint8_t tag) {
    return std::vector<uint8_t>{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88, tag};
  };
  _AVQueue queue;
  avqueue_initAVQueue(&queue, 3);
  bool skip = false;
  auto put = [&](const std::vector<uint8_t>& u) { return ndi_rx_queue_unit(&queue, u.data(), int(u.size()), &skip); };
  auto take = [&] {
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&queue, &unit);
    const int tag = unit ? unit->data[unit->size - 1] : -1;
    avqueue_freeAvData(unit);
    return tag;
  };
  EXPECT_TRUE(put(p(1)));
  EXPECT_TRUE(put(p(2)));
  EXPECT_TRUE(put(p(3)));
  EXPECT_FALSE(put(p(4))) << "full: the newest unit is left out";
  EXPECT_TRUE(skip);
  EXPECT_EQ(take(), 1) << "the oldest stays";
  EXPECT_FALSE(put(p(5))) << "it refers to the one left out";
  EXPECT_TRUE(put(key(6))) << "a key frame needs nothing before it";
  EXPECT_FALSE(skip);
  EXPECT_FALSE(put(p(7)));
  EXPECT_TRUE(put(key(8))) << "on a full queue it takes the place of all that waits";
  EXPECT_TRUE(put(p(9)));
  EXPECT_EQ(take(), 8);
  EXPECT_EQ(take(), 9);
  EXPECT_EQ(take(), -1);
  avqueue_uninitAVQueue(&queue);
  EXPECT_FALSE(put(key(10))) << "a queue not set up takes nothing";
}
