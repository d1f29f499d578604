// The multiview work per taken frame (split modes 2 and 1, the preview JPEG
// on every third frame) beside the same libyuv, memcpy and libturbojpeg calls
// made directly; and the simulated capture node's cost per delivered 1080p
// frame beside a memcpy of one frame. Subject and reference alternate in one
// loop. Counters: ours_ms, ref_ms and cost = ours / reference (1.0 is no
// overhead).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libyuv.h>
#include <libyuv/scale_rgb.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "fourcc.h"
#include "fpga_state.h"
#include "hdmi_frames.h"
#include "multiview_previews.h"
#include "systick_clock.h"
#include "v4l2_sim.h"

namespace {

constexpr int W = 1920, H = 1080;

// A device root for the preview JPEG and the FPGA state, for the whole run.
const std::string& deviceRoot() {
  static const std::string root = [] {
    char pattern[] = "/tmp/kv-capture-bench-XXXXXX";
    const std::string r = mkdtemp(pattern);
    setenv("DEVICE_ROOT", r.c_str(), 1);
    mkdir((r + "/tmp").c_str(), 0755);
    return r;
  }();
  return root;
}

std::vector<uint8_t> testFrame() {
  std::vector<uint8_t> f(size_t(W) * H * 3 / 2);
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = uint8_t(128 + 60 * std::sin(double(i % W) / 37.0 + double(i / W) / 53.0));
  return f;
}

double processCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double wallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Alternates subject and reference, each followed by its untimed clean-up.
void compare(benchmark::State& state, double (*now)(), const std::function<void()>& ours,
             const std::function<void()>& ours_after, const std::function<void()>& reference,
             const std::function<void()>& reference_after) {
  double ours_ms = 0, ref_ms = 0;
  for (auto _ : state) {
    double t = now();
    reference();
    ref_ms += now() - t;
    reference_after();
    t = now();
    ours();
    const double o = now() - t;
    ours_ms += o;
    ours_after();
    state.SetIterationTime(o / 1000);
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours_ms / n;
  state.counters["ref_ms"] = ref_ms / n;
  state.counters["cost"] = ours_ms / ref_ms;
}

// ---- Multiview work per taken frame ----

// The same work on buffers laid out as the module's: one crop and one window
// buffer per window, and per picture a ring of five slots of its size.
struct Reference {
  struct Window {
    int x, y, cw, ch, ow, oh;
    std::vector<uint8_t> crop, out, ring;
    int slot = 0;
  };
  std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(W) * H * 3);
  std::vector<uint8_t> rgb720 = std::vector<uint8_t>(1280 * 720 * 3);
  std::vector<uint8_t> scaled = std::vector<uint8_t>(size_t(W) * H * 3 / 2);
  std::vector<uint8_t> whole_ring = std::vector<uint8_t>(size_t(W) * H * 3 * 5);
  int whole_slot = 0;
  std::vector<Window> windows;

  Reference() {
    const int xs[5] = {0, 320, 640, 960, 0}, ys[5] = {360, 360, 360, 360, 540};
    windows.push_back(Window{0, 0, 640, 360, 744, 420, {}, {}, {}});
    windows.push_back(Window{640, 0, 640, 360, 744, 420, {}, {}, {}});
    for (int i = 0; i < 5; ++i) windows.push_back(Window{xs[i], ys[i], 320, 180, 364, 204, {}, {}, {}});
    for (Window& w : windows) {
      w.crop.resize(size_t(w.cw) * w.ch * 3);
      w.out.resize(size_t(w.ow) * w.oh * 3);
      w.ring.resize(w.out.size() * 5);
    }
  }
  void whole(const uint8_t* nv12) {
    libyuv::NV12ToRAW(nv12, W, nv12 + size_t(W) * H, W, rgb.data(), W * 3, W, H);
    whole_slot = (whole_slot + 1) % 5;
    memcpy(whole_ring.data() + size_t(whole_slot) * rgb.size(), rgb.data(), rgb.size());
  }
  void split(const uint8_t* nv12) {
    libyuv::NV12Scale(nv12, W, nv12 + size_t(W) * H, W, W, H, scaled.data(), 1280, scaled.data() + 1280 * 720, 1280,
                      1280, 720, libyuv::kFilterBilinear);
    libyuv::NV12ToRAW(scaled.data(), 1280, scaled.data() + 1280 * 720, 1280, rgb720.data(), 1280 * 3, 1280, 720);
    for (Window& w : windows) {
      libyuv::CopyPlane(rgb720.data() + (size_t(w.y) * 1280 + w.x) * 3, 1280 * 3, w.crop.data(), w.cw * 3, w.cw * 3,
                        w.ch);
      libyuv::RGBScale(w.crop.data(), w.cw * 3, w.cw, w.ch, w.out.data(), w.ow * 3, w.ow, w.oh,
                       libyuv::kFilterBilinear);
      w.slot = (w.slot + 1) % 5;
      memcpy(w.ring.data() + size_t(w.slot) * w.out.size(), w.out.data(), w.out.size());
    }
  }
  // The preview JPEG as the engine makes it, written straight to its file.
  void jpeg(const uint8_t* nv12, const std::string& path) {
    tjhandle tj = tjInitCompress();
    std::vector<uint8_t> chroma(size_t(W / 2) * (H / 2) * 2);
    uint8_t* cb = chroma.data();
    uint8_t* cr = cb + size_t(W / 2) * (H / 2);
    libyuv::SplitUVPlane(nv12 + size_t(W) * H, W, cb, W / 2, cr, W / 2, W / 2, H / 2);
    const unsigned char* planes[3] = {nv12, cb, cr};
    const int strides[3] = {W, W / 2, W / 2};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompressFromYUVPlanes(tj, planes, W, strides, H, TJSAMP_420, &out, &size, 50, 0);
    if (FILE* f = fopen(path.c_str(), "wb+")) {
      fwrite(out, 1, size, f);
      fflush(f);
      fclose(f);
    }
    tjDestroy(tj);
    tjFree(out);
  }
};

void drainRings() {
  char* data;
  int w, h, fourcc;
  while (kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(&data, &w, &h, &fourcc) > 0)
    kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_end();
  while (kovavesk_pop_buf_from_fifo_pst_image_to_qt_start(&data, &w, &h, &fourcc) > 0)
    kovavesk_pop_buf_from_fifo_pst_image_to_qt_end();
  while (kovavesk_pop_buf_from_fifo_pgm_image_to_qt_start(&data, &w, &h, &fourcc) > 0)
    kovavesk_pop_buf_from_fifo_pgm_image_to_qt_end();
  for (int i = 0; i < kThumbnails; ++i)
    while (kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_start(i, &data, &w, &h, &fourcc) > 0)
      kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt_end(i);
}

// Three taken frames, one of them with the JPEG; named and kept out of line
// so that callgrind can count each side's instructions.
__attribute__((noinline)) void oursThreeFrames(VirtualClock& clock, uint8_t* nv12, int bytes,
                                               const _Zarkeno_Video_Format_Enum& format) {
  for (int k = 0; k < 3; ++k) {
    clock.advanceMs(100);
    kovavesk_dvp_video_frame_callback(nv12, bytes, format);
  }
}

__attribute__((noinline)) void referenceThreeFrames(Reference& ref, const uint8_t* nv12, int mode,
                                                    const std::string& jpeg) {
  for (int k = 0; k < 3; ++k) {
    if (mode == 2)
      ref.whole(nv12);
    else
      ref.split(nv12);
    if (k == 1) ref.jpeg(nv12, jpeg);
  }
}

void multiviewBench(benchmark::State& state, int mode) {
  const std::string jpeg = deviceRoot() + kPreviewJpegFile;
  const std::string ref_jpeg = deviceRoot() + "/tmp/reference.jpg";
  static const std::vector<uint8_t> frame = testFrame();
  VirtualClock clock;
  multiview_buffers_init();
  kovavesk_qt_display_set_mode_crop_pvw_image(mode);
  kovavesk_dvp_video_enable_pvw_to_jpeg(true);
  static Reference ref;
  auto* nv12 = const_cast<uint8_t*>(frame.data());
  const _Zarkeno_Video_Format_Enum format{FOURCC_NV12, W, H, 60};
  compare(
      state, wallMs, [&] { oursThreeFrames(clock, nv12, int(frame.size()), format); },
      [&] {
        if (unlink(jpeg.c_str()) != 0) state.SkipWithError("no preview JPEG made");
        drainRings();
      },
      [&] { referenceThreeFrames(ref, nv12, mode, ref_jpeg); }, [&] { unlink(ref_jpeg.c_str()); });
  kovavesk_qt_display_set_mode_crop_pvw_image(0);
  multiview_buffers_uninit();
}

void BM_MultiviewWhole(benchmark::State& state) { multiviewBench(state, 2); }
void BM_MultiviewSplit(benchmark::State& state) { multiviewBench(state, 1); }

// ---- Simulated capture node per delivered frame ----

// The reader's side of delivered frames: queue every buffer, then select,
// dequeue and queue again until `frames` have come. Out of line, like the
// reference, so that callgrind counts each (the painting is counted in the
// simulator's producer thread).
__attribute__((noinline)) bool readFrames(V4l2Sim& sim, int fd, uint32_t buffers, int frames,
                                          const std::function<void(uint32_t)>& queue) {
  int queued = 0;
  for (uint32_t i = 0; i < buffers; ++i, ++queued) queue(i);
  for (int n = 0; n < frames; ++n) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{1, 0};
    sim.select(fd + 1, &set, nullptr, nullptr, &tv);
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (sim.ioctl(fd, VIDIOC_DQBUF, &b) != 0) return false;
    if (queued < frames) {
      queue(b.index);
      ++queued;
    }
  }
  return true;
}

