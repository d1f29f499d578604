/*
 * Stands in for the HDMI display and audio functions and records in the one OutputDouble what
 * callers hand over: pictures, channel 1 PCM, and control calls as text. A picture arrives either
 * whole in one push, or through a start call that lends a slot and an end call that records it.
 * The lent slot is thread-local, so both calls must come from the same thread. The shared record
 * is guarded by its own mutex.
 */
#include "media_output_double.h"

#include <cstring>

#include "hdmitx_audio.h"
#include "hdmitx_display.h"

OutputDouble& output_double() {
  static OutputDouble d;
  return d;
}

namespace {
thread_local char* g_slot = nullptr;
thread_local std::vector<uint8_t> g_slot_buffer;
thread_local ShownPicture g_pending;

void note(const std::string& what) {
  // The mutex is not recursive, so no caller may already hold it.
  std::lock_guard<std::mutex> l(output_double().lock);
  output_double().calls.push_back(what);
}
}  // namespace

void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  *width = 1920;
  *height = 1080;
  *fps = 60.0f;
}

int kovavesk_hdmitx_display_push_image_with_dts(char* data, int size, int width, int height, int, uint64_t stamp) {
  ShownPicture p{std::vector<uint8_t>(data, data + size), width, height, stamp};
  std::lock_guard<std::mutex> l(output_double().lock);
  output_double().pictures.push_back(std::move(p));
  return 0;
}

int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int size, int width, int height, int,
                                                      uint64_t stamp) {
  // The slot has full 1080p NV12 size, 3110400 bytes, whatever size says; size must not exceed
  // that, because the end call copies size bytes out. The 0xEE fill makes bytes the caller left
  // unwritten show up in the recorded picture.
  g_slot_buffer.assign(size_t(1920) * 1080 * 3 / 2, 0xEE);
  g_pending = ShownPicture{{}, width, height, stamp};
  g_pending.nv12.resize(size_t(size));
  g_slot = reinterpret_cast<char*>(g_slot_buffer.data());
  *out = g_slot;
  return 0;
}

void kovavesk_hdmitx_display_push_image_end(void) {
  // An end without a start, or a second end, records nothing.
  if (!g_slot) return;
  std::memcpy(g_pending.nv12.data(), g_slot, g_pending.nv12.size());
  g_slot = nullptr;
  std::lock_guard<std::mutex> l(output_double().lock);
  output_double().pictures.push_back(std::move(g_pending));
}

unsigned int kovavesk_hdmitx_display_get_input_frame_total(void) { return unsigned(output_double().pictureCount()); }
// std::to_string prints six decimals, so 60 is recorded as "fps 60.000000", and called() needs
// that exact text.
void kovavesk_hdmitx_display_set_input_fps(double fps) { note("fps " + std::to_string(fps)); }
void kovavesk_hdmitx_display_enable_wait_according_input(bool on) { note(on ? "pacing on" : "pacing off"); }
void kovavesk_hdmitx_display_reinit_params(void) { note("ring reset"); }
void kovavesk_hdmitx_display_set_pause_display(bool pause) { note(pause ? "display pause" : "display resume"); }

void kovavesk_hdmitx_audio_out_put_pcm_data(int channel, unsigned char* data, int length) {
  if (channel != 1) return;
  std::lock_guard<std::mutex> l(output_double().lock);
  // Blocks are joined end to end; the boundaries between calls are not kept.
  output_double().channel1.insert(output_double().channel1.end(), data, data + length);
}
void kovavesk_hdmitx_audio_clear_pcm_data(int channel) { note("clear channel " + std::to_string(channel)); }
void kovavesk_hdmitx_audio_set_pause_display(bool) {}
bool kovavesk_hdmitx_audio_get_pause_display(void) { return false; }

int kovavesk_hdmitx_display_push_image_start(char** out, int size, int width, int height, int fourcc) {
  return kovavesk_hdmitx_display_push_image_start_with_dts(out, size, width, height, fourcc, 0);
}
int kovavesk_hdmitx_display_push_image(char* data, int size, int width, int height, int fourcc) {
  return kovavesk_hdmitx_display_push_image_with_dts(data, size, width, height, fourcc, 0);
}
