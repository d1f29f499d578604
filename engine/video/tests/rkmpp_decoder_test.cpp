// The hardware decoder as the HDMI output's sources use it: two instances,
// the first picture announced before any comes out, NV12 at the decoder's
// strides, pictures equal to ffmpeg's own decoding, and a destruction that
// waits for a call still inside.
#include "rkmpp_decoder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "command.h"
#include "file_bytes.h"
#include "fourcc.h"
#include "media_fixture.h"

namespace {

constexpr int kAvc = 7;

struct Picture {
  int size, fourcc, hs, vs;
  std::string md5;  // of the picture cropped to the stream's lines
};
std::vector<Picture> g_pictures;
int g_lines = 1080, g_columns = 1920;

// Pictures smaller than the stream's (left from a stream before) are taken whole.
std::string md5_of_cropped(const char* data, int hs, int vs) {
  const int lines = std::min(g_lines, vs), columns = std::min(g_columns, hs);
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  for (int y = 0; y < lines; ++y)
    av_md5_update(md5, reinterpret_cast<const uint8_t*>(data) + size_t(y) * hs, size_t(columns));
  const char* uv = data + size_t(hs) * vs;
  for (int y = 0; y < lines / 2; ++y)
    av_md5_update(md5, reinterpret_cast<const uint8_t*>(uv) + size_t(y) * hs, size_t(columns));
  uint8_t sum[16];
  av_md5_final(md5, sum);
  av_free(md5);
  char hex[33];
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", sum[i]);
  return hex;
}

int record(char* data, int size, int fourcc, int hs, int vs) {
  g_pictures.push_back(Picture{size, fourcc, hs, vs, md5_of_cropped(data, hs, vs)});
  return 0;
}

class Decoder : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pictures.clear();
    g_lines = 1080, g_columns = 1920;
  }
  void TearDown() override {
    rkmpp_decoder_api_uninit(0);
    rkmpp_decoder_api_uninit(1);
  }
  int feed(int index, std::vector<uint8_t> unit) {
    int size = 0, fourcc = 0;
    return rkmpp_decoder_api_process(index, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), out_.data(),
                                     &size, &fourcc, record);
  }
  std::vector<char> out_ = std::vector<char>(1920 * 1088 * 3 / 2);
};

TEST_F(Decoder, TwoInstancesAndAFreedIndexIsReused) {
  EXPECT_EQ(rkmpp_decoder_api_init(1920, 1080, kAvc), 0);
  EXPECT_EQ(rkmpp_decoder_api_init(1280, 720, kAvc), 1);
  EXPECT_EQ(rkmpp_decoder_api_init(640, 480, kAvc), -1);
  rkmpp_decoder_api_uninit(-1);  // a user whose creation failed
  rkmpp_decoder_api_uninit(2);
  rkmpp_decoder_api_uninit(0);
  rkmpp_decoder_api_uninit(0);  // not running: ignored
  EXPECT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 0);
  int w = 0, h = 0;
  rkmpp_decoder_get_width_height_fps(0, &w, &h, nullptr);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
}

TEST_F(Decoder, RefusesUnknownOrStoppedInstancesAndEmptyUnits) {
  std::vector<uint8_t> unit{0, 0, 0, 1, 0x65, 0};
  EXPECT_EQ(feed(0, unit), -1) << "not running";
  EXPECT_EQ(feed(2, unit), -1);
  EXPECT_EQ(feed(-1, unit), -1);
  ASSERT_EQ(rkmpp_decoder_api_init(1920, 1080, kAvc), 0);
  EXPECT_EQ(feed(0, {}), -1);
  int size = 0, fourcc = 0;
  EXPECT_EQ(rkmpp_decoder_api_process(0, nullptr, 10, out_.data(), &size, &fourcc, record), -1);
  EXPECT_EQ(feed(0, std::vector<uint8_t>(64, 0x5a)), 0) << "garbage is logged, not reported";
}

