/*
 * Holds encoded programme units back in a queue and plays them out late at the programme's own
 * pace. Producers push copies under g_lock, while outputThread takes them out, feeds the recorder
 * and the decoder, and the decoder callback hands finished pictures to the HDMI output. Enabling
 * saves and changes the encoder settings, builds queue and decoder and starts the thread;
 * disabling undoes this in reverse and restores the settings. Everything but the plain getters and
 * setters depends on the init call or on the enabled flag.
 */
#include "delayed_playback.h"

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "avlog.h"
#include "avqueue.h"
#include "engine_thread.h"
#include "fourcc.h"
#include "h26x_encoder_ctrl.h"
#include "hdmitx_display.h"
#include "output_format.h"
#include "recording_control.h"
#include "rkmpp_decoder.h"
#include "rkrga.h"
#include "systick.h"

namespace {

std::atomic<bool> g_initialised{false};
std::mutex g_lock;  // enable, disable, recording changes and queue pushes
// Atomic because the output thread and the producers read them without g_lock.
std::atomic<uint8_t> g_enabled{0}, g_recording{0};
std::atomic<int> g_delay{10}, g_factor{1};
// Encoder settings read by enable() and given back by disable(); entries 2 to 4 also go to the
// recorder when a recording starts.
int g_saved[8] = {0, 4096, 1920, 1080, 60, 30, 0, 0};
_AVQueue* g_queue = nullptr;
int g_decoder = -1;
EngineThread g_thread;
// The first numbers decoded pictures for their stamps and the speed factor; the second counts
// paced passes of the output thread.
std::atomic<uint32_t> g_display_index{0}, g_pacing_counter{0};
std::atomic<double> g_rate{60.0};  // programme units a second
uint32_t g_decoded = 0;
uint64_t g_decoded_window_us = 0;

// The programme's frame rate: the output format's, 60 when unknown.
double programmeRate() {
  int w = 0, h = 0;
  float fps = 0;
  kovavesk_get_output_format(&w, &h, &fps);
  return fps >= 1.0f ? double(fps) : 60.0;
}

// Falls back to 1920, 1080 and 60 field by field, so the rate is at least 1 and callers may divide
// by it. Fractions are cut: 59.94 becomes 59.
void outputSize(int* w, int* h, int* fps) {
  int ow = 0, oh = 0;
  float ofps = 0;
  kovavesk_hdmitx_display_get_width_height_fps(&ow, &oh, &ofps);
  *w = ow > 0 ? ow : 1920;
  *h = oh > 0 ? oh : 1080;
  *fps = int(ofps) > 0 ? int(ofps) : 60;
}

// Closes the delayed recording, then drops the flag, so whoever sees "not
// recording" may take the file at once. No module lock: the output thread
// stops the recording too, and a disable that holds the lock while joining
// that thread never waits on it. Stopping twice is harmless.
void stopRecording() {
  kovavesk_stop_record_media_file();
  g_recording.store(0);
}

void outputThread() {
  pthread_setname_np(pthread_self(), "delay_replay");
  const double rate = g_rate.load();
  // Units to hold back, one less than the delay's worth: 10 s at 60 a second gives 599. Delay and
  // rate are read once, so the thread keeps these values until it ends.
  const uint32_t target = uint32_t(std::lround(g_delay.load() * rate)) - 1;
  while (g_enabled.load()) {
    const uint32_t size = avqueue_get_AVQueue_Size(g_queue);
    if (size >= target) {
      // The queue may have grown past the target during the 10 ms sleep; the surplus goes, or the
      // replay would start later than the set delay.
      for (uint32_t n = size; n > target; --n) avqueue_popAVQueue(g_queue, nullptr);
      break;
    }
    systick_delayMs(10);
  }
  avPrintf("=------=wyl :%s,%d quque:%d - %d -------------\n", __func__, __LINE__,
           int(avqueue_get_AVQueue_Size(g_queue)), int(target));
  g_display_index.store(0);
  uint32_t recorded = 0;
  const uint64_t period_us = uint64_t(1000000.0 / rate);
  uint64_t start = systick_monotonic_us();
  std::vector<char> picture(1920 * 1080 * 3 / 2);
  while (g_enabled.load()) {
    _AVData* unit = nullptr;
    avqueue_popAVQueue(g_queue, &unit);
    if (unit) {
      if (g_recording.load()) {
        // With a target of 599 the file is closed when the 600th unit arrives, and that unit is
        // not written.
        if (recorded == target) {
          recorded = 0;
          stopRecording();
        } else {
          kovavesk_record_media_file_packet_video(unit->data, unit->size);
          ++recorded;
        }
      } else {
        recorded = 0;
      }
      // Without a decoder, units are still recorded and paced, just not shown.
      if (g_decoder >= 0) {
        int out_size = 0, out_fourcc = 0;
        rkmpp_decoder_api_process(g_decoder, reinterpret_cast<char*>(unit->data), unit->size, picture.data(), &out_size,
                                  &out_fourcc, delayed_playback_decoder_callback);
      }
      avqueue_freeAvData(unit);
    }
    // Paced on the monotonic clock in 64-bit microseconds.
    const uint64_t due = start + period_us * g_pacing_counter.fetch_add(1) + period_us;
    const uint64_t now = systick_monotonic_us();
    // Due times count from a fixed start, so a late pass is made up by the following ones. At 60 a
    // second the first is due after 16,666 us; a late pass sleeps 100 us, and no sleep exceeds one
    // second.
    systick_delayUs(due > now ? uint32_t(std::min<uint64_t>(due - now, 1000000)) : 100);
  }
}

void enable() {
  int ow, oh, ofps;
  outputSize(&ow, &oh, &ofps);
  kovavesk_get_h26x_encoder_params(&g_saved[0], &g_saved[1], &g_saved[2], &g_saved[3], &g_saved[4], &g_saved[5],
                                   &g_saved[6], &g_saved[7]);
  // Changes just entries 1 and 5, to 4096 and 10; the rest goes back as read.
  kovavesk_set_h26x_encoder_params(g_saved[0], 4096, g_saved[2], g_saved[3], g_saved[4], 10, g_saved[6], g_saved[7]);
  kovavesk_h26x_encoder_set_idr();
  g_rate.store(programmeRate());
  // Takes the faster of output and programme, rounded up (59.94 gives 60), so the queue has room
  // for the whole delay: 60 x 10 s is 600 units, one above the thread's target of 599.
  const int per_second = std::max(ofps, int(std::ceil(g_rate.load())));
  g_queue = new _AVQueue;
  avqueue_initAVQueue(g_queue, uint16_t(per_second * g_delay.load()));
  if (g_decoder < 0) g_decoder = rkmpp_decoder_api_init(ow, oh, 7);
  kovavesk_hdmitx_display_enable_wait_according_input(false);
  g_pacing_counter.store(0);
  // Set after the queue exists, because producers push once they see it, and before the thread
  // starts, because its loops end when it is clear.
  g_enabled.store(1);
  g_thread = std::thread(outputThread);
}

void disable() {
  g_enabled.store(0);
  stopRecording();
  g_pacing_counter.store(0);
  // The thread uses both queue and decoder, so it must have ended before either is torn down.
  if (g_thread.joinable()) g_thread.join();
  systick_delayMs(100);
  if (g_decoder >= 0) rkmpp_decoder_api_uninit(g_decoder);
  g_decoder = -1;
  avqueue_uninitAVQueue(g_queue);
  delete g_queue;
  g_queue = nullptr;
  kovavesk_set_h26x_encoder_params(g_saved[0], g_saved[1], g_saved[2], g_saved[3], g_saved[4], g_saved[5], g_saved[6],
                                   g_saved[7]);
}

}  // namespace

