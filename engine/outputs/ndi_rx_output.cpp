/*
 * Plays a received NDI source on the HDMI output. The receive threads call the frame handler,
 * which queues H.264 units, puts sound into a PCM ring and converts UYVY pictures straight into a
 * display slot. One output thread feeds the queued units to the decoder, whose pictures reach the
 * display as the decoder's own buffer or through a copy; another plays the ring. Connect and
 * disconnect build and take down all of this under g_out_mutex. On the way down the receiver stops
 * first, then the output threads, and only then do the queue, decoder and ring go.
 */
#include "ndi_rx_output.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_file_player.h"
#include "audio_samples.h"
#include "avlog.h"
#include "avqueue.h"
#include "engine_thread.h"
#include "flv_tags.h"
#include "fourcc.h"
#include "hdmitx_audio.h"
#include "hdmitx_display.h"
#include "ndi_discovery.h"
#include "ndi_receive.h"
#include "pcm_fifo.h"
#include "platform_thread.h"
#include "rga/rga_api.h"
#include "rkmpp_decoder.h"
#include "rkrga.h"
#include "thread_services.h"

namespace {

constexpr uint32_t kPcmRingSize = 65536;
// Room the handler keeps free: with a ring of 65536 bytes, sound is accepted only while the total
// stays below 49152, so at 192000 bytes a second playback lags by at most about 256 ms.
constexpr uint32_t kPcmHeadroom = 16384;
constexpr int kPcmBlock = 4096;
constexpr int kCodingAvc = 7;
constexpr int kOutputCore = 1;
constexpr uint32_t kVideoQueueDepth = 120;  // two seconds at 60 frames a second
constexpr uint32_t kFourccUyvy = kv_fourcc('U', 'Y', 'V', 'Y');
// Pictures are scanned out of the decoder's buffers only while the display
// keeps up: one that falls behind would hold the buffers the decoder needs.
constexpr int kScanoutBacklog = 4;

std::mutex g_out_mutex;  // connect, disconnect and the pop calls
std::atomic<uint8_t> g_run{0};
_AVQueue g_video_queue;
std::atomic<bool> g_queue_ready{false};
bool g_skip_to_key = false;  // the receive thread's, reset while it is stopped
// Atomic because the handler and the audio thread read it without g_out_mutex. The ring is freed
// only after both have stopped.
std::atomic<_fifo*> g_pcm{nullptr};
// -1 while there is no decoder. The video thread reads it without a lock, which works because it
// is set before that thread starts and reset after it is joined.
int g_decoder = -1;
std::atomic<int> g_volume{24};
EngineThread g_video_out;
EngineThread g_audio_out;
// Set when a received frame is queued or sound is put into the PCM ring: the
// output threads wait for them instead of looking every few milliseconds.
Zarkeno::Event g_unit_ready, g_pcm_ready;
constexpr int kVideoIdleWaitMs = 10;
constexpr int kAudioIdleWaitMs = 50;

char fourccChar(int fourcc, int i) { return char((uint32_t(fourcc) >> (8 * i)) & 0xFF); }

void kovavesk_ndi_rx_play_video_to_hdmitx_process() {
  pthread_setname_np(pthread_self(), "ndi_out_video");
  set_working_cpuCore(kOutputCore);
  while (g_run) {
    _AVData* unit = nullptr;
    // The queue is looked at first and the event waited for only when it is empty, so several
    // units announced by one Set are all worked off. The time limit on the wait also bounds how
    // long a cleared g_run goes unnoticed.
    avqueue_popAVQueue(&g_video_queue, &unit);
    if (!unit) {
      g_unit_ready.Wait(kVideoIdleWaitMs);
      continue;
    }
    rkmpp_decoder_api_process_pictures(g_decoder, reinterpret_cast<char*>(unit->data), unit->size, ndi_rx_show_picture);
    avqueue_freeAvData(unit);
  }
}

void kovavesk_ndi_rx_play_audio_to_hdmitx_process() {
  pthread_setname_np(pthread_self(), "ndi_out_audio");
  set_working_cpuCore(kOutputCore);
  unsigned char block[kPcmBlock];
  while (g_run) {
    _fifo* pcm = g_pcm;
    // Sound is played in whole blocks of 4096 bytes, and a shorter rest stays in the ring until
    // more arrives. During a pause nothing is taken, so the ring fills up until the handler turns
    // new sound away.
    if (!kovavesk_hdmitx_audio_get_pause_display() && fifo_len(pcm) >= uint32_t(kPcmBlock)) {
      fifo_get(pcm, block, kPcmBlock);
      // While an audio file plays it has the output to itself: the block is
      // taken and dropped.
      if (!kovavesk_audio_file_is_playing()) {
        audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, block, kPcmBlock, g_volume);
        kovavesk_hdmitx_audio_out_put_pcm_data(1, block, kPcmBlock);
      }
      usleep(50);
    } else if (!kovavesk_hdmitx_audio_get_pause_display()) {
      g_pcm_ready.Wait(kAudioIdleWaitMs);  // woken by the next block
    } else {
      // A block lasts 21.3 ms: waiting 2 ms for the end of the pause costs no sound.
      usleep(2000);
    }
  }
}

