// The HDMI output's mixer playing to the simulated card in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alsa_sim.h"
#include "audio_samples.h"
#include "device_root.h"
#include "hdmitx_audio.h"
#include "systick_clock.h"

namespace {

using namespace std::chrono_literals;
constexpr int kCard = 2;
constexpr size_t kBlock = kHdmitxAudioBlock;

template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 4000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

int lines(const std::vector<std::string>& log, const std::string& word) {
  int n = 0;
  for (const auto& l : log) n += l.find(word) != std::string::npos;
  return n;
}

// A block whose samples never vanish and tell it apart from any other seed.
std::string block(int seed, int amplitude = 1000) {
  std::string b(kBlock, '\0');
  for (size_t i = 0; i < kBlock / 2; ++i) {
    const int16_t s = int16_t(seed * 7 + amplitude * ((i % 64) < 32 ? 1 : -1) + int(i % 5));
    memcpy(&b[2 * i], &s, 2);
  }
  return b;
}

bool silent(const std::string& b) { return b.find_first_not_of('\0') == std::string::npos; }

std::string mixOf(const std::vector<std::string>& inputs) {
  std::vector<const unsigned char*> p;
  for (const auto& in : inputs) p.push_back(reinterpret_cast<const unsigned char*>(in.data()));
  std::string out(kBlock, '\0');
  audio_mixer_multi_dev_pcm_v2(p.data(), int(p.size()), int(kBlock), reinterpret_cast<unsigned char*>(&out[0]));
  return out;
}

void put(int channel, const std::string& b) {
  std::string copy = b;
  kovavesk_hdmitx_audio_out_put_pcm_data(channel, reinterpret_cast<unsigned char*>(&copy[0]), int(copy.size()));
}

class HdmitxCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimCardConfig programme;
    programme.number = 0;
    programme.id = "rockchiprk356_1";
    programme.capture = true;
    programme.playback = false;
    SimCardConfig hdmi;
    hdmi.number = kCard;
    hdmi.id = "rockchiphdmi";
    hdmi.formats = "S16_LE";
    hdmi.rates = "44100 48000";
    sim = std::make_unique<AlsaSim>(root.root(), std::vector<SimCardConfig>{programme, hdmi});
    ASSERT_EQ(kovavesk_hdmitx_audio_find_dev(), kCard);
    ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
    EXPECT_TRUE(kovavesk_hdmitx_audio_dev_is_plugin());
    // With nothing to play the thread feeds the card silence from 25 ms on.
    ASSERT_TRUE(waitFor([this] { return played().size() >= 4; }));
  }
  void TearDown() override {
    kovavesk_hdmitx_audio_out_uninit();
    kovavesk_hdmitx_audio_set_pause_display(false);
  }

  std::vector<std::string> played() const {
    const std::string all = sim->played(kCard);
    std::vector<std::string> blocks;
    for (size_t at = 0; at + kBlock <= all.size(); at += kBlock) blocks.push_back(all.substr(at, kBlock));
    return blocks;
  }
  std::vector<std::string> sounding() const {
    std::vector<std::string> out;
    for (auto& b : played())
      if (!silent(b)) out.push_back(b);
    return out;
  }
  // The play thread is stuck in a slow transfer for ms: puts made now are
  // all there at its next pass.
  void holdCard(int ms) {
    const int before = lines(sim->log(kCard), "fault hold");
    sim->control(kCard, "hold " + std::to_string(ms));
    ASSERT_TRUE(waitFor([&] { return lines(sim->log(kCard), "fault hold") > before; }));
  }
  int xruns() const { return lines(sim->log(kCard), "xrun at"); }
  // When the card took the first frame of played block k (card log time, us).
  long long blockTimeUs(size_t k) const {
    unsigned long long frames = 0;
    for (const auto& line : sim->log(kCard)) {
      long long t;
      unsigned long long pos, n;
      if (sscanf(line.c_str(), "%lld play %llu %llu", &t, &pos, &n) != 3) continue;
      frames += n;
      if (frames > k * 1024) return t;
    }
    return -1;
  }

  TempDeviceRoot root;
  std::unique_ptr<AlsaSim> sim;
};

