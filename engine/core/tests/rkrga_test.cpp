// Blitter wrappers on the host blitter: which formats each operation takes,
// refusals, geometry with guard bytes, the blitter lock, and results checked
// against ffmpeg's swscale on the same input.
#include "rkrga.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <numeric>

#include "picture_fixture.h"

namespace {

// Packs four characters with the first in the lowest byte: "NV12" becomes 0x3231564E. The array
// reference of length 5 makes the compiler reject a code that is not exactly four characters and
// the terminator.
constexpr uint32_t fcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Differs from 0 and 0x5A, the fills used for destinations, so guard and picture bytes cannot be
// mistaken for each other.
constexpr uint8_t kGuard = 0xEE;

// A picture buffer followed by guard bytes that no job may touch.
struct Buffer {
  // The vector is 4096 bytes longer than asked for; size keeps the length of the picture alone.
  // Code that compares whole `bytes` vectors therefore compares the guards as well.
  explicit Buffer(size_t n, uint8_t fill = 0) : size(n), bytes(n + 4096, kGuard) {
    std::fill(bytes.begin(), bytes.begin() + n, fill);
  }
  uint8_t* data() { return bytes.data(); }
  bool guard_intact() const {
    return std::all_of(bytes.begin() + size, bytes.end(), [](uint8_t b) { return b == kGuard; });
  }
  // For refused jobs: neither the picture part nor the guard may have changed. It proves something
  // only if the buffer was made with the same fill value.
  bool untouched(uint8_t fill) const {
    return std::all_of(bytes.begin(), bytes.begin() + size, [fill](uint8_t b) { return b == fill; }) && guard_intact();
  }
  size_t size;
  std::vector<uint8_t> bytes;
};

void fill_pattern(uint8_t* p, size_t n) {
  // i * 7 alone would repeat every 256 bytes, and a row shifted by that much would go unnoticed.
  // The i / 97 term moves the sequence on: byte 97 is 680 & 0xff = 168.
  for (size_t i = 0; i < n; ++i) p[i] = uint8_t((i * 7 + i / 97) & 0xff);
}

// A dma-buf stand-in: a memory file holding n bytes.
struct MemFd {
  // ftruncate gives the new file its length, filled with zeros. The check is an EXPECT because
  // gtest's ASSERT macros return from the function and cannot be used in a constructor.
  explicit MemFd(size_t n) : fd(memfd_create("kvpic", 0)) { EXPECT_EQ(ftruncate(fd, off_t(n)), 0); }
  ~MemFd() { close(fd); }
  int fd;
};

enum class Op { Copy, CopyDmabuf, Resize, Crop, Rotate, Convert, ConvertScale };

// One call and the answer it must give: 1 for done, -1 for refused. The formats are either
// four-character codes or plain surface values such as 0xa00.
struct Acceptance {
  const char* name;
  Op op;
  uint32_t src;
  uint32_t dst;  // convert only
  int expect;
};

std::ostream& operator<<(std::ostream& o, const Acceptance& a) { return o << a.name; }

constexpr int W = 16, H = 8;
// 2048 bytes: 4 bytes for each of the 16 x 8 pixels, times 4 because ConvertScale doubles both
// sides.
constexpr size_t kMaxFrame = size_t(W) * H * 4 * 4;  // room for any format, also scaled up 2x

// Turns a table row into one wrapper call with fixed geometry, so that the format is the only
// thing that varies within an operation.
int run(const Acceptance& a, uint8_t* src, uint8_t* dst) {
  switch (a.op) {
    case Op::Copy:
      return rkrga_simple_copy_image(src, dst, W, H, a.src);
    // This copy takes descriptors, so src and dst are not used and the caller's check of dst says
    // nothing about it. Both files are closed when the case returns.
    case Op::CopyDmabuf: {
      MemFd s(kMaxFrame), d(kMaxFrame);
      return rkrga_simple_copy_image_v2(s.fd, d.fd, W, H, a.src);
    }
    case Op::Resize:
      return rkrga_simple_resize_image(src, dst, W, H, W / 2, H / 2, a.src);
    // The 8 x 4 rectangle at (4, 2) lies inside the picture and starts on even coordinates, as
    // formats with halved chroma need.
    case Op::Crop:
      return rkrga_simple_crop_image(src, dst, W, H, 4, 2, 8, 4, a.src);
    case Op::Rotate:
      return rkrga_simple_rotate_image(src, dst, W, H, a.src, 1);
    case Op::Convert:
      return rkrga_simple_cvtcolor_image(src, dst, W, H, a.src, a.dst);
    // The longer overload: the target size stands between the two formats.
    case Op::ConvertScale:
      return rkrga_simple_cvtcolor_image(src, dst, W, H, a.src, W * 2, H * 2, a.dst);
  }
  // 0 is neither of the two expected answers, so an operation added to Op without a case here
  // fails its test.
  return 0;
}

class FormatAcceptance : public ::testing::TestWithParam<Acceptance> {};

// Checks the answer and the bounds only; whether the pixels are right is left to the geometry and
// ffmpeg tests. A refused job must not have written a single byte.
TEST_P(FormatAcceptance, AcceptsOrRefuses) {
  const Acceptance& a = GetParam();
  Buffer src(kMaxFrame), dst(kMaxFrame, 0x5A);
  fill_pattern(src.data(), src.size);
  EXPECT_EQ(run(a, src.data(), dst.data()), a.expect);
  if (a.expect < 0) { EXPECT_TRUE(dst.untouched(0x5A)); }
  EXPECT_TRUE(dst.guard_intact());
}

const uint32_t NV12 = fcc("NV12"), YU12 = fcc("YU12"), NV16 = fcc("NV16"), P422 = fcc("422P"), YUYV = fcc("YUYV"),
               UYVY = fcc("UYVY"), RGB3 = fcc("RGB3"), BGR3 = fcc("BGR3"), BGR4 = fcc("BGR4"), BA24 = fcc("BA24");

// The accepted sets differ between operations, so no row may be inferred from another. YUYV can be
// copied and resized but not cropped or rotated; 0x1c00 is refused by the plain copy and taken by
// the dma-buf one; 0x000 is refused as a source at the same size and taken when scaling.
INSTANTIATE_TEST_SUITE_P(
    Blitter, FormatAcceptance,
    ::testing::Values(
        Acceptance{"copy_YUYV", Op::Copy, YUYV, 0, 1}, Acceptance{"copy_NV16", Op::Copy, NV16, 0, 1},
        Acceptance{"copy_BGR4", Op::Copy, BGR4, 0, 1}, Acceptance{"copy_BGR3", Op::Copy, BGR3, 0, 1},
        Acceptance{"copy_RGB3", Op::Copy, RGB3, 0, 1}, Acceptance{"copy_NV12", Op::Copy, NV12, 0, 1},
        Acceptance{"copy_YU12", Op::Copy, YU12, 0, 1}, Acceptance{"copy_0xa00", Op::Copy, 0xa00, 0, 1},
        Acceptance{"copy_0x200", Op::Copy, 0x200, 0, 1}, Acceptance{"copy_UYVY", Op::Copy, UYVY, 0, -1},
        Acceptance{"copy_422P", Op::Copy, P422, 0, -1}, Acceptance{"copy_BA24", Op::Copy, BA24, 0, -1},
        Acceptance{"copy_0x1c00", Op::Copy, 0x1c00, 0, -1}, Acceptance{"copy_0x000", Op::Copy, 0x000, 0, -1},
        Acceptance{"dmabuf_BA24", Op::CopyDmabuf, BA24, 0, 1}, Acceptance{"dmabuf_BGR4", Op::CopyDmabuf, BGR4, 0, 1},
        Acceptance{"dmabuf_NV12", Op::CopyDmabuf, NV12, 0, 1},
        Acceptance{"dmabuf_0x1c00", Op::CopyDmabuf, 0x1c00, 0, 1},
        Acceptance{"dmabuf_0x200", Op::CopyDmabuf, 0x200, 0, -1},
        Acceptance{"dmabuf_UYVY", Op::CopyDmabuf, UYVY, 0, -1}, Acceptance{"resize_YUYV", Op::Resize, YUYV, 0, 1},
        Acceptance{"resize_NV16", Op::Resize, NV16, 0, 1}, Acceptance{"resize_BGR3", Op::Resize, BGR3, 0, 1},
        Acceptance{"resize_RGB3", Op::Resize, RGB3, 0, 1}, Acceptance{"resize_NV12", Op::Resize, NV12, 0, 1},
        Acceptance{"resize_YU12", Op::Resize, YU12, 0, 1}, Acceptance{"resize_0x1c00", Op::Resize, 0x1c00, 0, 1},
        Acceptance{"resize_UYVY", Op::Resize, UYVY, 0, -1}, Acceptance{"resize_422P", Op::Resize, P422, 0, -1},
        Acceptance{"resize_BGR4", Op::Resize, BGR4, 0, -1}, Acceptance{"resize_0x900", Op::Resize, 0x900, 0, -1},
        Acceptance{"crop_NV16", Op::Crop, NV16, 0, 1}, Acceptance{"crop_BGR3", Op::Crop, BGR3, 0, 1},
        Acceptance{"crop_RGB3", Op::Crop, RGB3, 0, 1}, Acceptance{"crop_NV12", Op::Crop, NV12, 0, 1},
        Acceptance{"crop_YU12", Op::Crop, YU12, 0, 1}, Acceptance{"crop_0xa00", Op::Crop, 0xa00, 0, 1},
        Acceptance{"crop_YUYV", Op::Crop, YUYV, 0, -1}, Acceptance{"crop_0x1c00", Op::Crop, 0x1c00, 0, -1},
        Acceptance{"rotate_NV16", Op::Rotate, NV16, 0, 1}, Acceptance{"rotate_BGR3", Op::Rotate, BGR3, 0, 1},
        Acceptance{"rotate_RGB3", Op::Rotate, RGB3, 0, 1}, Acceptance{"rotate_NV12", Op::Rotate, NV12, 0, 1},
        Acceptance{"rotate_YU12", Op::Rotate, YU12, 0, 1}, Acceptance{"rotate_0xb00", Op::Rotate, 0xb00, 0, 1},
        Acceptance{"rotate_YUYV", Op::Rotate, YUYV, 0, -1}, Acceptance{"rotate_UYVY", Op::Rotate, UYVY, 0, -1},
        Acceptance{"convert_from_UYVY", Op::Convert, UYVY, NV12, 1},
        Acceptance{"convert_from_YUYV", Op::Convert, YUYV, NV12, 1},
        Acceptance{"convert_from_422P", Op::Convert, P422, NV12, 1},
        Acceptance{"convert_from_NV16", Op::Convert, NV16, NV12, 1},
        Acceptance{"convert_from_BGR3", Op::Convert, BGR3, NV12, 1},
        Acceptance{"convert_from_RGB3", Op::Convert, RGB3, NV12, 1},
        Acceptance{"convert_from_YU12", Op::Convert, YU12, NV12, 1},
        Acceptance{"convert_from_0x900", Op::Convert, 0x900, NV12, 1},
        Acceptance{"convert_from_BGR4", Op::Convert, BGR4, NV12, -1},
        Acceptance{"convert_from_0x000", Op::Convert, 0x000, NV12, -1},
        Acceptance{"convert_to_YUYV", Op::Convert, NV12, YUYV, 1},
        Acceptance{"convert_to_NV16", Op::Convert, NV12, NV16, 1},
        Acceptance{"convert_to_BGR3", Op::Convert, NV12, BGR3, 1},
        Acceptance{"convert_to_RGB3", Op::Convert, NV12, RGB3, 1},
        Acceptance{"convert_to_YU12", Op::Convert, NV12, YU12, 1},
        Acceptance{"convert_to_0x1c00", Op::Convert, NV12, 0x1c00, 1},
        Acceptance{"convert_to_UYVY", Op::Convert, NV12, UYVY, -1},
        Acceptance{"convert_to_422P", Op::Convert, NV12, P422, -1},
        Acceptance{"convert_to_0x900", Op::Convert, NV12, 0x900, -1},
        Acceptance{"scale_from_0x000", Op::ConvertScale, 0x000, NV12, 1},
        Acceptance{"scale_from_0x300", Op::ConvertScale, 0x300, NV12, 1},
        Acceptance{"scale_from_0x1e00", Op::ConvertScale, 0x1e00, NV12, 1},
        Acceptance{"scale_from_UYVY", Op::ConvertScale, UYVY, YU12, 1},
        Acceptance{"scale_to_0x700", Op::ConvertScale, NV12, 0x700, 1},
        Acceptance{"scale_to_0x200", Op::ConvertScale, NV12, 0x200, -1},
        Acceptance{"scale_from_BGR4", Op::ConvertScale, BGR4, NV12, -1},
        // Passed through by the wrapper, a 10-bit layout the blitter refuses.
        Acceptance{"scale_from_0x1600", Op::ConvertScale, 0x1600, NV12, -1}),
    [](const ::testing::TestParamInfo<Acceptance>& i) { return std::string(i.param.name); });

// Every call must answer -1 and leave the destination as it was, whether the wrapper or the
// blitter turns it down.
TEST(BlitterRefusals, NullAddressesAndBadSizesRunNoJob) {
  Buffer src(kMaxFrame), dst(kMaxFrame, 0x5A);
  uint8_t* s = src.data();
  uint8_t* d = dst.data();
  // Each call has one reason to fail. Rotation takes codes 1 to 3, so 0 and 4 are refused. Of the
  // crops, one reaches column 20 of a picture 16 wide, one starts at -2 and one at an odd column,
  // which would split an NV12 chroma pair.
  const std::vector<std::function<int()>> calls = {
      [&] { return rkrga_simple_copy_image(nullptr, d, W, H, NV12); },
      [&] { return rkrga_simple_copy_image(s, nullptr, W, H, NV12); },
      [&] { return rkrga_simple_copy_image(s, d, 0, H, NV12); },
      [&] { return rkrga_simple_copy_image(s, d, W, -2, NV12); },
      [&] { return rkrga_simple_copy_image_v2(0, 5, W, H, NV12); },
      [&] { return rkrga_simple_copy_image_v2(-1, 5, W, H, NV12); },
      [&] { return rkrga_simple_resize_image(nullptr, d, W, H, W, H, NV12); },
      [&] { return rkrga_simple_resize_image(s, d, W, H, 0, H, NV12); },
      [&] { return rkrga_simple_resize_image(s, d, W, H, W, -4, NV12); },
      [&] { return rkrga_simple_crop_image(s, nullptr, W, H, 0, 0, 4, 4, NV12); },
      [&] { return rkrga_simple_crop_image(s, d, W, H, 0, 0, 0, 4, NV12); },
      [&] { return rkrga_simple_crop_image(s, d, 0, H, 0, 0, 4, 4, NV12); },
      [&] { return rkrga_simple_rotate_image(s, d, W, H, NV12, 0); },
      [&] { return rkrga_simple_rotate_image(s, d, W, H, NV12, 4); },
      [&] { return rkrga_simple_rotate_image(s, d, W, H, fcc("XXXX"), 0); },
      [&] { return rkrga_simple_rotate_image(nullptr, d, W, H, NV12, 1); },
      [&] { return rkrga_simple_cvtcolor_image(s, d, W, 0, NV12, RGB3); },
      [&] { return rkrga_simple_cvtcolor_image(s, nullptr, W, H, NV12, RGB3); },
      [&] { return rkrga_simple_cvtcolor_image(s, d, -W, H, NV12, W, H, RGB3); },
      // Jobs the blitter refuses: the wrappers now report them.
      [&] { return rkrga_simple_resize_image(s, d, W, H, 1, 1, NV12); },
      [&] { return rkrga_simple_crop_image(s, d, W, H, 12, 0, 8, 4, NV12); },
      [&] { return rkrga_simple_crop_image(s, d, W, H, -2, 0, 8, 4, NV12); },
      [&] { return rkrga_simple_crop_image(s, d, W, H, 3, 0, 8, 4, NV12); },
      [&] { return rkrga_simple_cvtcolor_image(s, d, W, H, NV12, 0, H, RGB3); },
      [&] { return rkrga_simple_copy_image(s, d, 15, 8, NV12); },
  };
  // The shared destination is checked after each call rather than once at the end, so the printed
  // index names the call that wrote.
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i](), -1) << "call " << i;
    EXPECT_TRUE(dst.untouched(0x5A)) << "call " << i;
  }
}

