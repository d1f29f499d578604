/*
 * Takes NV12 frames from the capture device and moves them along two paths. A valid frame goes
 * first to the H.26x encoder, if something needs encoded video, and then to the USB webcam, if its
 * host asked for YUYV or MJPEG. Encoded units come back through the packet callback, which shares
 * them out among the outputs. The webcam conversions share one scratch buffer, so initialisation
 * allocates it first and shut-down frees it last.
 */
#include "programme_video.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "avlog.h"
#include "fourcc.h"
#include "h26x_encoder_ctrl.h"
#include "hdmi_capture.h"
#include "ndi_hx_sender.h"
#include "output_format.h"
#include "outputs/uvc_ctrl.h"
#include "delayed_playback.h"
#include "recording_control.h"
#include "rkrga.h"
#include "rtmp_pusher.h"
#include "systick.h"

namespace {

// Room for one 1920 x 1080 picture at two bytes a pixel (YUYV), 4,147,200 bytes; the same picture
// in NV12 takes 3,110,400.
constexpr size_t kScratchBytes = 1920 * 1080 * 2;
constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');

// May be null, before init or when the allocation failed; the webcam paths then send black
// wherever they need it.
std::atomic<unsigned char*> g_scratch{nullptr};
_InputVideoDevStruct g_dev;

uint32_t g_webcam_frames = 0;  // capture thread only
// Bit-rate window (encoder thread only).
uint32_t g_window_bytes = 0;
uint64_t g_window_start_us = 0;

bool landscape(int w, int h) { return w > h; }
bool portrait(int w, int h) { return w < h; }
// A square picture is neither landscape nor portrait, so it matches nothing, not even another
// square. Callers test for equal sizes first.
bool same_orientation(int w1, int h1, int w2, int h2) {
  return (landscape(w1, h1) && landscape(w2, h2)) || (portrait(w1, h1) && portrait(w2, h2));
}

// A slot that gets no picture is shown black rather than holding whatever
// frame it carried before.
void black_nv12(unsigned char* p, int w, int h) {
  // Video black is luma 16 and chroma 128, not zero: zeroed chroma would show green. NV12 has half
  // as many chroma bytes as luma bytes.
  const size_t luma = size_t(w) * size_t(h);
  memset(p, 16, luma);
  memset(p + luma, 128, luma / 2);
}

void black_yuyv(unsigned char* p, int w, int h) {
  const size_t pixels = size_t(w) * size_t(h);
  for (size_t i = 0; i < pixels; ++i) p[2 * i] = 16, p[2 * i + 1] = 128;
}

bool h264_webcam_needs_encoding(void) {
  if (!uvc_gadget_ctrl_is_plugin()) return false;
  int hw = 0, hh = 0, fps = 0;
  uint32_t fourcc = 0;
  uvc_gadget_ctrl_get_video_width_height_fps_format(&hw, &hh, &fps, &fourcc);
  // Encoded units reach an H.264 host only at its exact size, so a host asking for another size is
  // no reason to encode.
  return fourcc == FOURCC_H264 && kovavesk_h26x_encoder_get_width() == hw && kovavesk_h26x_encoder_get_height() == hh;
}

void feed_encoder(unsigned char* frame, int fw, int fh) {
  const int ew = kovavesk_h26x_encoder_get_width(), eh = kovavesk_h26x_encoder_get_height();
  int ow = 0, oh = 0;
  float ofps = 0;
  kovavesk_get_output_format(&ow, &oh, &ofps);
  // While the encoder's size and the output format differ, frames are skipped; the packet callback
  // drops units by the same comparison with the output format.
  if (ew <= 0 || eh <= 0 || ew != ow || eh != oh) return;
  unsigned char* slot = nullptr;
  kovavesk_h26x_encoder_push_start(&slot, ew * eh * 3 / 2, ew, eh, FOURCC_NV12);
  if (slot) {
    // Equal sizes are copied, sizes of the same orientation are scaled, and a turned picture or a
    // failed scale gives black. The slot is thus written in full in each case.
    if (fw == ew && fh == eh)
      memcpy(slot, frame, size_t(ew) * size_t(eh) * 3 / 2);
    else if (!same_orientation(fw, fh, ew, eh) ||
             rkrga_simple_resize_image(frame, slot, fw, fh, ew, eh, FOURCC_NV12) != 1)
      black_nv12(slot, ew, eh);
  }
  kovavesk_h26x_encoder_push_end();
}

void feed_webcam_yuyv(unsigned char* frame, int fw, int fh, int hw, int hh) {
  unsigned char* slot = nullptr;
  if (!uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(&slot, hw * hh * 2, hw, hh, FOURCC_YUYV) || !slot) return;
  unsigned char* scratch = g_scratch;
  bool written = false;
  if (scratch && fw == hw && fh == hh) {
    // At equal sizes only the colour conversion is needed, and it reads from the scratch copy
    // instead of the capture buffer.
    memcpy(scratch, frame, size_t(fw) * size_t(fh) * 3 / 2);
    written = rkrga_simple_cvtcolor_image(scratch, slot, hw, hh, FOURCC_NV12, FOURCC_YUYV) == 1;
  } else if (scratch && same_orientation(fw, fh, hw, hh) && size_t(fw) * size_t(fh) * 2 <= kScratchBytes) {
    // Converts at the frame's own size first and scales the YUYV result, so the scratch must hold
    // two bytes for each source pixel. A 1920 x 1080 frame just fits.
    written = rkrga_simple_cvtcolor_image(frame, scratch, fw, fh, FOURCC_NV12, FOURCC_YUYV) == 1 &&
              rkrga_simple_resize_image(scratch, slot, fw, fh, hw, hh, FOURCC_YUYV) == 1;
  }
  if (!written) black_yuyv(slot, hw, hh);
  uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
}

void feed_webcam_mjpeg(unsigned char* frame, int fw, int fh, int hw, int hh) {
  unsigned char* slot = nullptr;
  // The slot is requested as NV12 although the host's format is MJPEG, hence the size of 3/2 bytes
  // a pixel.
  if (!uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(&slot, hw * hh * 3 / 2, hw, hh, FOURCC_NV12) || !slot)
    return;
  unsigned char* scratch = g_scratch;
  bool written = false;
  if (fw == hw && fh == hh) {
    memcpy(slot, frame, size_t(hw) * size_t(hh) * 3 / 2);
    written = true;
  } else if (fw == hh && fh == hw) {
    // The host asks for the picture turned by 90 degrees.
    if (scratch && rkrga_simple_rotate_image(frame, scratch, fw, fh, FOURCC_NV12, 1) == 1) {
      memcpy(slot, scratch, size_t(hw) * size_t(hh) * 3 / 2);
      written = true;
    }
  } else if (same_orientation(fw, fh, hw, hh)) {
    written = rkrga_simple_resize_image(frame, slot, fw, fh, hw, hh, FOURCC_NV12) == 1;
  } else if ((landscape(fw, fh) && portrait(hw, hh)) || (portrait(fw, fh) && landscape(hw, hh))) {
    // Scales to the host's size with the sides swapped, then turns that into the slot. For a 1920
    // x 1080 frame and a 720 x 1280 host, the scratch holds 1280 x 720 before the rotation.
    written = scratch && rkrga_simple_resize_image(frame, scratch, fw, fh, hh, hw, FOURCC_NV12) == 1 &&
              rkrga_simple_rotate_image(scratch, slot, hh, hw, FOURCC_NV12, 1) == 1;
  }
  if (!written) black_nv12(slot, hw, hh);
  uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
}

void feed_webcam(unsigned char* frame, int fw, int fh) {
  int hw = 0, hh = 0, fps = 0;
  uint32_t fourcc = 0;
  if (uvc_gadget_ctrl_is_plugin()) uvc_gadget_ctrl_get_video_width_height_fps_format(&hw, &hh, &fps, &fourcc);
  if (fourcc != FOURCC_YUYV && fourcc != FOURCC_MJPG) {
    // The cadence counts from the first frame a host takes raw.
    g_webcam_frames = 0;
    return;
  }
  const uint32_t before = g_webcam_frames++;
  if (hw <= 0 || hh <= 0) return;
  // Thins the frames by their count before this one: YUYV takes numbers 1, 4, 7 and so on, a third
  // of them, and MJPEG takes 1, 3, 5, a half. At 60 frames a second that is 20 and 30.
  if (fourcc == FOURCC_YUYV && before % 3 == 1) feed_webcam_yuyv(frame, fw, fh, hw, hh);
  if (fourcc == FOURCC_MJPG && before % 2 == 1) feed_webcam_mjpeg(frame, fw, fh, hw, hh);
}

void log_bit_rate(int length) {
  g_window_bytes += uint32_t(length);
  const uint64_t now = systick_getTick_us();
  if (now < g_window_start_us) g_window_start_us = now;  // the wall clock was set back
  if (now - g_window_start_us > 1000000) {
    // The sum of the window is printed as if it had lasted exactly one second: 1,024,000 bytes
    // give 8000 Kb/s.
    avPrintf("==wyl h26x encoder bps %d Kb/s\n", int(uint64_t(g_window_bytes) * 8 / 1024));
    g_window_bytes = 0;
    g_window_start_us = now;
  }
}

}  // namespace

