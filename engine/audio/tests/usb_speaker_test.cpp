// The USB speaker on simulated USB sound cards: which card is taken, what it
// plays, and how it follows unplugging, the switch and write errors.
#include "usb_speaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alsa_sim.h"
#include "audio_checks.h"
#include "audio_timing.h"
#include "device_root.h"

namespace {

// Runs the speaker playback code against simulated sound cards and judges it by each card's log
// and by the samples the card received. The fixture keeps a non-USB card 0 in place and shortens
// the detect pass to 100 ms. The tests plug and unplug cards, drive the single-speaker or the v2
// interface and poll with waitFor, since playback goes on in the background. The timing settings
// are global, so they are reset around each test.
constexpr size_t kBlock = 4096;

SimCardConfig speaker(int number, const std::string& product = "Acme USB Speaker") {
  return alsa_sim_usb_card(number, "Speaker" + std::to_string(number), product, {SimUsbAltset{}}, {});
}

// The seed makes blocks tell apart: block(1) repeats samples 101 to 150 and block(2) 201 to 250.
// From seed 1 on no sample is zero, so a block is never taken for silence. Seeds above 327 would
// leave the 16-bit range.
std::string block(int seed) {
  std::string b(kBlock, '\0');
  for (size_t i = 0; i < kBlock / 2; ++i) {
    const int16_t s = int16_t(seed * 100 + 1 + int(i % 50));
    memcpy(&b[2 * i], &s, 2);
  }
  return b;
}

void put(const std::string& b) {
  kovavesk_usb_audio_playback_put_pcm_data(reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
}

bool silent(const std::string& b) { return b.find_first_not_of('\0') == std::string::npos; }

// atoll stops at the first character that is not a digit, so this relies on a log line starting
// with its time.
long long logTime(const std::string& line) { return atoll(line.c_str()); }

// Card log time (us) of the n-th (1-based) line holding word, -1 when missing.
long long timeOf(const std::vector<std::string>& log, const std::string& word, int n = 1) {
  // The word is tested before n is counted down, so only matching lines count; n = 2 returns the
  // second match.
  for (const auto& line : log)
    if (line.find(word) != std::string::npos && --n == 0) return logTime(line);
  return -1;
}

class SpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_timing() = AudioTiming();
    audio_timing().speaker_detect_pass_ms = 100;
    SimCardConfig hdmi;
    hdmi.number = 0;
    hdmi.id = "rockchiphdmi";
    sim = std::make_unique<AlsaSim>(root.root(), std::vector<SimCardConfig>{hdmi});
  }
  // Both interfaces are shut down whichever one the test used, and before sim and root are
  // destroyed, which happens after this returns.
  void TearDown() override {
    kovavesk_usb_audio_playback_uninit_all();
    usb_audio_playback_uninit_all_v2();
    audio_timing() = AudioTiming();
  }
  // Returns whole blocks only: 10000 bytes give two blocks, and the remaining 1808 bytes are left
  // out.
  std::vector<std::string> played(int card) const {
    const std::string all = sim->played(card);
    std::vector<std::string> blocks;
    for (size_t at = 0; at + kBlock <= all.size(); at += kBlock) blocks.push_back(all.substr(at, kBlock));
    return blocks;
  }
  // Counts over the card's whole log, so a speaker that was opened, closed and opened again gives
  // 2.
  int opens(int card) const { return countLines(sim->log(card), "open playback"); }
  int closes(int card) const { return countLines(sim->log(card), " close"); }
  // Once a block has been played the card must have been opened, which is why the tests expect
  // opens to reach 2 after a reopening. The function returns void because the ASSERT macros need
  // that.
  void startPlaying(int card) {
    ASSERT_EQ(kovavesk_usb_audio_playback_init_all(), 1);
    ASSERT_TRUE(waitFor([&] { return !played(card).empty(); })) << "the play thread writes silence";
  }

  // Declared before sim, which is built on its path, so it is also destroyed after sim.
  TempDeviceRoot root;
  std::unique_ptr<AlsaSim> sim;
};

TEST_F(SpeakerTest, CardChoice) {
  SimCardConfig not_usb = speaker(1);
  not_usb.usb_stream0 = "Acme HDMI Audio : HDMI 0\n\nPlayback:\n  Status: Stop\n";
  SimCardConfig headset_capture_only = alsa_sim_usb_card(1, "Headset", "Acme Headset", {}, {SimUsbAltset{}});
  struct Case {
    const char* what;
    std::vector<SimCardConfig> cards;
    int chosen;
  } cases[] = {
      {"no USB sound card", {}, -1},
      {"stream0 without \"USB Audio\"", {not_usb}, -1},
      {"a USB headset without playback device 0", {headset_capture_only}, -1},
      {"one speaker", {speaker(3)}, 3},
      {"two speakers: the lower card", {speaker(5), speaker(2)}, 2},
      {"a capture-only card before a speaker", {headset_capture_only, speaker(4)}, 4},
      {"card 8 is not looked at", {speaker(8)}, -1},
  };
  for (const Case& c : cases) {
    // Clears the cards of the previous case, up to card 8, which the last case uses; card 0 stays.
    for (int n = 1; n < 9; ++n) sim->unplug(n);
    for (const auto& card : c.cards) sim->plug(card);
    EXPECT_EQ(usb_audio_playback_find_card(), c.chosen) << c.what;
  }
}

