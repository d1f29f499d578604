// The webcam's picture path run step by step on one thread: the caller fills
// a reserved FIFO slot, the drain step copies it into the dma-buf staging
// buffer, the bridge encodes (MJPEG) or copies (YUYV) it into a picture
// buffer, and the fill step copies it into a V4L2 buffer.
#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "fourcc.h"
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
    memcpy(staging, s->data, s->length);
    ++counter;
    uvc_read_camera_buffer(staging, staging_fd, s->length, &counter, 4);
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

void BM_Mjpeg_Turbojpeg(benchmark::State& state) {
  const std::vector<uint8_t> nv12 = picture(size_t(W) * H * 3 / 2);
  tjhandle tj = tjInitCompress();
  std::vector<uint8_t> u(size_t(W / 2) * (H / 2)), v(u.size());
  unsigned char* jpeg = tjAlloc(int(tjBufSize(W, H, TJSAMP_420)));
  for (auto _ : state) {
    // turbojpeg takes planes: the chroma is split as the encoder must.
    const uint8_t* uv = nv12.data() + size_t(W) * H;
    for (size_t i = 0; i < u.size(); ++i) {
      u[i] = uv[2 * i];
      v[i] = uv[2 * i + 1];
    }
    const unsigned char* planes[3] = {nv12.data(), u.data(), v.data()};
    const int strides[3] = {W, W / 2, W / 2};
    unsigned long size = tjBufSize(W, H, TJSAMP_420);
    tjCompressFromYUVPlanes(tj, planes, W, strides, H, TJSAMP_420, &jpeg, &size, kQuality,
                            TJFLAG_FASTDCT | TJFLAG_NOREALLOC);
    benchmark::DoNotOptimize(jpeg);
  }
  tjFree(jpeg);
  tjDestroy(tj);
}

void BM_Yuyv_Path(benchmark::State& state) {
  const std::vector<uint8_t> yuyv = picture(size_t(W) * H * 2);
  Path path(FOURCC_YUYV);
  for (auto _ : state) {
    if (!path.run(yuyv, FOURCC_YUYV)) state.SkipWithError("no picture");
  }
}

void BM_Yuyv_FourCopies(benchmark::State& state) {
  const std::vector<uint8_t> yuyv = picture(size_t(W) * H * 2);
  std::vector<uint8_t> a(yuyv.size()), b(yuyv.size()), c(yuyv.size()), d(yuyv.size());
  benchmark::DoNotOptimize(a.data());
  benchmark::DoNotOptimize(b.data());
  benchmark::DoNotOptimize(c.data());
  benchmark::DoNotOptimize(d.data());
  for (auto _ : state) {
    // Each copy is kept: the compiler may not fold the chain into one.
    memcpy(a.data(), yuyv.data(), yuyv.size());
    benchmark::ClobberMemory();
    memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
    memcpy(c.data(), b.data(), b.size());
    benchmark::ClobberMemory();
    memcpy(d.data(), c.data(), c.size());
    benchmark::ClobberMemory();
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
}
