// The multi-speaker path: one record per plugged USB speaker, each with its
// own FIFO and play thread; every open, write and close of all of them goes
// through one device mutex. Nothing in the engine starts it.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alsa_pcm.h"
#include "audio_timing.h"
#include "engine_thread.h"
#include "pcm_fifo.h"
#include "systick.h"
#include "usb_audio_cards.h"
#include "usb_speaker.h"

// Keeps an open device, a FIFO and a play thread for each USB speaker, and brings that set in line
// with the plugged cards on every detect pass. Callers put samples by card number, and the card's
// own thread takes them out in whole blocks and writes them. The list lock keeps a record alive
// while a caller uses it. Play threads never take that lock, so a record can be closed and its
// thread joined while it is held. Where both are needed, the device lock is taken inside the list
// lock.
struct _usb_audio_playback_dev_t {
  int card = -1;
  pcm_dev_info_t dev;
  _fifo* fifo = nullptr;
  std::atomic<bool> enable{true};
  std::atomic<bool> running{false};
  EngineThread thread;
};

namespace {

constexpr int kBlock = 4096;
// 4 MiB, about 21.8 seconds at the 192000 bytes per second of 48 kHz stereo 16-bit.
constexpr uint32_t kFifoBytes = 4u << 20;

struct Found {
  int card;
  std::string description;
};

std::vector<Found> g_found;  // the detect thread's last scan
std::mutex g_found_lock;
std::vector<std::unique_ptr<_usb_audio_playback_dev_t>> g_records;
std::mutex g_usb_audio_playback_dev_queue_lock;  // over the record list
std::mutex g_device_lock;                        // every open, write and close
std::atomic<bool> g_detect_running{false};
EngineThread g_detect;

// The stream0 text up to the character before the first "at" (the bus
// description that follows is dropped), or its first 99 characters.
std::string describe(const std::string& stream0) {
  const size_t at = stream0.find("at");
  // In "Speaker at usb-1" the match is at 8, so 7 characters stay and the space goes too. A match
  // at 0 is handled apart because 0 - 1 would wrap and keep the whole text.
  if (at != std::string::npos && at < 100) return stream0.substr(0, at == 0 ? 0 : at - 1);
  return stream0.substr(0, 99);
}

void playLoop(_usb_audio_playback_dev_t* r) {
  pthread_setname_np(pthread_self(), "usb_spk_play_v2");
  unsigned char block[kBlock];
  while (r->running.load()) {
    // Only whole blocks are played: of 5000 bytes, 4096 go out and 904 wait for more data.
    if (fifo_len(r->fifo) >= uint32_t(kBlock)) {
      fifo_get(r->fifo, block, kBlock);
      std::lock_guard<std::mutex> lock(g_device_lock);
      pcm_playback_play_pcm_data(&r->dev, block, kBlock);
    } else {
      systick_delayMs(2);
    }
  }
}

// The thread is joined before the device closes and the FIFO is freed, because it uses both. The
// join also comes before the device lock, which the thread may need to finish its last write. The
// list lock must be held here, so that no put reaches a FIFO that is going away.
void closeRecord(_usb_audio_playback_dev_t* r) {
  r->running.store(false);
  if (r->thread.joinable()) r->thread.join();
  {
    std::lock_guard<std::mutex> lock(g_device_lock);
    pcm_playback_uninit(&r->dev);
  }
  fifo_free(r->fifo);
  r->fifo = nullptr;
}

std::unique_ptr<_usb_audio_playback_dev_t> openRecord(int card) {
  auto r = std::make_unique<_usb_audio_playback_dev_t>();
  r->card = card;
  snprintf(r->dev.name, sizeof r->dev.name, "hw:%d,0", card);
  r->dev.card = card;
  r->dev.channels = 2;
  r->dev.rate = 48000;
  r->dev.format = 2;
  r->dev.capture = 0;
  {
    std::lock_guard<std::mutex> lock(g_device_lock);
    if (!pcm_playback_init(&r->dev)) return nullptr;
  }
  r->fifo = fifo_alloc(kFifoBytes);
  // Set before the thread starts, or its loop could see false and end at once. The FIFO must exist
  // by then as well.
  r->running.store(true);
  r->thread = std::thread(playLoop, r.get());
  return r;
}

void scan() {
  std::vector<Found> found;
  for (int card = 0; card < kUsbAudioMaxCards; ++card) {
    std::string text;
    if (usb_audio_card_has_stream(card, false) && usb_audio_read_stream0(card, &text))
      found.push_back({card, describe(text)});
  }
  // Locked only for the swap, so the cards are probed without holding up other users of the list.
  std::lock_guard<std::mutex> lock(g_found_lock);
  g_found = std::move(found);
}

void detectLoop() {
  pthread_setname_np(pthread_self(), "usb_spk_det_v2");
  while (g_detect_running.load()) {
    scan();
    std::vector<Found> found;
    {
      std::lock_guard<std::mutex> lock(g_found_lock);
      found = g_found;
    }
    std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
    // A record whose card and description no longer appear together goes.
    for (auto it = g_records.begin(); it != g_records.end();) {
      // Card number and text must both match. If another speaker takes over card 2 between passes,
      // the old record closes here and the loop below opens a new one in the same pass.
      const bool present = std::any_of(found.begin(), found.end(), [&](const Found& f) {
        return f.card == (*it)->card && f.description == (*it)->dev.description;
      });
      if (!present) {
        closeRecord(it->get());
        it = g_records.erase(it);
      } else {
        ++it;
      }
    }
    for (const Found& f : found) {
      const bool open =
          std::any_of(g_records.begin(), g_records.end(), [&](const auto& r) { return r->card == f.card; });
      if (open) continue;
      auto r = openRecord(f.card);
      // A card that fails to open gets no record, so the next pass tries it again.
      if (!r) continue;
      snprintf(r->dev.description, sizeof r->dev.description, "%s", f.description.c_str());
      g_records.push_back(std::move(r));
    }
    audio_sleep_while(g_detect_running, audio_timing().speaker_multi_pass_ms);
  }
}

// The caller must hold the list lock for as long as it uses the pointer, since the detect thread
// erases records under that lock.
_usb_audio_playback_dev_t* recordOf(int card) {
  for (auto& r : g_records)
    if (r->card == card) return r.get();
  return nullptr;
}

}  // namespace

