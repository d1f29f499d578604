// Threads meeting in the audio modules: run in the ASan build (LeakSanitizer
// and use-after-free checks) and as a ThreadSanitizer target.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alsa_pcm.h"
#include "alsa_sim.h"
#include "audio_file_player.h"
#include "audio_fixtures.h"
#include "device_root.h"
#include "hdmitx_audio.h"
#include "systick_clock.h"

namespace {

using namespace std::chrono_literals;

// One producer, one consumer, and a third thread closing the endpoint and
// asking for the size: every block arrives once, in order.
TEST(AudioThreads, VectorKeepsOrderWhileTheEndpointCloses) {
  _audio_dev_obj_t obj;
  obj.dev.capture = 1;
  constexpr uint32_t kBlocks = 3000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<unsigned char> block(4096);
    for (uint32_t n = 0; n < kBlocks;) {
      memcpy(block.data(), &n, 4);
      const unsigned before = audio_dev_get_vector_pcm_data_length(&obj);
      if (before > kPcmVectorLimit) {
        std::this_thread::yield();
        continue;
      }
      audio_dev_push_pcm_data_to_vector(&obj, block.data(), 4096);
      ++n;
    }
  });
  std::thread closer([&] {
    while (!done.load()) {
      audio_dev_uninit(&obj);  // never opened: the lock must stay usable
      std::this_thread::sleep_for(1ms);
    }
  });
  uint32_t expected = 0;
  unsigned char block[4096];
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (expected < kBlocks && std::chrono::steady_clock::now() < end) {
    if (audio_dev_pop_pcm_data_from_vector(&obj, block, 4096) == 0) {
      std::this_thread::yield();
      continue;
    }
    uint32_t n;
    memcpy(&n, block, 4);
    ASSERT_EQ(n, expected);
    ++expected;
  }
  done = true;
  producer.join();
  closer.join();
  EXPECT_EQ(expected, kBlocks);
}

int ignore(unsigned char*, int) { return 1; }

// Control calls from another thread while files end on their own: the
// record is freed by its decode thread under the module's lock, so no call
// meets it half-freed.
TEST(AudioThreads, PlayerControlWhileFilesEnd) {
  VirtualClock clock;
  audio_file_ctrl_init(ignore);
  std::string path = audio_fixture("mono.wav");
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(audio_file_ctrl_play_start(&path[0]), 1);
    std::atomic<bool> ended{false};
    std::thread hammer([&] {
      while (!ended.load()) {
        audio_file_ctrl_play_pause(false);
        (void)audio_file_ctrl_play_is_pause();
        (void)audio_file_ctrl_get_cur_play_pos();
        audio_file_ctrl_set_play_pos(-1);
        (void)audio_file_ctrl_is_playing();
      }
    });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (audio_file_ctrl_is_playing() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    ended = true;
    hammer.join();
    EXPECT_FALSE(audio_file_ctrl_is_playing());
  }
  audio_file_ctrl_uninit();
}

// Producers keep putting, clearing and measuring while the HDMI output's
// audio stops and starts again: its FIFOs live as long as the module.
TEST(AudioThreads, HdmiOutputPutsWhileItStopsAndStarts) {
  TempDeviceRoot root;
  SimCardConfig hdmi;
  hdmi.number = 0;
  hdmi.id = "rockchiphdmi";
  hdmi.record = false;
  AlsaSim sim(root.root(), {hdmi});
  ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
  std::atomic<bool> run{true};
  std::vector<std::thread> producers;
  for (int channel = 0; channel < 3; ++channel) {
    producers.emplace_back([&run, channel] {
      std::vector<unsigned char> block(4096, uint8_t(channel + 1));
      while (run.load()) {
        kovavesk_hdmitx_audio_out_put_pcm_data(channel, block.data(), 4096);
        (void)kovavesk_hdmitx_audio_dev_pcm_data_len(channel);
        if (channel == 1) kovavesk_hdmitx_audio_clear_pcm_data(channel);
        std::this_thread::sleep_for(2ms);
      }
    });
  }
  std::this_thread::sleep_for(300ms);
  kovavesk_hdmitx_audio_out_uninit();
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
  std::this_thread::sleep_for(300ms);
  kovavesk_hdmitx_audio_out_uninit();
  run = false;
  for (auto& p : producers) p.join();
  // Stopped: puts are refused, the FIFOs are still there to ask.
  const int held = kovavesk_hdmitx_audio_dev_pcm_data_len(0);
  std::vector<unsigned char> block(4096, 9);
  kovavesk_hdmitx_audio_out_put_pcm_data(0, block.data(), 4096);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(0), held);
}

}  // namespace
