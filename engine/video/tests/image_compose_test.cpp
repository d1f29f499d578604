// Compositing: placement with clipping and guard bytes, the green-screen
// key, the BMP reader against ffmpeg's BMP files, and the small converters.
#include "image_compose.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "../../core/tests/picture_fixture.h"
#include "endless_device.h"
#include "unwritten_fifo.h"

namespace {

// Fills the bytes behind a frame, so that a write past the frame's end shows up in a scan for this
// value.
constexpr uint8_t kGuard = 0xEE;

// Makes a patterned frame of w * h luma bytes and half as many chroma bytes. Values wrap modulo
// 256; i * 13 alone would repeat after 256 bytes, and i / 251 shifts the later stretches. With
// seed 1, byte 0 is 1, byte 1 is 14 and byte 251 is 193, so a copy from a wrong offset tends to
// show.
std::vector<uint8_t> nv12_frame(int w, int h, uint8_t seed) {
  std::vector<uint8_t> f(size_t(w) * h * 3 / 2);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(seed + i * 13 + i / 251);
  return f;
}

// A dw x dh destination, the rectangle as x, y, width, height, and the return value wanted: 1 for
// a copy, -1 for a refusal.
struct Placement {
  const char* name;
  int dw, dh;
  _image_rect rect;
  int expect;
};

// gtest prints a failing parameter through this, by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const Placement& p) { return o << p.name; }

class PlacementTable : public ::testing::TestWithParam<Placement> {};

// Works out from the rectangle alone what each destination byte must be, then compares, so
// clipping faults show at the exact pixel.
TEST_P(PlacementTable, CopiesTheVisiblePartOnly) {
  const Placement& p = GetParam();
  const size_t frame = size_t(p.dw) * p.dh * 3 / 2;
  std::vector<uint8_t> dst = nv12_frame(p.dw, p.dh, 1);
  dst.resize(frame + 4096, kGuard);
  const std::vector<uint8_t> before = dst;
  // Refused rectangles may have a zero or negative size; the floor of 2 still gives them a real
  // source buffer, for instance 2 x 48 for a width of -64.
  const int pw = std::max(p.rect.width, 2), ph = std::max(p.rect.height, 2);
  const std::vector<uint8_t> pic = nv12_frame(pw, ph, 77);
  // Both variants must meet the same table. The destination is reset for each, or the second could
  // pass on what the first had written.
  for (auto place : {image_pip_4_nv12, image_pip_4_nv12_v2}) {
    dst = before;
    EXPECT_EQ(place(dst.data(), pic.data(), p.dw, p.dh, &p.rect), p.expect);
    // A refusal must leave the frame and the guard bytes untouched. The pixel checks below need a
    // valid rectangle, so they are skipped.
    if (p.expect < 0) {
      EXPECT_EQ(dst, before);
      continue;
    }
    // Every destination pixel: the picture's where it lands, else as before.
    const _image_rect& r = p.rect;
    for (int y = 0; y < p.dh; ++y)
      for (int x = 0; x < p.dw; ++x) {
        // The loops stop at the destination's edges, which does the clipping: a 64 x 48 picture at
        // (300, 220) in 320 x 240 shows columns 300 to 319 and rows 220 to 239. Source rows still
        // step by the full width, so pixel (300, 221) comes from pic[64], not pic[20].
        const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        const size_t d = size_t(y) * p.dw + x;
        ASSERT_EQ(dst[d], inside ? pic[size_t(y - r.y) * r.width + (x - r.x)] : before[d]) << x << "," << y;
      }
    // The chroma plane follows the luma plane, and the two frames differ in size, so each has its
    // own start.
    const size_t dluma = size_t(p.dw) * p.dh, pluma = size_t(r.width) * r.height;
    // NV12 has one chroma row for two luma rows, with U and V alternating. A chroma row is as many
    // bytes long as a luma row, so x counts bytes here and needs no halving; the rectangles copied
    // have an even x, which keeps U on U.
    for (int cy = 0; cy < p.dh / 2; ++cy)
      for (int x = 0; x < p.dw; ++x) {
        // The last term allows half the visible luma rows, rounded down: 50 rows at y 32 give
        // chroma rows 16 to 40, and the 20 visible rows at y 220 give 110 to 119.
        const bool inside = x >= r.x && x < r.x + r.width && 2 * cy >= r.y && 2 * cy < r.y + r.height &&
                            cy - r.y / 2 < std::min(r.height, p.dh - r.y) / 2;
        const size_t d = dluma + size_t(cy) * p.dw + x;
        ASSERT_EQ(dst[d], inside ? pic[pluma + size_t(cy - r.y / 2) * r.width + (x - r.x)] : before[d])
            << x << "," << cy;
      }
    EXPECT_TRUE(std::all_of(dst.begin() + frame, dst.end(), [](uint8_t b) { return b == kGuard; }));
  }
}

// A picture may run past the right or bottom edge and is cut there. One that starts on or beyond
// those edges, starts at a negative place or has no positive size is refused.
INSTANTIATE_TEST_SUITE_P(Nv12, PlacementTable,
                         ::testing::Values(Placement{"smaller_at_origin", 1920, 1080, {0, 0, 1280, 720}, 1},
                                           Placement{"larger_is_cut", 1280, 720, {0, 0, 1920, 1080}, 1},
                                           Placement{"inside", 320, 240, {64, 32, 100, 50}, 1},
                                           Placement{"past_right_and_bottom", 320, 240, {300, 220, 64, 48}, 1},
                                           Placement{"x_at_width", 320, 240, {320, 0, 16, 16}, -1},
                                           Placement{"y_at_height", 320, 240, {0, 240, 16, 16}, -1},
                                           Placement{"negative_x", 320, 240, {-16, 0, 64, 48}, -1},
                                           Placement{"negative_y", 320, 240, {0, -2, 64, 48}, -1},
                                           Placement{"negative_width", 320, 240, {0, 0, -64, 48}, -1},
                                           Placement{"zero_height", 320, 240, {0, 0, 64, 0}, -1}),
                         [](const ::testing::TestParamInfo<Placement>& i) { return std::string(i.param.name); });

// The buffers hold exactly one 8 x 8 NV12 frame, 64 + 32 bytes, and each call spoils one argument,
// so the refusal can be traced to it.
TEST(Placement, NullArgumentsAreRefused) {
  std::vector<uint8_t> a(96), b(96);
  _image_rect r{0, 0, 8, 8};
  EXPECT_EQ(image_pip_4_nv12(nullptr, b.data(), 8, 8, &r), -1);
  EXPECT_EQ(image_pip_4_nv12(a.data(), nullptr, 8, 8, &r), -1);
  EXPECT_EQ(image_pip_4_nv12(a.data(), b.data(), 8, 8, nullptr), -1);
  EXPECT_EQ(image_pip_4_nv12(a.data(), b.data(), -8, 8, &r), -1);
}

// Solid NV12 colours (BT.601 limited range).
std::vector<uint8_t> solid(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  // One U, V pair serves four pixels: 64 x 32 gives 2048 luma bytes and 512 pairs. Width and
  // height must be even for the planes to fit.
  std::vector<uint8_t> f(size_t(w) * h, y);
  for (int i = 0; i < w * h / 4; ++i) f.push_back(u), f.push_back(v);
  return f;
}

// The background is patterned rather than flat, so that a changed byte anywhere in it is noticed.
TEST(ChromaKey, AllGreenForegroundLeavesTheBackgroundAsItWas) {
  const int bw = 128, bh = 64;
  std::vector<uint8_t> bg = nv12_frame(bw, bh, 9);
  const std::vector<uint8_t> before = bg;
  const std::vector<uint8_t> green = solid(64, 32, 145, 54, 34);  // pure green
  // The rectangle gives the position alone; the foreground's size travels in the arguments, and
  // the zero width and height are no refusal.
  _image_rect r{32, 16, 0, 0};
  image_chrome_key_process_v1(bg.data(), bw, bh, green.data(), 64, 32, &r);
  EXPECT_EQ(bg, before);
}

TEST(ChromaKey, KeyedForegroundIsLaidOverAndCutAtTheEdge) {
  const int bw = 128, bh = 64, fw = 64, fh = 32;
  std::vector<uint8_t> bg = solid(bw, bh, 16, 128, 128);  // black
  bg.resize(size_t(bw) * bh * 3 / 2 + 4096, kGuard);
  // Left half green, right half red.
  std::vector<uint8_t> fg = solid(fw, fh, 145, 54, 34);
  // Luma is set for every red pixel, chroma on even rows because two rows share it. x & ~1 finds
  // the pair's U byte: columns 32 and 33 both write the pair at 32.
  for (int y = 0; y < fh; ++y)
    for (int x = fw / 2; x < fw; ++x) {
      fg[size_t(y) * fw + x] = 81;
      if (y % 2 == 0) {
        const size_t c = size_t(fw) * fh + size_t(y / 2) * fw + (x & ~1);
        fg[c] = 90, fg[c + 1] = 240;
      }
    }
  // The foreground spans columns 80 to 143 and rows 8 to 39. Green covers 80 to 111; red starts at
  // 112 and is cut after 127, which the sample points below sit on.
  _image_rect r{80, 8, 0, 0};  // the red half reaches past the right edge
  image_chrome_key_process_v1(bg.data(), bw, bh, fg.data(), fw, fh, &r);
  auto luma = [&](int x, int y) { return bg[size_t(y) * bw + x]; };
  EXPECT_EQ(luma(100, 10), 16);       // under the green half: untouched
  EXPECT_NEAR(luma(112, 10), 81, 3);  // under the red half
  EXPECT_NEAR(luma(127, 10), 81, 3);
  EXPECT_NEAR(luma(127, 39), 81, 3);
  EXPECT_EQ(luma(127, 40), 16);  // below the foreground
  EXPECT_EQ(luma(10, 10), 16);
  EXPECT_TRUE(std::all_of(bg.begin() + size_t(bw) * bh * 3 / 2, bg.end(), [](uint8_t b) { return b == kGuard; }));
  // Refusals change nothing.
  const std::vector<uint8_t> before = bg;
  // At x -8 the red half would land on columns 24 to 55, still black, so a foreground drawn in
  // spite of the negative x would change the copy.
  _image_rect neg{-8, 0, 0, 0};
  image_chrome_key_process_v1(bg.data(), bw, bh, fg.data(), fw, fh, &neg);
  image_chrome_key_process_v1(bg.data(), bw, bh, fg.data(), fw, fh, nullptr);
  EXPECT_EQ(bg, before);
}

// One ffmpeg run writes the same picture as BMP and as raw pixels without padding, which makes the
// raw file the reference.
TEST(BmpReader, MatchesFfmpegPictures) {
  ScratchDir dir;
  // Width 5: 24-bit rows of 15 bytes padded to 16, 8-bit rows of 5 padded to 8.
  const std::string b24 = dir.file("p24.bmp"), b8 = dir.file("p8.bmp");
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc=size=5x3 -frames:v 1 -pix_fmt bgr24 " + b24 +
                       " -frames:v 1 -pix_fmt bgr24 -f rawvideo " + dir.file("p24.raw")));
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc=size=5x3 -frames:v 1 -pix_fmt pal8 " + b8 +
                       " -frames:v 1 -pix_fmt pal8 -f rawvideo " + dir.file("p8.raw")));
  cv::Mat m = image_read_BMP(b24.c_str());
  ASSERT_EQ(m.type(), CV_8UC3);
  ASSERT_EQ(m.cols, 5);
  ASSERT_EQ(m.rows, 3);
  std::vector<uint8_t> raw = read_bytes(dir.file("p24.raw"));
  // Raw rows run from the top and are 15 bytes apart, so this also catches padding left in or rows
  // upside down. m.ptr(y) makes no assumption about the matrix's own row step.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(0, memcmp(m.ptr(y), &raw[size_t(y) * 15], 15)) << y;
  m = image_read_BMP(b8.c_str());
  ASSERT_EQ(m.type(), CV_8UC1);
  // An 8-bit picture comes back as palette indices, not colours, so the first 15 bytes are
  // compared and the palette is left out.
  raw = read_bytes(dir.file("p8.raw"));  // indices, then the palette
  for (int y = 0; y < 3; ++y) EXPECT_EQ(0, memcmp(m.ptr(y), &raw[size_t(y) * 5], 5)) << y;
}