int usb_audio_playback_init_all_v2(void) {
  {
    std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
    for (auto& r : g_records) closeRecord(r.get());
    g_records.clear();
  }
  // A repeated call starts no second thread: the running loop reopens the cards whose records were
  // just closed.
  if (g_detect_running.exchange(true)) return 1;
  g_detect = std::thread(detectLoop);
  return 1;
}

void usb_audio_playback_uninit_all_v2(void) {
  // Joined before the list lock is taken, because the detect thread needs that lock to finish its
  // pass. After the join nothing can add a record behind the clean-up.
  if (g_detect_running.exchange(false) && g_detect.joinable()) g_detect.join();
  std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
  for (auto& r : g_records) closeRecord(r.get());
  g_records.clear();
}

void usb_audio_playback_put_pcm_data_v2(int card, const unsigned char* data, int n) {
  if (!data || n <= 0) return;
  std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
  _usb_audio_playback_dev_t* r = recordOf(card);
  if (r && r->running.load()) fifo_put(r->fifo, data, uint32_t(n));
}

void usb_audio_playback_clear_pcm_data_v2(int card) {
  std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
  if (_usb_audio_playback_dev_t* r = recordOf(card)) fifo_reset(r->fifo);
}

void usb_audio_playback_enable_v2(int card, bool on) {
  std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
  if (_usb_audio_playback_dev_t* r = recordOf(card)) r->enable.store(on);
}

bool usb_audio_playback_is_enable_v2(int card) {
  std::lock_guard<std::mutex> list(g_usb_audio_playback_dev_queue_lock);
  _usb_audio_playback_dev_t* r = recordOf(card);
  return r && r->enable.load();
}

void usb_audio_playback_clear_pcm_dev_info_queue(void) {
  std::lock_guard<std::mutex> lock(g_found_lock);
  g_found.clear();
}