// Called with g_out_mutex held; does nothing harmful to a session that has already been taken
// down, since each part is guarded by its own state.
void disconnectLocked() {
  if (g_run) {
    g_run = 0;
    // Wakes both threads from their waits, so the joins below need not sit out the 10 or 50 ms.
    g_unit_ready.Set();
    g_pcm_ready.Set();
    // The receiver goes before the joins and the queue's end: its threads run the handler, which
    // pushes into the queue and the ring. After this call nothing new can come in.
    ndi_rx_ctrl_disconnect_source();
    if (g_video_out.joinable()) g_video_out.join();
    if (g_audio_out.joinable()) g_audio_out.join();
    g_queue_ready = false;
    avqueue_uninitAVQueue(&g_video_queue);
  }
  if (g_decoder >= 0) {
    rkmpp_decoder_api_uninit(g_decoder);
    g_decoder = -1;
  }
  // The pointer is cleared in the same step that takes the ring out, so whoever looks afterwards
  // finds null.
  fifo_free(g_pcm.exchange(nullptr));
}

}  // namespace

int ndi_rx_fit_nv12(const void* src, int stride_width, int stride_height, int width, int height, void* dst,
                    int dst_width, int dst_height) {
  if (!src || !dst || width <= 0 || height <= 0 || width > stride_width || height > stride_height) return -1;
  // The source is described by its full buffer size and the picture by the crop rectangle, because
  // NV12 chroma starts after all the buffer's rows: in a 1920x1088 buffer at byte 2088960, even if
  // only 1080 rows are picture.
  rga_buffer_t s = wrapbuffer_virtualaddr_t(const_cast<void*>(src), stride_width, stride_height, stride_width,
                                            stride_height, RGA_FORMAT_YCbCr_420_SP);
  rga_buffer_t d = wrapbuffer_virtualaddr_t(dst, dst_width, dst_height, dst_width, dst_height, RGA_FORMAT_YCbCr_420_SP);
  rkrga_api_hw_lock();
  const IM_STATUS status = imcrop_t(s, d, im_rect{0, 0, width, height}, 1);
  rkrga_api_hw_unlock();
  return status == IM_STATUS_SUCCESS ? 1 : -1;
}

