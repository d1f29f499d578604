#include "multiview_previews.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devroot.h"
#include "fourcc.h"
#include "hdmi_capture.h"
#include "net_monitors.h"
#include "picture_codecs.h"
#include "rkrga.h"
#include "systick.h"
#include "video_buf_fifo.h"

namespace {

constexpr int kWholeW = 1920, kWholeH = 1080;
constexpr int kSplitW = 1280, kSplitH = 720;
constexpr int kWindowW = 744, kWindowH = 420;
constexpr int kWindowCropW = 640, kWindowCropH = 360;
constexpr int kThumbW = 364, kThumbH = 204;
constexpr int kThumbCropW = 320, kThumbCropH = 180;
constexpr int kThumbX[kThumbnails] = {0, 320, 640, 960, 0};
constexpr int kThumbY[kThumbnails] = {360, 360, 360, 360, 540};
constexpr int64_t kMinFrameGapMs = 80;
constexpr float kWebServerIdlePercent = 50.0f;
constexpr int kJpegQuality = 50;

enum Ring { kWhole, kPreset, kProgramme, kThumb0, kRingCount = kThumb0 + kThumbnails };
constexpr int kRingSlots = 5;  // at most four pictures wait
constexpr uint32_t kRingSlotBytes[kRingCount] = {kWholeW * kWholeH * 3, kWindowW* kWindowH * 3, kWindowW* kWindowH * 3,
                                                 kThumbW* kThumbH * 3,  kThumbW* kThumbH * 3,   kThumbW* kThumbH * 3,
                                                 kThumbW* kThumbH * 3,  kThumbW* kThumbH * 3};

// Each ring's slots hold exactly its picture size. The storage is allocated
// by the first init and kept for the life of the process.
_video_buf_fifo_v3 g_rings[kRingCount];
unsigned char* g_ring_storage[kRingCount];

struct Buffers {
  uint8_t* split_rgb;  // 1280x720
  uint8_t* scaled_nv12;
  uint8_t* window_crop[2];  // preset, programme
  uint8_t* window[2];
  uint8_t* thumb_crop[kThumbnails];
  uint8_t* thumb[kThumbnails];
};
Buffers g_buf{};

std::atomic<int> g_mode{0};
std::atomic<bool> g_snapshot_on{true};
std::atomic<bool> g_load_gate{true};
// Only the capture thread uses these.
int64_t g_last_sec = 0, g_last_usec = 0;
int g_snapshot_count = 0;

_image_rect g_crop{0, 0, 1920, 1080};
_InputVideoDevStruct g_dev;

void fillSlots(_video_buf_fifo_v3* ring, void* user) {
  const int i = *static_cast<int*>(user);
  if (!g_ring_storage[i]) return;  // no storage: every push is refused
  for (int k = 0; k < kRingSlots; ++k) {
    ring->slot[k].data = g_ring_storage[i] + size_t(k) * kRingSlotBytes[i];
    ring->slot[k].capacity = kRingSlotBytes[i];
  }
}

void initRings() {
  for (int i = 0; i < kRingCount; ++i) {
    if (!g_ring_storage[i])
      g_ring_storage[i] = static_cast<unsigned char*>(malloc(size_t(kRingSlots) * kRingSlotBytes[i]));
    video_buf_fifo_v3_init(&g_rings[i], kRingSlots, &i, fillSlots);
  }
}

void allocate(uint8_t** p, size_t bytes) {
  if (!*p) *p = static_cast<uint8_t*>(malloc(bytes));
}

void release(uint8_t** p) {
  free(*p);
  *p = nullptr;
}

template <class F>
void eachBuffer(F f) {
  f(&g_buf.split_rgb, size_t(kSplitW) * kSplitH * 3);
  f(&g_buf.scaled_nv12, size_t(kWholeW) * kWholeH * 3 / 2);
  for (int i = 0; i < 2; ++i) {
    f(&g_buf.window_crop[i], size_t(kWindowCropW) * kWindowCropH * 3);
    f(&g_buf.window[i], size_t(kWindowW) * kWindowH * 3);
  }
  for (int i = 0; i < kThumbnails; ++i) {
    f(&g_buf.thumb_crop[i], size_t(kThumbCropW) * kThumbCropH * 3);
    f(&g_buf.thumb[i], size_t(kThumbW) * kThumbH * 3);
  }
}

// At most one frame per 80 ms by the wall clock; a clock set back restarts
// the gate with a dropped frame.
bool rateGatePasses() {
  const uint64_t now = systick_getTick_us();
  const int64_t sec = int64_t(now / 1000000), usec = int64_t(now % 1000000);
  if (sec < g_last_sec) {
    g_last_sec = sec;
    g_last_usec = usec;
    return false;
  }
  const int64_t gap_ms = (sec - g_last_sec) * 1000 + (usec - g_last_usec) / 1000;
  if (gap_ms < kMinFrameGapMs) return false;
  g_last_sec = sec;
  g_last_usec = usec;
  return true;
}

// The preview JPEG is written aside and renamed into place once whole (the
// web server never takes half a picture), never through a link at its name;
// one that fails is retried with the next qualifying frame. It lives on the
// RAM disk: the video thread never waits for a storage device.
void writeSnapshot(const uint8_t* nv12, int width, int height) {
  tjpeg_compress_nv12_to_jpeg_file(nv12, width, height, kJpegQuality, device_path(kPreviewJpegFile).c_str(),
                                   FileReplacement::kRamDisk);
}

void snapshot(const uint8_t* nv12, int width, int height) {
  if (!g_snapshot_on) return;
  struct stat st {};
  if (stat(device_path(kPreviewJpegFile).c_str(), &st) == 0) return;  // the web server has not taken it yet
  if (g_snapshot_count++ % 3 == 1) writeSnapshot(nv12, width, height);
}

// The frame as NV12 at w x h: itself when it has that size, else scaled into
// the scaling buffer. NULL when the blitter refuses.
uint8_t* atSize(uint8_t* nv12, int fw, int fh, int w, int h) {
  if (fw == w && fh == h) return nv12;
  if (!g_buf.scaled_nv12) return nullptr;
  if (rkrga_simple_resize_image(nv12, g_buf.scaled_nv12, fw, fh, w, h, FOURCC_NV12) != 1) return nullptr;
  return g_buf.scaled_nv12;
}

void cutWindow(const uint8_t* rgb, int x, int y, int cw, int ch, uint8_t* crop, uint8_t* out, int ow, int oh,
               _video_buf_fifo_v3* ring) {
  if (!crop || !out) return;
  uint8_t* src = const_cast<uint8_t*>(rgb);
  if (rkrga_simple_crop_image(src, crop, kSplitW, kSplitH, x, y, cw, ch, FOURCC_RGB3) != 1) return;
  if (rkrga_simple_resize_image(crop, out, cw, ch, ow, oh, FOURCC_RGB3) != 1) return;
  video_buf_fifo_v3_push(ring, out, ow * oh * 3, ow, oh, FOURCC_RGB3, false);  // a full ring drops it
}

void splitWindows(uint8_t* nv12, int fw, int fh) {
  if (!g_buf.split_rgb) return;
  uint8_t* frame = atSize(nv12, fw, fh, kSplitW, kSplitH);
  if (!frame || rkrga_simple_cvtcolor_image(frame, g_buf.split_rgb, kSplitW, kSplitH, FOURCC_NV12, FOURCC_RGB3) != 1)
    return;
  cutWindow(g_buf.split_rgb, 0, 0, kWindowCropW, kWindowCropH, g_buf.window_crop[0], g_buf.window[0], kWindowW,
            kWindowH, &g_rings[kPreset]);
  cutWindow(g_buf.split_rgb, kWindowCropW, 0, kWindowCropW, kWindowCropH, g_buf.window_crop[1], g_buf.window[1],
            kWindowW, kWindowH, &g_rings[kProgramme]);
  for (int i = 0; i < kThumbnails; ++i)
    cutWindow(g_buf.split_rgb, kThumbX[i], kThumbY[i], kThumbCropW, kThumbCropH, g_buf.thumb_crop[i], g_buf.thumb[i],
              kThumbW, kThumbH, &g_rings[kThumb0 + i]);
}

// The picture is converted straight into a reserved slot of its ring; while
// the ring is full (the screens take nothing) no frame is converted at all.
void wholeMultiview(uint8_t* nv12, int fw, int fh) {
  _video_buf_fifo_v3* ring = &g_rings[kWhole];
  unsigned char* slot = nullptr;
  if (video_buf_fifo_v3_push_start_v2(ring, &slot, kWholeW * kWholeH * 3, kWholeW, kWholeH, FOURCC_RGB3) < 0) return;
  uint8_t* frame = atSize(nv12, fw, fh, kWholeW, kWholeH);
  if (frame && rkrga_simple_cvtcolor_image(frame, slot, kWholeW, kWholeH, FOURCC_NV12, FOURCC_RGB3) == 1)
    video_buf_fifo_v3_push_end(ring);
  else
    video_buf_fifo_v3_push_cancel(ring);
}

_video_buf_fifo_v3* thumbRing(int channel) {
  return channel >= 0 && channel < kThumbnails ? &g_rings[kThumb0 + channel] : nullptr;
}

void setOut(int* p, uint32_t v) {
  if (p) *p = int(v);
}

int popCopy(_video_buf_fifo_v3* ring, char* buffer, int* width, int* height, int* fourcc) {
  if (!ring || !buffer || video_buf_fifo_v3_pop_start(ring) < 0) return 0;
  // Only a pop this reader started is ended: ending another reader's would
  // hand its reserved slot back to the producer while it reads it.
  const _video_buf_fifo_v3_slot* s = video_buf_fifo_v3_get_cur_buf(ring);
  memcpy(buffer, s->data, s->length);
  const int bytes = int(s->length);
  setOut(width, s->width);
  setOut(height, s->height);
  setOut(fourcc, s->fourcc);
  video_buf_fifo_v3_pop_end(ring);
  return bytes;
}

int popStart(_video_buf_fifo_v3* ring, char** data, int* width, int* height, int* fourcc) {
  if (!ring || video_buf_fifo_v3_pop_start(ring) < 0) return -1;
  const _video_buf_fifo_v3_slot* s = video_buf_fifo_v3_get_cur_buf(ring);
  if (data) *data = reinterpret_cast<char*>(s->data);
  setOut(width, s->width);
  setOut(height, s->height);
  setOut(fourcc, s->fourcc);
  return int(s->length);
}

void popEnd(_video_buf_fifo_v3* ring) {
  if (ring) video_buf_fifo_v3_pop_end(ring);
}

}  // namespace