TEST(BlitterGeometry, Rotate90WritesTheTurnedPicture) {
  const int w = 1920, h = 1080;
  Buffer src(size_t(w) * h * 3 / 2), dst(size_t(w) * h * 3 / 2);
  fill_pattern(src.data(), src.size);
  // Rotation code 1 is a quarter turn clockwise.
  ASSERT_EQ(rkrga_simple_rotate_image(src.data(), dst.data(), w, h, NV12, 1), 1);
  // Destination is h wide and w high; source pixel (x, y) lands at (h - 1 - y, x).
  const uint8_t* s = src.data();
  const uint8_t* d = dst.data();
  // Steps of 37 and 41 sample the picture instead of asserting on two million pixels. Source pixel
  // (41, 37) is read at 37 * 1920 + 41 and expected at 41 * 1080 + 1042, since destination rows
  // are 1080 bytes long.
  for (int y = 0; y < h; y += 37)
    for (int x = 0; x < w; x += 41) ASSERT_EQ(d[size_t(x) * h + (h - 1 - y)], s[size_t(y) * w + x]);
  // NV12 keeps its interleaved U and V bytes right behind w * h bytes of luma, in the source and
  // in the turned picture alike.
  const uint8_t* suv = s + size_t(w) * h;
  const uint8_t* duv = d + size_t(w) * h;
  for (int y = 0; y < h / 2; y += 13)
    for (int x = 0; x < w / 2; x += 17) {
      // A U, V pair moves as one unit and its two bytes keep their order. Pair (0, 0) lands as the
      // last pair of the first destination row, at byte 539 * 2 = 1078.
      size_t di = size_t(x) * h + size_t(h / 2 - 1 - y) * 2;
      ASSERT_EQ(duv[di], suv[size_t(y) * w + 2 * x]);
      ASSERT_EQ(duv[di + 1], suv[size_t(y) * w + 2 * x + 1]);
    }
  EXPECT_TRUE(dst.guard_intact());
}