// Decides whether a unit may enter the queue. Pictures between key frames build on earlier ones,
// so dropping a single unit would spoil those after it. Once a unit is refused at a full queue,
// the following ones are refused as well until a key frame comes, from which decoding can start
// afresh. True only when the unit was queued.
bool ndi_rx_queue_unit(_AVQueue* queue, const uint8_t* unit, int size, bool* skip_to_key) {
  if (!queue || !unit || size <= 0 || !skip_to_key) return false;
  const uint32_t depth = queue->depth.load();
  if (depth == 0) return false;  // not set up
  bool key = false;
  annexb_for_each_nal(unit, size_t(size), [&](const uint8_t* nal, size_t) {
    // The low five bits of the first byte are the H.264 NAL type, and 5 is a slice of an IDR
    // picture: 0x65 & 0x1F = 5. key is overwritten for each NAL, so the false return asks the walk
    // to stop at the first hit.
    key = (nal[0] & 0x1F) == 5;
    return !key;
  });
  if (*skip_to_key && !key) return false;
  *skip_to_key = false;
  // With a depth of 120, the unit that finds 120 waiting is the first to be turned away. Checking
  // before the push keeps the queue from making room by itself in the middle of a picture group.
  if (avqueue_get_AVQueue_Size(queue) >= depth) {
    if (!key) {
      avPrintf("ndi receive: the decoder is %u units behind: on from the next key frame\n", unsigned(depth));
      *skip_to_key = true;
      return false;
    }
    // The waiting units are not needed to decode from this key frame on, so they give way to it
    // and the display catches up at once.
    avqueue_clearAVQueue(queue);
  }
  avqueue_pushAVQueue_v2(queue, unit, size, FOURCC_H264, 0, key);
  return true;
}

// Puts one decoded NV12 picture on the display: 1 when it was handed over, 0 when it was not.
// width and height are the decoder's buffer size, which may include alignment rows; the picture's
// real size comes from the receive side, for example 1080 rows in a buffer of 1088.
int kovavesk_ndi_rx_decoder_callback(char* data, int, int fourcc, int width, int height) {
  int out_w = 0, out_h = 0;
  float out_fps = 0;
  kovavesk_hdmitx_display_get_width_height_fps(&out_w, &out_h, &out_fps);
  if (out_w <= 0 || out_h <= 0) return 0;
  int w = 0, h = 0;
  float fps = 0;
  ndi_rx_ctrl_get_source_xres_yres(&w, &h, &fps);
  if (uint32_t(fourcc) != FOURCC_NV12) {
    avPrintf(" ==wyl %s : not support format %c%c%c%c:(%dx%d)\n", __func__, fourccChar(fourcc, 0),
             fourccChar(fourcc, 1), fourccChar(fourcc, 2), fourccChar(fourcc, 3), width, height);
    return 0;
  }
  // The buffer must be able to hold the picture. The two can disagree after the source changes
  // size, as the receive side reports the new size while older units are still queued.
  if (w <= 0 || h <= 0 || width < w || height < h) {
    avPrintf(" ==wyl %s : not support res:(%dx%d)\n", __func__, width, height);
    return 0;
  }
  // NV12 has a full luma plane and half as much chroma: 1920 * 1080 * 3 / 2 = 3110400 bytes.
  const int slot_size = out_w * out_h * 3 / 2;
  if (w == out_w && h == out_h && width == w && height == h) {
    kovavesk_hdmitx_display_push_image_with_dts(data, slot_size, w, h, int(FOURCC_NV12), 0);
    return 1;
  }
  // Any other size goes through one blit into an output-size slot: the
  // decoder's alignment rows are cut off and the picture fills the output
  // (a slot is shown at the output's size, so a smaller picture would come
  // out with its rows and chroma misplaced).
  char* slot = nullptr;
  if (kovavesk_hdmitx_display_push_image_start_with_dts(&slot, slot_size, out_w, out_h, int(FOURCC_NV12), 0) < 0)
    return 0;
  // At the output's size only padding has to go, so a plain crop will do. Otherwise the blit
  // scales to the whole output without keeping proportions: 1024x768 is stretched to 1920x1080.
  if (w == out_w && h == out_h)
    rkrga_simple_crop_image(data, slot, width, height, 0, 0, w, h, FOURCC_NV12);
  else
    ndi_rx_fit_nv12(data, width, height, w, h, slot, out_w, out_h);
  // Closes the slot opened by the start call, whatever the blit returned.
  kovavesk_hdmitx_display_push_image_end();
  return 1;
}