// Microphone, media and file blocks together: one block, the clipped and
// limited sum of the three; silence again afterwards.
TEST_F(HdmitxCardTest, MicMediaAndFileGiveTheClippedSum) {
  const std::string file = block(1, 9000), media = block(2, 12000), mic = block(3, 15000);
  holdCard(150);
  put(0, file);
  put(1, media);
  put(2, mic);
  ASSERT_TRUE(waitFor([this] { return !sounding().empty(); }));
  std::this_thread::sleep_for(120ms);
  const auto s = sounding();
  ASSERT_EQ(s.size(), 1u);
  const std::string want = mixOf({mic, media, file});
  EXPECT_TRUE(s[0] == want);
  int16_t first;
  memcpy(&first, want.data(), 2);
  EXPECT_EQ(first, 32767);  // 9000 + 12000 + 15000 clips
  const auto all = played();
  EXPECT_TRUE(silent(all.back()));
}

// Only audio files: mode 1, blocks go out exactly as put, in order.
TEST_F(HdmitxCardTest, FileBlocksAloneGoOutUnmixed) {
  std::string many;
  for (int i = 0; i < 6; ++i) many += block(10 + i);
  put(0, many);
  ASSERT_TRUE(waitFor([this] { return sounding().size() >= 6; }));
  const auto s = sounding();
  ASSERT_EQ(s.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(s[size_t(i)] == block(10 + i)) << i;
}

// Idle or between data, the play thread keeps the card fed with silence: it
// never runs dry, and everything it played adds up to the time that passed.
TEST_F(HdmitxCardTest, NoDryPeriod) {
  const auto t0 = std::chrono::steady_clock::now();
  const size_t before = played().size();
  // From here on: the card's start, before the thread's first write, is not
  // what this checks (a busy machine can be late for it).
  const int xruns_before = xruns();
  std::this_thread::sleep_for(300ms);
  put(0, block(1) + block(2));
  std::this_thread::sleep_for(300ms);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(xruns(), xruns_before);
  const double played_s = double(played().size() - before) * kBlock / 192000;
  EXPECT_NEAR(played_s, seconds, 0.12);  // within the card's 85 ms buffer and a block
  EXPECT_EQ(sounding().size(), 2u);
}

// The microphone stops: for 70 ms nothing is taken (silence goes out
// meanwhile), then the media channel leads alone.
TEST_F(HdmitxCardTest, MicStopsThenMediaLeads) {
  const std::string mic = block(1, 3000);
  holdCard(150);
  put(2, mic);
  for (int i = 0; i < 4; ++i) put(1, block(20 + i));
  ASSERT_TRUE(waitFor([this] { return sounding().size() >= 4; }));
  const auto all = played();
  std::vector<size_t> at;
  for (size_t k = 0; k < all.size(); ++k)
    if (!silent(all[k])) at.push_back(k);
  ASSERT_EQ(at.size(), 4u);
  EXPECT_TRUE(all[at[0]] == mixOf({mic, block(20), std::string(kBlock, '\0')}));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(all[at[size_t(i)]] == block(20 + i)) << i;
  EXPECT_GE(at[1] - at[0], 2u);  // silence while the microphone was awaited
  // The mix was taken at t2 and its write waited at most a block for room;
  // the media block only once more than 70 ms had passed since t2.
  EXPECT_GE(blockTimeUs(at[1]) - blockTimeUs(at[0]), 70000 - 21400);
}

// A write that repaired an underrun (result 1) is followed by exactly one
// block of silence; no data is lost or repeated.
TEST_F(HdmitxCardTest, UnderrunGivesExactlyOneSilenceBlock) {
  std::string many;
  for (int i = 0; i < 20; ++i) many += block(40 + i);
  put(0, many);
  ASSERT_TRUE(waitFor([this] { return sounding().size() >= 3; }));
  sim->control(kCard, "epipe");
  ASSERT_TRUE(waitFor([this] { return sounding().size() >= 20; }));
  const auto all = played();
  size_t first = 0;
  while (silent(all[first])) ++first;
  size_t next = 0, gaps = 0;
  for (size_t i = first; i < all.size() && next < 20; ++i) {
    if (silent(all[i])) {
      ++gaps;
      continue;
    }
    EXPECT_TRUE(all[i] == block(40 + int(next))) << "block " << next;
    ++next;
  }
  EXPECT_EQ(next, 20u);
  // One for the injected underrun, and one for each the card had by itself
  // (none unless the machine stalls the play thread for 85 ms).
  EXPECT_EQ(gaps, 1u + size_t(xruns()));
  EXPECT_EQ(lines(sim->log(kCard), "fault epipe"), 1);
}

// A failed write restarts the play thread: puts are refused until the new
// thread has the card open again, then accepted.
TEST_F(HdmitxCardTest, WriteErrorRestartsAndRefusesPutsMeanwhile) {
  sim->control(kCard, "error");
  ASSERT_TRUE(waitFor([this] { return lines(sim->log(kCard), "fault error") == 1; }));
  std::this_thread::sleep_for(20ms);
  put(0, block(5));
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(0), 0);
  ASSERT_TRUE(waitFor([this] { return lines(sim->log(kCard), "open playback") == 2; }));
  ASSERT_TRUE(waitFor([this] { return lines(sim->log(kCard), "start") == 2; }));
  put(0, block(6));
  ASSERT_TRUE(waitFor([this] { return !sounding().empty(); }));
  const auto s = sounding();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0] == block(6));
}

