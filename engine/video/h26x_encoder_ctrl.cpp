/*
 * Keeps one hardware encoder in step with a set of wanted values held in atomics. Setters only
 * store; the monitor thread compares the stored values with what the running instance reports and
 * replaces that instance on a difference, so a change takes effect at a later pass. Producers, IDR
 * requests and getters reach the instance through g_index, which is -1 while none runs. A
 * reservation made by push_start has to be closed by push_end on the same thread, because the
 * index it used is kept in a plain variable.
 */
#include "h26x_encoder_ctrl.h"

#include <pthread.h>

#include <atomic>

#include "avlog.h"
#include "fourcc.h"
#include "output_format.h"
#include "systick.h"

namespace {

// The wanted encoder: written by any thread, read by the monitor.
std::atomic<int> g_width{1920}, g_height{1080}, g_fps{60}, g_kbps{4096}, g_gop{30}, g_rotation{0};
std::atomic<bool> g_h265{false};

// Withdrawn before an instance is stopped and set again once its successor has started, so -1 also
// covers the time of a swap.
std::atomic<int> g_index{-1};  // the running encoder
std::atomic<h26x_packet_callback_t> g_callback{nullptr};
std::atomic<bool> g_run{false};
pthread_t g_monitor{};
bool g_recreate = true;  // monitor thread only

// The instance the producer reserved a slot in (producer thread only).
int g_push_index = -1;

constexpr uint32_t kPassMs = 5000;
constexpr uint32_t kSleepStepMs = 100;  // so a stop is seen quickly

}  // namespace

// The values are stored one by one, so a pass running meanwhile may start an encoder with a mix of
// old and new; the next pass finds the remaining difference and starts it again.
int kovavesk_set_h26x_encoder_params(int, int kbps, int width, int height, int fps, int gop, int rotation, int) {
  g_kbps = kbps;
  g_width = width;
  g_height = height;
  g_fps = fps;
  g_gop = gop;
  g_rotation = rotation;
  return 0;
}

int kovavesk_get_h26x_encoder_params(int* channel, int* kbps, int* width, int* height, int* fps, int* gop,
                                     int* rotation, int* last) {
  if (channel) *channel = 0;
  if (kbps) *kbps = g_kbps;
  if (width) *width = g_width;
  if (height) *height = g_height;
  if (fps) *fps = g_fps;
  if (gop) *gop = g_gop;
  if (rotation) *rotation = g_rotation;
  if (last) *last = 0;
  return 0;
}

void kovavesk_h26x_encoder_set_h265(bool on) { g_h265 = on; }
bool kovavesk_h26x_encoder_get_h265(void) { return g_h265; }
void kovavesk_h26x_encoder_set_gop(int gop) { g_gop = gop; }
void kovavesk_h26x_encoder_set_bps(int kbps) { g_kbps = kbps; }
void kovavesk_h26x_encoder_set_width(int width) { g_width = width; }
void kovavesk_h26x_encoder_set_height(int height) { g_height = height; }
void kovavesk_h26x_encoder_set_fps(int fps) { g_fps = fps; }

void kovavesk_h26x_encoder_set_idr(void) {
  const int index = g_index;
  // One read serves both the test and the call, since the monitor may change g_index between two
  // reads.
  if (index >= 0) rkmpp_encoder_set_idr(index);
}

int kovavesk_h26x_encoder_ctrl_init(int width, int height, int fps, int kbps, int gop, int rotation,
                                    h26x_packet_callback_t callback, bool h265) {
  kovavesk_h26x_encoder_ctrl_uninit(g_index);
  const int index = rkmpp_encoder_api_init(width, height, fps, FOURCC_NV12, h265 ? RKMPP_CODING_HEVC : RKMPP_CODING_AVC,
                                           kbps, gop, rotation, 0, callback);
  // A failed start stores -1 here, which leaves the getters at 0.
  g_index = index;
  return index;
}

void kovavesk_h26x_encoder_ctrl_uninit(int index) {
  // Producers and IDR requesters see no encoder from here on.
  g_index = -1;
  if (index >= 0) rkmpp_encoder_api_uninit(index);
}

