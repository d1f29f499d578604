// Picture frames for the screens' benchmarks: packed RGB, one of two patterns
// (`which` 0 or 1) that differ in every pixel, so that each refresh with the
// other one shows a change everywhere.
#pragma once
#include <cstddef>
#include <vector>

inline std::vector<unsigned char> rgbFrame(int width, int height, int which) {
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(which ? 40 + x % 64 : 200 + y % 32);
      p[1] = static_cast<unsigned char>((x + y) % 96);
      p[2] = static_cast<unsigned char>(which ? 200 + y % 32 : 40 + x % 64);
    }
  return rgb;
}
