/*
 * Runs one NDI reception at a time around a shared context. Connecting ends the previous
 * reception, copies the source's row, prepares the sample converter and starts a connection
 * thread; that thread opens the receiver and frame-sync, runs a video and an audio thread on them
 * and tears everything down when both have ended. The two threads capture at their own pace and
 * call the handler separately, each with its own kind of data. Clearing run is the stop signal,
 * and joining the connection thread then waits for the whole chain.
 */
#include "ndi_receive.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "audio_resample.h"
#include "avlog.h"
#include "engine_thread.h"
#include "fourcc.h"
#include "ndi/ndi_runtime.h"
#include "ndi_config.h"
#include "ndi_discovery.h"
#include "ndi_h264_head.h"
#include "ndi_ptz.h"

namespace {

constexpr int kAlsaFormatS16 = 2;     // SND_PCM_FORMAT_S16_LE
constexpr int kAlsaFormatFloat = 14;  // SND_PCM_FORMAT_FLOAT_LE
constexpr int kBlockFrames = 1024;
// 1024 frames of 2 channels at 2 bytes a sample: 4096 bytes, or 21.3 ms at 48 kHz.
constexpr int kBlockBytes = kBlockFrames * 2 * 2;
constexpr uint32_t kFourccHevc = kv_fourcc('H', 'E', 'V', 'C');
constexpr uint32_t kFourccUyvy = kv_fourcc('U', 'Y', 'V', 'Y');
constexpr uint32_t kFourccFltp = kv_fourcc('F', 'L', 'T', 'p');

struct NdiRxContext {
  char name[1024];
  // Our copy of the source's row: connecting never reads the discovery's
  // finder, which a rescan may replace while we run.
  _ndi_sources_t source;
  // Below 0 means no source is chosen, and the connection thread then leaves at once.
  int index = -1;
  ndi_rx_frame_handler_t handler = nullptr;
  pthread_mutex_t audio_mutex = PTHREAD_MUTEX_INITIALIZER;
  NDIlib_framesync_instance_t framesync = nullptr;
  std::atomic<uint8_t> run{0};
  EngineThread connection;
  _AudioResample_T* resampler = nullptr;
  // What the latest frame said; read by the output side's decoder callback.
  std::mutex info_mutex;
  uint32_t fourcc = 0;
  int width = 0, height = 0;
  float fps = 0;
};

NdiRxContext g_rx;
// Held while the old threads are joined, so the frame handler must not connect or disconnect: it
// runs on one of those threads and would wait for itself.
std::mutex g_connect_mutex;

// The steady clock is used so that a change of the system time cannot stretch or cut the capture
// waits.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ndi_rx_ctrl_process_recv_video() {
  pthread_setname_np(pthread_self(), "ndi_rx_video");
  uint8_t interval = 33;
  int64_t last_capture = 0;
  int64_t last_timestamp = 0;
  while (g_rx.run) {
    // Asleep until 7/10 of the frame interval has passed, in one go.
    const int64_t due = last_capture + int64_t(interval) * 7 / 10, now = nowMs();
    // At 33 ms the wait is 33 * 7 / 10 = 23 ms, at 16 ms it is 11. Looking more often than the
    // source sends keeps frames from being passed over, and the repeats this brings are dropped by
    // their timestamp below.
    if (now < due) {
      usleep(useconds_t(due - now) * 1000);
      continue;
    }
    NDIlib_video_frame_v2_t frame;
    NDIlib_framesync_capture_video(g_rx.framesync, &frame, NDIlib_frame_format_type_progressive);
    last_capture = nowMs();
    const float fps = frame.frame_rate_d != 0 ? float(frame.frame_rate_n) / float(frame.frame_rate_d) : 0.0f;
    // Noted for repeats and oversized frames too, so the reported size can be one whose pictures
    // are not passed on.
    if (frame.data) {
      std::lock_guard<std::mutex> lock(g_rx.info_mutex);
      g_rx.fourcc = frame.fourcc;
      g_rx.width = frame.width;
      g_rx.height = frame.height;
      g_rx.fps = fps;
    }
    // The frame-sync repeats the last frame when nothing new came.
    const bool repeat = frame.timestamp == last_timestamp;
    // Frames beyond 1920x1080 leave interval and last_timestamp untouched. As last_timestamp
    // starts at 0, a capture with timestamp 0 before the first real frame counts as a repeat.
    if (!repeat && frame.width <= 1920 && frame.height <= 1080) {
      interval = ndi_rx_next_frame_interval(interval, fps);
      last_timestamp = frame.timestamp;
      if (frame.data && frame.data_size >= 1) {
        // UYVY takes 2 bytes a pixel and the handler is told no stride, so only rows without
        // padding qualify: 1920 pixels need a stride of exactly 3840.
        if (frame.fourcc == FOURCC_H264) {
          const int head = NDI_Dev_Select_H264_Data_Head(frame.data, frame.data_size);
          g_rx.handler(frame.data + head, frame.data_size - head, frame.width, frame.height, frame.fourcc,
                       frame.timestamp, nullptr, 0);
        } else if (frame.fourcc == kFourccUyvy && frame.line_stride == frame.width * 2) {
          // Uncompressed sources are shown too: the handler converts them.
          g_rx.handler(frame.data, frame.data_size, frame.width, frame.height, frame.fourcc, frame.timestamp, nullptr,
                       0);
        }
        // HEVC and other formats are not shown.
      }
    }
    // Each capture is paired with this call, also when the frame was skipped. The handler's video
    // pointer leads into the frame, so the handler must have finished with it or copied it by now.
    NDIlib_framesync_free_video(g_rx.framesync, &frame);
  }
}