TEST(BmpReader, DamagedFilesGiveAnEmptyMatrix) {
  ScratchDir dir;
  const std::string good = dir.file("g.bmp");
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt bgr24 " + good));
  std::vector<uint8_t> bytes = read_bytes(good);
  ASSERT_GT(bytes.size(), 1000u);
  auto try_bytes = [&](const std::vector<uint8_t>& b) {
    write_bytes(dir.file("t.bmp"), b.data(), b.size());
    return image_read_BMP(dir.file("t.bmp").c_str());
  };
  // The undamaged bytes must load first; otherwise an empty matrix further down would prove
  // nothing.
  EXPECT_FALSE(try_bytes(bytes).empty());
  // A row takes 192 bytes, so losing 100 leaves the last one incomplete while the header still
  // claims 48 rows.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 100);
  EXPECT_TRUE(try_bytes(cut).empty());
  std::vector<uint8_t> far = bytes;
  far[10] = 0xFF, far[11] = 0xFF, far[12] = 0xFF;  // pixel data offset past the end
  EXPECT_TRUE(try_bytes(far).empty());
  std::vector<uint8_t> huge = bytes;
  // Bytes 18 to 21 are the little-endian width, here 2147483647: three bytes a pixel no longer fit
  // in 32 bits.
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;
  EXPECT_TRUE(try_bytes(huge).empty());
  std::vector<uint8_t> notbmp = bytes;
  notbmp[0] = 'X';
  EXPECT_TRUE(try_bytes(notbmp).empty());
  // Twenty bytes end inside the header, in the middle of the width field.
  EXPECT_TRUE(try_bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)).empty());
  EXPECT_TRUE(image_read_BMP(dir.file("missing.bmp").c_str()).empty());
}

