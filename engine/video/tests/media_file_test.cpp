#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "core/tests/picture_fixture.h"
#include "mapped_libraries.h"
#include "media_bitstream.h"
#include "media_file_ctrl.h"
#include "media_file_player.h"
#include "media_output_double.h"
#include "unwritten_fifo.h"

namespace {

using Clock = std::chrono::steady_clock;

// Test clips made by ffmpeg: H.264 (x264) with AAC unless told otherwise.
struct Clip {
  int width = 1920, height = 1080;
  double rate = 30;
  double seconds = 2;
  std::string video = "-c:v libx264 -preset ultrafast -g 15 -pix_fmt yuv420p";
  std::string audio = "-c:a aac";
  std::string extra;
};

Clip clipOf(int width, int height, double rate = 30, double seconds = 2) {
  Clip c;
  c.width = width;
  c.height = height;
  c.rate = rate;
  c.seconds = seconds;
  return c;
}

std::string makeClip(const ScratchDir& dir, const std::string& name, const Clip& c) {
  const std::string path = dir.file(name);
  std::ostringstream cmd;
  cmd << "ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=" << c.width << "x" << c.height << ":rate=" << c.rate
      << " -f lavfi -i sine=frequency=440:sample_rate=44100 -t " << c.seconds << " " << c.video << " "
      << (c.audio.empty() ? "-an" : c.audio) << " " << c.extra << " " << path;
  EXPECT_TRUE(run_tool(cmd.str())) << cmd.str();
  return path;
}

template <class Pred>
bool waitFor(Pred pred, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

class MediaPlayer : public testing::Test {
 protected:
  ScratchDir dir;
  std::vector<char> path_;
  void SetUp() override {
    output_double().reset();
    ASSERT_EQ(kovavesk_media_file_ctrl_init(), 0);
  }
  void TearDown() override { kovavesk_media_file_ctrl_uninit(); }
  int start(const std::string& p) {
    path_.assign(p.begin(), p.end());
    path_.push_back('\0');
    return kovavesk_meida_file_ctrl_play_start(path_.data());
  }
  // ffmpeg's decode of the clip as NV12 frames at the output size.
  std::vector<uint8_t> reference(const std::string& clip) {
    const std::string out = clip + ".nv12";
    EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + clip +
                         " -vf scale=1920:1080:flags=bilinear -pix_fmt nv12 -f rawvideo " + out));
    return read_bytes(out);
  }
  // Each shown picture against ffmpeg's frame of the same stamp; the lowest PSNR.
  double worstPsnr(const std::string& clip, double rate) {
    const std::vector<uint8_t> ref = reference(clip);
    const size_t frame = size_t(1920) * 1080 * 3 / 2;
    std::lock_guard<std::mutex> l(output_double().lock);
    double worst = 999;
    const size_t count = std::min<size_t>(output_double().pictures.size(), 6);
    for (size_t i = 0; i < count; ++i) {
      const ShownPicture& p = output_double().pictures[i];
      EXPECT_EQ(p.width, 1920);
      EXPECT_EQ(p.height, 1080);
      const size_t index = size_t(std::llround(double(p.stamp) * rate / 1e6));
      if ((index + 1) * frame > ref.size() || p.nv12.size() != frame) return 0;
      worst = std::min(worst, psnr(p.nv12.data(), ref.data() + index * frame, frame));
    }
    return worst;
  }
};

TEST_F(MediaPlayer, StartRefusals) {
  EXPECT_EQ(kovavesk_meida_file_ctrl_play_start(nullptr), -1);
  EXPECT_EQ(start(std::string(1024, 'a')), -1);
  EXPECT_FALSE(kovavesk_media_file_is_playing());
  const std::string clip = makeClip(dir, "short.mp4", clipOf(640, 480, 25, 1));
  ASSERT_EQ(start(clip), 1);
  const int again = start(clip);
  EXPECT_TRUE(again == -2 || again == -3) << again;
  EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0);
  EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 1);
  EXPECT_FALSE(kovavesk_media_file_is_playing());
}