void ndi_rx_ctrl_process_recv_audio() {
  pthread_setname_np(pthread_self(), "ndi_rx_audio");
  int64_t last_capture = 0;
  float interleaved[kBlockFrames * 2];
  uint8_t block[kBlockBytes];
  bool warned = false;
  while (g_rx.run) {
    // Captures at most every 14 ms (7/10 of a block): the wait is slept in
    // one go, not polled, so an idle receiver costs next to nothing.
    const int64_t waited = nowMs() - last_capture;
    if (waited < 14) {
      usleep(useconds_t(14 - waited) * 1000);
      continue;
    }
    NDIlib_audio_frame_v3_t frame;
    pthread_mutex_lock(&g_rx.audio_mutex);
    // The frame-sync converts to the rate, channels and length asked for and fills up with silence
    // when the source has sent too little, which is why blocks of zeros are left out below.
    NDIlib_framesync_capture_audio_v2(g_rx.framesync, &frame, 48000, 2, kBlockFrames);
    pthread_mutex_unlock(&g_rx.audio_mutex);
    last_capture = nowMs();
    const float* planes = reinterpret_cast<const float*>(frame.data);
    // The stride comes in bytes and is used in floats: 4096 becomes 1024. Requiring it to cover
    // the samples keeps the planes from overlapping.
    const int stride = frame.channel_stride / 4;
    const bool usable = planes && frame.fourcc == kFourccFltp && frame.channels >= 1 &&
                        frame.samples >= kBlockFrames && stride >= frame.samples;
    if (usable && !ndi_rx_audio_is_silent(planes, frame.channels, frame.samples, stride)) {
      // Left and right as sent; a mono source on both sides.
      const float* left = planes;
      const float* right = frame.channels >= 2 ? planes + stride : planes;
      for (int i = 0; i < kBlockFrames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
      }
      // In: the room in block. 1024 stereo frames are 8192 bytes as float and 4096 as 16-bit
      // samples, so a converted block just fits.
      int out = kBlockBytes;
      if (g_rx.resampler &&
          audioresample_resample(g_rx.resampler, reinterpret_cast<const uint8_t*>(interleaved), int(sizeof interleaved),
                                 block, &out) == 1 &&
          out > 0) {
        g_rx.handler(nullptr, 0, 0, 0, 0, frame.timestamp, block, out);
      } else if (!warned) {
        avPrintf("==wyl %s,%d, no sample converter: NDI sound dropped\n", __func__, __LINE__);
        warned = true;
      }
    }
    pthread_mutex_lock(&g_rx.audio_mutex);
    NDIlib_framesync_free_audio_v2(g_rx.framesync, &frame);
    pthread_mutex_unlock(&g_rx.audio_mutex);
  }
  avPrintf("=---------wyl %s,%d,recv audio  out-----\n", __func__, __LINE__);
}

