// Pixel converters on small hand-made pictures.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>

#include "picture_codecs.h"
#include "picture_fixture.h"

namespace {

TEST(PixelConvert, Nv12ToYuyvTakesChromaFromRowPairs) {
  // 4 x 2: luma 0..7, one chroma row of two pairs.
  const uint8_t nv12[12] = {0, 1, 2, 3, 4, 5, 6, 7, 100, 200, 101, 201};
  uint8_t yuyv[16] = {};
  // The result is the number of rows written.
  EXPECT_EQ(NV12_to_YUYV(4, 2, nv12, yuyv), 2);
  // Both rows carry the chroma 100, 200, 101, 201, because NV12 keeps one chroma row for two rows
  // of luma.
  const uint8_t want[16] = {0, 100, 1, 200, 2, 101, 3, 201, 4, 100, 5, 200, 6, 101, 7, 201};
  EXPECT_EQ(0, memcmp(yuyv, want, 16));
}

TEST(PixelConvert, PackedFramesToNv12InEveryByteOrder) {
  const int w = 4, h = 2;
  // Two YUYV frames; the second differs from the first.
  std::vector<uint8_t> yuyv(size_t(w) * h * 2 * 2);
  // The 32 values run from 1 to 94 without repeating, so a byte taken from the wrong place cannot
  // match by chance.
  for (size_t i = 0; i < yuyv.size(); ++i) yuyv[i] = uint8_t(i * 3 + 1);
  std::vector<uint8_t> a(size_t(w) * h * 3 / 2 * 2), b(a.size()), c(a.size());
  // The result is the number of frames, found from the byte count: 32 bytes at 16 for each 4 x 2
  // frame make 2.
  EXPECT_EQ(libyuv_cvtcolor_yuyv_to_nv12_v2(yuyv.data(), w, h, int(yuyv.size()), a.data()), 2);
  // Frame 0: luma from the Y positions, chroma from row 0.
  EXPECT_EQ(a[0], yuyv[0]);
  EXPECT_EQ(a[1], yuyv[2]);
  // Luma fills the first 8 bytes of the frame, so the first U and V land at 8 and 9.
  EXPECT_EQ(a[8], yuyv[1]);
  EXPECT_EQ(a[9], yuyv[3]);
  EXPECT_EQ(a[12], yuyv[16]);  // frame 1 starts after 12 bytes
  // The same frames in Y0 V Y1 U and Y0 Y1 U V order give the same NV12.
  std::vector<uint8_t> yvyu(yuyv), yyuv(yuyv);
  // Each group of four bytes holds two pixels as Y0 U Y1 V. Swapping bytes 1 and 3 gives the first
  // order, swapping bytes 1 and 2 the second.
  for (size_t g = 0; g < yuyv.size(); g += 4) {
    yvyu[g + 1] = yuyv[g + 3], yvyu[g + 3] = yuyv[g + 1];
    yyuv[g + 1] = yuyv[g + 2], yyuv[g + 2] = yuyv[g + 1];
  }
  EXPECT_EQ(libyuv_cvtcolor_yvyu_to_nv12(yvyu.data(), w, h, int(yvyu.size()), b.data()), 2);
  EXPECT_EQ(libyuv_cvtcolor_yyuv_to_nv12(yyuv.data(), w, h, int(yyuv.size()), c.data()), 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // A null source or a height of 0 counts as no frames.
  EXPECT_EQ(libyuv_cvtcolor_yuyv_to_nv12_v2(nullptr, w, h, 32, a.data()), 0);
  EXPECT_EQ(libyuv_cvtcolor_yvyu_to_nv12(yvyu.data(), w, 0, 32, a.data()), 0);
}

TEST(PixelConvert, LibyuvWrappersAndChromaSwap) {
  const int w = 8, h = 4;
  std::vector<uint8_t> yuyv(size_t(w) * h * 2);
  for (size_t i = 0; i < yuyv.size(); ++i) yuyv[i] = uint8_t(i * 5);
  std::vector<uint8_t> a(size_t(w) * h * 3 / 2), b(a.size()), ref(a.size());
  // The reference has its chroma right after w x h bytes of luma with the same stride, which is
  // the layout the wrapper has to produce.
  libyuv::YUY2ToNV12(yuyv.data(), w * 2, ref.data(), w, ref.data() + w * h, w, w, h);
  // The wrapper returns 0 here and also for a width of 0 or a null source, so the comparison of
  // the bytes is what proves the conversion.
  EXPECT_EQ(libyuv_cvtcolor_yuy2_to_nv12(yuyv.data(), w, h, a.data()), 0);
  EXPECT_EQ(a, ref);
  EXPECT_EQ(libyuv_cvtcolor_yuy2_to_nv12(yuyv.data(), 0, h, a.data()), 0);
  EXPECT_EQ(libyuv_cvtcolor_uyvy_to_nv12(nullptr, w, h, a.data()), 0);
  EXPECT_EQ(libyuv_cvtcolor_uyvy_to_nv12(yuyv.data(), w, h, a.data()), 0);

  // NV12 and NV21 differ in the order of each chroma pair, so NV12 input serves as well: luma must
  // stay and each pair must come out swapped. The result is the size in bytes, 48 for 8 x 4.
  EXPECT_EQ(libyuv_cvtcolor_nv21_to_nv12(ref.data(), w, h, b.data()), w * h * 3 / 2);
  EXPECT_EQ(0, memcmp(b.data(), ref.data(), size_t(w) * h));
  for (int i = 0; i < w * h / 4; ++i) {
    EXPECT_EQ(b[w * h + 2 * i], ref[w * h + 2 * i + 1]);
    EXPECT_EQ(b[w * h + 2 * i + 1], ref[w * h + 2 * i]);
  }
  EXPECT_EQ(libyuv_cvtcolor_nv21_to_nv12(nullptr, w, h, b.data()), 0);
}

TEST(PixelConvert, MjpegToNv12MatchesTheJpegDecoder) {
  ScratchDir dir;
  const std::string file = dir.file("f.jpg");
  // Needs ffmpeg on the PATH. The 4:2:0 format gives chroma planes of 32 x 24, which the offsets
  // below rely on.
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt yuvj420p " + file));
  std::vector<uint8_t> jpeg = read_bytes(file);
  std::vector<uint8_t> nv12(64 * 48 * 3 / 2);
  EXPECT_EQ(libyuv_cvtcolor_mjpeg_to_nv12(jpeg.data(), int(jpeg.size()), 64, 48, nv12.data()), 64 * 48 * 3 / 2);
  uint8_t* pic = nullptr;
  int w, h, size;
  uint32_t code;
  ASSERT_EQ(tjpeg_decoder_jpeg(jpeg.data(), int(jpeg.size()), &pic, &w, &h, &size, &code), 0);
  // The decoder's planar chroma against the converter's interleaved pairs.
  const uint8_t* cb = pic + 64 * 48;
  const uint8_t* cr = cb + 32 * 24;
  std::vector<uint8_t> planar_from_nv12(nv12.begin(), nv12.begin() + 64 * 48);
  // Takes the interleaved pairs apart, all Cb first and then all Cr, to match the decoder's plane
  // order.
  for (int i = 0; i < 32 * 24; ++i) planar_from_nv12.push_back(nv12[64 * 48 + 2 * i]);
  for (int i = 0; i < 32 * 24; ++i) planar_from_nv12.push_back(nv12[64 * 48 + 2 * i + 1]);
  // The two decoding paths may round differently, so close agreement is asked for and not equal
  // bytes.
  EXPECT_GT(psnr(planar_from_nv12.data(), pic, size_t(size)), 40.0);
  EXPECT_NE(cb[0], cr[0]);
  // The decoder allocated the picture, and the caller has to free it.
  free(pic);
  EXPECT_EQ(libyuv_cvtcolor_mjpeg_to_nv12(nullptr, 10, 64, 48, nv12.data()), 0);
}

TEST(PixelConvert, RainbowBandsAndRaw16) {
  // 750 rows reach beyond row 699, the end of the last colour band, so the return to red at row
  // 700 is covered.
  const int width = 3, rows = 750;
  std::vector<uint8_t> rgb(size_t(width) * rows * 3);
  EXPECT_EQ(genRGB24Data(rgb.data(), rows, width), rows);
  // Packs a row's first pixel in memory order, so the first byte becomes the highest and 0xFF0000
  // means red comes first.
  auto at = [&](int row) {
    return uint32_t(rgb[size_t(row) * width * 3]) << 16 | rgb[size_t(row) * width * 3 + 1] << 8 |
           rgb[size_t(row) * width * 3 + 2];
  };
  EXPECT_EQ(at(0), 0xFF0000u);
  EXPECT_EQ(at(150), 0xFFA500u);
  EXPECT_EQ(at(699), 0x8B00FFu);
  EXPECT_EQ(at(700), 0xFF0000u);

  const uint8_t src[8] = {0x01, 0x02, 0x04, 0x80, 0x10, 0x20, 0x40, 0x08};
  uint8_t dst[4] = {};
  EXPECT_EQ(raw16_to_raw8(2, 1, src, dst), 1);
  // The source bytes are single bits, so each result shows what it was made from: 0x03 from 0x01
  // and 0x02, 0x06 from 0x02 and 0x04. The fourth byte of each group, 0x80 and 0x08, leaves no
  // trace.
  const uint8_t want[4] = {0x03, 0x06, 0x30, 0x60};
  EXPECT_EQ(0, memcmp(dst, want, 4));
}

}  // namespace
