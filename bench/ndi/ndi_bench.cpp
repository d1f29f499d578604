// NDI costs, each beside its reference in one run.
//
// Receive: an in-process source plays a 1920x1080p60 H.264 stream at about
// 8 Mbit/s in real time; the engine's receive path takes it off the wire,
// through the frame-sync and its queue, decodes it and fits it into the HDMI
// output ring. Until the hardware decoder and the HDMI output land, the
// decoder here is libavcodec on one thread (writing NV12 with 16-aligned
// strides as the hardware does) and the ring only counts frames. The
// figure is the process's CPU per shown frame (the source's sending
// included); the reference is `ffmpeg -threads 1` decoding the same stream
// to null. The decoder's own share is printed too: on the device it runs in
// hardware, as is the blitter (software here, its share printed too), so
// the path's cost there is what remains.
//
// Sender: CPU per access unit pushed into the engine's NDI HX sender (no
// receiver connected), beside memcpy of the same units.
//
// Environment: KV_NDI_BENCH_SECONDS (default 10) sets the clip length.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "fourcc.h"
#include "ndi/ndi_script.h"
#include "ndi_discovery.h"
#include "ndi_hx_sender.h"
#include "ndi_rx_output.h"
#include "ndi_testkit.h"
#include "netns.h"
#include "hdmitx_display.h"
#include "rkmpp_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(const rusage& r) {
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double processCpu() {
  rusage r;
  getrusage(RUSAGE_SELF, &r);
  return cpuSeconds(r);
}

double threadCpu() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// ---- the HDMI output ring: counts what is pushed ----
constexpr int kOutWidth = 1920, kOutHeight = 1080;
std::mutex g_ring_mutex;
std::vector<char> g_slot(size_t(kOutWidth) * kOutHeight * 3 / 2);
std::atomic<uint64_t> g_shown{0};

// ---- the decoder: libavcodec, one thread ----
AVCodecContext* g_ctx = nullptr;
AVPacket* g_packet = nullptr;
AVFrame* g_frame = nullptr;
std::vector<uint8_t> g_nv12;
std::vector<uint8_t> g_padded;
std::atomic<double> g_decoder_cpu{0};
std::atomic<double> g_fit_cpu{0};  // the decoder callback: the fit on the blitter and the push

}  // namespace

bool kovavesk_hdmitx_display_is_connected(void) { return true; }
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  *width = kOutWidth;
  *height = kOutHeight;
  *fps = 60.0f;
}
int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int, int, int, int, uint64_t) {
  g_ring_mutex.lock();
  *out = g_slot.data();
  return 0;
}
int kovavesk_hdmitx_display_push_image_start(char** out, int size, int width, int height, int fourcc) {
  return kovavesk_hdmitx_display_push_image_start_with_dts(out, size, width, height, fourcc, 0);
}
void kovavesk_hdmitx_display_push_image_end(void) {
  g_shown.fetch_add(1);
  g_ring_mutex.unlock();
}
int kovavesk_hdmitx_display_push_image_with_dts(char* data, int size, int, int, int, uint64_t) {
  std::lock_guard<std::mutex> lock(g_ring_mutex);
  std::memcpy(g_slot.data(), data, std::min(size_t(size), g_slot.size()));
  g_shown.fetch_add(1);
  return 0;
}

int rkmpp_decoder_api_init(int, int, int coding) {
  if (coding != 7 || g_ctx) return -1;
  g_ctx = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
  g_ctx->thread_count = 1;
  if (avcodec_open2(g_ctx, avcodec_find_decoder(AV_CODEC_ID_H264), nullptr) < 0) return -1;
  g_packet = av_packet_alloc();
  g_frame = av_frame_alloc();
  return 0;
}