TEST_F(MediaPlayer, FullHdPlaysAsFfmpegDecodesIt) {
  const std::string clip = makeClip(dir, "full.mp4", clipOf(1920, 1080, 10, 5));
  ASSERT_EQ(start(clip), 1);
  EXPECT_TRUE(output_double().called("pacing on"));
  // The demuxer runs a second ahead; units still queued at the end of the file are dropped.
  ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 5; }, 20000));
  EXPECT_TRUE(output_double().called("fps 10.000000"));
  EXPECT_GT(worstPsnr(clip, 10), 35.0);
  // The whole audio has gone to channel 1 once the file ended and the ring drained.
  ASSERT_TRUE(waitFor(
      [] {
        std::lock_guard<std::mutex> l(output_double().lock);
        return output_double().channel1.size() >= size_t(48000 * 4 * 4.8);
      },
      20000));
  std::vector<uint8_t> pcm;
  {
    std::lock_guard<std::mutex> l(output_double().lock);
    pcm = output_double().channel1;
  }
  EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0);
  // Channel 1 carries what ffmpeg makes of the audio at 48 kHz stereo S16.
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + clip + " -vn -ar 48000 -ac 2 -f s16le " + clip + ".pcm"));
  const std::vector<uint8_t> ref = read_bytes(clip + ".pcm");
  ASSERT_GT(pcm.size(), size_t(48000 * 4));
  const auto* a = reinterpret_cast<const int16_t*>(pcm.data());
  const auto* b = reinterpret_cast<const int16_t*>(ref.data());
  const size_t n = std::min(pcm.size(), ref.size()) / 2 - 8192;
  // The resampler's delay may shift the two by a few frames.
  size_t best_equal = 0;
  int best_shift = 0;
  for (int shift = -64; shift <= 64; shift += 2) {
    size_t equal = 0;
    for (size_t i = 128; i < n; ++i) equal += std::abs(int(a[i]) - int(b[long(i) + shift])) <= 1;
    if (equal > best_equal) best_equal = equal, best_shift = shift;
  }
  EXPECT_GT(double(best_equal) / double(n - 128), 0.99) << "shift " << best_shift;
}

TEST_F(MediaPlayer, FilesThatCannotPlayShowNothingUntilStopped) {
  struct Case {
    const char* name;
    Clip clip;
  };
  Clip noAudio;
  noAudio.audio = "";
  Clip hevc;
  hevc.video = "-c:v libx265 -preset ultrafast -pix_fmt yuv420p";
  Clip large = clipOf(2560, 1440, 5, 1);
  for (const Case& c : {Case{"noaudio.mp4", noAudio}, Case{"hevc.mp4", hevc}, Case{"large.mp4", large}}) {
    Clip clip = c.clip;
    clip.seconds = 1;
    const std::string path = makeClip(dir, c.name, clip);
    output_double().reset();
    ASSERT_EQ(start(path), 1) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(kovavesk_media_file_is_playing()) << c.name;
    EXPECT_EQ(output_double().pictureCount(), 0u) << c.name;
    EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0) << c.name;
    EXPECT_FALSE(kovavesk_media_file_is_playing());
  }
}

// What a USB disk with a Linux file system can hold under a media file's
// name besides files: none starts or touches the output, a stop after it has
// nothing to wait for, and the next file plays. The information read refuses
// them at once too (the path may change between the start's look and the
// decode thread's open).
TEST_F(MediaPlayer, OnlyRegularFilesStart) {
  UnwrittenFifo fifo(dir.file("fifo.mp4"));
  ASSERT_TRUE(fifo.made());
  const std::string folder = dir.file("folder.mp4"), device = dir.file("device.mp4"), link = dir.file("link.mp4");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
  ASSERT_EQ(symlink(fifo.path().c_str(), link.c_str()), 0);
  for (const std::string& path : {fifo.path(), folder, device, link}) {
    SCOPED_TRACE(path);
    output_double().reset();
    const auto began = Clock::now();
    EXPECT_EQ(start(path), -1);
    EXPECT_FALSE(kovavesk_media_file_is_playing());
    EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 1) << "nothing to stop";
    media_file_information info{};
    EXPECT_EQ(media_file_read_information_from_file(path_.data(), &info), -1);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(1));
    EXPECT_FALSE(output_double().called("ring reset")) << "the output was left alone";
  }
  EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";
  ASSERT_EQ(start(makeClip(dir, "after.mp4", clipOf(640, 480, 10, 4))), 1);
  EXPECT_TRUE(waitFor([] { return output_double().pictureCount() >= 1; }, 10000));
  EXPECT_EQ(kovavesk_media_file_ctrl_play_stop(), 0);
}