__attribute__((noinline)) void copyFrames(std::vector<uint8_t>& copies, const std::vector<uint8_t>& source,
                                          size_t bytes, int frames, int* slot) {
  for (int n = 0; n < frames; ++n) {
    *slot = (*slot + 1) % 3;
    memcpy(copies.data() + size_t(*slot) * bytes, source.data(), bytes);
    benchmark::ClobberMemory();
  }
}

void BM_SimulatedNodeFrame(benchmark::State& state) {
  deviceRoot();
  FpgaVideoState s;
  s.output_width = W;
  s.output_height = H;
  s.layers[0] = FpgaLayerState{true, 1, 0, 0, W, H, 256};
  s.layers[1] = FpgaLayerState{true, 3, 960, 540, 960, 540, 256};
  s.layers[2] = FpgaLayerState{true, 2, 0, 0, W, H, 256};
  fpga_state_publish(s);

  V4l2Sim sim;
  sim.addNode(sim_multiview_node());
  sim.setPaced("/dev/video0", false);
  const int fd = sim.open("/dev/video0", O_RDWR | O_NONBLOCK);
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  f.fmt.pix = v4l2_pix_format{};
  f.fmt.pix.width = W;
  f.fmt.pix.height = H;
  f.fmt.pix.pixelformat = V4L2_PIX_FMT_NV12;
  sim.ioctl(fd, VIDIOC_S_FMT, &f);
  v4l2_requestbuffers req{};
  req.count = 3;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  sim.ioctl(fd, VIDIOC_REQBUFS, &req);
  std::vector<void*> maps;
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer b{};
    b.type = req.type;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    sim.ioctl(fd, VIDIOC_QUERYBUF, &b);
    maps.push_back(sim.mmap(b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(b.m.offset)));
  }
  uint32_t type = req.type;
  sim.ioctl(fd, VIDIOC_STREAMON, &type);

  constexpr int kFrames = 30;
  const size_t bytes = size_t(W) * H * 3 / 2;
  std::vector<uint8_t> source = testFrame();
  std::vector<uint8_t> copies(bytes * 3);
  int copy_slot = 0;
  auto queue = [&](uint32_t index) {
    v4l2_buffer b{};
    b.type = type;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = index;
    sim.ioctl(fd, VIDIOC_QBUF, &b);
  };
  // CPU of the whole process (the simulator's thread and the reader) per
  // delivered frame, against one memcpy of a frame. Each block queues exactly
  // its frames, so the simulator is idle outside it.
  compare(
      state, processCpuMs,
      [&] {
        if (!readFrames(sim, fd, req.count, kFrames, queue)) state.SkipWithError("no frame");
      },
      [] {}, [&] { copyFrames(copies, source, bytes, kFrames, &copy_slot); }, [] {});
  state.counters["frames"] = double(sim.framesFilled("/dev/video0"));
  for (void* m : maps) munmap(m, bytes);
  sim.close(fd);
}

BENCHMARK(BM_MultiviewWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MultiviewSplit)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SimulatedNodeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