bool kovavesk_csi_encoding_needed(void) {
  return rtmp_pusher_ctrl_is_enable() || kovavesk_is_recording_media_file() || h264_webcam_needs_encoding() ||
         delayed_playback_is_enabled() || ndi_hx_tx_ctrl_is_enable();
}

int kovavesk_csi_video_frame_callback(void* data, int length, _Zarkeno_Video_Format_Enum format) {
  if (format.fourcc != FOURCC_NV12 || !data) return -1;
  // The length check below is done in 64 bits; a 1920 x 1080 frame needs at least 3,110,400 bytes.
  const int fw = int(format.width), fh = int(format.height);
  // A short buffer is never read past its end.
  if (fw <= 0 || fh <= 0 || int64_t(length) < int64_t(fw) * fh * 3 / 2) return -1;
  auto* frame = static_cast<unsigned char*>(data);
  if (kovavesk_csi_encoding_needed()) feed_encoder(frame, fw, fh);
  feed_webcam(frame, fw, fh);
  return -1;
}

int kovavesk_csi_h26x_packet_callback(unsigned char* data, int length, int, int width, int height) {
  // Counted before the size check, so units dropped below still show in the logged rate.
  log_bit_rate(length);
  int ow = 0, oh = 0;
  float ofps = 0;
  kovavesk_get_output_format(&ow, &oh, &ofps);
  // Units still in the encoder when the output format changes have the old size and must not reach
  // consumers set up for the new one.
  if (width != ow || height != oh) return -1;
  const uint32_t size = uint32_t(length);
  rtmp_pusher_ctrl_push_h26x_data_v2(data, size);
  int hw = 0, hh = 0, fps = 0;
  uint32_t fourcc = 0;
  uvc_gadget_ctrl_get_video_width_height_fps_format(&hw, &hh, &fps, &fourcc);
  if (fourcc == FOURCC_H264 && hw == width && hh == height)
    uvc_gadget_ctrl_copy_to_uvc_buffer(data, width, height, length, FOURCC_H264);
  // The recorder gets nothing from here while delayed playback is enabled, and otherwise only
  // units of the size it was set up with.
  if (kovavesk_is_recording_media_file() && !delayed_playback_is_enabled()) {
    int rw = 0, rh = 0, rfps = 0;
    kovavesk_record_get_video_width_height_fps(&rw, &rh, &rfps);
    if (rw == width && rh == height) kovavesk_record_media_file_packet_video(data, size);
  }
  delayed_playback_push_video_queue(data, length);
  if (ndi_hx_tx_ctrl_is_enable()) ndi_hx_tx_ctrl_push_video_data(data, size, uint16_t(width), uint16_t(height), 0);
  return 1;
}