// FFmpeg's concat playlist under a media file's name, naming a file beside
// it by a relative name (the form the concat reader's safe mode lets through).
std::string writePlaylist(const ScratchDir& dir, const std::string& name, const std::string& target) {
  const std::string path = dir.file(name);
  const std::string text = "ffconcat version 1.0\nfile '" + target + "'\n";
  write_bytes(path, text.data(), text.size());
  return path;
}

// A media file is read as itself: a playlist inside one opens nothing it
// names (a FIFO beside it, a link to a device node, a link to a file
// elsewhere). Each start, through the export, plays nothing and its stop is
// quick; the information read refuses it at once.
TEST_F(MediaPlayer, APlaylistInsideAMediaFileOpensNothingItNames) {
  ScratchDir elsewhere;
  const std::string clip = makeClip(elsewhere, "elsewhere.mp4", clipOf(640, 480, 10, 2));
  UnwrittenFifo fifo(dir.file("named.fifo"));
  ASSERT_TRUE(fifo.made());
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.bin").c_str()), 0);
  ASSERT_EQ(symlink(clip.c_str(), dir.file("linked.mp4").c_str()), 0);
  for (const char* target : {"named.fifo", "zero.bin", "linked.mp4"}) {
    SCOPED_TRACE(target);
    std::string playlist = writePlaylist(dir, std::string("list-") + target + ".mp4", target);
    output_double().reset();
    media_file_information info{};
    auto began = Clock::now();
    EXPECT_EQ(media_file_read_information_from_file(&playlist[0], &info), -1);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(1));
    began = Clock::now();
    const int started = castkit_start_play_media_file(&playlist[0]);
    EXPECT_TRUE(started == 1 || started == -1) << started;
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(output_double().pictureCount(), 0u) << "played as nothing";
    began = Clock::now();
    castkit_stop_play_media_file();
    const double stop = std::chrono::duration<double>(Clock::now() - began).count();
    printf("start %d, stop %.3f s\n", started, stop);
    EXPECT_LT(stop, 1.0);
  }
  EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";
  // The file before is left alone: a playlist started while it plays is refused.
  std::string good = makeClip(dir, "good.mp4", clipOf(640, 480, 10, 4));
  ASSERT_EQ(castkit_start_play_media_file(&good[0]), 1);
  ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 1; }, 10000));
  std::string playlist = dir.file("list-linked.mp4.mp4");
  const int again = castkit_start_play_media_file(&playlist[0]);
  EXPECT_TRUE(again == -2 || again == -3) << again;
  const size_t shown = output_double().pictureCount();
  EXPECT_TRUE(waitFor([&] { return output_double().pictureCount() > shown + 3; }, 10000)) << "the file plays on";
  castkit_stop_play_media_file();
}

// Every container the device plays starts, shows pictures and seeks through
// the exports (small, short clips).
TEST_F(MediaPlayer, EveryPlayedContainerStartsAndSeeks) {
  for (const char* name : {"c.mp4", "c.mov", "c.mkv", "c.flv", "c.ts", "c.avi"}) {
    SCOPED_TRACE(name);
    std::string path = makeClip(dir, name, clipOf(640, 480, 10, 6));
    output_double().reset();
    ASSERT_EQ(castkit_start_play_media_file(&path[0]), 1);
    ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 1; }, 10000));
    EXPECT_LT(castkit_get_media_file_play_pos(), 3);
    castkit_set_pos_play_media_file(4);
    // Played on from the start, the position would reach 4 only after 4 s.
    EXPECT_TRUE(waitFor([] { return castkit_get_media_file_play_pos() >= 4; }, 2500))
        << castkit_get_media_file_play_pos();
    castkit_stop_play_media_file();
  }
}

