// The still-picture loader on damaged BMP, PNG and JPEG files: a small valid
// picture of each kind, its bytes changed by the input (XOR, so an input of
// zeros leaves the picture whole) and cut short, read as raw pixels in both
// forms and shown. Nothing may escape or allocate beyond the bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "fourcc.h"
#include "still_pictures.h"

namespace {

const char* const kExtensions[3] = {".bmp", ".png", ".jpg"};
std::vector<uint8_t> g_templates[3];
std::string g_dir;
std::vector<unsigned char> g_buffer(1920 * 1080 * 3);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/still_pictures_fuzz.XXXXXX";
  if (!mkdtemp(dir)) abort();
  g_dir = dir;
  cv::Mat picture(16, 24, CV_8UC3);
  cv::randu(picture, 0, 255);
  for (int i = 0; i < 3; ++i) cv::imencode(kExtensions[i], picture, g_templates[i]);
  atexit([] {
    for (const char* e : kExtensions) unlink((g_dir + "/p" + e).c_str());
    rmdir(g_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int kind = data[0] % 3;
  std::vector<uint8_t> file = g_templates[kind];
  for (size_t i = 2; i < size && i - 2 < file.size(); ++i) file[i - 2] ^= data[i];
  if (data[1] != 0) file.resize(file.size() * data[1] / 256);  // 0: whole
  std::string path = g_dir + "/p" + kExtensions[kind];
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);

  int w = 0, h = 0;
  for (uint32_t fourcc : {FOURCC_BGR3, FOURCC_NV12})
    kovavesk_picture_get_raw_data(path.data(), g_buffer.data(), int(g_buffer.size()), &w, &h, int(fourcc));
  kovavesk_picture_display_start(path.data());
  kovavesk_picture_display_stop();
  return 0;
}