TEST(BlitterGeometry, CropWritesExactlyItsRectangle) {
  // The top right part of the frame: the rectangle touches the right edge, where a wrong row
  // length would bring in pixels of the next row.
  const int w = 1280, h = 720, cx = 640, cy = 0, cw = 640, ch = 360;
  Buffer src(size_t(w) * h * 3 / 2), dst(size_t(cw) * ch * 3 / 2);
  fill_pattern(src.data(), src.size);
  ASSERT_EQ(rkrga_simple_crop_image(src.data(), dst.data(), w, h, cx, cy, cw, ch, NV12), 1);
  // The wanted picture is packed, each row following the last without padding: 640 * 360 * 3 / 2 =
  // 345600 bytes.
  std::vector<uint8_t> want;
  for (int y = 0; y < ch; ++y)
    want.insert(want.end(), src.data() + size_t(cy + y) * w + cx, src.data() + size_t(cy + y) * w + cx + cw);
  const uint8_t* uv = src.data() + size_t(w) * h;
  // Chroma has half the rows, so cy is halved. cx and cw are not: two pixels share a pair of two
  // bytes, which makes a chroma row as many bytes wide as a luma row.
  for (int y = 0; y < ch / 2; ++y)
    want.insert(want.end(), uv + size_t(cy / 2 + y) * w + cx, uv + size_t(cy / 2 + y) * w + cx + cw);
  ASSERT_EQ(want.size(), dst.size);
  EXPECT_EQ(0, std::memcmp(want.data(), dst.data(), want.size()));
  EXPECT_TRUE(dst.guard_intact());
}