TEST_F(MediaPlayer, PacingAndRateByNameAndScan) {
  struct Case {
    const char* name;
    Clip clip;
    const char* pacing;
    const char* fps;
  };
  Clip interlaced = clipOf(1920, 1080, 25, 0.4);
  interlaced.video += " -flags +ildct+ilme -x264opts tff=1";
  const Case cases[] = {
      {"VID_0001.flv", clipOf(640, 480, 25, 1), "pacing off", "fps 25.000000"},
      {"VID_0002.mp4", clipOf(640, 480, 25, 1), "pacing on", "fps 25.000000"},
      {"clip.flv", clipOf(640, 480, 30, 1), "pacing on", "fps 30.000000"},
      {"interlaced.mp4", interlaced, "pacing on", "fps 50.000000"},
  };
  for (const Case& c : cases) {
    const std::string path = makeClip(dir, c.name, c.clip);
    output_double().reset();
    ASSERT_EQ(start(path), 1);
    EXPECT_TRUE(output_double().called(c.pacing)) << c.name;
    EXPECT_TRUE(waitFor([&] { return output_double().called(c.fps); }, 10000)) << c.name;
    kovavesk_media_file_ctrl_play_stop();
  }
}

TEST_F(MediaPlayer, OtherSizesFillTheScreen) {
  // 720p is scaled; 1440x1080 and 960x540 decode to padded strides, cut then scaled.
  for (const Clip& c : {clipOf(1280, 720, 10, 4), clipOf(1440, 1080, 10, 4), clipOf(960, 540, 10, 4)}) {
    const std::string path = makeClip(dir, std::to_string(c.width) + ".mp4", c);
    output_double().reset();
    ASSERT_EQ(start(path), 1);
    ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 3; }, 20000)) << c.width;
    kovavesk_media_file_ctrl_play_stop();
    EXPECT_GT(worstPsnr(path, 10), 30.0) << c.width;
  }
}

TEST_F(MediaPlayer, SeekPastTheEndOnlyClearsAndEarlyPauseIsANoOp) {
  // Long enough that the file has not been read to its end (the demuxer
  // runs in real time) by the time a loaded machine shows its first picture.
  const int seconds = 12;
  const std::string clip = makeClip(dir, "seek.mp4", clipOf(640, 480, 25, seconds));
  ASSERT_EQ(start(clip), 1);
  // Within the first second of the file (nothing handed on yet) a pause does nothing.
  EXPECT_FALSE(kovavesk_media_file_ctrl_pause_play(true));
  EXPECT_FALSE(output_double().called("display pause"));
  ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 1; }, 10000));
  output_double().reset();
  kovavesk_media_file_ctrl_set_pos_play(100);
  EXPECT_TRUE(output_double().called("clear channel 1"));
  EXPECT_TRUE(output_double().called("ring reset"));
  // Nothing moved: units go on from where they were.
  ASSERT_TRUE(waitFor([] { return output_double().pictureCount() >= 5; }, 10000));
  EXPECT_GE(kovavesk_media_file_ctrl_get_play_pos(), 0);
  EXPECT_LT(kovavesk_media_file_ctrl_get_play_pos(), seconds);
  kovavesk_media_file_ctrl_play_stop();
}

// The demuxer's own callback: video stamps of every unit, in order.
std::vector<uint64_t> g_stamps;
std::vector<int> g_first_nal;
int g_seek_after = -1;
int collect(unsigned long* record, unsigned char* video, int length, int, int, uint64_t stamp, unsigned char*, int,
            uint64_t) {
  if (!video) return 1;
  g_stamps.push_back(stamp);
  g_first_nal.push_back(media_first_nal_type(video, length));
  if (int(g_stamps.size()) == g_seek_after)
    media_file_set_play_pos(reinterpret_cast<media_file_information*>(*record), 0);
  return 1;
}