TEST_F(SpeakerTest, BlocksInOrderThenTheLastOnceMoreThenSilence) {
  sim->plug(speaker(2));
  startPlaying(2);
  EXPECT_TRUE(kovavesk_usb_audio_playback_dev_is_found());
  std::vector<std::string> sent;
  for (int k = 1; k <= 10; ++k) sent.push_back(block(k));
  std::string all;
  for (const auto& b : sent) all += b;
  put(all);
  // Waits for 16 blocks counted from the first one sent: ten of data, the repeat, and five that
  // must be silent. This also keeps the indexes used below within p.
  ASSERT_TRUE(waitFor([&] {
    const auto p = played(2);
    size_t after = 0;
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i] == sent[0]) after = p.size() - i;
    return after >= sent.size() + 6;
  }));
  const auto p = played(2);
  size_t first = 0;
  while (first < p.size() && p[first] != sent[0]) {
    EXPECT_TRUE(silent(p[first])) << "block " << first << " before the data";
    ++first;
  }
  for (size_t k = 0; k < sent.size(); ++k) EXPECT_EQ(p[first + k], sent[k]) << "block " << k;
  EXPECT_EQ(p[first + sent.size()], sent.back()) << "the last block is heard once more";
  for (size_t i = first + sent.size() + 1; i < p.size(); ++i) EXPECT_TRUE(silent(p[i])) << "then silence, block " << i;
}

TEST_F(SpeakerTest, UnplugClosesWithinAPassWhilePutsGoOn) {
  sim->plug(speaker(2));
  startPlaying(2);
  std::atomic<bool> putting{true};
  std::thread putter([&] {
    const std::string b = block(7);
    while (putting) {
      put(b);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  // Taken before the unplugging, so that only a close caused by it counts.
  const int closed_before = closes(2);
  const auto t0 = std::chrono::steady_clock::now();
  sim->unplug(2);
  // EXPECT rather than ASSERT while putter runs: an early return would destroy a joinable
  // std::thread, which ends the process.
  EXPECT_TRUE(waitFor([&] { return closes(2) > closed_before && !kovavesk_usb_audio_playback_dev_is_found(); }));
  // A pass (100 ms here) and the play thread's last write, with room for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // puts into a closed speaker
  sim->plug(speaker(2));
  const size_t played_before = played(2).size();
  EXPECT_TRUE(waitFor([&] { return opens(2) == 2 && kovavesk_usb_audio_playback_dev_is_found(); }))
      << "plugged again: opened once more";
  EXPECT_TRUE(waitFor([&] { return played(2).size() > played_before; }));
  // Must come before the join, as the putter loops until it sees the flag. The join in turn must
  // come before the flag it refers to goes out of scope.
  putting = false;
  putter.join();
}

TEST_F(SpeakerTest, SwitchedOffClosesAlthoughTheCardStaysFound) {
  sim->plug(speaker(2));
  startPlaying(2);
  kovavesk_usb_audio_playback_enable(false);
  EXPECT_FALSE(kovavesk_usb_audio_playback_is_enable());
  ASSERT_TRUE(waitFor([&] { return closes(2) == 1; }, 1000));
  EXPECT_TRUE(kovavesk_usb_audio_playback_dev_is_found());
  // Long enough for two detect passes of 100 ms, either of which could reopen the card if the
  // switch were ignored.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(opens(2), 1) << "not reopened while off";
  kovavesk_usb_audio_playback_enable(true);
  EXPECT_TRUE(waitFor([&] { return opens(2) == 2; }, 1000));
}

TEST_F(SpeakerTest, WriteErrorReopensWithinTwoPasses) {
  sim->plug(speaker(2));
  startPlaying(2);
  sim->control(2, "error");
  ASSERT_TRUE(waitFor([&] { return opens(2) == 2; }, 2000));
  // One copy serves all the times below. It already holds the second opening, so the play lines
  // added after it come from the reopened speaker.
  const auto log = sim->log(2);
  const long long failed = timeOf(log, "fault error"), reopened = timeOf(log, "open playback", 2);
  ASSERT_GT(failed, 0);
  EXPECT_LT(timeOf(log, " close"), reopened) << "closed before it is opened again";
  EXPECT_LT(reopened - failed, 2 * 100000 + 250000) << "us: two passes and room for a busy machine";
  EXPECT_TRUE(waitFor([&] { return countLines(sim->log(2), " play ") > countLines(log, " play "); }));
}

TEST_F(SpeakerTest, SeveralSpeakersEachPlayTheirOwn) {
  audio_timing().speaker_multi_pass_ms = 100;
  sim->plug(speaker(2, "Acme One"));
  sim->plug(speaker(3, "Acme Two"));
  ASSERT_EQ(usb_audio_playback_init_all_v2(), 1);
  ASSERT_TRUE(waitFor([&] { return opens(2) == 1 && opens(3) == 1; }));
  EXPECT_TRUE(usb_audio_playback_is_enable_v2(2));
  const std::string a = block(1), b = block(2);
  usb_audio_playback_put_pcm_data_v2(2, reinterpret_cast<const unsigned char*>(a.data()), int(a.size()));
  usb_audio_playback_put_pcm_data_v2(3, reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
  // No silence is expected ahead of the data here, unlike with the single-speaker interface, so
  // index 0 is the block that was put.
  ASSERT_TRUE(waitFor([&] { return played(2).size() == 1 && played(3).size() == 1; }));
  EXPECT_EQ(played(2)[0], a);
  EXPECT_EQ(played(3)[0], b);
  sim->unplug(3);
  ASSERT_TRUE(waitFor([&] { return closes(3) == 1; }));
  EXPECT_FALSE(usb_audio_playback_is_enable_v2(3)) << "its record is gone";
  // Putting to a card that has gone must simply return.
  usb_audio_playback_put_pcm_data_v2(3, reinterpret_cast<const unsigned char*>(b.data()), int(b.size()));
  usb_audio_playback_uninit_all_v2();
  // Read without waitFor: the close must be done by the time the uninit call returns.
  EXPECT_EQ(closes(2), 1);
}

}  // namespace
