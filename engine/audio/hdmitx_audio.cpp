/*
 * Feeds one playback card from three FIFOs through two threads. Init finds the card, fills the
 * device record, allocates the FIFOs and starts the monitor; the monitor starts the player, and
 * the player opens the card, picks or mixes blocks by mode and writes them. A failed write ends
 * the player with g_restart_pending set, a failed open ends it without, and the monitor starts a
 * new one in both cases. Producers on other threads reach the player through the FIFOs and atomic
 * flags alone.
 */
#include "hdmitx_audio.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "alsa_pcm.h"
#include "audio_samples.h"
#include "devroot.h"
#include "engine_thread.h"
#include "pcm_fifo.h"
#include "systick.h"
#include "thread_services.h"

namespace {

constexpr uint32_t kFifoBytes = 16u << 20;  // about 87 s of sound a channel
constexpr int kChannels = 3;

// Init fills it only while no monitor runs, so the play thread can use it without a lock.
pcm_dev_info_t g_dev;
// Allocated at the first init and kept for the module's life: producers on
// other threads may still be putting when the output stops.
std::atomic<_fifo*> g_fifo[kChannels];

std::atomic<bool> g_monitor_running{false};
std::atomic<bool> g_play_running{false};  // device open, play loop running
std::atomic<bool> g_play_alive{false};    // a play thread exists and has not ended
std::atomic<bool> g_playing{false};
// Set by the play thread after a failed write and cleared by its successor once the open has been
// tried; puts are refused meanwhile.
std::atomic<bool> g_restart_pending{false};
std::atomic<bool> g_card_present{false};
std::atomic<bool> g_pause_display{false};

EngineThread g_monitor;
EngineThread g_player;  // touched by the monitor, and by uninit once the monitor has ended

bool hasBlock(int channel) { return fifo_len(g_fifo[channel].load()) >= uint32_t(kHdmitxAudioBlock); }

void take(int channel, unsigned char* block) { fifo_get(g_fifo[channel].load(), block, kHdmitxAudioBlock); }

void startPlayer() {
  if (g_player.joinable()) g_player.join();
  // Set before the thread exists: a play thread that ends at once clears it, and a later store
  // here would overwrite that and keep the monitor from trying again.
  g_play_alive.store(true);
  // Set before the thread runs: a stop that comes while the card is still
  // opening must not be overwritten by the thread (uninit would wait forever).
  g_play_running.store(true);
  g_player = std::thread(kovavesk_hdmitx_audio_play_process);
}

}  // namespace

int64_t hdmitx_audio_elapsed_ms(uint64_t t_us, uint64_t now_us) {
  // The casts come before the subtraction, so a clock set back gives a negative result instead of
  // a huge one. From 1.999500 s to 2.000400 s this is 1000 + (-999100 / 1000) = 1000 - 999 = 1 ms.
  const int64_t seconds = int64_t(now_us / 1000000) - int64_t(t_us / 1000000);
  const int64_t micros = int64_t(now_us % 1000000) - int64_t(t_us % 1000000);
  return seconds * 1000 + micros / 1000;
}

bool hdmitx_audio_update_mode(HdmitxMixMode* m, bool channel1_block, bool channel2_block, uint64_t now_us,
                              int64_t* interval_ms) {
  if (channel2_block) {
    m->mode = 3;
    m->t2_us = now_us;
  } else if (m->mode == 3) {
    const int64_t d = hdmitx_audio_elapsed_ms(m->t2_us, now_us);
    // 70 ms still holds the lead and 71 ends it. The fall is to mode 2 first, and the part below
    // runs in the same pass: t1_us stands still during mode 3, so after such a gap with no channel
    // 1 block the mode goes on to 1.
    if (d < 0 || d > 70) {
      m->mode = 2;
      if (d < 0) m->t2_us = now_us;
    }
  }
  if (m->mode == 1 || m->mode == 2) {
    if (channel1_block) {
      m->mode = 2;
      m->t1_us = now_us;
    } else if (m->mode == 2) {
      const int64_t d = hdmitx_audio_elapsed_ms(m->t1_us, now_us);
      if (d < 0 || d > 70) {
        m->mode = 1;
        if (d < 0) {
          m->t1_us = now_us;
          if (interval_ms) *interval_ms = d;
          return true;
        }
      }
    }
  }
  return false;
}