// What a disk can hold under a picture's name besides a file: the reader
// takes a regular file only and refuses the others at once, with nothing
// waiting in an open of the FIFO (its writer comes after 3 s and lets a
// waiting open go) and nothing reading the device (which ends when the test
// closes its side): a fault fails on the time taken instead of hanging.
enum class BmpNode { Regular, Fifo, FifoLink, DeviceLink, Folder };

struct BmpNodeCase {
  const char* name;
  BmpNode node;
};

void PrintTo(const BmpNodeCase& c, std::ostream* os) { *os << c.name; }

class BmpReaderNode : public ::testing::TestWithParam<BmpNodeCase> {};

TEST_P(BmpReaderNode, ReadsARegularFileOnlyAndRefusesTheRestAtOnce) {
  ScratchDir dir;
  const std::string path = dir.file("x.bmp");
  EndlessDevice device;
  ASSERT_FALSE(device.path().empty());
  std::unique_ptr<UnwrittenFifo> fifo;
  switch (GetParam().node) {
    case BmpNode::Regular:
      ASSERT_TRUE(
          run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt bgr24 " + path));
      break;
    case BmpNode::Fifo:
      fifo = std::make_unique<UnwrittenFifo>(path);
      break;
    // The name is a link to the FIFO, so judging the link itself would not be enough: what it
    // leads to decides.
    case BmpNode::FifoLink:
      fifo = std::make_unique<UnwrittenFifo>(dir.file("elsewhere"));
      ASSERT_EQ(symlink(fifo->path().c_str(), path.c_str()), 0);
      break;
    case BmpNode::DeviceLink:
      ASSERT_EQ(symlink(device.path().c_str(), path.c_str()), 0);
      break;
    case BmpNode::Folder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      break;
  }
  ASSERT_TRUE(!fifo || fifo->made());
  // The read gets a thread of its own so that this one can time it. It borrows path, which
  // outlives it because get() waits for the end.
  auto read = std::async(std::launch::async, [&] { return image_read_BMP(path.c_str()); });
  // One second is less than the FIFO writer's three, so an open that waits for the writer counts
  // as late.
  const bool at_once = read.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
  // This has to come before get(), which would otherwise wait for a read that never ends.
  device.end();  // lets a faulty read of the device go
  const cv::Mat picture = read.get();
  EXPECT_TRUE(at_once) << "still reading after 1 s";
  if (GetParam().node == BmpNode::Regular) {
    EXPECT_EQ(picture.cols, 64);
    EXPECT_EQ(picture.rows, 48);
  } else {
    EXPECT_TRUE(picture.empty());
  }
  if (fifo) EXPECT_EQ(fifo->releases(), 0) << "nothing waited in an open of the FIFO";
}

INSTANTIATE_TEST_SUITE_P(Nodes, BmpReaderNode,
                         ::testing::Values(BmpNodeCase{"RegularBmp", BmpNode::Regular},
                                           BmpNodeCase{"Fifo", BmpNode::Fifo},
                                           BmpNodeCase{"LinkToAFifo", BmpNode::FifoLink},
                                           BmpNodeCase{"LinkToAnEndlessDevice", BmpNode::DeviceLink},
                                           BmpNodeCase{"Folder", BmpNode::Folder}),
                         [](const ::testing::TestParamInfo<BmpNodeCase>& i) { return std::string(i.param.name); });

// Bytes this thread has read through read() and its kin so far.
uint64_t bytes_read_by_this_thread() {
  // The count is per thread, so the reader must run on the calling thread to be measured. It
  // includes reads served from the page cache, so a file already cached still counts.
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  // Zero stands for no count to be had, and the caller checks for it.
  return 0;
}

// Only the rows the header claims are read: a picture followed by 16 MiB
// (sparse: it takes no room) reads what the picture alone does.
TEST(BmpReader, ReadsTheRowsItsHeaderClaimsAndNoMore) {
  ScratchDir dir;
  const std::string path = dir.file("tail.bmp");
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt bgr24 " + path));
  const cv::Mat alone = image_read_BMP(path.c_str());
  ASSERT_FALSE(alone.empty());
  // Grows the file to 16 MiB with zeros; the header still describes 64 x 48.
  ASSERT_EQ(truncate(path.c_str(), off_t(16) << 20), 0);
  const uint64_t before = bytes_read_by_this_thread();
  ASSERT_GT(before, 0u) << "no read count for this thread";
  const cv::Mat tailed = image_read_BMP(path.c_str());
  // 64 KiB leaves room for buffered reads and for the counter's own, yet is far below the 16 MiB
  // of a full read.
  EXPECT_LT(bytes_read_by_this_thread() - before, uint64_t(64) << 10);  // the picture is 9 KiB
  // cv::norm throws on different sizes, so they are compared first. A largest difference of 0
  // means equal pixels.
  ASSERT_EQ(tailed.size(), alone.size());
  EXPECT_EQ(cv::norm(tailed, alone, cv::NORM_INF), 0);
}

// A 4 x 2 picture has eight luma bytes, then U 20, 21 and V 30, 31, which must come out as the
// pairs 20, 30 and 21, 31.
TEST(Converters, I420ToNv12Interleaves) {
  const uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 30, 31};
  uint8_t dst[12] = {};
  EXPECT_EQ(i420_to_nv12(src, dst, 4, 2), 2);
  const uint8_t want[12] = {1, 2, 3, 4, 5, 6, 7, 8, 20, 30, 21, 31};
  EXPECT_EQ(0, memcmp(dst, want, 12));
}

TEST(Converters, CaptionedPictureAsNv12) {
  ScratchDir dir;
  const std::string pic = dir.file("logo.png");
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i color=c=blue:size=320x96 -frames:v 1 " + pic));
  // The call takes no buffer size, so the caller must provide the picture's whole NV12 frame:
  // 46080 bytes for 320 x 96, also the return value on success.
  std::vector<uint8_t> plain(320 * 96 * 3 / 2), captioned(plain.size());
  EXPECT_EQ(image_add_osd(pic.c_str(), "", plain.data()), 320 * 96 * 3 / 2);
  EXPECT_EQ(image_add_osd(pic.c_str(), "LIVE", captioned.data()), 320 * 96 * 3 / 2);
  EXPECT_NE(plain, captioned);
  // White text raises luma in the caption's rows only.
  EXPECT_EQ(0, memcmp(plain.data(), captioned.data(), 320 * 20));
  EXPECT_EQ(image_add_osd(pic.c_str(), "LIVE", nullptr), 0);
  EXPECT_EQ(image_add_osd(dir.file("missing.png").c_str(), "", plain.data()), 0);
}

}  // namespace