void kovavesk_csi_video_scratch_init(void) {
  // A second call keeps the existing buffer, so it may be called on its own before the full init.
  if (!g_scratch) g_scratch = static_cast<unsigned char*>(malloc(kScratchBytes));
}

int kovavesk_csi_video_init(void) {
  kovavesk_csi_video_scratch_init();
  // The encoder is set up before the capture supervisor starts, because captured frames are pushed
  // straight into it.
  kovavesk_h26x_encoder_init(kovavesk_csi_h26x_packet_callback);
  rk3568_csi_dev_detect_init();
  input_video_dev_prepare(&g_dev, 3, kovavesk_csi_video_frame_callback);
  return csi_dev_ctrl_init(&g_dev);
}

void kovavesk_csi_video_uninit(void) {
  rk3568_csi_dev_detect_uninit();
  csi_dev_ctrl_uninit(&g_dev);
  kovavesk_h26x_encoder_uninit();
  // Freed after the capture and encoder shut-down calls, since the frame callback reads it. The
  // exchange leaves null behind, so a repeated call frees nothing.
  free(g_scratch.exchange(nullptr));
}

int kovavesk_start_csi_capture_vdieo(void) { return start_capture_input_video_dev(&g_dev); }
int kovavesk_stop_csi_capture_vdieo(void) { return stop_capture_input_video_dev(&g_dev); }