// The ffmpeg framemd5 of each picture of a clip, in order.
std::vector<std::string> ffmpegMd5s(const MediaFixture& clip) {
  std::istringstream ref(
      command_output("ffmpeg -v error -i '" + clip.h264_path + "' -vsync passthrough -pix_fmt nv12 -f framemd5 -"));
  std::vector<std::string> md5s;
  for (std::string line; std::getline(ref, line);)
    if (!line.empty() && line[0] != '#') md5s.push_back(line.substr(line.rfind(',') + 2));
  return md5s;
}

// Runs feed on a source thread: false when it has not returned after ms,
// and the instance is then destroyed, which ends the call.
template <class Feed>
bool returnsWithin(Feed feed, int ms) {
  std::atomic<bool> done{false};
  std::thread source([&] {
    feed();
    done = true;
  });
  for (int waited = 0; !done && waited < ms; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool returned = done;
  if (!returned) rkmpp_decoder_api_uninit(0);
  source.join();
  return returned;
}

// A 1080-line x264 clip: the first unit gives no picture (the decoder
// announces its size); then every picture comes out NV12 at 1920 x 1088 and,
// cropped to 1080 lines, equals what ffmpeg decodes.
TEST_F(Decoder, PicturesEqualFfmpegsFrameMd5) {
  std::unique_ptr<const MediaFixture> clip(MediaFixture::make(1920, 1080, 30, 1, 4000));
  ASSERT_EQ(rkmpp_decoder_api_init(1920, 1080, kAvc), 0);
  ASSERT_EQ(feed(0, clip->video_units[0]), 0);
  EXPECT_TRUE(g_pictures.empty()) << "first unit: info change, no frame";
  for (size_t i = 1; i < clip->video_units.size(); ++i) ASSERT_EQ(feed(0, clip->video_units[i]), 0);
  const std::vector<std::string> expected = ffmpegMd5s(*clip);
  ASSERT_EQ(expected.size(), clip->video_units.size());
  ASSERT_EQ(g_pictures.size(), expected.size());
  for (size_t i = 0; i < g_pictures.size(); ++i) {
    EXPECT_EQ(g_pictures[i].hs, 1920);
    EXPECT_EQ(g_pictures[i].vs, 1088);
    EXPECT_EQ(g_pictures[i].size, 1920 * 1088 * 3 / 2);
    EXPECT_EQ(uint32_t(g_pictures[i].fourcc), FOURCC_NV12);
    EXPECT_EQ(g_pictures[i].md5, expected[i]) << "picture " << i;
  }
}

std::string md5_of(const char* data, size_t size) {
  uint8_t sum[16];
  av_md5_sum(sum, reinterpret_cast<const uint8_t*>(data), size);
  char hex[33];
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", sum[i]);
  return hex;
}

// Without a callback the picture is copied de-strided into the caller's
// buffer, which the caller sized for the decoder's configured size: a stream
// with larger pictures never writes past it (ASan watches the exact buffer).
TEST_F(Decoder, WithoutCallbackPicturesAreCopiedTightlyAndNeverPastTheCallersBuffer) {
  std::unique_ptr<const MediaFixture> clip(MediaFixture::make(320, 240, 30, 1, 500));
  ASSERT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 0);
  std::vector<char> out(320 * 240 * 3 / 2);
  int size = 0, fourcc = 0;
  for (const auto& u : clip->video_units) {
    std::vector<uint8_t> unit = u;
    ASSERT_EQ(rkmpp_decoder_api_process(0, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), out.data(),
                                        &size, &fourcc, nullptr),
              0);
  }
  EXPECT_EQ(size, 320 * 240 * 3 / 2);
  EXPECT_EQ(uint32_t(fourcc), FOURCC_NV12);
  const std::string ref = command_output("ffmpeg -v error -i '" + clip->h264_path +
                                         "' -vsync passthrough -pix_fmt nv12 -f framemd5 - | tail -1");
  EXPECT_EQ(md5_of(out.data(), out.size()), ref.substr(ref.rfind(',') + 2, 32)) << "the last picture";

  std::unique_ptr<const MediaFixture> larger(MediaFixture::make(640, 480, 30, 1, 500));
  ASSERT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 1);
  std::vector<char> small(320 * 240 * 3 / 2, 0x11);
  for (const auto& u : larger->video_units) {
    std::vector<uint8_t> unit = u;
    rkmpp_decoder_api_process(1, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), small.data(), &size,
                              &fourcc, nullptr);
  }
  EXPECT_EQ(small.front(), 0x11) << "nothing copied";
}