void kovavesk_h26x_encoder_monitor_pass(void) {
  int out_width = 0, out_height = 0;
  float out_fps = 0;
  kovavesk_get_output_format(&out_width, &out_height, &out_fps);
  // The programme's output size overrides a size stored by the setters; without a positive size
  // the stored one stays. The stored frame rate is left as it is.
  if (out_width > 0 && out_height > 0 && (out_width != g_width || out_height != g_height)) {
    g_width = out_width;
    g_height = out_height;
  }
  // The comparison uses the capped rate: an encoder running at the cap would otherwise differ from
  // a larger stored rate at every pass and be restarted each time.
  const int kbps = g_kbps > RKMPP_MAX_KBPS ? RKMPP_MAX_KBPS : g_kbps.load();
  // With no encoder the getters give 0, so a wanted height of 1080 differs and a start is tried.
  if (kovavesk_h26x_encoder_get_height() != g_height || kovavesk_h26x_encoder_get_width() != g_width ||
      kovavesk_h26x_encoder_get_fps() != g_fps || kovavesk_h26x_encoder_get_gop() != g_gop ||
      kovavesk_h26x_encoder_get_bps() != kbps || kovavesk_h26x_encoder_get_rotation() != g_rotation ||
      kovavesk_h26x_encoder_get_mh265() != int(g_h265))
    g_recreate = true;
  if (!g_recreate) return;
  avPrintf("==wyl %s,%d,width:%d,height:%d,fps:%d,bps:%d,gop:%d,h265:%d\n", __func__, __LINE__, g_width.load(),
           g_height.load(), g_fps.load(), g_kbps.load(), g_gop.load(), int(g_h265));
  kovavesk_h26x_encoder_ctrl_init(g_width, g_height, g_fps, g_kbps, g_gop, g_rotation, g_callback, g_h265);
  // Cleared even after a failed start; the comparison with the zeros of a missing encoder raises
  // it again at the next pass, which makes that the retry.
  g_recreate = false;
}

void* kovavesk_h26x_encoder_monitor_thread_process(void*) {
  pthread_setname_np(pthread_self(), "h26x_monitor");
  g_recreate = true;
  while (g_run) {
    kovavesk_h26x_encoder_monitor_pass();
    // 5000 ms in steps of 100 ms gives up to 50 sleeps, with g_run tested before each.
    for (uint32_t slept = 0; slept < kPassMs && g_run; slept += kSleepStepMs) systick_delayMs(kSleepStepMs);
  }
  return nullptr;
}

int kovavesk_h26x_encoder_init(h26x_packet_callback_t callback) {
  // A second start while the monitor runs changes nothing: the first callback stays in use.
  if (g_run) return 1;
  g_callback = callback;
  // Set before the thread exists, because its loop tests the flag at once and would end if it were
  // still false.
  g_run = true;
  if (pthread_create(&g_monitor, nullptr, kovavesk_h26x_encoder_monitor_thread_process, nullptr) != 0) {
    g_run = false;
    return 1;
  }
  return 1;
}

int kovavesk_h26x_encoder_uninit(void) {
  // The exchange lets a single caller go on to the join; another one gets 0.
  if (!g_run.exchange(false)) return 0;
  // Joined before the encoder is stopped, since a pass still under way could otherwise start a new
  // one afterwards.
  pthread_join(g_monitor, nullptr);
  // The encoder goes with its monitor: its thread would otherwise go on
  // handing units to consumers that are shut down.
  kovavesk_h26x_encoder_ctrl_uninit(g_index);
  g_callback = nullptr;
  return 1;
}

int kovavesk_h26x_encoder_push_start(unsigned char** buffer, int length, int width, int height, uint32_t fourcc) {
  // Cleared first because 0 also counts as a reserved slot below: the null pointer tells a caller
  // that no encoder took the request.
  if (buffer) *buffer = nullptr;
  const int index = g_index;
  if (index < 0) return 0;
  const int slot = rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, buffer, length, width, height, fourcc);
  // Remembered so that push_end commits to the instance that gave the slot, even if g_index has
  // changed since.
  if (slot >= 0) g_push_index = index;
  return slot;
}

void kovavesk_h26x_encoder_push_end(void) {
  if (g_push_index < 0) return;
  rkmpp_encoder_api_push_video_data_to_buf_fifo_end(g_push_index);
  g_push_index = -1;
}

int kovavesk_h26x_encoder_push(const unsigned char* data, int length, int width, int height, uint32_t fourcc) {
  const int index = g_index;
  if (index < 0) return 0;
  return rkmpp_encoder_api_push_video_data_to_buf_fifo(index, data, length, width, height, fourcc);
}

namespace {
// The getter is a template argument, so each public getter shares the same single read of g_index
// and the same 0 for no encoder.
template <int (*Get)(int)>
int running() {
  const int index = g_index;
  return index < 0 ? 0 : Get(index);
}
}  // namespace

int kovavesk_h26x_encoder_get_width(void) { return running<rkmpp_encoder_get_width>(); }
int kovavesk_h26x_encoder_get_height(void) { return running<rkmpp_encoder_get_height>(); }
int kovavesk_h26x_encoder_get_fps(void) { return running<rkmpp_encoder_get_fps>(); }
int kovavesk_h26x_encoder_get_gop(void) { return running<rkmpp_encoder_get_gop>(); }
int kovavesk_h26x_encoder_get_bps(void) { return running<rkmpp_encoder_get_bps>(); }
int kovavesk_h26x_encoder_get_rotation(void) { return running<rkmpp_encoder_get_rotation>(); }
int kovavesk_h26x_encoder_get_mh265(void) { return running<rkmpp_encoder_get_mh265>(); }