// Pause-display mode: media and microphone are refused, files play alone;
// channels outside 0-2 are ignored.
TEST_F(HdmitxCardTest, PauseDisplayPlaysOnlyFiles) {
  kovavesk_hdmitx_audio_set_pause_display(true);
  EXPECT_TRUE(kovavesk_hdmitx_audio_get_pause_display());
  holdCard(150);
  put(1, block(1));
  put(2, block(2));
  put(3, block(3));
  put(-1, block(4));
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(1), 0);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(2), 0);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(3), 0);
  put(0, block(7));
  ASSERT_TRUE(waitFor([this] { return !sounding().empty(); }));
  std::this_thread::sleep_for(60ms);
  const auto s = sounding();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0] == block(7));
}

TEST_F(HdmitxCardTest, ClearEmptiesAChannel) {
  put(1, block(1).substr(0, 1000));  // less than a block: stays queued
  put(2, block(2).substr(0, 2000));
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(1), 1000);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(2), 2000);
  kovavesk_hdmitx_audio_clear_pcm_data(1);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(1), 0);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(2), 2000);
  kovavesk_hdmitx_audio_clear_pcm_data(7);
  kovavesk_hdmitx_audio_clear_pcm_data_all_channels();
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(2), 0);
}

// Without the card the output stays silent: init gives up after four looks
// (a second apart, on the virtual clock here) and every put is refused.
TEST(HdmitxNoCard, InitGivesUpAndPutsAreRefused) {
  TempDeviceRoot root;
  SimCardConfig other;
  other.number = 0;
  other.id = "rockchiprk356_1";
  AlsaSim sim(root.root(), {other});
  VirtualClock clock;
  EXPECT_EQ(kovavesk_hdmitx_audio_out_init(), 0);
  EXPECT_EQ(clock.sleptUs(), 4000000u);
  EXPECT_FALSE(kovavesk_hdmitx_audio_dev_is_plugin());
  put(0, block(1));
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(0), 0);
  kovavesk_hdmitx_audio_out_uninit();  // nothing runs: nothing to stop
  root.writeFile("/proc/asound/cards", "");
  EXPECT_EQ(kovavesk_hdmitx_audio_find_dev(), -1);
}

}  // namespace