int rkmpp_decoder_api_process(int index, char* data, unsigned int length, char* out_buffer, int*, int*,
                              rkmpp_decoder_callback_t callback) {
  if (index != 0 || !g_ctx) return -1;
  const double start = threadCpu();
  g_padded.assign(data, data + length);
  g_padded.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  g_packet->data = g_padded.data();
  g_packet->size = int(length);
  avcodec_send_packet(g_ctx, g_packet);
  while (avcodec_receive_frame(g_ctx, g_frame) == 0) {
    const int w = g_frame->width, h = g_frame->height;
    const int sw = (w + 15) & ~15, sh = (h + 15) & ~15;
    g_nv12.resize(size_t(sw) * sh * 3 / 2);
    uint8_t* uv = g_nv12.data() + size_t(sw) * sh;
    for (int r = 0; r < h; ++r)
      std::memcpy(g_nv12.data() + size_t(r) * sw, g_frame->data[0] + size_t(r) * g_frame->linesize[0], size_t(w));
    for (int r = 0; r < h / 2; ++r) {
      uint8_t* row = uv + size_t(r) * sw;
      const uint8_t* u = g_frame->data[1] + size_t(r) * g_frame->linesize[1];
      const uint8_t* v = g_frame->data[2] + size_t(r) * g_frame->linesize[2];
      for (int c = 0; c < w / 2; ++c) {
        row[2 * c] = u[c];
        row[2 * c + 1] = v[c];
      }
    }
    av_frame_unref(g_frame);
    const double decoded = threadCpu();
    g_decoder_cpu.store(g_decoder_cpu.load() + decoded - start);
    if (callback && out_buffer)
      callback(reinterpret_cast<char*>(g_nv12.data()), int(g_nv12.size()), int(FOURCC_NV12), sw, sh);
    g_fit_cpu.store(g_fit_cpu.load() + threadCpu() - decoded);
    return 0;
  }
  g_decoder_cpu.store(g_decoder_cpu.load() + threadCpu() - start);
  return 0;
}

void rkmpp_decoder_api_uninit(int) {
  avcodec_free_context(&g_ctx);
  av_packet_free(&g_packet);
  av_frame_free(&g_frame);
}

namespace {

// CPU seconds of `ffmpeg -threads 1` decoding the clip to null.
double ffmpegDecodeCpu(const std::string& clip) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-i", clip.c_str(),
           "-f", "null", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return cpuSeconds(r);
}

}  // namespace

