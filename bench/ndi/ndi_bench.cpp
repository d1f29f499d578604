// NDI costs, each beside its reference in one run.
//
// Receive: an in-process source plays a 1920x1080p60 H.264 stream at about
// 8 Mbit/s in real time; the engine's receive path takes it off the wire,
// through the frame-sync and its queue, decodes it with the codec stand-in
// and fits it into the HDMI output ring of the simulated card, which shows
// it. The figure is the process's CPU per shown frame without the source's
// own sending (its threads, and its reading of the clip, are counted apart);
// the reference is `ffmpeg -threads 1` decoding the same stream to null, run
// before and after.
//
// Sender: CPU per access unit pushed into the engine's NDI HX sender (no
// receiver connected), beside memcpy of the same units.
//
// Environment: KV_NDI_BENCH_SECONDS (default 10) sets the clip length.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "hdmitx_display.h"
#include "kms_sim.h"
#include "ndi/ndi_script.h"
#include "ndi_discovery.h"
#include "ndi_hx_sender.h"
#include "ndi_rx_output.h"
#include "ndi_testkit.h"
#include "netns.h"
#include "output_ring.h"
#include "program_cpu.h"
#include "thread_cpu.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of `ffmpeg -threads 1` decoding the clip to null; paced: read
// at the stream's rate (-re), as a receiver gets it.
double ffmpegDecodeCpu(const std::string& clip, bool paced = false) {
  return program_cpu_seconds(Spawn({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1",
                                    paced ? "-re" : "-y", "-i", clip, "-f", "null", "-"}));
}

size_t picturesShown() {
  size_t n = 0;
  for (const KmsEvent& e : KmsSim_Board().events()) n += e.kind == KmsEvent::SetPlane;
  return n;
}

// The in-process source's threads: its player and the runtime's sending side.
double sourceCpu(const ThreadsCpu& from, const ThreadsCpu& to) {
  double cpu = 0;
  for (const auto& entry : to)
    if (entry.first.rfind("ndi_src", 0) == 0 || entry.first.rfind("ndi_send", 0) == 0)
      cpu += threadCpuBetween(from, to, entry.first);
  return cpu;
}

}  // namespace

int main() {
  if (!enter_private_netns()) return 1;
  setenv("DEVICE_SIM", "1", 1);
  const char* env = std::getenv("KV_NDI_BENCH_SECONDS");
  const int seconds = env ? std::max(2, std::atoi(env)) : 10;
  const int frames = seconds * 60;
  printf("making %d s of 1920x1080p60 H.264 at 8 Mbit/s...\n", seconds);
  const std::string clip = make_h264_clip(1920, 1080, 60, frames, 60, 8000);
  const auto units = ndi_script::splitAccessUnits(read_file(clip));
  if (units.empty()) return 1;

  TempDeviceRoot root;
  root.writeFile("/dev/dri/card0", "");
  if (!startWarmOutput()) return 1;

  // Reference first, then ours, then the reference again: the mean of the two.
  const double ref_a = ffmpegDecodeCpu(clip);

  double ours_cpu = 0, source_cpu = 0;
  size_t shown = 0;
  std::string by_thread;
  {
    ndi_script::Source source("Bench source");
    if (ndi_find_source(2, 30) < 1) return 1;
    const size_t shown0 = picturesShown();
    const double cpu0 = processCpu();
    const ThreadsCpu threads0 = threadsCpu();
    if (kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>("Bench source")) != 1) return 1;
    // The receiver and the PTZ probe are on before the first unit goes out.
    const auto on = Clock::now() + std::chrono::seconds(5);
    while (source.connections() < 2 && Clock::now() < on) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The source reads and splits the clip on this thread: its work too.
    const double load0 = threadCpu();
    if (!source.playH264File(clip, 1920, 1080, 60, false)) return 1;
    const double source_load = threadCpu() - load0;
    const auto end = Clock::now() + std::chrono::seconds(seconds + 5);
    while (source.unitsPlayed() < units.size() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // On a busy machine the receive side may still be behind: until the last
    // picture is shown, or nothing more comes for a second.
    size_t seen = picturesShown();
    for (auto still = Clock::now() + std::chrono::seconds(1); seen - shown0 < units.size() && Clock::now() < still;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const size_t now = picturesShown();
      if (now != seen) still = Clock::now() + std::chrono::seconds(1);
      seen = now;
    }
    // Before the receive side's threads end and leave the process's list.
    const ThreadsCpu threads1 = threadsCpu();
    kovavesk_ndi_rx_ctrl_disconnect_source();
    ours_cpu = processCpu() - cpu0;
    source_cpu = sourceCpu(threads0, threads1) + source_load;
    by_thread = threadsText(threads0, threads1, 1);
    shown = picturesShown() - shown0;
  }
  const double ref_b = ffmpegDecodeCpu(clip);
  const double ref_paced = ffmpegDecodeCpu(clip, true);
  if (ref_a <= 0 || ref_b <= 0 || shown == 0) {
    printf("no figure: reference %.3f/%.3f s, %zu frames shown\n", ref_a, ref_b, shown);
    return 1;
  }
  const double ref_per_frame = (ref_a + ref_b) / 2 / double(units.size());
  const double receive_per_frame = (ours_cpu - source_cpu) / double(shown);
  printf("machine load (1 min average): %.1f\n", loadAverage());
  printf("receive: %zu of %zu frames shown; %.3f ms CPU per frame, of which the source's sending %.3f ms\n", shown,
         units.size(), ours_cpu / double(shown) * 1e3, source_cpu / double(shown) * 1e3);
  printf("  by thread, s CPU: %s\n", by_thread.c_str());
  printf("reference: ffmpeg -threads 1 decode to null %.3f ms CPU per frame (runs %.3f s, %.3f s)\n",
         ref_per_frame * 1e3, ref_a, ref_b);
  printf("ratio receive without the source's sending / ffmpeg decode = %.2f\n", receive_per_frame / ref_per_frame);
  if (ref_paced > 0)
    printf("ratio receive without the source's sending / ffmpeg decode at the stream's rate (%.3f s) = %.2f\n",
           ref_paced, receive_per_frame / (ref_paced / double(units.size())));
  kovavesk_hdmitx_display_uninit();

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
  printf(
      "sender: %.1f us CPU per unit at 60 units a second, of which %.1f us its threads' polling when idle; "
      "%.1f us for the unit itself (%zu units, %.0f bytes each on average)\n",
      tx_per_unit * 1e6, idle_cpu / double(units.size()) * 1e6, marginal * 1e6, units.size(),
      double(bytes) / double(units.size()));
  printf("reference: memcpy of the unit %.2f us\n", copy_per_unit * 1e6);
  printf("ratio sender / memcpy = %.1f\n", tx_per_unit / copy_per_unit);
  printf("ratio sender without idle polling / memcpy = %.1f\n", marginal / copy_per_unit);
  return 0;
}