void delayed_playback_init(void) { g_initialised.store(true); }

void delayed_playback_uninit(void) {
  if (!g_initialised.load()) return;
  // Must come before the flag is cleared, since delayed_playback_enabled() does nothing once
  // uninitialised.
  delayed_playback_enabled(false);
  g_initialised.store(false);
}

// Asking for the state already in force changes nothing. g_lock is held for the whole switch,
// including the join, so pushes wait until it is over.
int delayed_playback_enabled(bool on) {
  if (!g_initialised.load()) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  if (on && !g_enabled.load()) enable();
  if (!on && g_enabled.load()) disable();
  return 0;
}

int delayed_playback_start(bool on) {
  if (!g_initialised.load()) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_enabled.load() && on && !g_recording.load()) {
    kovavesk_h26x_encoder_set_idr();
    kovavesk_record_media_file_set_record_flv_or_mp4(true);
    // Only a recording that started is this one's: a refused start (no
    // usable disk, or a recording that runs already, which the units would
    // join and the count would stop) leaves the byte clear.
    if (kovavesk_start_record_media_file(g_saved[2], g_saved[3], g_saved[4], 2, 48000)) g_recording.store(1);
  } else if (!on && g_recording.load()) {
    stopRecording();
  }
  return 0;
}

bool delayed_playback_is_enabled(void) { return g_enabled.load() != 0; }
bool delayed_playback_is_starting(void) { return g_recording.load() != 0; }

