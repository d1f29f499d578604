#include "picture_header.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "regular_file.h"

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

// "BM", the file header, then the information header: its size, and the
// width and height as 16-bit fields in the old 12-byte form, else 32-bit
// (a negative height: rows stored top-down).
bool readBmp(const uint8_t* b, size_t n, PictureHeader* out) {
  if (n < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t info = le32(b + 14);
  if (info == 12) {
    *out = {PictureFormat::Bmp, int64_t(le16(b + 18)), int64_t(le16(b + 20))};
    return true;
  }
  const int32_t width = int32_t(le32(b + 18)), height = int32_t(le32(b + 22));
  *out = {PictureFormat::Bmp, int64_t(width), height < 0 ? -int64_t(height) : int64_t(height)};
  return true;
}

// The signature, then the IHDR chunk: width and height first.
bool readPng(const uint8_t* b, size_t n, PictureHeader* out) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n < 24 || memcmp(b, kSignature, 8) != 0 || memcmp(b + 12, "IHDR", 4) != 0) return false;
  *out = {PictureFormat::Png, int64_t(be32(b + 16)), int64_t(be32(b + 20))};
  return true;
}

bool isFrameHeader(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// SOI, then segments up to the first frame header (SOFn: precision, height,
// width). Bytes between segments and fill bytes are passed over as the
// decoder does; a scan or the end before a frame header finds nothing.
bool readJpeg(const uint8_t* b, size_t n, PictureHeader* out) {
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  size_t i = 2;
  while (i < n) {
    if (b[i] != 0xFF) {
      ++i;
      continue;
    }
    while (i < n && b[i] == 0xFF) ++i;
    if (i >= n) return false;
    const uint8_t marker = b[i++];
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA || i + 2 > n) return false;
    const uint32_t length = be16(b + i);
    if (isFrameHeader(marker)) {
      if (length < 7 || i + 7 > n) return false;
      *out = {PictureFormat::Jpeg, int64_t(be16(b + i + 5)), int64_t(be16(b + i + 3))};
      return true;
    }
    if (length < 2) return false;
    i += length;
  }
  return false;
}

}  // namespace

bool picture_header_read(const uint8_t* bytes, size_t length, PictureHeader* out) {
  if (!bytes || !out) return false;
  return readBmp(bytes, length, out) || readPng(bytes, length, out) || readJpeg(bytes, length, out);
}

bool picture_claim_fits(const char* path, const PictureHeader& h, const PictureBound& bound) {
  constexpr int64_t kLargest = 1 << 20;  // a side no decode here takes; keeps the product small
  const bool sized = h.width > 0 && h.height > 0 && h.width <= kLargest && h.height <= kLargest &&
                     (bound.max_width == 0 || (h.width <= bound.max_width && h.height <= bound.max_height));
  if (sized && uint64_t(h.pixels()) * uint64_t(bound.half_bytes_per_pixel) / 2 <= bound.max_bytes) return true;
  printf("picture %s refused: its header claims %lldx%lld, beyond %llu bytes", path ? path : "",
         static_cast<long long>(h.width), static_cast<long long>(h.height),
         static_cast<unsigned long long>(bound.max_bytes));
  if (bound.max_width != 0) printf(" or %dx%d", bound.max_width, bound.max_height);
  printf("\n");
  return false;
}

bool picture_file_read(const char* path, const PictureBound& bound, std::vector<uint8_t>* bytes) {
  if (!bytes) return false;
  if (!read_regular_file(path, kPictureFileMaxBytes, bytes)) {
    if (path && is_regular_file(path))
      printf("picture %s refused: unreadable or larger than %zu bytes\n", path, kPictureFileMaxBytes);
    return false;
  }
  PictureHeader h;
  bool fits = picture_header_read(bytes->data(), bytes->size(), &h);
  if (!fits)
    printf("picture %s refused: no BMP, PNG or JPEG header with a size\n", path);
  else
    fits = picture_claim_fits(path, h, bound);
  if (!fits) std::vector<uint8_t>().swap(*bytes);
  return fits;
}