// A full-size picture, written in large blocks, arrives exactly at any
// destination alignment and stops at its last byte.
TEST(BlitterGeometry, LargeCopiesAreExactAtEveryAlignment) {
  const int w = 1920, h = 1088;
  const size_t n = size_t(w) * h * 3 / 2;
  // The 64 spare bytes leave room for reading the source from offset 3, which puts it off
  // alignment too.
  Buffer src(n + 64);
  fill_pattern(src.data(), src.size);
  for (size_t offset : {0, 1, 7, 15, 33}) {
    // Sized so that the picture ends exactly where the guard begins, whatever the offset; one byte
    // too many is seen at once.
    Buffer dst(n + offset, 0x5A);
    ASSERT_EQ(rkrga_simple_copy_image(src.data() + 3, dst.data() + offset, w, h, NV12), 1) << offset;
    EXPECT_EQ(0, std::memcmp(src.data() + 3, dst.data() + offset, n)) << offset;
    // The bytes ahead of the picture must survive as well: a block write rounded down to an
    // aligned address would change them.
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.begin() + long(offset), [](uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(dst.guard_intact()) << offset;
  }
}

// 0xa00 and the code NV12 must name the same layout, both when converting and when resizing.
TEST(BlitterGeometry, SurfaceValueGivesTheSameResultAsItsFourcc) {
  Buffer src(size_t(64) * 32 * 3 / 2), a(size_t(64) * 32 * 3), b(size_t(64) * 32 * 3);
  fill_pattern(src.data(), src.size);
  ASSERT_EQ(rkrga_simple_cvtcolor_image(src.data(), a.data(), 64, 32, NV12, RGB3), 1);
  ASSERT_EQ(rkrga_simple_cvtcolor_image(src.data(), b.data(), 64, 32, 0xa00, RGB3), 1);
  EXPECT_EQ(a.bytes, b.bytes);
  // The small picture fills only the first 768 bytes. Behind it both buffers still hold the equal
  // results of the conversion above, so comparing them whole remains valid.
  ASSERT_EQ(rkrga_simple_resize_image(src.data(), a.data(), 64, 32, 32, 16, NV12), 1);
  ASSERT_EQ(rkrga_simple_resize_image(src.data(), b.data(), 64, 32, 32, 16, 0xa00), 1);
  EXPECT_EQ(a.bytes, b.bytes);
}

TEST(BlitterGeometry, DmabufCopyMovesTheFrame) {
  const size_t n = size_t(W) * H * 3 / 2;
  // Both files are exactly one frame long, 192 bytes, so the copy gets along without any slack
  // behind the picture.
  MemFd s(n), d(n);
  std::vector<uint8_t> frame(n);
  fill_pattern(frame.data(), n);
  // pwrite and pread work at a given offset and leave the file position alone, so nothing has to
  // be rewound around the copy.
  ASSERT_EQ(pwrite(s.fd, frame.data(), n, 0), ssize_t(n));
  ASSERT_EQ(rkrga_simple_copy_image_v2(s.fd, d.fd, W, H, NV12), 1);
  std::vector<uint8_t> out(n);
  ASSERT_EQ(pread(d.fd, out.data(), n, 0), ssize_t(n));
  EXPECT_EQ(out, frame);
  EXPECT_GE(usec1, 0);
  // A descriptor too small for the frame is refused by the blitter.
  MemFd small(16);
  EXPECT_EQ(rkrga_simple_copy_image_v2(s.fd, small.fd, W, H, NV12), -1);
}

// rkrga_api_init answers 1 when it makes the lock and 0 when there is one already. It does not
// count its calls: after two of them a single uninit removes the lock, and the next init answers 1
// again.
TEST(BlitterLock, InitTwiceKeepsOneLock) {
  EXPECT_EQ(rkrga_api_init(), 1);
  EXPECT_EQ(rkrga_api_init(), 0);
  rkrga_api_uninit();
  EXPECT_EQ(rkrga_api_init(), 1);
  rkrga_api_uninit();
}

// Needs a process without the lock, so a test that calls init has to call uninit before it ends.
TEST(BlitterLock, LockDoesNothingBeforeInit) {
  Buffer src(size_t(W) * H * 3 / 2), dst(size_t(W) * H * 3 / 2);
  rkrga_api_hw_lock();
  rkrga_api_hw_lock();  // no lock exists: returns at once, twice
  // Resizing is one of the operations that take the lock; without one it must still run.
  EXPECT_EQ(rkrga_simple_resize_image(src.data(), dst.data(), W, H, W, H, NV12), 1);
  rkrga_api_hw_unlock();
  rkrga_api_hw_unlock();
}

// Plain copies and conversions run beside a held lock, while resize, crop, rotate and the dma-buf
// copy wait for it. The test holds the lock itself and watches which calls come back.
TEST(BlitterLock, LockingOperationsWaitNonLockingOnesDoNot) {
  ASSERT_EQ(rkrga_api_init(), 1);
  const size_t n = size_t(W) * H * 3;
  // One destination for each job, because the waiting ones may run side by side once the lock is
  // free. They share the source, which is only read.
  Buffer src(n), d1(n), d2(n), d3(n), d4(n), d5(n);
  MemFd fs(n), fd(n);
  using namespace std::chrono_literals;
  // Taken on this thread, while std::launch::async puts each operation on another one; a deferred
  // call would run only at get(), here, and show nothing.
  rkrga_api_hw_lock();
  // Not locking: they finish while the lock is held.
  auto copy =
      std::async(std::launch::async, [&] { return rkrga_simple_copy_image(src.data(), d1.data(), W, H, NV12); });
  auto cvt = std::async(std::launch::async,
                        [&] { return rkrga_simple_cvtcolor_image(src.data(), d2.data(), W, H, NV12, RGB3); });
  // Five seconds is an upper limit, not a pause: wait_for returns as soon as the result is there.
  ASSERT_EQ(copy.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(cvt.wait_for(5s), std::future_status::ready);
  // Locking: they wait for the lock.
  std::vector<std::future<int>> waiting;
  waiting.push_back(std::async(
      std::launch::async, [&] { return rkrga_simple_resize_image(src.data(), d3.data(), W, H, W / 2, H / 2, NV12); }));
  waiting.push_back(std::async(std::launch::async,
                               [&] { return rkrga_simple_crop_image(src.data(), d4.data(), W, H, 0, 0, 8, 4, NV12); }));
  waiting.push_back(
      std::async(std::launch::async, [&] { return rkrga_simple_rotate_image(src.data(), d5.data(), W, H, NV12, 2); }));
  waiting.push_back(
      std::async(std::launch::async, [&] { return rkrga_simple_copy_image_v2(fs.fd, fd.fd, W, H, NV12); }));
  // Each wait lasts its full 200 ms when the lock works, about 0.8 s together. EXPECT lets the
  // test go on to the unlock; leaving with the lock held would hang, as the destructor of a future
  // from std::async waits for its thread.
  for (auto& f : waiting) EXPECT_EQ(f.wait_for(200ms), std::future_status::timeout);
  // Has to come before get(), which would otherwise wait for jobs that wait for this lock.
  rkrga_api_hw_unlock();
  for (auto& f : waiting) EXPECT_EQ(f.get(), 1);
  EXPECT_EQ(copy.get(), 1);
  EXPECT_EQ(cvt.get(), 1);
  // Only after every job has returned, so that no thread still uses the lock when it goes.
  rkrga_api_uninit();
}

// ---- Outside check: the same input through ffmpeg's swscale. ----

struct Pix {
  // Ties a format code to ffmpeg's name for the same layout and to its size. The size is a
  // fraction because 4:2:0 formats take one and a half bytes a pixel, 3 / 2.
  uint32_t code;
  const char* ffmpeg;
  int num;  // bytes a pixel times den
  int den;
};

const Pix kPix[] = {{fcc("NV12"), "nv12", 3, 2},    {fcc("YU12"), "yuv420p", 3, 2}, {fcc("NV16"), "nv16", 2, 1},
                    {fcc("422P"), "yuv422p", 2, 1}, {fcc("YUYV"), "yuyv422", 2, 1}, {fcc("UYVY"), "uyvy422", 2, 1},
                    {fcc("RGB3"), "rgb24", 3, 1},   {fcc("BGR3"), "bgr24", 3, 1}};

// A code not in the table silently yields the NV12 entry. Surface values such as 0xa00 are not in
// it, so the ffmpeg tests use four-character codes only.
const Pix& pix(uint32_t code) {
  for (const Pix& p : kPix)
    if (p.code == code) return p;
  return kPix[0];
}

// Multiplies before dividing, or 3 / 2 would round down to 1: 320 x 240 in NV12 is 76800 * 3 / 2 =
// 115200 bytes.
size_t frame_bytes(uint32_t code, int w, int h) { return size_t(w) * h * pix(code).num / pix(code).den; }

// source() makes an input with ffmpeg; the test runs it through the blitter, and references() runs
// the same bytes through ffmpeg's filters for comparison. Files and cached inputs belong to the
// fixture object, and gtest makes a new one for each test.
class AgainstFfmpeg : public ::testing::Test {
 protected:
  // A smooth test picture (sharp synthetic edges say more about the chroma
  // filter than about the conversion) in the given format, made by ffmpeg.
  // (swscale does not write NV16: it is asked for planar 4:2:2, interleaved here.)
  std::vector<uint8_t> source(uint32_t code, int w, int h) {
    // The cache goes by format alone and ignores the size, so a test has to stay with one size for
    // each format.
    auto known = sources.find(code);
    if (known != sources.end()) return known->second;
    const std::string out = dir.file(std::string("src_") + pix(code).ffmpeg);
    EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=" + std::to_string(w) + "x" +
                         std::to_string(h) + ",gblur=sigma=4 -frames:v 1 -pix_fmt " +
                         pix(code == NV16 ? P422 : code).ffmpeg + " -f rawvideo " + out));
    std::vector<uint8_t> bytes = read_bytes(out);
    if (code == NV16) bytes = interleave_422(bytes, w, h);
    return sources[code] = bytes;
  }
  // Planar 4:2:2 holds all of U and then all of V, w * h / 2 bytes each; NV16 alternates them in
  // one plane. The luma is the same in both.
  static std::vector<uint8_t> interleave_422(const std::vector<uint8_t>& planar, int w, int h) {
    const size_t luma = size_t(w) * h, half = luma / 2;
    // Input of an unexpected length, such as an empty file after a failed run, goes back
    // unchanged. The loop would read past its end; this way the caller's size check reports it.
    if (planar.size() != luma * 2) return planar;
    std::vector<uint8_t> nv16(planar.begin(), planar.begin() + luma);
    for (size_t i = 0; i < half; ++i) {
      nv16.push_back(planar[luma + i]);
      nv16.push_back(planar[luma + half + i]);
    }
    return nv16;
  }
  // The reverse of interleave_422, for handing NV16 input to ffmpeg. It does not check the length:
  // the input must hold at least w * h * 2 bytes.
  static std::vector<uint8_t> deinterleave_422(const std::vector<uint8_t>& nv16, int w, int h) {
    const size_t luma = size_t(w) * h, half = luma / 2;
    std::vector<uint8_t> planar(nv16.begin(), nv16.begin() + luma);
    planar.resize(luma * 2);
    for (size_t i = 0; i < half; ++i) {
      planar[luma + i] = nv16[luma + 2 * i];
      planar[luma + half + i] = nv16[luma + 2 * i + 1];
    }
    return planar;
  }
  // One output of an ffmpeg run. w and h must be the size the filter produces, because NV16
  // results are interleaved by them.
  struct Want {
    std::string filter;
    uint32_t to;
    int w;
    int h;
  };
  // ffmpeg's outputs for one input through several filter chains, in one run.
  std::vector<std::vector<uint8_t>> references(std::vector<uint8_t> in, uint32_t from, int w, int h,
                                               const std::vector<Want>& wants) {
    const std::string src = dir.file("in.raw");
    // Changes only this function's own copy, which is why the input comes by value; the caller
    // still feeds the NV16 bytes to the blitter.
    if (from == NV16) in = deinterleave_422(in, w, h);
    write_bytes(src, in.data(), in.size());
    // Raw video has no header, so format and size must be given, and ahead of -i, where ffmpeg
    // applies them to the input.
    std::string cmd = "ffmpeg -hide_banner -y -f rawvideo -pix_fmt " +
                      std::string(pix(from == NV16 ? P422 : from).ffmpeg) + " -s " + std::to_string(w) + "x" +
                      std::to_string(h) + " -i " + src;
    // ffmpeg applies options to the file name that follows them, so each reference gets its own
    // filter and format from the one input.
    for (size_t i = 0; i < wants.size(); ++i)
      cmd += " -vf " + wants[i].filter + " -pix_fmt " + pix(wants[i].to == NV16 ? P422 : wants[i].to).ffmpeg +
             " -f rawvideo " + dir.file("ref" + std::to_string(i));
    EXPECT_TRUE(run_tool(cmd));
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < wants.size(); ++i) {
      std::vector<uint8_t> ref = read_bytes(dir.file("ref" + std::to_string(i)));
      // Results come back in the order of `wants`, with NV16 brought from ffmpeg's planar form to
      // the blitter's layout.
      out.push_back(wants[i].to == NV16 ? interleave_422(ref, wants[i].w, wants[i].h) : ref);
    }
    return out;
  }
  ScratchDir dir;
  std::map<uint32_t, std::vector<uint8_t>> sources;
};