void multiview_buffers_init(void) {
  eachBuffer(allocate);
  initRings();
  g_last_sec = g_last_usec = 0;
  g_snapshot_count = 0;
}

void multiview_buffers_uninit(void) {
  eachBuffer([](uint8_t** p, size_t) { release(p); });
}

int kovavesk_dvp_video_init(void) {
  multiview_buffers_init();
  rk3568_dvp_dev_detect_init();
  input_video_dev_prepare(&g_dev, 1, kovavesk_dvp_video_frame_callback);
  return dvp_dev_ctrl_init(&g_dev);
}

void kovavesk_dvp_video_uninit(void) {
  rk3568_dvp_dev_detect_uninit();
  dvp_dev_ctrl_uninit(&g_dev);
  multiview_buffers_uninit();
}

int kovavesk_start_dvp_capture_vdieo(void) { return start_capture_input_video_dev(&g_dev); }
int kovavesk_stop_dvp_capture_vdieo(void) { return stop_capture_input_video_dev(&g_dev); }

void kovavesk_qt_display_set_mode_crop_pvw_image(int mode) { g_mode = mode; }
int kovavesk_qt_display_get_mode_crop_pvw_image(void) { return g_mode; }
void kovavesk_dvp_video_enable_pvw_to_jpeg(bool on) { g_snapshot_on = on; }
bool kovavesk_dvp_video_is_enable_pvw_to_jpeg(void) { return g_snapshot_on; }
void kovavesk_set_dvp_interface_crop(_image_rect rect) { g_crop = rect; }