int delay_playback_set_seconds(int seconds) {
  // Refused while enabled, because queue size and target were worked out from the delay at enable
  // time. A value such as 61 is ignored and the old delay returned.
  if (seconds >= 1 && seconds <= 60 && !g_enabled.load()) g_delay.store(seconds);
  return g_delay.load();
}
int delay_playback_get_seconds(void) { return g_delay.load(); }

// Takes effect on the next decoded picture, even during a replay; values outside the range leave
// the factor alone.
int delay_playback_set_display_recution_of_speed(int factor) {
  if (factor >= 1 && factor <= 3) g_factor.store(factor);
  return g_factor.load();
}
int delay_playback_get_display_recution_of_speed(void) { return g_factor.load(); }

void delayed_playback_push_video_queue(const unsigned char* data, int length) {
  if (!g_enabled.load() || !data || length < 1) return;
  auto* unit = new _AVData;
  unit->data = static_cast<unsigned char*>(std::malloc(size_t(length)));
  if (!unit->data) {
    delete unit;
    return;
  }
  // The copy is made before g_lock is taken, so a large unit does not hold up other users of the
  // lock.
  std::memcpy(unit->data, data, size_t(length));
  unit->size = uint32_t(length);
  unit->capacity = uint32_t(length);
  unit->fourcc = FOURCC_H264;
  std::lock_guard<std::mutex> lock(g_lock);
  // Checked again under the lock, as a disable may have deleted the queue since the first check.
  // The queue then owns the unit; otherwise it is freed here.
  if (g_enabled.load() && g_queue)
    avqueue_pushAVQueue(g_queue, unit);
  else
    avqueue_freeAvData(unit);
}

void delayed_playback_clear_video_queue(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_queue) avqueue_clearAVQueue(g_queue);
}

// Returns 1 when a picture was handed to the HDMI output, 0 when it was skipped or refused.
int delayed_playback_decoder_callback(char* data, int size, int fourcc, int width, int height) {
  const uint64_t now = systick_monotonic_us();
  ++g_decoded;
  if (now - g_decoded_window_us > 10000000) {
    avPrintf("==wyl %s,%d,decoder_fps:%d +++++++++++++++++++++++++++++++++++++++\n", __func__, __LINE__,
             int(g_decoded / 10));
    g_decoded = 0;
    g_decoded_window_us = now;
  }
  int ow, oh, ofps;
  outputSize(&ow, &oh, &ofps);
  if (uint32_t(fourcc) != FOURCC_NV12 || !data || width <= 0 || height <= 0) return 0;
  if (uint64_t(size) < uint64_t(width) * height * 3 / 2) return 0;  // less than the picture it claims
  // Stamps follow the decoded picture's number, skipped ones included: at 60 a second the first
  // gets 0 and the third 33,332 us.
  const uint64_t stamp = uint64_t(1000000 / ofps) * g_display_index.load();
  const uint32_t index = g_display_index.fetch_add(1) + 1;
  const int factor = g_factor.load();
  // Shows one picture in every factor: with 3, numbers 1, 4 and 7 pass and the others are dropped.
  if (factor != 1 && index % uint32_t(factor) != 1) return 0;
  if (width == ow && height == oh)
    return kovavesk_hdmitx_display_push_image_with_dts(data, size, ow, oh, int(FOURCC_NV12), stamp) >= 0 ? 1 : 0;
  char* slot = nullptr;
  const int out_bytes = ow * oh * 3 / 2;
  if (kovavesk_hdmitx_display_push_image_start_with_dts(&slot, out_bytes, ow, oh, int(FOURCC_NV12), stamp) < 0)
    return 0;
  int rc;
  if (width >= ow && height >= oh)  // the top-left part of a larger (stride-padded) picture
    rc = rkrga_simple_crop_image(data, slot, width, height, 0, 0, ow, oh, FOURCC_NV12);
  else  // a smaller programme fills the output
    rc = rkrga_simple_resize_image(data, slot, width, height, ow, oh, FOURCC_NV12);
  if (rc != 1) {  // never commit a stale slot: black instead
    // Black in NV12 is luma 0 and chroma 128; zero chroma would show as green.
    std::memset(slot, 0, size_t(ow) * oh);
    std::memset(slot + size_t(ow) * oh, 128, size_t(ow) * oh / 2);
  }
  // Reached after a failed conversion too, so the slot reserved above is closed either way.
  kovavesk_hdmitx_display_push_image_end();
  return 1;
}
