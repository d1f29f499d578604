// PNG decoding with libpng. Every picture is read as 8-bit R, G, B, A rows:
// libpng strips 16-bit samples, expands palettes, grey and transparency, and
// adds an opaque alpha where the picture has none.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "avlog.h"
#include "contained.h"
#include "picture_codecs.h"
#include "regular_file.h"

namespace {

// Pictures larger than this on a side are refused before anything is allocated.
constexpr png_uint_32 kMaxSide = 16384;

struct Rgba {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // R, G, B, A
};

// Where libpng reads a picture from: a file or bytes already read.
struct Bytes {
  const uint8_t* at;
  size_t left;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* b = static_cast<Bytes*>(png_get_io_ptr(png));
  if (n > b->left) png_error(png, "the picture ends early");
  memcpy(out, b->at, n);
  b->at += n;
  b->left -= n;
}

// Reads a whole PNG as R, G, B, A from `file` or, without one, from `bytes`;
// false on an unreadable picture.
bool read_rgba(FILE* file, Bytes* bytes, Rgba* out) {
  png_structp png = png_create_read_struct("1.6.37", nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (file)
    png_init_io(png, file);
  else
    png_set_read_fn(png, bytes, readBytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
  out->width = w;
  out->height = h;
  // A picture this memory cannot take fails as a libpng error would.
  bool allocated = true;
  try {
    out->pixels.assign(size_t(w) * h * 4, 0);
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) png_error(png, "no memory for the picture");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->pixels.data() + size_t(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Opens and reads path with the loader's log lines.
bool load(const char* path, Rgba* out) {
  FILE* f = fopen_regular_file(path);
  if (!f) {
    avPrintf(" %s open failed\r\n", path);
    return false;
  }
  avPrintf("%s open OK\r\n", path);
  const bool ok = read_rgba(f, nullptr, out);
  fclose(f);
  return ok;
}

// The picture as B, G, R bytes into buf when it fits (sizes set): the byte
// count, 0 when it does not fit.
int toBgr24(const char* name, const Rgba& pic, uint8_t* buf, int capacity, int* width, int* height) {
  int result = 0;
  const size_t need = size_t(pic.width) * pic.height * 3;
  if (capacity >= 0 && size_t(capacity) >= need) {
    const uint8_t* s = pic.pixels.data();
    for (size_t i = 0; i < size_t(pic.width) * pic.height; ++i, s += 4) {
      buf[i * 3] = s[2];
      buf[i * 3 + 1] = s[1];
      buf[i * 3 + 2] = s[0];
    }
    *width = int(pic.width);
    *height = int(pic.height);
    result = int(need);
  }
  avPrintf("%s load finish, width = %d, height = %d\n", name, int(pic.width), int(pic.height));
  return result;
}

}  // namespace

int is_png(const char* path) {
  if (!path) return -1;
  FILE* f = fopen_regular_file(path);
  if (!f) return -1;
  png_byte sig[8];
  const size_t n = fread(sig, 1, sizeof sig, f);
  fclose(f);
  if (n != sizeof sig) return -1;
  return png_sig_cmp(sig, 0, sizeof sig);
}

int get_png_bgr24_data(const char* path, uint8_t* buf, int capacity, int* width, int* height) {
  if (!path || !buf || !width || !height) return -1;
  Rgba pic;
  if (!load(path, &pic)) return -1;
  return toBgr24(path, pic, buf, capacity, width, height);
}

int png_bgr24_from_memory(const char* name, const uint8_t* png, size_t size, uint8_t* buf, int capacity, int* width,
                          int* height) {
  if (!name || !png || !buf || !width || !height) return -1;
  Rgba pic;
  Bytes bytes{png, size};
  if (!read_rgba(nullptr, &bytes, &pic)) return -1;
  return toBgr24(name, pic, buf, capacity, width, height);
}

int get_png_rgba_data_to_file(const char* path, _png_rgba_data_t* out) {
  if (!path || !out) return -1;
  Rgba pic;
  if (!load(path, &pic)) return -1;
  uint32_t* px = static_cast<uint32_t*>(malloc(size_t(pic.width) * pic.height * 4 + 1));
  if (!px) {
    printf("malloc err\r\n");
    return -1;
  }
  const uint8_t* s = pic.pixels.data();
  for (size_t i = 0; i < size_t(pic.width) * pic.height; ++i, s += 4)
    px[i] = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
  out->width = pic.width;
  out->height = pic.height;
  out->data = px;
  printf("%s load finish, width = %d, height = %d\n", path, int(pic.width), int(pic.height));
  return 0;
}

int get_png_rgba_data(const char* path, uint8_t* dst, int* width, int* height) {
  if (!path || !dst || !width || !height) return -1;
  Rgba pic;
  if (!load(path, &pic)) return -1;
  memcpy(dst, pic.pixels.data(), pic.pixels.size());
  *width = int(pic.width);
  *height = int(pic.height);
  return 0;
}

int get_png_rgba_data_with_scale(const char* path, uint8_t* dst, int width, int height) {
  if (!path || !dst || width <= 0 || height <= 0) return -1;
  return kv_contained("get_png_rgba_data_with_scale", -1, [&] {
    Rgba pic;
    if (!load(path, &pic)) return -1;
    // Only a full-HD picture is taken; anything else would not fit the scratch picture.
    if (pic.width != 1920 || pic.height != 1080) return -1;
    cv::Mat src(1080, 1920, CV_8UC4, pic.pixels.data());
    cv::Mat out(height, width, CV_8UC4, dst);
    cv::resize(src, out, out.size(), 0, 0, cv::INTER_NEAREST);
    return 0;
  });
}