void ndi_rx_ctrl_connect_process() {
  pthread_setname_np(pthread_self(), "ndi_rx_connect");
  if (g_rx.index < 0) return;
  const std::string config = ndi_rx_config_json();
  // The colour format has to be settled before the receiver exists, so it rests on the fourcc in
  // the discovery's row: encoded sources are passed through as they are, others arrive as
  // uncompressed pictures.
  const bool compressed = g_rx.source.fourcc == FOURCC_H264 || g_rx.source.fourcc == kFourccHevc;
  NDIlib_recv_create_v3_t settings{};
  settings.source = NDIlib_source_t{g_rx.source.name, g_rx.source.address};
  settings.color_format = compressed ? NDIlib_recv_color_format_compressed : NDIlib_recv_color_format_fastest;
  settings.bandwidth = NDIlib_recv_bandwidth_highest;
  settings.allow_video_fields = true;
  settings.recv_name = nullptr;
  NDIlib_recv_instance_t recv = NDIlib_recv_create_v4(&settings, config.c_str());
  if (!recv) return;
  NDIlib_recv_connect(recv, &settings.source);
  g_rx.framesync = NDIlib_framesync_create(recv);
  avPrintf("==wyl start recv ndi %s data\n", g_rx.name);
  ndi_ptz_ctrl_connect(g_rx.name, true);
  std::thread video(ndi_rx_ctrl_process_recv_video);
  std::thread audio(ndi_rx_ctrl_process_recv_audio);
  video.join();
  audio.join();
  ndi_ptz_ctrl_connect(g_rx.name, false);
  // Both receive threads use the frame-sync without checking it, so it goes only after they are
  // joined, and before the receiver it was built on.
  NDIlib_framesync_destroy(g_rx.framesync);
  g_rx.framesync = nullptr;
  NDIlib_recv_destroy(recv);
}

// Called with g_connect_mutex held. The join comes before the converter is released because the
// audio thread uses it up to its end.
void disconnectLocked() {
  g_rx.run = 0;
  if (g_rx.connection.joinable()) g_rx.connection.join();
  audioresample_uninit(&g_rx.resampler);
  g_rx.index = -1;
}

}  // namespace

uint8_t ndi_rx_next_frame_interval(uint8_t current_ms, float fps) {
  // Written as a negated comparison so that a NaN rate also keeps the current interval. The limits
  // are applied before the cast, as a value out of range would not convert: 60 gives 16.67 and so
  // 16, 2 gives 500 and so 255.
  if (!(fps > 0.0f)) return current_ms;
  const float ms = 1000.0f / fps;
  if (ms >= 255.0f) return 255;
  if (ms < 1.0f) return 1;
  return uint8_t(ms);
}

// Channels lie one stride apart: with a stride of 1024, sample 5 of channel 1 is float 1029. The
// first non-zero sample ends the search; a frame with no channels or samples counts as silent.
bool ndi_rx_audio_is_silent(const float* planar, int channels, int samples, int channel_stride_floats) {
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < samples; ++i)
      if (planar[size_t(c) * size_t(channel_stride_floats) + size_t(i)] != 0.0f) return false;
  return true;
}

int ndi_rx_ctrl_connect_source(const char* name, ndi_rx_frame_handler_t handler) {
  std::lock_guard<std::mutex> lock(g_connect_mutex);
  // The receive threads read name, source and handler without a lock, so the old ones must have
  // ended before these are written. An unknown name therefore leaves nothing connected.
  disconnectLocked();
  _ndi_sources_t row{};
  if (!name || !handler || !ndi_found_source_copy(name, &row)) return 0;
  snprintf(g_rx.name, sizeof g_rx.name, "%s", name);
  g_rx.source = row;
  g_rx.index = int(row.index);
  g_rx.handler = handler;
  {
    std::lock_guard<std::mutex> info(g_rx.info_mutex);
    g_rx.fourcc = row.fourcc;
    g_rx.width = row.width;
    g_rx.height = row.height;
    g_rx.fps = row.fps;
  }
  if (!g_rx.resampler) audioresample_init(&g_rx.resampler, 2, 48000, kAlsaFormatFloat, 2, 48000, kAlsaFormatS16);
  // Raised before the thread starts, as the receive loops would otherwise end on their first
  // check.
  g_rx.run = 1;
  g_rx.connection = std::thread(ndi_rx_ctrl_connect_process);
  return 1;
}

void ndi_rx_ctrl_disconnect_source(void) {
  std::lock_guard<std::mutex> lock(g_connect_mutex);
  disconnectLocked();
}

// True from a successful connect call until the disconnect, whether or not a frame has arrived
// yet.
bool ndi_rx_ctrl_get_source_connect_status(void) { return g_rx.run; }

void ndi_rx_ctrl_get_source_xres_yres(int* width, int* height, float* fps) {
  std::lock_guard<std::mutex> lock(g_rx.info_mutex);
  if (width) *width = g_rx.width;
  if (height) *height = g_rx.height;
  if (fps) *fps = g_rx.fps;
}
