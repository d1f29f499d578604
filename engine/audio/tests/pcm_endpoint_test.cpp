// The endpoint layer on the simulated sound card.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alsa_pcm.h"
#include "alsa_sim.h"
#include "device_root.h"

namespace {

using namespace std::chrono_literals;

SimCardConfig card(int number, bool capture = false) {
  SimCardConfig c;
  c.number = number;
  c.id = "card" + std::to_string(number);
  c.capture = capture;
  c.playback = !capture;
  return c;
}

void fill(pcm_dev_info_t& d, int card, int format, bool capture, int channels = 2, unsigned rate = 48000) {
  snprintf(d.name, sizeof d.name, "hw:%d,0", card);
  d.rate = rate;
  d.channels = channels;
  d.format = format;
  d.capture = capture ? 1 : 0;
}

int lines(const std::vector<std::string>& log, const std::string& word) {
  int n = 0;
  for (const auto& l : log) n += l.find(word) != std::string::npos;
  return n;
}

template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Blocks the capture callback saw.
struct Captured {
  std::mutex mutex;
  std::vector<std::string> blocks;
  size_t count() {
    std::lock_guard<std::mutex> l(mutex);
    return blocks.size();
  }
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> l(mutex);
    return blocks;
  }
  void clear() {
    std::lock_guard<std::mutex> l(mutex);
    blocks.clear();
  }
} g_captured;

int32_t onCapture(unsigned char* data, int32_t length) {
  std::lock_guard<std::mutex> l(g_captured.mutex);
  g_captured.blocks.emplace_back(reinterpret_cast<char*>(data), size_t(length));
  return length;
}

class EndpointTest : public ::testing::Test {
 protected:
  void TearDown() override { g_captured.clear(); }
  TempDeviceRoot root;
};

struct PadCase {
  const char* name;
  int period_bytes_min;  // forces a period above 1024 frames when large
  int bytes;             // what the caller hands over
};

// A block shorter than a period goes out as one whole period: the data, then
// silence. The padding happens in the layer's buffer: the caller's block is
// exactly as long as what it gave (ASan watches) and is left as it was.
TEST_F(EndpointTest, ShortWritePadsOnePeriodInItsOwnBuffer) {
  const PadCase cases[] = {{"100 bytes, period 1024", 0, 100}, {"4096-byte block, period 2048", 8192, 4096}};
  for (const auto& c : cases) {
    SimCardConfig config = card(3);
    config.period_bytes_min = c.period_bytes_min;
    AlsaSim sim(root.root(), {config});
    pcm_dev_info_t dev;
    fill(dev, 3, SND_PCM_FORMAT_S16_LE, false);
    ASSERT_TRUE(pcm_playback_init(&dev)) << c.name;
    const uint64_t period = dev.period_frames;
    EXPECT_EQ(period, c.period_bytes_min ? 2048u : 1024u) << c.name;
    EXPECT_EQ(dev.bits_per_frame, 32u);
    auto block = std::make_unique<unsigned char[]>(size_t(c.bytes));
    for (int i = 0; i < c.bytes; ++i) block[i] = uint8_t(i * 7 + 1);
    const std::vector<unsigned char> before(block.get(), block.get() + c.bytes);
    EXPECT_EQ(pcm_playback_play_pcm_data(&dev, block.get(), c.bytes), int(period)) << c.name;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), block.get())) << c.name;
    pcm_playback_uninit(&dev);
    EXPECT_EQ(dev.handle, nullptr);
    const std::string played = sim.played(3);
    ASSERT_EQ(played.size(), period * 4) << c.name;
    EXPECT_EQ(played.compare(0, size_t(c.bytes), reinterpret_cast<const char*>(before.data()), size_t(c.bytes)), 0);
    EXPECT_EQ(played.find_first_not_of('\0', size_t(c.bytes)), std::string::npos) << c.name;
    sim.clearOutput(3);
  }
}

// An underrun repaired inside the write makes it return 1 although the whole
// block went out after the prepare. (On a loaded machine the card may also
// run dry by itself: that is the same repair.)
TEST_F(EndpointTest, UnderrunRepairedInsideWriteReturnsOne) {
  AlsaSim sim(root.root(), {card(3)});
  pcm_dev_info_t dev;
  fill(dev, 3, SND_PCM_FORMAT_S16_LE, false);
  ASSERT_TRUE(pcm_playback_init(&dev));
  ASSERT_EQ(dev.buffer_frames, 4096u);
  std::vector<unsigned char> block(4096, 0x11);
  for (int i = 0; i < 4; ++i) ASSERT_GT(pcm_playback_play_pcm_data(&dev, block.data(), 4096), 0);  // 85 ms queued
  sim.control(3, "epipe");
  EXPECT_EQ(pcm_playback_play_pcm_data(&dev, block.data(), 4096), 1);
  const auto log = sim.log(3);
  EXPECT_EQ(lines(log, "fault epipe"), 1);
  EXPECT_GE(lines(log, "prepare"), 2);  // open, then the repair
  EXPECT_EQ(sim.played(3).size(), 5 * 4096u);
  // A suspended card is resumed inside the write, which then succeeds.
  sim.control(3, "estrpipe");
  EXPECT_GT(pcm_playback_play_pcm_data(&dev, block.data(), 4096), 0);
  EXPECT_EQ(lines(sim.log(3), "resume"), 1);
  EXPECT_EQ(sim.played(3).size(), 6 * 4096u);
  pcm_playback_uninit(&dev);
}