int kovavesk_hdmitx_audio_find_dev(void) {
  FILE* f = fopen(device_path("/proc/asound/cards").c_str(), "r");
  if (!f) return -1;
  char line[1024];
  int card = -1;
  while (fgets(line, sizeof line, f)) {
    printf("==wyl %s,%d,line:%s\n", __func__, __LINE__, line);
    if (strstr(line, "rockchiphdmi")) {
      // The first line of a card's entry starts with its number, and atoi skips the spaces before
      // it, so " 1 [rockchiphdmi" gives 1.
      card = atoi(line);
      break;
    }
  }
  fclose(f);
  return card;
}

int kovavesk_hdmitx_audio_out_init(void) {
  if (g_monitor_running.load()) return 1;
  g_playing.store(false);
  int card = -1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    card = kovavesk_hdmitx_audio_find_dev();
    systick_delayMs(1000);
    if (card >= 0) break;
  }
  if (card < 0) {
    g_card_present.store(false);
    return 0;
  }
  g_dev.card = card;
  snprintf(g_dev.name, sizeof g_dev.name, "hw:%d,0", card);
  g_dev.rate = 48000;
  g_dev.channels = 2;
  g_dev.format = 2;  // S16_LE
  g_dev.capture = 0;
  for (auto& fifo : g_fifo)
    if (!fifo.load()) fifo.store(fifo_alloc(kFifoBytes));
  g_card_present.store(true);
  g_monitor_running.store(true);
  g_monitor = std::thread(kovavesk_hdmitx_audio_out_monitor);
  printf("*********wyl %s,%d card:%d**************************************\n", __func__, __LINE__, card);
  return 1;
}

void kovavesk_hdmitx_audio_out_uninit(void) {
  if (!g_monitor_running.load()) return;
  // The monitor must end first, because it could otherwise start a new player after the old one
  // was joined.
  g_monitor_running.store(false);
  if (g_monitor.joinable()) g_monitor.join();
  g_play_running.store(false);
  if (g_player.joinable()) g_player.join();
}

void kovavesk_hdmitx_audio_out_monitor(void) {
  pthread_setname_np(pthread_self(), "hdmitx_audio");
  set_working_cpuCore(3);  // the play threads it starts inherit the core
  while (g_monitor_running.load()) {
    if (g_restart_pending.load()) {
      printf("==wyl %s,%d kovavesk_hdmitx_audio restart====\n", __func__, __LINE__);
      g_play_running.store(false);
      if (g_player.joinable()) g_player.join();
      systick_delayMs(200);
      startPlayer();
      printf("==wyl %s,%d kovavesk_hdmitx_audio restart OK====\n", __func__, __LINE__);
      systick_delayMs(100);
    } else if (!g_play_alive.load()) {
      // Never started, or its open failed: try again.
      startPlayer();
      printf("==wyl %s,%d kovavesk_hdmitx_audio init start====\n", __func__, __LINE__);
      systick_delayMs(100);
    }
    systick_delayMs(500);
  }
}