// Two equal formats with a size ask for a plain resize; a size of 0 keeps that of the source.
struct ConvertCase {
  uint32_t from;
  uint32_t to;
  int dw;  // 0: same size
  int dh;
};

TEST_F(AgainstFfmpeg, ConversionsAndScalesMatchSwscale) {
  const int w = 320, h = 240;
  const ConvertCase cases[] = {
      {NV12, RGB3, 0, 0},     {NV12, BGR3, 0, 0},     {NV12, YU12, 0, 0},     {NV12, YUYV, 0, 0},
      {NV12, NV16, 0, 0},     {NV12, NV12, 160, 120}, {NV12, NV12, 640, 480}, {NV12, YU12, 160, 120},
      {YUYV, NV12, 0, 0},     {YUYV, YUYV, 160, 120}, {UYVY, NV12, 0, 0},     {UYVY, NV12, 160, 120},
      {P422, NV12, 0, 0},     {NV16, YUYV, 0, 0},     {NV16, NV16, 640, 480}, {RGB3, NV12, 0, 0},
      {RGB3, BGR3, 0, 0},     {RGB3, RGB3, 160, 120}, {RGB3, NV12, 640, 480}, {BGR3, YU12, 0, 0},
      {BGR3, BGR3, 640, 360}, {YU12, YU12, 480, 360},
  };
  // Grouped by source format so that a single ffmpeg run makes all references for one input.
  for (uint32_t from : {NV12, YUYV, UYVY, P422, NV16, RGB3, BGR3, YU12}) {
    std::vector<uint8_t> in = source(from, w, h);
    ASSERT_EQ(in.size(), frame_bytes(from, w, h));
    std::vector<ConvertCase> mine;
    std::vector<Want> wants;
    for (const ConvertCase& c : cases) {
      if (c.from != from) continue;
      const int dw = c.dw ? c.dw : w, dh = c.dh ? c.dh : h;
      mine.push_back(c);
      // mine and wants grow together, so index i means the same case in both and in refs. {NV12,
      // YU12, 160, 120} becomes the filter scale=160:120:flags=area.
      wants.push_back({"scale=" + std::to_string(dw) + ":" + std::to_string(dh) + ":flags=area", c.to, dw, dh});
    }
    std::vector<std::vector<uint8_t>> refs = references(in, from, w, h, wants);
    for (size_t i = 0; i < mine.size(); ++i) {
      const ConvertCase& c = mine[i];
      SCOPED_TRACE(std::string(pix(c.from).ffmpeg) + " -> " + pix(c.to).ffmpeg + " " + std::to_string(c.dw));
      const int dw = wants[i].w, dh = wants[i].h;
      Buffer out(frame_bytes(c.to, dw, dh));
      int r;
      // Picks the wrapper call by case: no size is a conversion alone, equal formats are a resize,
      // and the rest convert and scale in one job. YUYV to NV12 with size 0 takes the first, RGB3
      // to RGB3 at 160 x 120 the second, RGB3 to NV12 at 640 x 480 the third.
      if (c.dw == 0)
        r = rkrga_simple_cvtcolor_image(in.data(), out.data(), w, h, c.from, c.to);
      else if (c.from == c.to)
        r = rkrga_simple_resize_image(in.data(), out.data(), w, h, dw, dh, c.from);
      else
        r = rkrga_simple_cvtcolor_image(in.data(), out.data(), w, h, c.from, dw, dh, c.to);
      ASSERT_EQ(r, 1);
      EXPECT_TRUE(out.guard_intact());
      ASSERT_EQ(refs[i].size(), out.size);
      // Rounding and filters may differ a little, so equality is not asked for. For 8-bit samples,
      // 40 dB stands for a mean squared error of about 6.5.
      EXPECT_GT(psnr(refs[i].data(), out.data(), out.size), 40.0);
    }
  }
}