int main() {
  if (!enter_private_netns()) return 1;
  const char* env = std::getenv("KV_NDI_BENCH_SECONDS");
  const int seconds = env ? std::max(2, std::atoi(env)) : 10;
  const int frames = seconds * 60;
  printf("making %d s of 1920x1080p60 H.264 at 8 Mbit/s...\n", seconds);
  const std::string clip = make_h264_clip(1920, 1080, 60, frames, 60, 8000);
  const auto units = ndi_script::splitAccessUnits(read_file(clip));
  if (units.empty()) return 1;

  // Reference first, then ours, then the reference again: the mean of the two.
  const double ref_a = ffmpegDecodeCpu(clip);

  double ours_cpu = 0, decoder_cpu = 0, fit_cpu = 0;
  uint64_t shown = 0;
  {
    ndi_script::Source source("Bench source");
    if (ndi_find_source(2, 30) < 1) return 1;
    const double cpu0 = processCpu();
    if (kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>("Bench source")) != 1) return 1;
    // The receiver and the PTZ probe are on before the first unit goes out.
    const auto on = Clock::now() + std::chrono::seconds(5);
    while (source.connections() < 2 && Clock::now() < on) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!source.playH264File(clip, 1920, 1080, 60, false)) return 1;
    const auto end = Clock::now() + std::chrono::seconds(seconds + 5);
    while (source.unitsPlayed() < units.size() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kovavesk_ndi_rx_ctrl_disconnect_source();
    ours_cpu = processCpu() - cpu0;
    decoder_cpu = g_decoder_cpu.load();
    fit_cpu = g_fit_cpu.load();
    shown = g_shown.load();
  }
  const double ref_b = ffmpegDecodeCpu(clip);
  if (ref_a <= 0 || ref_b <= 0 || shown == 0) {
    printf("no figure: reference %.3f/%.3f s, %llu frames shown\n", ref_a, ref_b, (unsigned long long)shown);
    return 1;
  }
  const double ref_per_frame = (ref_a + ref_b) / 2 / double(units.size());
  const double ours_per_frame = ours_cpu / double(shown);
  const double rest = (ours_cpu - decoder_cpu - fit_cpu) / double(shown);
  printf("receive: %llu of %zu frames shown; %.3f ms CPU per frame: decoder double %.3f ms, fit on the software "
         "blitter %.3f ms, the rest (source sending, wire, frame-sync, queue, threads) %.3f ms\n",
         (unsigned long long)shown, units.size(), ours_per_frame * 1e3, decoder_cpu / double(shown) * 1e3,
         fit_cpu / double(shown) * 1e3, rest * 1e3);
  printf("reference: ffmpeg -threads 1 decode to null %.3f ms CPU per frame (runs %.3f s, %.3f s)\n",
         ref_per_frame * 1e3, ref_a, ref_b);
  printf("ratio receive / ffmpeg decode = %.2f\n", ours_per_frame / ref_per_frame);
  printf("ratio receive without the decode and the blit (hardware on the device) / ffmpeg decode = %.2f\n",
         rest / ref_per_frame);

  // Sender: every unit pushed at 60 per second, no receiver.
  if (ndi_hx_tx_ctrl_init("Bench sender", 1920, 1080, 60.0f, 0, 2, 48000, 1024) != 0) return 1;
  while (!ndi_hx_tx_ctrl_is_enable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Its threads' polling while nothing comes, over the same time, first.
  const double idle0 = processCpu();
  std::this_thread::sleep_for(std::chrono::microseconds(16667) * int64_t(units.size()) +
                              std::chrono::milliseconds(100));
  const double idle_cpu = processCpu() - idle0;
  const double tx0 = processCpu();
  const auto start = Clock::now();
  size_t bytes = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    ndi_hx_tx_ctrl_push_video_data(units[i].data(), uint32_t(units[i].size()), 1920, 1080, 0);
    bytes += units[i].size();
    std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * int64_t(i + 1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double tx_cpu = processCpu() - tx0;
  ndi_hx_tx_ctrl_uninit();

  // memcpy of the same units into a buffer, repeated until it takes 200 ms.
  std::vector<uint8_t> sink(std::max_element(units.begin(), units.end(), [](const auto& a, const auto& b) {
                              return a.size() < b.size();
                            })->size());
  uint64_t copies = 0;
  const double m0 = threadCpu();
  double m1 = m0;
  while (m1 - m0 < 0.2) {
    for (const auto& u : units) {
      std::memcpy(sink.data(), u.data(), u.size());
      asm volatile("" : : "r"(sink.data()) : "memory");
    }
    copies += units.size();
    m1 = threadCpu();
  }
  const double tx_per_unit = tx_cpu / double(units.size());
  const double copy_per_unit = (m1 - m0) / double(copies);
  const double marginal = (tx_cpu - idle_cpu) / double(units.size());
  printf("sender: %.1f us CPU per unit at 60 units a second, of which %.1f us its threads' polling when idle; "
         "%.1f us for the unit itself (%zu units, %.0f bytes each on average)\n",
         tx_per_unit * 1e6, idle_cpu / double(units.size()) * 1e6, marginal * 1e6, units.size(),
         double(bytes) / double(units.size()));
  printf("reference: memcpy of the unit %.2f us\n", copy_per_unit * 1e6);
  printf("ratio sender / memcpy = %.1f\n", tx_per_unit / copy_per_unit);
  printf("ratio sender without idle polling / memcpy = %.1f\n", marginal / copy_per_unit);
  return 0;
}
