// PNG loaders over the picture kinds a USB disk may carry: every one must come
// out as 8-bit pixels without reading past its rows.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstring>

#include "picture_codecs.h"
#include "picture_fixture.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

// One kind of PNG to write and load back. color_type and bit_depth go to png_set_IHDR as they are;
// palette_alpha counts only for palette pictures, where it adds a tRNS chunk.
struct PngCase {
  const char* name;
  int color_type;
  int bit_depth;
  bool palette_alpha;
};

// Without this, gtest would describe a failing case as a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& o, const PngCase& c) { return o << c.name; }

constexpr int W = 5, H = 3;  // odd width: rows of RGB pictures are not a multiple of 4 bytes

// The first and third entries differ in red and blue, so a loader that swaps the two channels is
// caught.
const png_color kPalette[3] = {{200, 10, 20}, {0, 255, 0}, {30, 40, 250}};
const png_byte kPaletteAlpha[2] = {0, 128};  // the third entry stays opaque

// Writes the fixture and returns the R, G, B, A pixels a loader must give.
std::vector<Rgba> write_fixture(const std::string& path, const PngCase& c) {
  FILE* f = fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, W, H, c.bit_depth, c.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency must be set before png_write_info, which writes the chunks that go
  // ahead of the pixel data.
  if (c.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, kPalette, 3);
    if (c.palette_alpha) png_set_tRNS(png, info, kPaletteAlpha, 2, nullptr);
  }
  png_write_info(png, info);
  // Grey and palette pictures both store one sample a pixel, a brightness or an index, so both end
  // up with 1 here.
  const int channels = c.color_type == PNG_COLOR_TYPE_RGB ? 3 : c.color_type == PNG_COLOR_TYPE_RGBA ? 4 : 1;
  // Holds for depths 8 and 16 only; a depth below 8 would give 0 and an empty row.
  const int bytes = c.bit_depth / 8;
  std::vector<Rgba> want;
  for (int y = 0; y < H; ++y) {
    std::vector<uint8_t> row(size_t(W) * channels * bytes);
    for (int x = 0; x < W; ++x) {
      Rgba px{};
      if (c.color_type == PNG_COLOR_TYPE_PALETTE) {
        // Indices run diagonally, so each row uses all three entries and starts on another one:
        // row 1 is 1, 2, 0, 1, 2.
        const int idx = (x + y) % 3;
        row[x] = uint8_t(idx);
        px = {kPalette[idx].red, kPalette[idx].green, kPalette[idx].blue,
              uint8_t(c.palette_alpha && idx < 2 ? kPaletteAlpha[idx] : 255)};
      } else {
        for (int ch = 0; ch < channels; ++ch) {
          // The sum may pass 255 and wraps: x=4, y=2, ch=3 gives 450, kept as 194. PNG stores
          // 16-bit samples high byte first, and the wanted pixel is the high byte alone, so a
          // loader that picks the low one shows 0x5A.
          const uint8_t hi = uint8_t(x * 50 + y * 20 + ch * 70), lo = 0x5A;
          row[(size_t(x) * channels + ch) * bytes] = hi;
          if (bytes == 2) row[(size_t(x) * channels + ch) * bytes + 1] = lo;
          if (channels == 1)
            px = {hi, hi, hi, 255};
          else
            px[ch] = hi;
        }
        // A picture without alpha must load as fully opaque.
        if (channels == 3) px[3] = 255;
      }
      want.push_back(px);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // png_init_io leaves the stream to its caller. Closing it also flushes the last bytes, so it has
  // to happen before a loader opens the path.
  fclose(f);
  return want;
}

class PngLoad : public ::testing::TestWithParam<PngCase> {
 protected:
  ScratchDir dir;
};

// One list of wanted pixels is checked against three layouts: B, G, R bytes, R, G, B, A bytes, and
// 32-bit words with alpha on top.
TEST_P(PngLoad, EveryLoaderGivesEightBitPixels) {
  const std::string path = dir.file("p.png");
  const std::vector<Rgba> want = write_fixture(path, GetParam());
  // 0 is the answer for a PNG, so the result must not be read as a bool.
  EXPECT_EQ(is_png(path.c_str()), 0);

  // The loader is told of 45 bytes (5 x 3 x 3); the 64 behind them only show an overrun. Rows
  // padded to 16 bytes would need 48 and hit them.
  std::vector<uint8_t> bgr(size_t(W) * H * 3 + 64, 0xEE);
  int w = 0, h = 0;
  ASSERT_EQ(get_png_bgr24_data(path.c_str(), bgr.data(), W * H * 3, &w, &h), W * H * 3);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(bgr[i * 3], want[i][2]) << i;
    EXPECT_EQ(bgr[i * 3 + 1], want[i][1]) << i;
    EXPECT_EQ(bgr[i * 3 + 2], want[i][0]) << i;
  }
  EXPECT_EQ(bgr[W * H * 3], 0xEE);

  std::vector<uint8_t> rgba(size_t(W) * H * 4 + 64, 0xEE);
  // This loader takes no capacity: the caller must bring width x height x 4 bytes, 60 here.
  // Success is 0, not a byte count.
  ASSERT_EQ(get_png_rgba_data(path.c_str(), rgba.data(), &w, &h), 0);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(0, memcmp(&rgba[i * 4], want[i].data(), 4)) << i;
  EXPECT_EQ(rgba[W * H * 4], 0xEE);

  // The loader allocates the pixels and the caller owns them, hence the free() at the end.
  _png_rgba_data_t rec{};
  ASSERT_EQ(get_png_rgba_data_to_file(path.c_str(), &rec), 0);
  ASSERT_NE(rec.data, nullptr);
  EXPECT_EQ(rec.width, uint32_t(W));
  EXPECT_EQ(rec.height, uint32_t(H));
  // Palette entry 2, opaque, is expected as 0xFF1E28FA: alpha, red, green, blue from the top byte
  // down.
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(rec.data[i],
              uint32_t(want[i][3]) << 24 | uint32_t(want[i][0]) << 16 | uint32_t(want[i][1]) << 8 | want[i][2]);
  free(rec.data);
}