// These operations only move pixels and compute no new values, so unlike the conversions they must
// match ffmpeg byte for byte.
TEST_F(AgainstFfmpeg, CopiesCropsAndRotationsAreBitExact) {
  const int w = 320, h = 240;
  for (uint32_t code : {NV12, YU12, RGB3, BGR3}) {
    SCOPED_TRACE(pix(code).ffmpeg);
    std::vector<uint8_t> in = source(code, w, h);
    Buffer copy(in.size());
    ASSERT_EQ(rkrga_simple_copy_image(in.data(), copy.data(), w, h, code), 1);
    EXPECT_EQ(0, std::memcmp(copy.data(), in.data(), in.size()));

    // The order matters: entry 0 is the crop, and entries 1 to 3 stand at the rotation code they
    // check, a quarter turn clockwise, a half turn and a quarter turn back. Quarter turns swap
    // width and height.
    std::vector<std::vector<uint8_t>> refs = references(in, code, w, h,
                                                        {{"crop=128:96:64:32", code, 128, 96},
                                                         {"transpose=clock", code, h, w},
                                                         {"hflip,vflip", code, w, h},
                                                         {"transpose=cclock", code, h, w}});
    Buffer crop(frame_bytes(code, 128, 96));
    // The wrapper takes the position before the size, while ffmpeg's crop filter takes the size
    // first: 128:96:64:32 there is 64, 32, 128, 96 here.
    ASSERT_EQ(rkrga_simple_crop_image(in.data(), crop.data(), w, h, 64, 32, 128, 96, code), 1);
    ASSERT_EQ(refs[0].size(), crop.size);
    EXPECT_EQ(0, std::memcmp(crop.data(), refs[0].data(), crop.size));
    EXPECT_TRUE(crop.guard_intact());
    for (int rotation = 1; rotation <= 3; ++rotation) {
      SCOPED_TRACE(rotation);
      // Turning changes the shape but not the number of bytes, so the input's size fits all three
      // rotations.
      Buffer rot(in.size());
      ASSERT_EQ(rkrga_simple_rotate_image(in.data(), rot.data(), w, h, code, rotation), 1);
      ASSERT_EQ(refs[rotation].size(), rot.size);
      EXPECT_EQ(0, std::memcmp(rot.data(), refs[rotation].data(), rot.size));
      EXPECT_TRUE(rot.guard_intact());
    }
  }
}

}  // namespace
