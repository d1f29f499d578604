// The gadget's monitor (finds the card, opens and closes both directions),
// its feeder, the playback vector and the flags set from outside.
#include "uac_gadget.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio_timing.h"
#include "devroot.h"
#include "engine_thread.h"
#include "systick.h"
#include "thread_services.h"

// Runs both directions of a USB audio gadget from one monitor thread. The monitor waits for the
// gadget's card, creates the control object, starts the uevent and feeder threads, and then on
// each pass opens or closes playback and capture to match the start flags. Sound for the host is
// pushed into a vector, from which the feeder writes it to the card in blocks. The setters store
// settings per direction in the control object. uac_process_api_init starts all this, and
// uac_process_api_uninit clears the run flag and joins the threads.
int uac_app_log_level = 3;
// Created by the monitor once the card is found and freed when the monitor ends. It is null
// outside that time, and uac_start and the setters then do nothing.
_UACControl* gUAControl = nullptr;

namespace {

constexpr unsigned kBlock = 4096;

std::atomic<bool> g_run{false};
std::atomic<bool> g_start_play{false};
std::atomic<bool> g_start_record{false};
// Changed only under g_playback_mutex, but atomic so that the feeder and the push call can look at
// it without the lock.
std::atomic<bool> g_playback_open{false};
std::atomic<bool> g_capture_open{false};
std::atomic<bool> g_record_enable{true};
std::atomic<bool> g_usb2{true};
// Set before the monitor thread starts, so the monitor reads it without a lock.
pcm_data_callback_t g_capture_callback = nullptr;

_SndDevPcmVector g_vector;
pcm_dev_info_t g_playback;
_audio_dev_obj_t* g_capture = nullptr;
std::mutex g_playback_mutex;  // the playback endpoint and the vector's consumer side
std::mutex g_capture_mutex;
EngineThread g_monitor;
EngineThread g_feeder;

#define UAC_INFO(tag, fmt, ...) \
  if (uac_app_log_level > 2) fprintf(stderr, "[%s][%s]:" fmt "\n", tag, __func__, ##__VA_ARGS__)
#define UAC_ERROR(tag, fmt, ...) \
  if (uac_app_log_level >= 0) fprintf(stderr, "[%s][%s]:" fmt "\n", tag, __func__, ##__VA_ARGS__)

// The caller holds g_playback_mutex. Card 1 gives "hw:1,0". At 48000 frames of 4 bytes a second,
// one 4096-byte block lasts about 21 ms.
void setPlaybackEndpoint(int card) {
  g_playback.card = card;
  snprintf(g_playback.name, sizeof g_playback.name, "hw:%d,0", card);
  g_playback.rate = 48000;
  g_playback.channels = 2;
  g_playback.format = 2;  // S16_LE
  g_playback.capture = 0;
}

// The lock waits for a write in progress, and the flag falls under the same lock, so the feeder
// cannot write to a closed endpoint. Clearing the vector keeps old sound from being played at the
// next opening.
void closePlayback() {
  std::lock_guard<std::mutex> lock(g_playback_mutex);
  pcm_playback_uninit(&g_playback);
  g_playback_open.store(false);
  audiovector_clear(&g_vector);
}

void closeCapture() {
  std::lock_guard<std::mutex> lock(g_capture_mutex);
  uac_record_uninit(g_capture);
  g_capture = nullptr;
  g_capture_open.store(false);
}

// Compares what is wanted with what is open, for each direction. A failed open leaves the open
// flag false, so the next pass tries again. The card is looked up on each pass, so a changed
// number is used at the next opening.
void monitorPass() {
  const int card = uac_find_card();
  // Device to host: open while the host records.
  if (!g_start_play.load() && g_playback_open.load()) {
    closePlayback();
  } else if (g_start_play.load() && !g_playback_open.load()) {
    std::lock_guard<std::mutex> lock(g_playback_mutex);
    setPlaybackEndpoint(card);
    if (pcm_playback_init(&g_playback)) {
      fprintf(stderr, "---g_uac_dev_playback_init_finish set true-----\n");
      g_playback_open.store(true);
    }
  }
  // Host to device: open while the host plays and a speaker can take it.
  const bool want_capture = g_start_record.load() && g_record_enable.load();
  // Switching recording off through g_record_enable closes capture even while the host still
  // plays.
  if (!want_capture && g_capture_open.load()) {
    closeCapture();
  } else if (want_capture && !g_capture_open.load()) {
    std::lock_guard<std::mutex> lock(g_capture_mutex);
    g_capture = uac_record_init(card, g_capture_callback);
    if (g_capture) g_capture_open.store(true);
  }
}

}  // namespace

bool compare(const char* text, const char* prefix) {
  return text && prefix && strncmp(text, prefix, strlen(prefix)) == 0;
}

// Returns -1 when the list cannot be opened or has no such card. atoi skips the leading blanks and
// stops after the number, so " 1 [UAC1Gadget" gives 1.
int uac_find_card(void) {
  FILE* f = fopen(device_path("/proc/asound/cards").c_str(), "r");
  if (!f) return -1;
  char line[256];
  int card = -1;
  while (fgets(line, sizeof line, f)) {
    if (strstr(line, "UAC1Gadget")) {
      card = atoi(line);
      // The first match must win: a card's second line in this list has no number, and atoi would
      // turn it into 0.
      break;
    }
  }
  fclose(f);
  return card;
}

void uac_dev_monitor(void) {
  pthread_setname_np(pthread_self(), "uac_monitor");
  set_working_cpuCore(3);
  const AudioTiming& timing = audio_timing();
  int card = -1;
  while (g_run.load()) {
    card = uac_find_card();
    fprintf(stderr, "==wyl %s,%d,finding uac device now....\n", __func__, __LINE__);
    // Sleeps after a hit too, so one search interval lies between finding the card and using it.
    audio_sleep_while(g_run, timing.uac_search_sleep_ms);
    if (card >= 0) break;
  }
  // Stopped while searching: no control object or other thread exists yet, so there is nothing to
  // undo.
  if (!g_run.load()) return;
  fprintf(stderr, "*********wyl %s,%d card:%d**************************************\n", __func__, __LINE__, card);
  {
    std::lock_guard<std::mutex> lock(g_playback_mutex);
    setPlaybackEndpoint(card);
  }
  // uac_start refuses to work without the control object, so it is created before the passes
  // begin.
  if (uac_control_create() != 0) {
    g_run.store(false);
    return;
  }
  std::thread uevents(event_monitor_thread);
  g_feeder = std::thread(uac_playback_feed_process);
  while (g_run.load()) {
    monitorPass();
    audio_sleep_while(g_run, timing.uac_monitor_pass_ms);
  }
  if (g_playback_open.load()) closePlayback();
  if (g_capture_open.load()) closeCapture();
  // The uevent thread sees the run flag within its wait and closes its socket.
  uevents.join();
  // Comes after the join, so the uevent thread cannot outlive the control object.
  uac_control_destory();
}

void uac_playback_feed_process(void) {
  pthread_setname_np(pthread_self(), "uac_feeder");
  unsigned char block[kBlock];
  while (g_run.load()) {
    // A cheap look without the lock. The open flag is tested again under the lock, because the
    // monitor may close playback in between.
    if (audiovector_size(&g_vector) >= kBlock && g_start_play.load() && g_playback_open.load()) {
      std::lock_guard<std::mutex> lock(g_playback_mutex);
      if (g_playback_open.load() && audiovector_pop(&g_vector, block, kBlock) == kBlock)
        pcm_playback_play_pcm_data(&g_playback, block, int(kBlock));
    }
    // The backlog toward the host stays near two blocks.
    if (audiovector_size(&g_vector) > 2 * kBlock) {
      // This block is dropped, not played. With 16384 bytes queued, one block is played and one
      // dropped, leaving 8192; that is not above the limit, so the next round only plays. While
      // playback is closed, dropping alone limits the vector.
      std::lock_guard<std::mutex> lock(g_playback_mutex);
      audiovector_pop(&g_vector, block, kBlock);
    } else {
      systick_delayUs(100);
    }
  }
}

// A call while running is ignored, its callback included. The run flag is raised before the thread
// starts, as the monitor would otherwise return at once.
void uac_process_api_init(pcm_data_callback_t capture_callback) {
  if (g_run.load()) return;
  g_capture_callback = capture_callback;
  audiovector_init(&g_vector);
  g_run.store(true);
  g_monitor = std::thread(uac_dev_monitor);
}

void uac_process_api_uninit(void) {
  // The exchange lets only one caller go on to the joins and the release of the vector.
  if (!g_run.exchange(false)) return;
  // The monitor is joined first because it is the one that assigns g_feeder. The vector is
  // released only after both have ended.
  if (g_monitor.joinable()) g_monitor.join();
  if (g_feeder.joinable()) g_feeder.join();
  audiovector_clear(&g_vector);
  audiovector_uninit(&g_vector);
}

bool uac_process_api_is_running(void) { return g_run.load(); }

// Returns 0 and discards the data unless the host records and playback is open; otherwise queues
// it and returns 1.
int uac_process_api_push_pcm_data_to_playback_vector(const unsigned char* data, unsigned int n) {
  if (!g_start_play.load() || !g_playback_open.load()) return 0;
  audiovector_push(&g_vector, data, n);
  return 1;
}

unsigned int uac_process_api_pop_pcm_data_from_playback_vector(unsigned char* buffer, unsigned int n) {
  return audiovector_pop(&g_vector, buffer, n);
}

unsigned int uac_process_api_get_playback_vector_pcm_data_length(void) { return audiovector_size(&g_vector); }

void uac_process_api_clear_playback_vector_pcm_data(void) { audiovector_clear(&g_vector); }

// Only sets the flag; the monitor opens or closes capture at its next pass.
void uac_process_api_enable_record_pcm(bool on) { g_record_enable.store(on); }
bool uac_process_api_is_enabled_record_pcm(void) { return g_record_enable.load(); }
void usb2_set(bool on) { g_usb2.store(on); }
bool usb2_get(void) { return g_usb2.load(); }

bool uac_is_start_play(void) { return g_start_play.load(); }
bool uac_is_start_record(void) { return g_start_record.load(); }

void uac_set_start_play(bool on) {
  fprintf(stderr, "==wyl %s, start --> %d\n", "uac_set_start_play", int(on));
  g_start_play.store(on);
}

void uac_set_start_record(bool on) {
  fprintf(stderr, "==wyl %s, start --> %d\n", "uac_set_start_record", int(on));
  g_start_record.store(on);
}

// Direction 0 is host to device and sets the record flag; direction 1 is device to host and sets
// the play flag. A return of 0 means the request is noted, not that the device is open, since the
// monitor opens it later.
int uac_start(int direction) {
  if (!gUAControl || direction >= 2 || direction < 0) {
    UAC_ERROR("uac", "error, type = %d", direction);
    return -1;
  }
  uac_stop(direction);
  if (direction == 0)
    uac_set_start_record(true);
  else
    uac_set_start_play(true);
  return 0;
}

// Needs no control object, unlike uac_start, so a flag can be cleared at any time.
void uac_stop(int direction) {
  if (direction >= 2 || direction < 0) {
    UAC_ERROR("uac", "error type = %d", direction);
    return;
  }
  if (direction == 0)
    uac_set_start_record(false);
  else
    uac_set_start_play(false);
  UAC_INFO("uac", "type = %d out", direction);
}

int uac_set_parameter(_UACControl* control, int, _UACAudioConfig*, UACConfigCmd cmd) {
  if (!control) return -1;
  if (cmd != UAC_SET_SAMPLE_RATE && cmd != UAC_SET_VOLUME && cmd != UAC_SET_MUTE)
    UAC_ERROR("uac", "cannot find UACConfigCmd = %d.", int(cmd));
  return 0;
}

int uac_control_create(void) {
  // With nothrow a failed allocation gives null instead of an exception, and the -1 makes the
  // monitor give up.
  auto* control = new (std::nothrow) _UACControl();
  if (!control) {
    UAC_ERROR("uac", "fail to malloc memory!");
    return -1;
  }
  gUAControl = control;
  return 0;
}

void uac_control_destory(void) {
  delete gUAControl;
  gUAControl = nullptr;
}

namespace {

// Each direction has its own mutex, so changing one does not hold up the other. Without a control
// object or with a direction other than 0 or 1 the change is dropped, so values set before the
// card is found are not kept.
template <typename F>
void withConfig(int direction, F change) {
  if (!gUAControl || direction < 0 || direction > 1) return;
  std::lock_guard<std::mutex> lock(gUAControl->mutex[direction]);
  change(gUAControl->config[direction]);
}

}  // namespace

void uac_set_sample_rate(int direction, int rate) {
  withConfig(direction, [&](_UACAudioConfig& c) { c.samplerate = rate; });
}
void uac_set_volume(int direction, int percent) {
  // 50 is stored as 0.5; the value is not limited, so 150 becomes 1.5.
  withConfig(direction, [&](_UACAudioConfig& c) { c.volume = float(percent) / 100.0f; });
}
void uac_set_mute(int direction, int mute) {
  withConfig(direction, [&](_UACAudioConfig& c) { c.mute = mute; });
}
void uac_set_ppm(int direction, int ppm) {
  withConfig(direction, [&](_UACAudioConfig& c) { c.ppm = ppm; });
}
void audio_set_samplerate(int direction, int rate) { uac_set_sample_rate(direction, rate); }
void audio_set_volume(int direction, int percent) { uac_set_volume(direction, percent); }
void audio_set_mute(int direction, int mute) { uac_set_mute(direction, mute); }
void audio_set_ppm(int direction, int ppm) { uac_set_ppm(direction, ppm); }

// The caller owns the result and gives it back through uac_record_uninit. Null means the device
// did not open, and the object is already freed then.
_audio_dev_obj_t* uac_record_init(int card, pcm_data_callback_t capture_callback) {
  auto* obj = new _audio_dev_obj_t;
  pcm_dev_info_t& dev = obj->dev;
  dev.card = card;
  snprintf(dev.name, sizeof dev.name, "hw:%d,0", card);
  dev.capture = 1;
  dev.rate = 48000;
  dev.channels = 2;
  dev.format = 2;
  dev.error.store(0);
  // The callback and format are filled in before audio_dev_init, which gets the whole object.
  dev.data_callback = capture_callback;
  fprintf(stderr, "==wyl %s,%d,devname:%s,channel:%d,sample_rate:%d,format:%d\n", __func__, __LINE__, dev.name,
          dev.channels, int(dev.rate), dev.format);
  if (audio_dev_init(obj) <= 0) {
    delete obj;
    return nullptr;
  }
  return obj;
}

// Accepts null. The device is shut down before the object that describes it is deleted.
void uac_record_uninit(_audio_dev_obj_t* obj) {
  if (!obj) return;
  audio_dev_uninit(obj);
  delete obj;
}