void kovavesk_hdmitx_audio_play_process(void) {
  uint64_t last_write = systick_getTick_us();
  // Old sound is dropped before g_playing lets producers in, so the reset does not take newly put
  // data with it.
  for (int c = 0; c < kChannels; ++c) fifo_reset(g_fifo[c].load());
  g_playing.store(true);
  if (!pcm_playback_init(&g_dev)) g_play_running.store(false);
  HdmitxMixMode mode;
  g_restart_pending.store(false);
  static const unsigned char kSilence[kHdmitxAudioBlock] = {};
  unsigned char b[kChannels][kHdmitxAudioBlock];
  unsigned char mixed[kHdmitxAudioBlock];

  while (g_play_running.load()) {
    const unsigned char* output = nullptr;
    // A channel that has no block is then mixed as silence.
    memset(b, 0, sizeof b);
    const uint64_t now = systick_getTick_us();
    // Channels 1 and 2 are neither read nor refilled in this state; what they hold waits until it
    // is switched off.
    if (g_pause_display.load()) {
      if (hasBlock(0)) {
        take(0, b[0]);
        output = b[0];
      }
    } else {
      const bool has1 = hasBlock(1), has2 = hasBlock(2);
      int64_t interval = 0;
      if (hdmitx_audio_update_mode(&mode, has1, has2, now, &interval))
        printf("==wyl %s,%d, may be systime change ,inter:%ld ----\n", __func__, __LINE__, long(interval));
      if (mode.mode == 3) {
        // The leading channel sets the pace: without its block the others stay queued, until
        // silence takes over after 25 ms or the lead falls after 70.
        if (has2) {
          take(2, b[2]);
          if (has1) take(1, b[1]);
          if (hasBlock(0)) take(0, b[0]);
          const unsigned char* inputs[3] = {b[2], b[1], b[0]};
          audio_mixer_multi_dev_pcm_v2(inputs, 3, kHdmitxAudioBlock, mixed);
          output = mixed;
        }
      } else if (mode.mode == 2) {
        if (has1) {
          take(1, b[1]);
          output = b[1];
          if (hasBlock(0)) {
            take(0, b[0]);
            audio_mixer_2_dev_pcm_v2(b[1], b[0], kHdmitxAudioBlock, mixed);
            output = mixed;
          }
        }
      } else if (hasBlock(0)) {
        take(0, b[0]);
        output = b[0];
      }
    }

    if (output) {
      // Only real data moves this time. Silence does not, so after a gap of 25 ms the following
      // passes write silence back to back until a block arrives.
      last_write = systick_getTick_us();
      const int r = pcm_playback_play_pcm_data(&g_dev, output, kHdmitxAudioBlock);
      if (r <= 0) {
        g_restart_pending.store(true);
        break;
      }
      // The card ran dry and was prepared again: one block of silence gives
      // it some margin before the next data.
      if (r == 1) pcm_playback_play_pcm_data(&g_dev, kSilence, kHdmitxAudioBlock);
    } else if (uint32_t(systick_getTick_us() - last_write) > 25000) {
      // No data for 25 ms (or the clock went back): silence, paced by the card.
      if (pcm_playback_play_pcm_data(&g_dev, kSilence, kHdmitxAudioBlock) <= 0) {
        g_restart_pending.store(true);
        break;
      }
    } else {
      systick_delayUs(500);
    }
  }
  pcm_playback_uninit(&g_dev);
  g_playing.store(false);
  // Comes last, so the card has been closed by the time the monitor sees it.
  g_play_alive.store(false);
}

void kovavesk_hdmitx_audio_out_put_pcm_data(int channel, unsigned char* data, int length) {
  if (!g_play_running.load() || !g_card_present.load() || !g_playing.load() || g_restart_pending.load()) return;
  if (channel < 0 || channel >= kChannels || !data || length <= 0) return;
  if (channel > 0 && g_pause_display.load()) return;
  // g_play_running is first set after init has allocated the FIFOs, so the pointer is there once
  // the checks above have passed.
  fifo_put(g_fifo[channel].load(), data, uint32_t(length));
}

void kovavesk_hdmitx_audio_clear_pcm_data(int channel) {
  if (channel < 0 || channel >= kChannels) return;
  fifo_reset(g_fifo[channel].load());
}

void kovavesk_hdmitx_audio_clear_pcm_data_all_channels(void) {
  for (int c = 0; c < kChannels; ++c) kovavesk_hdmitx_audio_clear_pcm_data(c);
}

int kovavesk_hdmitx_audio_dev_pcm_data_len(int channel) {
  if (channel < 0 || channel >= kChannels) return 0;
  return int(fifo_len(g_fifo[channel].load()));
}

bool kovavesk_hdmitx_audio_dev_is_plugin(void) { return g_card_present.load(); }

void kovavesk_hdmitx_audio_set_pause_display(bool on) { g_pause_display.store(on); }

bool kovavesk_hdmitx_audio_get_pause_display(void) { return g_pause_display.load(); }