// Chooses for each picture between showing the decoder's buffer directly, which saves a copy, and
// the copying path. The direct way needs a buffer handle, a picture of exactly the output's size
// and a short display backlog.
int ndi_rx_show_picture(const RkmppPicture* picture) {
  int out_w = 0, out_h = 0;
  float out_fps = 0;
  kovavesk_hdmitx_display_get_width_height_fps(&out_w, &out_h, &out_fps);
  int w = 0, h = 0;
  float fps = 0;
  ndi_rx_ctrl_get_source_xres_yres(&w, &h, &fps);
  // The output's size exactly: the display cuts the decoder's alignment rows
  // off by the plane's source size.
  if (picture->fd >= 0 && out_w > 0 && picture->width == out_w && picture->height == out_h && w == out_w &&
      h == out_h && kovavesk_hdmitx_display_get_fifo_buf_total() < kScanoutBacklog) {
    // Held before the push, as the display may be done with the buffer and call the release at any
    // time afterwards. A refused push leaves the hold with us, so it is given back below before
    // the copying path is taken.
    rkmpp_decoder_picture_hold(picture->buffer);
    if (kovavesk_hdmitx_display_push_prime_with_dts(picture->fd, picture->data, w, h, picture->hor_stride,
                                                    picture->ver_stride, rkmpp_decoder_picture_release, picture->buffer,
                                                    0) >= 0)
      return 1;
    rkmpp_decoder_picture_release(picture->buffer);
  }
  // The strides go in as the buffer's size, so the callback sees the padding and cuts it off: 1920
  // by 1088 makes 3133440 bytes.
  return kovavesk_ndi_rx_decoder_callback(picture->data, picture->hor_stride * picture->ver_stride * 3 / 2,
                                          int(FOURCC_NV12), picture->hor_stride, picture->ver_stride);
}

int ndi_rx_frame_handler(uint8_t* video, int video_size, int width, int height, uint32_t fourcc, int64_t,
                         uint8_t* audio, int audio_size) {
  // With no display connected, sound is dropped along with the pictures.
  if (!kovavesk_hdmitx_display_is_connected()) return 0;
  if (video && video_size > 0) {
    if (fourcc == kFourccUyvy) {
      int out_w = 0, out_h = 0;
      float out_fps = 0;
      kovavesk_hdmitx_display_get_width_height_fps(&out_w, &out_h, &out_fps);
      char* slot = nullptr;
      // Two bytes a pixel must really be there before the blit reads them: 1280x720 needs 1843200
      // bytes. The slot is requested last, so a failed check leaves none open.
      if (out_w > 0 && out_h > 0 && video_size >= width * height * 2 &&
          kovavesk_hdmitx_display_push_image_start(&slot, out_w * out_h * 3 / 2, out_w, out_h, int(FOURCC_NV12)) >= 0) {
        // Converted and fitted to the output in one blit.
        rkrga_simple_cvtcolor_image(video, slot, width, height, kFourccUyvy, out_w, out_h, FOURCC_NV12);
        kovavesk_hdmitx_display_push_image_end();
      }
    } else if (fourcc == FOURCC_H264 && g_queue_ready) {
      if (ndi_rx_queue_unit(&g_video_queue, video, video_size, &g_skip_to_key)) g_unit_ready.Set();
    }
  }
  if (audio && audio_size > 0) {
    _fifo* pcm = g_pcm;
    // A block goes in whole or not at all, which keeps left and right samples in step. With a
    // 65536-byte ring, 4096 bytes are accepted while fewer than 45056 are waiting.
    if (pcm && fifo_len(pcm) + uint32_t(audio_size) < fifo_max_size(pcm) - kPcmHeadroom) {
      fifo_put(pcm, audio, uint32_t(audio_size));
      g_pcm_ready.Set();
    }
  }
  return 1;
}

