// Each blitter job on a 1080p frame timed beside the libyuv call it stands
// for, and the preview JPEG beside libturbojpeg called directly, alternating
// in one run. Counters: both times in ms and ratio = reference / ours (1.0
// means no overhead).
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "picture_codecs.h"
#include "rkrga.h"

namespace {

// The first character lands in the lowest byte, so fcc("NV12") gives 0x3231564E. The array
// reference accepts only a literal of four characters plus its terminator, and the uint8_t casts
// keep a negative char from spreading its sign over the upper bytes.
constexpr uint32_t fcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

constexpr int W = 1920, H = 1080;

// Repeatable test bytes: i * 7 cycles every 256 bytes, and the second term adds one more every
// 1931 bytes, so byte 1931 is 206 rather than 205.
std::vector<uint8_t> picture(size_t n) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = uint8_t((i * 7 + i / 1931) & 0xff);
  return p;
}

double ms_of(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Times ours and the reference alternately; the iteration time is ours.
void compare(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& reference) {
  ours();
  reference();  // warm both
  double ours_ms = 0, ref_ms = 0;
  for (auto _ : state) {
    // Both sides run in each iteration, so a drift in machine load or clock speed falls on the two
    // sums alike.
    const double a = ms_of(ours);
    const double b = ms_of(reference);
    ours_ms += a;
    ref_ms += b;
    // The library expects seconds here, hence the division. Only our time counts towards how many
    // iterations it runs, so the real run lasts longer by the reference's share.
    state.SetIterationTime(a / 1000);
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours_ms / n;
  state.counters["ref_ms"] = ref_ms / n;
  // A ratio of the sums, in which the iteration count cancels out: 2.0 ms against our 2.5 ms gives
  // 0.8, meaning ours is slower.
  state.counters["ratio"] = ref_ms / ours_ms;
}

// A full-size Y plane followed by interleaved UV at half its size: 3,110,400 bytes.
std::vector<uint8_t> g_nv12 = picture(size_t(W) * H * 3 / 2);
// Four bytes per pixel hold the largest result, the three-byte RGB frame. Ours and the reference
// write to the same buffer, so neither gains from a different memory placement.
std::vector<uint8_t> g_out(size_t(W) * H * 4);

uint8_t* y(std::vector<uint8_t>& v) { return v.data(); }
// Here w and h are those of the picture stored in the buffer, not always W and H: a 1280x720
// result has its chroma at byte 921,600.
uint8_t* uv(std::vector<uint8_t>& v, int w, int h) { return v.data() + size_t(w) * h; }

void BM_Copy(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_copy_image(g_nv12.data(), g_out.data(), W, H, fcc("NV12")); },
      [] { libyuv::NV12Copy(y(g_nv12), W, uv(g_nv12, W, H), W, y(g_out), W, uv(g_out, W, H), W, W, H); });
}

void BM_Resize1080To720(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_resize_image(g_nv12.data(), g_out.data(), W, H, 1280, 720, fcc("NV12")); },
      [] {
        libyuv::NV12Scale(y(g_nv12), W, uv(g_nv12, W, H), W, W, H, y(g_out), 1280, uv(g_out, 1280, 720), 1280, 1280,
                          720, libyuv::kFilterBilinear);
      });
}

void BM_Crop(benchmark::State& s) {
  // The offsets are even so that the crop starts on a whole chroma pair.
  const int x = 480, yy = 270, cw = 960, ch = 540;
  compare(
      s, [=] { rkrga_simple_crop_image(g_nv12.data(), g_out.data(), W, H, x, yy, cw, ch, fcc("NV12")); },
      [=] {
        // Chroma has half the rows but the same bytes per row, so only yy is halved: luma starts
        // at 270 * 1920 + 480, chroma at 135 * 1920 + 480 within its plane.
        libyuv::NV12Copy(y(g_nv12) + size_t(yy) * W + x, W, uv(g_nv12, W, H) + size_t(yy / 2) * W + x, W, y(g_out), cw,
                         uv(g_out, cw, ch), cw, cw, ch);
      });
}

void BM_Rotate90(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_rotate_image(g_nv12.data(), g_out.data(), W, H, fcc("NV12"), 1); },
      [] {
        // The turned picture is H wide and W high, so its stride is H.
        libyuv::RotatePlane(y(g_nv12), W, y(g_out), H, W, H, libyuv::kRotate90);
        // Each UV pair moves as one 16-bit value, which keeps U before V. Widths and strides
        // therefore count pairs, not bytes: 960 by 540 in, 540 by 960 out.
        libyuv::RotatePlane_16(reinterpret_cast<const uint16_t*>(uv(g_nv12, W, H)), W / 2,
                               reinterpret_cast<uint16_t*>(uv(g_out, H, W)), H / 2, W / 2, H / 2, libyuv::kRotate90);
      });
}

void BM_Nv12ToRgb3(benchmark::State& s) {
  // libyuv's RAW stores R, G, B in memory order, while its RGB24 stores B, G, R; so RGB3 is
  // matched with RAW and BGR3 with RGB24.
  compare(
      s, [] { rkrga_simple_cvtcolor_image(g_nv12.data(), g_out.data(), W, H, fcc("NV12"), fcc("RGB3")); },
      [] { libyuv::NV12ToRAW(y(g_nv12), W, uv(g_nv12, W, H), W, g_out.data(), W * 3, W, H); });
}

