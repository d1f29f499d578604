// The webcam's picture path run step by step on one thread: the caller fills
// a reserved FIFO slot, the drain step copies it into the dma-buf staging
// buffer for the encoder (MJPEG) or hands the slot over as it is (YUYV), the
// bridge encodes or copies it into a picture buffer, and the fill step copies
// it into a V4L2 buffer.
#include <libyuv.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "fourcc.h"
#include "interleaved.h"
#include "ratio_reporter.h"
#include "uvc_buffer.h"
#include "uvc_ctrl.h"
#include "uvc_device.h"
#include "uvc_encode.h"
#include "uvc_video.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr int kNode = 9;
constexpr int kQuality = 76;  // the bridge's quantiser 4

std::vector<uint8_t> picture(size_t bytes) {
  std::vector<uint8_t> p(bytes);
  for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t((i * 7 + (i / W) * 3) % 251);
  return p;
}

// One node without gadget, its picture buffers, the bridge, a staging
// buffer in a memfd and one V4L2 buffer.
struct Path {
  uvc_frame_fifo fifo{};
  int staging_fd = -1;
  unsigned char* staging = nullptr;
  std::vector<uint8_t> v4l2;
  uvc_mapped_buffer mem{};
  uvc_device dev{};
  uint32_t counter = 0;

  explicit Path(uint32_t fcc) : v4l2(size_t(W) * H * 4) {
    setenv("DEVICE_ROOT", "/nonexistent/uvc-bench", 1);
    uvc_video_id_add(kNode);
    while (!uvc_get_user_run_state(kNode)) sched_yield();
    uvc_set_user_resolution(W, H, kNode);
    uvc_set_user_fcc(fcc, kNode);
    uvc_buffer_init(kNode);
    uvc_control_init(W, H, fcc);
    video_buf_fifo_init(&fifo);
    staging_fd = memfd_create("staging", 0);
    if (ftruncate(staging_fd, UVC_STAGING_BYTES) != 0) abort();
    staging = static_cast<unsigned char*>(
        mmap(nullptr, UVC_STAGING_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, staging_fd, 0));
    mem.start = v4l2.data();
    mem.length = uint32_t(v4l2.size());
    dev.id = kNode;
    dev.mem = &mem;
    dev.mem_count = 1;
  }
  ~Path() {
    uvc_control_exit();
    uvc_video_id_exit_all();
    video_buf_fifo_uninit(&fifo);
    munmap(staging, UVC_STAGING_BYTES);
    close(staging_fd);
  }
  // One picture from the reservation to the V4L2 buffer; the bytes sent.
  uint32_t run(const std::vector<uint8_t>& source, uint32_t fourcc) {
    unsigned char* slot = video_buf_fifo_push_start(&fifo, int(source.size()), W, H, fourcc);
    memcpy(slot, source.data(), source.size());
    video_buf_fifo_push_end(&fifo);
    video_buf_fifo_pop_start(&fifo);
    _video_buf_fifo_v3_slot* s = video_buf_fifo_get_cur_buf(&fifo);
    unsigned char* handed = s->data;
    if (fourcc != FOURCC_YUYV) handed = static_cast<unsigned char*>(memcpy(staging, s->data, s->length));
    ++counter;
    uvc_read_camera_buffer(handed, staging_fd, s->length, &counter, 4);
    video_buf_fifo_pop_end(&fifo);
    v4l2_buffer b{};
    uvc_user_fill_buffer(&dev, &b, kNode);
    return b.bytesused;
  }
};

void BM_Mjpeg_Path(benchmark::State& state) {
  const std::vector<uint8_t> nv12 = picture(size_t(W) * H * 3 / 2);
  Path path(kv_fourcc('M', 'J', 'P', 'G'));
  for (auto _ : state) {
    if (!path.run(nv12, FOURCC_NV12)) state.SkipWithError("no picture");
  }
}

// libturbojpeg compressing an NV12 picture: it takes planes, so the chroma
// is split first, as any encoder of it must.
struct Turbojpeg {
  tjhandle tj = tjInitCompress();
  std::vector<uint8_t> u = std::vector<uint8_t>(size_t(W / 2) * (H / 2)), v = std::vector<uint8_t>(u.size());
  unsigned char* jpeg = tjAlloc(int(tjBufSize(W, H, TJSAMP_420)));
  ~Turbojpeg() {
    tjFree(jpeg);
    tjDestroy(tj);
  }
  void compress(const std::vector<uint8_t>& nv12) {
    libyuv::SplitUVPlane(nv12.data() + size_t(W) * H, W, u.data(), W / 2, v.data(), W / 2, W / 2, H / 2);
    const unsigned char* planes[3] = {nv12.data(), u.data(), v.data()};
    const int strides[3] = {W, W / 2, W / 2};
    unsigned long size = tjBufSize(W, H, TJSAMP_420);
    tjCompressFromYUVPlanes(tj, planes, W, strides, H, TJSAMP_420, &jpeg, &size, kQuality,
                            TJFLAG_FASTDCT | TJFLAG_NOREALLOC);
    benchmark::DoNotOptimize(jpeg);
  }
};