// ffprobe's time of each video packet in microseconds (pts, else dts), rounded.
std::vector<uint64_t> probeStamps(const std::string& path) {
  const std::string tb =
      tool_output("ffprobe -v error -select_streams v -show_entries stream=time_base -of csv=p=0 " + path);
  long long num = 0, den = 1;
  EXPECT_EQ(std::sscanf(tb.c_str(), "%lld/%lld", &num, &den), 2) << tb;
  std::istringstream lines(
      tool_output("ffprobe -v error -select_streams v -show_entries packet=pts,dts -of csv=p=0 " + path));
  std::vector<uint64_t> out;
  std::string line;
  while (std::getline(lines, line)) {
    char pts[32] = "", dts[32] = "";
    if (std::sscanf(line.c_str(), "%31[^,],%31[^,]", pts, dts) != 2) continue;  // side-data lines
    const long long ts = std::strcmp(pts, "N/A") != 0 ? std::atoll(pts) : std::atoll(dts);
    const long double us = (long double)ts * num * 1000000 / den;
    out.push_back(uint64_t(std::llround(double(us))));
  }
  return out;
}

// FFmpeg's demuxer (libavformat and what it brings) is not linked into the
// engine: the first file opened loads it.
TEST(MediaFileStamps, TheDemuxerIsLoadedByTheFirstFileNotWithTheEngine) {
  ScratchDir dir;
  const std::string path = makeClip(dir, "probe.mp4", clipOf(320, 240, 25, 1));
  EXPECT_TRUE(library_mapped("libcastkit.so"));
  EXPECT_FALSE(library_mapped("libavformat")) << "loaded with the engine";
  std::vector<char> p(path.begin(), path.end());
  p.push_back('\0');
  media_file_information info{};
  EXPECT_EQ(media_file_read_information_from_file(p.data(), &info), 1);
  EXPECT_NEAR(info.duration, 1.0, 0.1);
  EXPECT_TRUE(library_mapped("libcastkit_demux.so"));
  EXPECT_TRUE(library_mapped("libavformat"));
}

TEST(MediaFileStamps, ExactForEveryTimeBase) {
  ScratchDir dir;
  struct Case {
    const char* name;
    const char* extra;
  };
  const Case cases[] = {
      {"a.ts", ""},                                  // 1/90000
      {"b.flv", ""},                                 // 1/1000
      {"c.mp4", "-video_track_timescale 10000000"},  // 1/10^7
      {"d.avi", ""},                                 // no pts
  };
  for (const Case& c : cases) {
    Clip clip = clipOf(640, 480, 30, 1);
    clip.extra = c.extra;
    const std::string path = makeClip(dir, c.name, clip);
    g_stamps.clear();
    g_first_nal.clear();
    unsigned long record = 0;
    std::vector<char> p(path.begin(), path.end());
    p.push_back('\0');
    ASSERT_EQ(media_file_open(&record, p.data(), collect, true), 1) << c.name;
    EXPECT_EQ(record, 0u);
    const std::vector<uint64_t> expected = probeStamps(path);
    EXPECT_EQ(g_stamps, expected) << c.name;
  }
}

TEST(MediaFileStamps, ASeekResumesAtAParameterSetOrKeyFrame) {
  ScratchDir dir;
  Clip clip = clipOf(640, 480, 30, 2);
  clip.video = "-c:v libx264 -preset ultrafast -g 20 -pix_fmt yuv420p";
  const std::string path = makeClip(dir, "seek.mp4", clip);
  g_stamps.clear();
  g_first_nal.clear();
  g_seek_after = 30;
  unsigned long record = 0;
  std::vector<char> p(path.begin(), path.end());
  p.push_back('\0');
  ASSERT_EQ(media_file_open(&record, p.data(), collect, true), 1);
  g_seek_after = -1;
  ASSERT_GT(g_stamps.size(), 31u);
  EXPECT_EQ(g_stamps[30], 0u);  // back to the start
  const int nal = g_first_nal[30];
  EXPECT_TRUE(nal == 9 || nal == 6 || nal == 7 || nal == 8 || nal == 5) << nal;
}

}  // namespace
