// The engine's picture reads load OpenCV's image codecs only when the first
// picture is read: a process linking the engine starts without them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image_compose.h"
#include "mapped_libraries.h"

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A 24-bit BMP of w x h pixels, all of one B, G, R colour.
std::vector<uint8_t> flatBmp(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3), size = 54 + stride * size_t(h);
  std::vector<uint8_t> f(size, 0);
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 2, uint32_t(size));
  put32(f, 10, 54);
  put32(f, 14, 40);
  put32(f, 18, uint32_t(w));
  put32(f, 22, uint32_t(h));
  put16(f, 26, 1);
  put16(f, 28, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[54 + size_t(y) * stride + size_t(x) * 3];
      p[0] = b, p[1] = g, p[2] = r;
    }
  return f;
}

TEST(PictureRead, ImageCodecsAreLoadedByTheFirstReadNotAtStart) {
  EXPECT_TRUE(library_mapped("libcastkit.so"));
  EXPECT_FALSE(library_mapped("libopencv_imgcodecs")) << "loaded with the engine";
  const std::string path = testing::TempDir() + "picture_read_test.bmp";
  const std::vector<uint8_t> bmp = flatBmp(16, 8, 255, 255, 255);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));

  std::vector<uint8_t> nv12(16 * 8 * 3 / 2, 0);
  EXPECT_EQ(image_add_osd(path.c_str(), "", nv12.data()), 16 * 8 * 3 / 2);
  EXPECT_TRUE(library_mapped("libopencv_imgcodecs"));
  EXPECT_TRUE(library_mapped("libcastkit_imread.so"));
  EXPECT_NEAR(nv12[0], 235, 2) << "white luma (limited range)";
  EXPECT_NEAR(nv12[16 * 8], 128, 2) << "neutral chroma";
  EXPECT_EQ(image_add_osd((path + ".missing").c_str(), "", nv12.data()), 0);
  std::remove(path.c_str());
}

}  // namespace