void BM_Mjpeg_Turbojpeg(benchmark::State& state) {
  const std::vector<uint8_t> nv12 = picture(size_t(W) * H * 3 / 2);
  Turbojpeg tj;
  for (auto _ : state) tj.compress(nv12);
}

void BM_Yuyv_Path(benchmark::State& state) {
  const std::vector<uint8_t> yuyv = picture(size_t(W) * H * 2);
  Path path(FOURCC_YUYV);
  for (auto _ : state) {
    if (!path.run(yuyv, FOURCC_YUYV)) state.SkipWithError("no picture");
  }
}

// Copies of the picture, each kept (the compiler may not fold the chain into
// one): from the source into a slot, into the staging buffer (four copies;
// three leave it out, as the YUYV path now does), into a picture buffer, into
// the V4L2 buffer. With turns 1 every step uses the same buffers; with 3 the
// slot and the picture buffer are taken in turn as the path takes its own
// (the FIFO's three slots, the node's three picture buffers), which shows
// what the path's larger working set costs by itself.
struct FourCopies {
  std::vector<std::vector<uint8_t>> slots, pictures;
  std::vector<uint8_t> staging, v4l2;
  bool through_staging;
  size_t step = 0;
  FourCopies(size_t n, int turns, bool staged = true)
      : slots(size_t(turns), std::vector<uint8_t>(n)),
        pictures(size_t(turns), std::vector<uint8_t>(n)),
        staging(n),
        v4l2(n),
        through_staging(staged) {}
  void run(const std::vector<uint8_t>& yuyv) {
    std::vector<uint8_t>& slot = slots[step % slots.size()];
    std::vector<uint8_t>& picture = pictures[step++ % pictures.size()];
    const uint8_t* from = yuyv.data();
    for (uint8_t* to : {slot.data(), staging.data(), picture.data(), v4l2.data()}) {
      if (to == staging.data() && !through_staging) continue;
      memcpy(to, from, yuyv.size());
      benchmark::ClobberMemory();
      from = to;
    }
  }
};

void BM_Yuyv_FourCopies(benchmark::State& state) {
  const std::vector<uint8_t> yuyv = picture(size_t(W) * H * 2);
  FourCopies copies(yuyv.size(), 1);
  for (auto _ : state) copies.run(yuyv);
}

// Each path beside its reference, in turn, round after round.
void interleavedPaths() {
  const std::vector<uint8_t> nv12 = picture(size_t(W) * H * 3 / 2), yuyv = picture(size_t(W) * H * 2);
  {
    Path path(kv_fourcc('M', 'J', 'P', 'G'));
    Turbojpeg tj;
    printInterleaved("webcam MJPEG path", "libturbojpeg",
                     runInterleaved([&] { path.run(nv12, FOURCC_NV12); }, [&] { tj.compress(nv12); }, 21, 10));
  }
  {
    Path path(FOURCC_YUYV);
    FourCopies copies(yuyv.size(), 1);
    printInterleaved("webcam YUYV path", "four memcpy",
                     runInterleaved([&] { path.run(yuyv, FOURCC_YUYV); }, [&] { copies.run(yuyv); }, 41, 20));
    FourCopies three(yuyv.size(), 1, false);
    printInterleaved("webcam YUYV path", "three memcpy (the copies it makes)",
                     runInterleaved([&] { path.run(yuyv, FOURCC_YUYV); }, [&] { three.run(yuyv); }, 41, 20));
    FourCopies rotating(yuyv.size(), 3, false);
    printInterleaved("webcam YUYV path", "three memcpy through the path's buffer rotation",
                     runInterleaved([&] { path.run(yuyv, FOURCC_YUYV); }, [&] { rotating.run(yuyv); }, 41, 20));
  }
}

BENCHMARK(BM_Mjpeg_Path)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Mjpeg_Turbojpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Yuyv_Path)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Yuyv_FourCopies)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_Mjpeg_Path/process_time", "BM_Mjpeg_Turbojpeg/process_time"},
                          {"BM_Yuyv_Path/process_time", "BM_Yuyv_FourCopies/process_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  interleavedPaths();
}
