/*
 * Stands in for the HDMI output and the decoder so that tests can look at what was fed in and what
 * came out. Units given to the decoder go through libavcodec, are repacked as NV12 and reach the
 * caller's callback; pictures pushed to the display are stored whole. Both halves keep their
 * records in one shared State under its mutex, which tests prepare with reset() and read back
 * through functions that return copies. A picture enters either in one call or as a start, a write
 * into the returned slot, and an end.
 */
#include "ndi_output_doubles.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "fourcc.h"
#include "hdmitx_display.h"
#include "rkmpp_decoder.h"

namespace ndi_doubles {

// Allocated once and never freed, so a thread still running at exit does not meet a destroyed
// mutex.
State& state() {
  static State* s = new State;
  return *s;
}

// The count of live decoders keeps its value here, because it follows init and uninit rather than
// a single test's records.
void reset() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.connected = true;
  s.frames.clear();
  s.reserved = false;
  s.units_decoded = s.frames_decoded = 0;
  s.keep_units = false;
  s.decode = true;
  s.units.clear();
  s.pause_display = s.file_playing = false;
  s.puts.clear();
}

size_t frameCount() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().frames.size();
}

PushedFrame lastFrame() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().frames.empty() ? PushedFrame{} : state().frames.back();
}

size_t putCount() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().puts.size();
}

std::vector<AudioPut> puts() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().puts;
}


}  // namespace ndi_doubles

using ndi_doubles::state;

// ---- HDMI output frame ring ----

bool kovavesk_hdmitx_display_is_connected(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().connected;
}

void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (!state().connected || !width || !height || !fps) return;
  *width = ndi_doubles::kOutWidth;
  *height = ndi_doubles::kOutHeight;
  *fps = 60.0f;
}

int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int, int width, int height, int fourcc,
                                                      uint64_t stamp) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // One reservation at a time: a second start before the end gets -1, as does a start while
  // disconnected.
  if (!s.connected || s.reserved) return -1;
  s.reserved = true;
  s.pending = ndi_doubles::PushedFrame{width, height, fourcc, stamp, {}};
  // Filled with a value no picture of the tests has, so unwritten bytes show.
  s.pending.slot.assign(ndi_doubles::kSlotBytes, 0x07);
  *out = reinterpret_cast<char*>(s.pending.slot.data());
  // The index wraps at 120 and counts stored pictures only: with 121 stored it is 1.
  return int(s.frames.size() % 120);
}

int kovavesk_hdmitx_display_push_image_start(char** out, int size, int width, int height, int fourcc) {
  return kovavesk_hdmitx_display_push_image_start_with_dts(out, size, width, height, fourcc, 0);
}

void kovavesk_hdmitx_display_push_image_end(void) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An end without an open reservation, for instance after reset() dropped it, stores nothing.
  if (!s.reserved) return;
  s.reserved = false;
  s.frames.push_back(std::move(s.pending));
}

int kovavesk_hdmitx_display_push_image_with_dts(char* data, int size, int width, int height, int fourcc,
                                                uint64_t stamp) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.connected) return -1;
  ndi_doubles::PushedFrame f{width, height, fourcc, stamp, {}};
  f.slot.assign(ndi_doubles::kSlotBytes, 0x07);
  // A negative size copies nothing and one beyond the slot is cut; bytes not covered keep 0x07.
  std::memcpy(f.slot.data(), data, std::min(size_t(size > 0 ? size : 0), ndi_doubles::kSlotBytes));
  s.frames.push_back(std::move(f));
  return int(s.frames.size() % 120);
}

// ---- Decoder: two instances on libavcodec, frames out as NV12 with the
// hardware's strides (multiples of 16). The rows and columns that alignment
// adds carry a bright pattern, so a fit that keeps them shows in the picture.

namespace {

struct Instance {
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<uint8_t> nv12;
};
Instance g_instances[2];
bool g_running[2] = {false, false};

// Rounds up to a multiple of 16: 1080 becomes 1088, while 1920 stays.
int align16(int v) { return (v + 15) & ~15; }

}  // namespace