void BM_Nv12ToBgr3(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_cvtcolor_image(g_nv12.data(), g_out.data(), W, H, fcc("NV12"), fcc("BGR3")); },
      [] { libyuv::NV12ToRGB24(y(g_nv12), W, uv(g_nv12, W, H), W, g_out.data(), W * 3, W, H); });
}

std::vector<uint8_t> g_packed = picture(size_t(W) * H * 2);

void BM_UyvyToNv12(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_cvtcolor_image(g_packed.data(), g_out.data(), W, H, fcc("UYVY"), fcc("NV12")); },
      [] { libyuv::UYVYToNV12(g_packed.data(), W * 2, y(g_out), W, uv(g_out, W, H), W, W, H); });
}

void BM_YuyvToNv12(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_cvtcolor_image(g_packed.data(), g_out.data(), W, H, fcc("YUYV"), fcc("NV12")); },
      [] { libyuv::YUY2ToNV12(g_packed.data(), W * 2, y(g_out), W, uv(g_out, W, H), W, W, H); });
}

std::vector<uint8_t> g_rgb = picture(size_t(W) * H * 3);
// Allocated once, outside the timed calls, so the reference does not pay for its intermediate
// picture.
std::vector<uint8_t> g_i420(size_t(W) * H * 3 / 2);

// Two libyuv calls through a planar picture, as the stand-in chains them.
void BM_Rgb3ToNv12(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_cvtcolor_image(g_rgb.data(), g_out.data(), W, H, fcc("RGB3"), fcc("NV12")); },
      [] {
        uint8_t* u = g_i420.data() + size_t(W) * H;
        // U starts at byte 2,073,600 and V 518,400 bytes after it, each plane being a quarter of
        // the luma.
        uint8_t* v = u + size_t(W / 2) * (H / 2);
        libyuv::RAWToI420(g_rgb.data(), W * 3, g_i420.data(), W, u, W / 2, v, W / 2, W, H);
        libyuv::I420ToNV12(g_i420.data(), W, u, W / 2, v, W / 2, y(g_out), W, uv(g_out, W, H), W, W, H);
      });
}

// The web page overlay: 1280x720 RGBA to a 1080p NV12 frame.
std::vector<uint8_t> g_rgba = picture(size_t(1280) * 720 * 4);
std::vector<uint8_t> g_nv12_720(size_t(1280) * 720 * 3 / 2);

void BM_Rgba720ToNv12_1080(benchmark::State& s) {
  compare(
      s, [] { rkrga_simple_cvtcolor_image(g_rgba.data(), g_out.data(), 1280, 720, 0x000, W, H, fcc("NV12")); },
      [] {
        // libyuv names this format by its little-endian word, so ABGR is R, G, B, A in memory.
        // Converting first leaves the scaler 1.5 bytes per pixel to read instead of 4.
        libyuv::ABGRToNV12(g_rgba.data(), 1280 * 4, y(g_nv12_720), 1280, uv(g_nv12_720, 1280, 720), 1280, 1280, 720);
        libyuv::NV12Scale(y(g_nv12_720), 1280, uv(g_nv12_720, 1280, 720), 1280, 1280, 720, y(g_out), W, uv(g_out, W, H),
                          W, W, H, libyuv::kFilterBilinear);
      });
}

// Preview JPEG of a 1080p NV12 frame at quality 50.
void BM_PreviewJpeg(benchmark::State& s) {
  // An empty TMPDIR counts as unset.
  const char* tmp = getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_bench_preview.jpg";
  // The luma below stays within 16 to 215: a base of 16, a checkerboard of 8-pixel squares adding
  // 0 or 100, and a left-to-right ramp adding up to 99.
  std::vector<uint8_t> frame(size_t(W) * H * 3 / 2);
  // A natural-looking frame compresses like a real multiview picture.
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) frame[size_t(r) * W + c] = uint8_t(16 + ((r / 8 + c / 8) % 2) * 100 + (c * 100) / W);
  for (size_t i = size_t(W) * H; i < frame.size(); ++i) frame[i] = uint8_t(128 + (i % 64));
  std::vector<uint8_t> chroma(size_t(W) * H / 2);
  compare(
      s, [&] { tjpeg_compress_nv12_to_jpeg_file(frame.data(), W, H, 50, path.c_str()); },
      [&] {
        // The compressor is created and destroyed inside the timed call, so its setup counts in
        // the reference time.
        tjhandle tj = tjInitCompress();
        uint8_t* cb = chroma.data();
        uint8_t* cr = cb + size_t(W / 2) * (H / 2);
        // TurboJPEG takes separate chroma planes, so the interleaved pairs are split first.
        libyuv::SplitUVPlane(frame.data() + size_t(W) * H, W, cb, W / 2, cr, W / 2, W / 2, H / 2);
        const unsigned char* planes[3] = {frame.data(), cb, cr};
        const int strides[3] = {W, W / 2, W / 2};
        // A null pointer with size 0 makes TurboJPEG allocate the output itself, so every call has
        // to release it with tjFree.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompressFromYUVPlanes(tj, planes, W, strides, H, TJSAMP_420, &jpeg, &size, 50, 0);
        benchmark::DoNotOptimize(size);
        tjFree(jpeg);
        tjDestroy(tj);
      });
  unlink(path.c_str());
}

}  // namespace

// Manual time is required on each registration using compare(): without it the reported time would
// include the reference call as well.
BENCHMARK(BM_Copy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize1080To720)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nv12ToRgb3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nv12ToBgr3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UyvyToNv12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YuyvToNv12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgb3ToNv12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgba720ToNv12_1080)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewJpeg)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