// Units that alternate picture sizes, each holding several pictures, as a
// damaged file or a network source can give them: the decoder's input fills
// while it announces a new size. Every call returns, and the units of a good
// stream that follow decode as ffmpeg decodes them.
TEST_F(Decoder, AlternatingSizesHoldNoCallAndTheNextGoodUnitsDecode) {
  std::unique_ptr<const MediaFixture> good(MediaFixture::make(320, 240, 30, 1, 500));
  std::unique_ptr<const MediaFixture> other(MediaFixture::make(352, 288, 30, 1, 500));
  auto burst = [](const MediaFixture& clip) {
    std::vector<uint8_t> unit;
    for (size_t i = 0; i < 5; ++i) unit.insert(unit.end(), clip.video_units[i].begin(), clip.video_units[i].end());
    return unit;
  };
  std::vector<std::vector<uint8_t>> units;
  for (int i = 0; i < 3; ++i) {
    units.push_back(burst(*good));
    units.push_back(burst(*other));
  }
  g_lines = 240, g_columns = 320;  // every picture here is at least this large
  ASSERT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 0);
  ASSERT_TRUE(returnsWithin(
      [&] {
        for (const auto& u : units) feed(0, u);
      },
      60000))
      << "a call never returned";

  g_pictures.clear();
  for (const auto& u : good->video_units) ASSERT_EQ(feed(0, u), 0);
  const std::vector<std::string> expected = ffmpegMd5s(*good);
  ASSERT_EQ(expected.size(), good->video_units.size());
  ASSERT_GE(g_pictures.size(), expected.size());
  // What was left of the sequence comes first; then every picture of the stream.
  const size_t from = g_pictures.size() - expected.size();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_pictures[from + i].vs, 240) << "picture " << i;
    EXPECT_EQ(g_pictures[from + i].md5, expected[i]) << "picture " << i;
  }
}

// The process's resident memory in kB: "VmRSS:" now, "VmHWM:" at its peak
// since restartResidentPeak.
long residentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, strlen(field), field) == 0) return std::stol(line.substr(strlen(field)));
  return -1;
}
bool restartResidentPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

// An input the fuzz target found: between sequences of 32 x 32 and 48 x 32
// pictures, parameter sets that declare 1024 x 163840, which libavcodec took
// and allocated (1.4 GB over five units). Fed as the fuzz target feeds it,
// one unit per four-byte start code, it takes a few pictures of the largest
// size the decoder decodes (4096 x 2304) at most, every call returns, and
// the units of a good stream that follow decode as ffmpeg decodes them.
TEST_F(Decoder, OversizedPictureUnitsKeepMemoryBoundedAndTheNextGoodUnitsDecode) {
  const std::vector<uint8_t> input = file_bytes(DECODER_SEEDS "/oversized_pictures_units.h264");
  ASSERT_EQ(input.size(), 286u);
  const uint8_t start_code[4] = {0, 0, 0, 1};
  std::vector<std::vector<uint8_t>> units;
  for (auto at = input.begin(); at != input.end();) {
    auto end = std::search(at + 1, input.end(), start_code, start_code + 4);
    units.emplace_back(at, end);
    at = end;
  }
  std::unique_ptr<const MediaFixture> good(MediaFixture::make(320, 240, 30, 1, 500));
  ASSERT_EQ(rkmpp_decoder_api_init(1920, 1080, kAvc), 0);
  ASSERT_TRUE(restartResidentPeak());
  const long before = residentKb("VmRSS:");
  ASSERT_TRUE(returnsWithin(
      [&] {
        for (const auto& u : units) feed(0, u);
      },
      60000))
      << "a call never returned";
  const long grown = residentKb("VmHWM:") - before;
  EXPECT_LT(grown, 4L * 4096 * 2304 * 3 / 2 / 1024) << "the process grew by " << grown / 1024 << " MB";

  g_pictures.clear();
  g_lines = 240, g_columns = 320;
  for (const auto& u : good->video_units) ASSERT_EQ(feed(0, u), 0);
  const std::vector<std::string> expected = ffmpegMd5s(*good);
  ASSERT_EQ(expected.size(), good->video_units.size());
  ASSERT_GE(g_pictures.size(), expected.size());
  const size_t from = g_pictures.size() - expected.size();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(g_pictures[from + i].md5, expected[i]) << "picture " << i;
}