// A would-block or short write and any other error give -1; the owner
// reopens, so the endpoint is usable again after uninit and init.
TEST_F(EndpointTest, FailedWritesGiveMinusOne) {
  AlsaSim sim(root.root(), {card(3)});
  std::vector<unsigned char> block(4096, 0x22);
  for (const char* fault : {"eagain", "short", "error"}) {
    pcm_dev_info_t dev;
    fill(dev, 3, SND_PCM_FORMAT_S16_LE, false);
    ASSERT_TRUE(pcm_playback_init(&dev)) << fault;
    ASSERT_EQ(pcm_playback_play_pcm_data(&dev, block.data(), 4096), 1024) << fault;
    sim.control(3, fault);
    EXPECT_EQ(pcm_playback_play_pcm_data(&dev, block.data(), 4096), -1) << fault;
    pcm_playback_uninit(&dev);
  }
  pcm_dev_info_t closed;
  EXPECT_EQ(pcm_playback_play_pcm_data(&closed, block.data(), 4096), -1);
  EXPECT_EQ(pcm_playback_write_pcm_data(nullptr, block.data(), 1024), -1);
  EXPECT_EQ(pcm_playback_get_errno(&closed), 0);
}

struct CaptureCase {
  const char* name;
  snd_pcm_format_t format;
  unsigned width;  // physical bits
};

double decode(const std::string& b, size_t frame, snd_pcm_format_t format, unsigned channels) {
  const size_t w = snd_pcm_format_physical_width(format) / 8;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(b.data()) + frame * w * channels;
  switch (format) {
    case SND_PCM_FORMAT_S16_LE: {
      int16_t s;
      memcpy(&s, p, 2);
      return s / 32767.0;
    }
    case SND_PCM_FORMAT_S24_LE: {
      int32_t s;
      memcpy(&s, p, 4);
      return s / 8388607.0;
    }
    case SND_PCM_FORMAT_S24_3LE: {
      int32_t s = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return s / 8388607.0;
    }
    case SND_PCM_FORMAT_S32_LE: {
      int32_t s;
      memcpy(&s, p, 4);
      return s / 2147483647.0;
    }
    default: {
      float f;
      memcpy(&f, p, 4);
      return f;
    }
  }
}

// Each format's blocks are sized by its physical width (frames x width x
// channels; a whole period is 1024 frames, a short read is delivered as it
// came) and together carry the card's tone.
TEST_F(EndpointTest, CaptureFormatsUsePhysicalWidth) {
  AlsaSim sim(root.root(), {card(1, true)});
  const CaptureCase cases[] = {{"S16_LE", SND_PCM_FORMAT_S16_LE, 16},
                               {"S24_LE", SND_PCM_FORMAT_S24_LE, 32},
                               {"S24_3LE", SND_PCM_FORMAT_S24_3LE, 24},
                               {"S32_LE", SND_PCM_FORMAT_S32_LE, 32},
                               {"FLOAT_LE", SND_PCM_FORMAT_FLOAT_LE, 32}};
  for (const auto& c : cases) {
    g_captured.clear();
    _audio_dev_obj_t obj;
    fill(obj.dev, 1, c.format, true);
    obj.dev.data_callback = onCapture;
    ASSERT_EQ(audio_dev_init(&obj), 1) << c.name;
    EXPECT_EQ(obj.dev.bits_per_sample, c.width) << c.name;
    EXPECT_EQ(obj.dev.period_frames, 1024u) << c.name;
    const size_t frame_bytes = c.width / 8 * 2;
    auto periods = [&] {
      int n = 0;
      for (const auto& b : g_captured.all()) n += b.size() == 1024 * frame_bytes;
      return n;
    };
    EXPECT_TRUE(waitFor([&] { return periods() >= 2; })) << c.name;
    audio_dev_uninit(&obj);
    EXPECT_EQ(obj.dev.handle, nullptr);
    std::string stream;
    for (const auto& b : g_captured.all()) {
      EXPECT_EQ(b.size() % frame_bytes, 0u) << c.name;
      EXPECT_LE(b.size(), 1024 * frame_bytes) << c.name;
      stream += b;
    }
    ASSERT_GE(stream.size(), 2048 * frame_bytes) << c.name;
    for (size_t n : {1u, 3u, 12u, 700u, 1023u, 1500u, 2047u}) {
      const double want = 0.5 * sin(2 * M_PI * 1000.0 * double(n) / 48000);
      EXPECT_NEAR(decode(stream, n, c.format, 2), want, 1e-3) << c.name << " frame " << n;
    }
  }
}