int kovavesk_dvp_video_frame_callback(void* data, int length, _Zarkeno_Video_Format_Enum format) {
  if (g_load_gate) {
    if (kovaweb_cpu_used() >= kWebServerIdlePercent) return -1;
    g_load_gate = false;
  }
  if (!rateGatePasses()) return -1;
  const int mode = g_mode;
  if (mode == 0) return -1;
  const int fw = int(format.width), fh = int(format.height);
  // A frame shorter than its format says is not read past its end.
  if (!data || fw < 2 || fh < 2 || int64_t(length) < int64_t(fw) * fh * 3 / 2) return -1;
  auto* nv12 = static_cast<uint8_t*>(data);
  snapshot(nv12, fw, fh);
  if (mode == 1)
    splitWindows(nv12, fw, fh);
  else if (mode == 2)
    wholeMultiview(nv12, fw, fh);
  return -1;
}

int kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(char* buffer, int* width, int* height, int* fourcc) {
  return popCopy(&g_rings[kWhole], buffer, width, height, fourcc);
}
int kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(char** data, int* width, int* height, int* fourcc) {
  return popStart(&g_rings[kWhole], data, width, height, fourcc);
}
void kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_end(void) { popEnd(&g_rings[kWhole]); }

int kovavesk_pop_buf_from_fifo_pst_image_to_qt(char* buffer, int* width, int* height, int* fourcc) {
  return popCopy(&g_rings[kPreset], buffer, width, height, fourcc);
}
int kovavesk_pop_buf_from_fifo_pst_image_to_qt_start(char** data, int* width, int* height, int* fourcc) {
  return popStart(&g_rings[kPreset], data, width, height, fourcc);
}
void kovavesk_pop_buf_from_fifo_pst_image_to_qt_end(void) { popEnd(&g_rings[kPreset]); }

int kovavesk_pop_buf_from_fifo_pgm_image_to_qt(char* buffer, int* width, int* height, int* fourcc) {
  return popCopy(&g_rings[kProgramme], buffer, width, height, fourcc);
}
int kovavesk_pop_buf_from_fifo_pgm_image_to_qt_start(char** data, int* width, int* height, int* fourcc) {
  return popStart(&g_rings[kProgramme], data, width, height, fourcc);
}
void kovavesk_pop_buf_from_fifo_pgm_image_to_qt_end(void) { popEnd(&g_rings[kProgramme]); }

int kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(int channel, char* buffer, int* width, int* height,
                                                           int* fourcc) {
  return popCopy(thumbRing(channel), buffer, width, height, fourcc);
}
int kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_start(int channel, char** data, int* width, int* height,
                                                                 int* fourcc) {
  return popStart(thumbRing(channel), data, width, height, fourcc);
}
void kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_end(int channel) { popEnd(thumbRing(channel)); }