int kovavesk_ndi_rx_ctrl_connect_source(char* name) {
  std::lock_guard<std::mutex> lock(g_out_mutex);
  // The old session ends before the name is looked up, so an unknown name leaves the output
  // without a source.
  disconnectLocked();
  _ndi_sources_t row{};
  if (!ndi_found_source_copy(name, &row)) return 0;
  if (!g_pcm) g_pcm = fifo_alloc(kPcmRingSize);
  avqueue_initAVQueue(&g_video_queue, kVideoQueueDepth);
  g_skip_to_key = false;
  g_queue_ready = true;
  if (g_decoder < 0) g_decoder = rkmpp_decoder_api_init(row.width, row.height, kCodingAvc);
  // Raised before the threads start, since their loops would otherwise end at once. Queue, ring
  // and decoder are ready by now because the threads use them without checking.
  g_run = 1;
  g_audio_out = std::thread(kovavesk_ndi_rx_play_audio_to_hdmitx_process);
  g_video_out = std::thread(kovavesk_ndi_rx_play_video_to_hdmitx_process);
  // Started last, so the handler's first call already finds the queue, the ring and the output
  // threads in place.
  ndi_rx_ctrl_connect_source(name, ndi_rx_frame_handler);
  return 1;
}

void kovavesk_ndi_rx_ctrl_disconnect_source(void) {
  std::lock_guard<std::mutex> lock(g_out_mutex);
  disconnectLocked();
}

int kovavesk_ndi_rx_audio_set_volume(int index) {
  // An index outside 0 to 37 changes nothing and just returns the current volume. The audio thread
  // reads the value for each block, so a change is heard from the next one.
  if (index >= 0 && index <= 37) g_volume = index;
  return g_volume;
}

int kovavesk_ndi_rx_audio_get_play_volume(void) { return g_volume; }

int kovavesk_ndi_rx_ctrl_get_pcm_fifo_size(void) { return int(fifo_len(g_pcm)); }

int kovavesk_ndi_rx_ctrl_pop_pcm_data(unsigned char* buffer, int n) {
  std::lock_guard<std::mutex> lock(g_out_mutex);
  _fifo* pcm = g_pcm;
  // All or nothing: with fewer than n bytes waiting, none are taken. g_out_mutex keeps a
  // disconnect from freeing the ring during the copy.
  if (!buffer || n <= 0 || !pcm || fifo_len(pcm) < uint32_t(n)) return 0;
  return int(fifo_get(pcm, buffer, uint32_t(n)));
}

int kovavesk_ndi_rx_ctrl_pop_avdata(_AVData** unit) {
  std::lock_guard<std::mutex> lock(g_out_mutex);
  if (!unit || !g_queue_ready) return 0;
  *unit = nullptr;
  // A popped unit belongs to the caller, who has to free it as the video thread does with
  // avqueue_freeAvData. It is gone from the queue and will not be decoded here.
  avqueue_popAVQueue(&g_video_queue, unit);
  return *unit ? 1 : 0;
}

int kovavesk_ndi_rx_ctrl_pop_h26x_data(unsigned char* buffer, int capacity) {
  std::lock_guard<std::mutex> lock(g_out_mutex);
  if (!buffer || capacity <= 0 || !g_queue_ready) return 0;
  return int(avqueue_popAVQueue_v2(&g_video_queue, buffer, uint32_t(capacity)));
}

void kovavesk_ndi_rx_ctrl_clear_h26x_data(void) {
  std::lock_guard<std::mutex> lock(g_out_mutex);
  if (g_queue_ready) avqueue_clearAVQueue(&g_video_queue);
}

bool ndi_rx_output_has_pcm_ring(void) { return g_pcm != nullptr; }
bool ndi_rx_output_has_queue(void) { return g_queue_ready; }
int ndi_rx_output_decoder(void) {
  // Waits for a connect or disconnect in progress, so the answer is never from halfway through
  // one; -1 means no decoder.
  std::lock_guard<std::mutex> lock(g_out_mutex);
  return g_decoder;
}