// A card that grants only one period (period = buffer) is refused for both
// directions; the record stays usable for a later open.
TEST_F(EndpointTest, PeriodEqualToBufferRefused) {
  SimCardConfig one = card(2, true);
  one.playback = true;
  one.periods_min = one.periods_max = 1;
  pcm_dev_info_t cap, play;
  fill(cap, 2, SND_PCM_FORMAT_S16_LE, true);
  fill(play, 2, SND_PCM_FORMAT_S16_LE, false);
  {
    AlsaSim sim(root.root(), {one});
    EXPECT_FALSE(pcm_record_init(&cap));
    EXPECT_EQ(cap.handle, nullptr);
    EXPECT_FALSE(pcm_playback_init(&play));
    EXPECT_EQ(play.handle, nullptr);
  }
  SimCardConfig good = card(2, true);
  good.playback = true;
  AlsaSim sim(root.root(), {good});
  EXPECT_TRUE(pcm_record_init(&cap));
  EXPECT_TRUE(pcm_playback_init(&play));
  pcm_record_uninit(&cap);
  pcm_playback_uninit(&play);
}

TEST_F(EndpointTest, RefusedOpenLeavesRecordClosed) {
  AlsaSim sim(root.root(), {card(1, true)});
  sim.control(1, "refuse");
  _audio_dev_obj_t obj;
  fill(obj.dev, 1, SND_PCM_FORMAT_S16_LE, true);
  EXPECT_EQ(audio_dev_init(&obj), 0);
  EXPECT_EQ(obj.dev.handle, nullptr);
  sim.accept(1);
  EXPECT_EQ(audio_dev_init(&obj), 1);
  audio_dev_uninit(&obj);
}

// A read error ends the capture thread with error 1 and the handle still
// open; the owner closes and reopens and capture runs again.
TEST_F(EndpointTest, ReadErrorStopsThreadThenReopen) {
  AlsaSim sim(root.root(), {card(1, true)});
  _audio_dev_obj_t obj;
  fill(obj.dev, 1, SND_PCM_FORMAT_S16_LE, true);
  obj.dev.data_callback = onCapture;
  ASSERT_EQ(audio_dev_init(&obj), 1);
  ASSERT_TRUE(waitFor([] { return g_captured.count() >= 1; }));
  sim.control(1, "error");
  ASSERT_TRUE(waitFor([&] { return pcm_record_get_errno(&obj.dev) == 1; }));
  EXPECT_EQ(audio_dev_get_dev_errno(&obj), 1);
  EXPECT_NE(obj.dev.handle, nullptr);
  obj.dev.error = 0;  // the owner clears it
  audio_dev_uninit(&obj);
  g_captured.clear();
  ASSERT_EQ(audio_dev_init(&obj), 1);
  EXPECT_TRUE(waitFor([] { return g_captured.count() >= 1; }));
  EXPECT_EQ(pcm_record_get_errno(&obj.dev), 0);
  audio_dev_uninit(&obj);
  EXPECT_EQ(pcm_record_get_errno(nullptr), 0);
}

// Underrun and suspend of a capture stream are repaired by the thread itself.
TEST_F(EndpointTest, CaptureRepairsOverrunAndSuspend) {
  AlsaSim sim(root.root(), {card(1, true)});
  _audio_dev_obj_t obj;
  fill(obj.dev, 1, SND_PCM_FORMAT_S16_LE, true);
  obj.dev.data_callback = onCapture;
  ASSERT_EQ(audio_dev_init(&obj), 1);
  ASSERT_TRUE(waitFor([] { return g_captured.count() >= 1; }));
  sim.control(1, "epipe");
  sim.control(1, "estrpipe");
  ASSERT_TRUE(waitFor([&] { return lines(sim.log(1), "resume") == 1; }));
  const size_t seen = g_captured.count();
  EXPECT_TRUE(waitFor([&] { return g_captured.count() >= seen + 2; }));
  EXPECT_EQ(pcm_record_get_errno(&obj.dev), 0);
  audio_dev_uninit(&obj);
}

TEST(AudioDevObj, RefusesBadRecords) {
  _audio_dev_obj_t obj;
  fill(obj.dev, 1, 0, true);  // format 0 (S8)
  EXPECT_EQ(audio_dev_init(&obj), -1);
  fill(obj.dev, 1, SND_PCM_FORMAT_S16_LE, true, 0);
  EXPECT_EQ(audio_dev_init(&obj), -1);
  EXPECT_EQ(audio_dev_init(nullptr), -1);
}