// Returns the index of the first free instance, which the other calls take as their handle, or -1
// when both are in use.
int rkmpp_decoder_api_init(int, int, int coding) {
  if (coding != 7) return -1;
  std::lock_guard<std::mutex> lock(state().mutex);
  for (int i = 0; i < 2; ++i) {
    if (g_running[i]) continue;
    Instance& in = g_instances[i];
    in.ctx = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    // Frame threading would hold pictures back by several units; one thread avoids that delay.
    in.ctx->thread_count = 1;
    if (avcodec_open2(in.ctx, avcodec_find_decoder(AV_CODEC_ID_H264), nullptr) < 0) {
      avcodec_free_context(&in.ctx);
      return -1;
    }
    in.packet = av_packet_alloc();
    in.frame = av_frame_alloc();
    g_running[i] = true;
    state().live_decoders++;
    return i;
  }
  return -1;
}

int rkmpp_decoder_api_process(int index, char* data, unsigned int length, char* out_buffer, int*, int*,
                              rkmpp_decoder_callback_t callback) {
  if (index < 0 || index > 1 || !g_running[index] || !data || length == 0) return -1;
  Instance& in = g_instances[index];
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().units_decoded++;
    // Recorded before the decode switch is checked, so units are counted and kept even with
    // decoding off.
    if (state().keep_units) state().units.emplace_back(data, data + length);
    if (!state().decode) return 0;
  }
  std::vector<uint8_t> padded(data, data + length);
  // libavcodec may read past the end of the data, so it requires this zeroed padding; the packet
  // size below leaves it out.
  padded.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  in.packet->data = padded.data();
  in.packet->size = int(length);
  // A unit the decoder refuses still returns 0, just without a picture.
  if (avcodec_send_packet(in.ctx, in.packet) < 0) return 0;
  while (avcodec_receive_frame(in.ctx, in.frame) == 0) {
    const int w = in.frame->width, h = in.frame->height;
    const int sw = align16(w), sh = align16(h);
    in.nv12.assign(size_t(sw) * sh * 3 / 2, 0);
    uint8_t* y = in.nv12.data();
    uint8_t* uv = y + size_t(sw) * sh;
    std::memset(y, 250, size_t(sw) * sh);
    for (int r = 0; r < h; ++r) std::memcpy(y + size_t(r) * sw, in.frame->data[0] + size_t(r) * in.frame->linesize[0], size_t(w));
    for (int r = 0; r < sh / 2; ++r) {
      uint8_t* row = uv + size_t(r) * sw;
      const uint8_t* u = in.frame->data[1] + size_t(r) * in.frame->linesize[1];
      const uint8_t* v = in.frame->data[2] + size_t(r) * in.frame->linesize[2];
      for (int c = 0; c < sw / 2; ++c) {
        // For 1080 lines the chroma plane has 544 rows, of which 540 to 543 get the filler.
        const bool inside = r < h / 2 && c < w / 2;
        row[2 * c] = inside ? u[c] : 20;
        row[2 * c + 1] = inside ? v[c] : 230;
      }
    }
    {
      // The lock ends before the callback, which would deadlock if it pushed to the display under
      // the same mutex.
      std::lock_guard<std::mutex> lock(state().mutex);
      state().frames_decoded++;
    }
    // The callback gets the aligned size, such as 1920x1088, and a buffer the next picture
    // overwrites; out_buffer is only tested for null.
    if (callback && out_buffer)
      callback(reinterpret_cast<char*>(in.nv12.data()), int(in.nv12.size()), int(FOURCC_NV12), sw, sh);
    av_frame_unref(in.frame);
  }
  return 0;
}

void rkmpp_decoder_api_uninit(int index) {
  if (index < 0 || index > 1 || !g_running[index]) return;
  Instance& in = g_instances[index];
  avcodec_free_context(&in.ctx);
  av_packet_free(&in.packet);
  av_frame_free(&in.frame);
  g_running[index] = false;
  std::lock_guard<std::mutex> lock(state().mutex);
  state().live_decoders--;
}