// gtest accepts only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, PngLoad,
                         ::testing::Values(PngCase{"palette_with_transparency", PNG_COLOR_TYPE_PALETTE, 8, true},
                                           PngCase{"palette", PNG_COLOR_TYPE_PALETTE, 8, false},
                                           PngCase{"rgb", PNG_COLOR_TYPE_RGB, 8, false},
                                           PngCase{"rgba", PNG_COLOR_TYPE_RGBA, 8, false},
                                           PngCase{"grey", PNG_COLOR_TYPE_GRAY, 8, false},
                                           PngCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
                                           PngCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false}),
                         [](const ::testing::TestParamInfo<PngCase>& i) { return std::string(i.param.name); });

// A buffer of 44 bytes for a 45-byte picture gives 0, unlike the -1 of a file that cannot be
// loaded, and the size outputs keep their old values too.
TEST(PngLoadLimits, BufferOneByteShortWritesNothing) {
  ScratchDir dir;
  const std::string path = dir.file("p.png");
  write_fixture(path, {"rgb", PNG_COLOR_TYPE_RGB, 8, false});
  std::vector<uint8_t> bgr(size_t(W) * H * 3, 0xEE);
  int w = -7, h = -7;
  EXPECT_EQ(get_png_bgr24_data(path.c_str(), bgr.data(), W * H * 3 - 1, &w, &h), 0);
  EXPECT_EQ(w, -7);
  EXPECT_EQ(h, -7);
  EXPECT_TRUE(std::all_of(bgr.begin(), bgr.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(PngLoadLimits, RefusalsAndNonPictures) {
  ScratchDir dir;
  int w, h;
  uint8_t buf[16];
  EXPECT_EQ(get_png_bgr24_data(dir.file("missing.png").c_str(), buf, 16, &w, &h), -1);
  EXPECT_EQ(get_png_bgr24_data(nullptr, buf, 16, &w, &h), -1);
  EXPECT_EQ(get_png_bgr24_data("x", nullptr, 16, &w, &h), -1);
  const std::string text = dir.file("t.png"), tiny = dir.file("tiny.png");
  write_bytes(text, "not a png picture at all", 24);
  // Only the first half of the 8-byte PNG signature, so there is too little to compare.
  write_bytes(tiny, "\x89PNG", 4);
  EXPECT_EQ(get_png_bgr24_data(text.c_str(), buf, 16, &w, &h), -1);
  EXPECT_NE(is_png(text.c_str()), 0);
  EXPECT_EQ(is_png(tiny.c_str()), -1);
  EXPECT_EQ(is_png(dir.file("missing.png").c_str()), -1);
}

TEST(PngLoadLimits, ScaledLoaderTakesOnlyFullHd) {
  ScratchDir dir;
  const std::string small = dir.file("small.png"), full = dir.file("full.png");
  write_fixture(small, {"rgb", PNG_COLOR_TYPE_RGB, 8, false});
  std::vector<uint8_t> out(size_t(960) * 540 * 4, 0);
  // A 5 x 3 picture is refused although the output buffer is large enough: the size of the source
  // decides.
  EXPECT_EQ(get_png_rgba_data_with_scale(small.c_str(), out.data(), 960, 540), -1);
  ASSERT_TRUE(run_tool(
      "ffmpeg -hide_banner -y -f lavfi -i color=c=0x3366CC:size=1920x1080 -frames:v 1 -pix_fmt rgb24 " + full));
  ASSERT_EQ(get_png_rgba_data_with_scale(full.c_str(), out.data(), 960, 540), 0);
  // ffmpeg's colour source passes through YUV: a few levels off.
  EXPECT_NEAR(out[0], 0x33, 4);
  EXPECT_NEAR(out[1], 0x66, 4);
  EXPECT_NEAR(out[2], 0xCC, 4);
  EXPECT_EQ(out[3], 0xFF);
  // The blue byte of the last pixel, which shows that the scaled picture fills the buffer to its
  // end.
  EXPECT_NEAR(out[out.size() - 2], 0xCC, 4);
}

}  // namespace
