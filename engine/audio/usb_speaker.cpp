// The single-speaker path: the detect thread opens and closes the card, the
// play thread writes one block a pass, and the capture callback's puts fill
// the FIFO in between.
#include "usb_speaker.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "alsa_pcm.h"
#include "audio_timing.h"
#include "engine_thread.h"
#include "pcm_fifo.h"
#include "systick.h"
#include "usb_audio_cards.h"

namespace {

constexpr int kBlock = 4096;
constexpr uint32_t kFifoBytes = 256 * 1024;

pcm_dev_info_t g_dev;
// Made at the first open and kept for the module's life: the capture thread
// may be putting while the detect thread closes the device. A close empties it.
std::atomic<_fifo*> g_fifo{nullptr};
std::atomic<bool> g_detect_running{false};
std::atomic<bool> g_play_running{false};  // the play thread was started and not yet joined
std::atomic<bool> g_enabled{false};
std::atomic<bool> g_found{false};
std::atomic<int> g_error{0};
EngineThread g_detect;
EngineThread g_player;

void stopAndClose() {
  if (g_play_running.exchange(false) && g_player.joinable()) g_player.join();
  pcm_playback_uninit(&g_dev);
  fifo_reset(g_fifo.load());
}

void open(int card) {
  printf("*********wyl %s,%d card:%d**************************************\n", __func__, __LINE__, card);
  g_dev.card = card;
  snprintf(g_dev.name, sizeof g_dev.name, "hw:%d,0", card);
  g_dev.channels = 2;
  g_dev.rate = 48000;
  g_dev.format = 2;  // S16_LE
  g_dev.capture = 0;
  g_error.store(0);
  if (!pcm_playback_init(&g_dev)) return;  // retried on the next pass
  if (!g_fifo.load()) g_fifo.store(fifo_alloc(kFifoBytes));
  fifo_reset(g_fifo.load());
  g_play_running.store(true);
  g_player = std::thread(usb_audio_play_process);
}

}  // namespace

int usb_audio_playback_find_card(void) {
  for (int card = 0; card < kUsbAudioMaxCards; ++card)
    if (usb_audio_card_has_stream(card, false)) return card;
  return -1;
}

void usb_audio_dev_playback_detect_thread(void) {
  pthread_setname_np(pthread_self(), "usb_spk_detect");
  while (g_detect_running.load()) {
    const int card = usb_audio_playback_find_card();
    if (card < 0) {
      g_found.store(false);
      stopAndClose();
    } else {
      g_found.store(true);
      if (!g_enabled.load())
        stopAndClose();
      else if (!g_play_running.load())
        open(card);
      else if (g_error.load() == -1)
        stopAndClose();  // reopened on the next pass
    }
    audio_sleep_while(g_detect_running, audio_timing().speaker_detect_pass_ms);
  }
}

void usb_audio_play_process(void) {
  pthread_setname_np(pthread_self(), "usb_spk_play");
  unsigned char block[kBlock] = {};
  bool last_had_data = false;
  uint64_t stamp = systick_getTick_us();
  _fifo* fifo = g_fifo.load();
  // The passes follow the card's own pace, so the card holds what the first
  // write gave it: one extra period of silence first leaves a period of room
  // for a late pass instead of an underrun.
  if (pcm_playback_play_pcm_data(&g_dev, block, kBlock) == -1) {
    printf("==wyl %s,%d, usb audio playback err-------\n", __func__, __LINE__);
    g_error.store(-1);
    return;
  }
  while (g_play_running.load()) {
    const uint64_t now = systick_getTick_us();
    const int64_t e = int64_t(now - stamp);
    if (e > 0 && e < 21000) systick_delayUs(uint32_t(21333 - e));
    stamp = now;
    int r;
    if (fifo_len(fifo) < uint32_t(kBlock)) {
      // After the data stops the last block is heard once more, then silence.
      r = pcm_playback_play_pcm_data(&g_dev, block, kBlock);
      if (last_had_data) {
        memset(block, 0, sizeof block);
        last_had_data = false;
      }
    } else {
      fifo_get(fifo, block, kBlock);
      r = pcm_playback_play_pcm_data(&g_dev, block, kBlock);
      last_had_data = true;
    }
    if (r == -1) {
      printf("==wyl %s,%d, usb audio playback err-------\n", __func__, __LINE__);
      g_error.store(-1);
      break;  // the device stays open until the detect thread closes it
    }
  }
}

int usb_audio_playback_init_all(void) {
  if (g_detect_running.exchange(true)) return 1;
  g_detect = std::thread(usb_audio_dev_playback_detect_thread);
  return 1;
}

void usb_audio_playback_uninit_all(void) {
  if (g_detect_running.exchange(false) && g_detect.joinable()) g_detect.join();
  g_enabled.store(false);
  stopAndClose();
}

void usb_audio_playback_put_pcm_data(const unsigned char* data, int n) {
  _fifo* fifo = g_fifo.load();
  if (!g_play_running.load() || !fifo || !data || n <= 0) return;
  fifo_put(fifo, data, uint32_t(n));
}

void usb_audio_playback_clear_pcm_data(void) { fifo_reset(g_fifo.load()); }

void usb_audio_playback_enable(bool on) { g_enabled.store(on); }
bool usb_audio_playback_is_enable(void) { return g_enabled.load(); }
bool usb_audio_playback_dev_is_found(void) { return g_found.load(); }

int kovavesk_usb_audio_playback_init_all(void) {
  usb_audio_playback_enable(true);
  return usb_audio_playback_init_all();
}
void kovavesk_usb_audio_playback_uninit_all(void) { usb_audio_playback_uninit_all(); }
void kovavesk_usb_audio_playback_enable(bool on) { usb_audio_playback_enable(on); }
bool kovavesk_usb_audio_playback_is_enable(void) { return usb_audio_playback_is_enable(); }
bool kovavesk_usb_audio_playback_dev_is_found(void) { return usb_audio_playback_dev_is_found(); }
void kovavesk_usb_audio_playback_put_pcm_data(const unsigned char* data, int n) {
  usb_audio_playback_put_pcm_data(data, n);
}
void kovavesk_usb_audio_playback_clear_pcm_data(void) { usb_audio_playback_clear_pcm_data(); }
int32_t kovavesk_audio_uac_record_to_usb_audio_play_card(unsigned char* data, int32_t n) {
  usb_audio_playback_put_pcm_data(data, n);
  return n;
}