// Pushes stop once more than 409,599 bytes wait: at exactly 409,599 one more
// block is taken, at 409,600 it is not.
TEST(AudioVector, LimitAndPop) {
  struct Case {
    unsigned held;
    bool accepts;
  };
  for (const Case c : {Case{409599, true}, Case{409600, false}}) {
    _SndDevPcmVector v;
    std::vector<unsigned char> fill_bytes(c.held, 1);
    audiovector_push(&v, fill_bytes.data(), c.held);
    std::vector<unsigned char> block(4096, 2);
    audiovector_push(&v, block.data(), 4096);
    EXPECT_EQ(audiovector_size(&v), c.held + (c.accepts ? 4096 : 0)) << c.held;
  }
  _SndDevPcmVector v;
  const unsigned char abc[] = {'a', 'b', 'c', 'd'};
  audiovector_push(&v, abc, 4);
  audiovector_push(&v, nullptr, 4);
  audiovector_push(&v, abc, 0);
  unsigned char out[8] = {};
  EXPECT_EQ(audiovector_pop(&v, out, 5), 0u);  // more than held: nothing taken
  EXPECT_EQ(audiovector_size(&v), 4u);
  EXPECT_EQ(audiovector_pop(&v, out, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
  audiovector_push(&v, abc, 2);
  EXPECT_EQ(audiovector_pop(&v, out, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "dab");
  audiovector_clear(&v);
  EXPECT_EQ(audiovector_size(&v), 0u);
  EXPECT_EQ(audiovector_size(nullptr), 0u);
}

// Closing an endpoint leaves its vector's lock alive: a consumer popping at
// that moment is safe, and the vector works afterwards.
TEST(AudioVector, UninitWhileAnotherThreadPops) {
  _audio_dev_obj_t obj;
  fill(obj.dev, 1, SND_PCM_FORMAT_S16_LE, true);
  std::atomic<bool> run{true};
  std::thread consumer([&] {
    unsigned char block[4096];
    while (run.load()) audio_dev_pop_pcm_data_from_vector(&obj, block, sizeof block);
  });
  std::vector<unsigned char> block(4096, 3);
  for (int i = 0; i < 200; ++i) {
    audio_dev_push_pcm_data_to_vector(&obj, block.data(), 4096);
    audio_dev_uninit(&obj);  // never opened: closes nothing, keeps the lock
  }
  run = false;
  consumer.join();
  audio_dev_clear_vector_pcm_data(&obj);
  EXPECT_EQ(audio_dev_push_pcm_data_to_vector(&obj, block.data(), 4096), 1);
  EXPECT_EQ(audio_dev_get_vector_pcm_data_length(&obj), 4096u);
}

// Diagnostics report and return instead of ending the process.
TEST_F(EndpointTest, ProbesReportAndReturn) {
  SimCardConfig mic = card(3, true);
  mic.formats = "S24_3LE";
  mic.rates = "32000";
  mic.channels_min = mic.channels_max = 1;
  AlsaSim sim(root.root(), {mic});
  testing::internal::CaptureStdout();
  EXPECT_EQ(scan_capture_cards("hw:3,0"), 0);
  pcm_dev_info_t dev;
  fill(dev, 3, 0, true, 0, 0);
  EXPECT_EQ(uac_dev_probe_capture_card_params(&dev), 0);
  EXPECT_EQ(scan_capture_cards("hw:9,0"), -1);
  audio_probe_all_pcm_devices();
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("PCM handle name = 'hw:3,0'"), std::string::npos) << out;
  EXPECT_NE(out.find("format = 'S24_3LE'"), std::string::npos) << out;
  EXPECT_NE(out.find("can pause = "), std::string::npos) << out;
  EXPECT_NE(out.find("unable to open pcm device: "), std::string::npos) << out;
  EXPECT_NE(out.find("NAME: simcard3"), std::string::npos) << out;
  EXPECT_NE(out.find("DESC: card3 simulated card"), std::string::npos) << out;
  EXPECT_EQ(dev.format, SND_PCM_FORMAT_S24_3LE);
  EXPECT_EQ(dev.channels, 1);
  EXPECT_EQ(dev.rate, 32000u);
}

// The listings walk the kernel's cards; this host has none, so they are empty.
TEST(PcmListings, NoKernelCardsGiveEmptyLists) {
  _pcm_dev_list_info list;
  list.count = 7;
  usb_audio_device_list(&list);
  EXPECT_EQ(list.count, 0);
  snd_pcm_usb_audio_device_list();
  EXPECT_EQ(snd_pcm_get_uac_dev_list_info()->count, 0);
}

}  // namespace