// A display that keeps every picture (a paused one holds what it imported)
// leaves the decoder no buffer: it hands out nothing and its input fills.
// The unit it cannot take is dropped after its retries, and once the
// pictures are given back the next units decode again.
std::vector<void*> g_held;
int hold(const RkmppPicture* picture) {
  rkmpp_decoder_picture_hold(picture->buffer);
  g_held.push_back(picture->buffer);
  return 0;
}

TEST_F(Decoder, AUnitTheDecoderCannotTakeIsDroppedAfterItsRetries) {
  std::unique_ptr<const MediaFixture> clip(MediaFixture::make(320, 240, 30, 3, 500));
  ASSERT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 0);
  g_held.clear();
  size_t next = 0;
  std::string log;
  testing::internal::CaptureStderr();
  const bool returned = returnsWithin(
      [&] {
        for (; next < clip->video_units.size() && g_held.size() < 24; ++next) {
          std::vector<uint8_t> unit = clip->video_units[next];
          rkmpp_decoder_api_process_pictures(0, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), hold);
        }
        // Every buffer is held: these fill the input, then one is refused.
        for (int i = 0; i < 8 && next < clip->video_units.size(); ++i, ++next) {
          std::vector<uint8_t> unit = clip->video_units[next];
          rkmpp_decoder_api_process_pictures(0, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), hold);
        }
      },
      60000);
  log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(returned) << "a call never returned";
  EXPECT_EQ(g_held.size(), 24u) << "the decoder's group holds 24 pictures";
  EXPECT_NE(log.find("decode_put_packet refused the unit 100 times: dropped"), std::string::npos) << log;
  for (void* buffer : g_held) rkmpp_decoder_picture_release(buffer);
  g_held.clear();
  // From the next key frame on the stream decodes again.
  while (next < clip->video_units.size() && !clip->video_key[next]) ++next;
  ASSERT_LT(next, clip->video_units.size());
  const size_t rest = clip->video_units.size() - next;
  size_t shown = 0;
  for (; next < clip->video_units.size(); ++next) {
    std::vector<uint8_t> unit = clip->video_units[next];
    rkmpp_decoder_api_process_pictures(0, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), hold);
    for (void* buffer : g_held) rkmpp_decoder_picture_release(buffer);
    shown += g_held.size();
    g_held.clear();
  }
  // The pictures still waiting from before come out first.
  EXPECT_GE(shown, rest) << "pictures come out again";
}

// Destruction while the source's thread is inside a call (here in its
// callback): the context must outlive the call. ASan reports any use of it
// after it is freed.
std::atomic<bool> g_in_callback{false};
std::atomic<bool> g_callback_done{false};
int slow_record(char* data, int size, int fourcc, int hs, int vs) {
  g_in_callback = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  record(data, size, fourcc, hs, vs);
  g_callback_done = true;
  return 0;
}

TEST_F(Decoder, UninitWaitsForACallInProgress) {
  std::unique_ptr<const MediaFixture> clip(MediaFixture::make(320, 240, 30, 1, 500));
  ASSERT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 0);
  g_lines = 240, g_columns = 320;
  std::thread source([&] {
    for (const auto& u : clip->video_units) {
      std::vector<uint8_t> unit = u;
      int size = 0, fourcc = 0;
      if (rkmpp_decoder_api_process(0, reinterpret_cast<char*>(unit.data()), unsigned(unit.size()), out_.data(), &size,
                                    &fourcc, slow_record) < 0)
        break;
    }
  });
  while (!g_in_callback) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  rkmpp_decoder_api_uninit(0);
  EXPECT_TRUE(g_callback_done) << "the context went while a call was inside";
  source.join();
  g_lines = 1080, g_columns = 1920;
  EXPECT_EQ(rkmpp_decoder_api_init(320, 240, kAvc), 0);
}

}  // namespace
