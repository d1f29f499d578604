// The size a picture file claims in its header, read without decoding it:
// BMP, PNG and JPEG, told by their content. Decoders allocate what the header
// claims before they find out whether the data is there, so a damaged file
// that claims a huge picture is refused by this size first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class PictureFormat { Unknown, Bmp, Png, Jpeg };

struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;
  int64_t width = 0, height = 0;  // as claimed; a BMP stored top-down counts its rows positive
  int64_t pixels() const { return width * height; }
};

// The header at the start of bytes (a JPEG's frame header may follow other
// segments); false when no size was found.
bool picture_header_read(const uint8_t* bytes, size_t length, PictureHeader* out);

// What a decode may take: pictures of at most max_bytes in the form they are
// decoded into (half_bytes_per_pixel: 6 for B, G, R, 3 for NV12) and, when
// max_width is not 0, no larger than max_width x max_height.
struct PictureBound {
  uint64_t max_bytes;
  int half_bytes_per_pixel;
  int max_width = 0, max_height = 0;
};
// True when the claimed size fits; false with one line naming the file.
bool picture_claim_fits(const char* path, const PictureHeader& header, const PictureBound& bound);
// The largest picture file read: a 3840 x 2160 picture of 4 bytes a pixel
// stored as it is (BMP, a PNG without compression) with room to spare.
constexpr size_t kPictureFileMaxBytes = size_t(64) << 20;
// The whole picture file in `bytes`, read from one descriptor (regular_file.h),
// so that the picture decoded is the one whose claim was checked: true when
// its header claims a size that fits. False, bytes empty, for a file that is
// no regular file or cannot be read (nothing said: its reader reports that
// as it always has), one larger than kPictureFileMaxBytes, one without a BMP,
// PNG or JPEG header and one whose claim does not fit (one line each).
bool picture_file_read(const char* path, const PictureBound& bound, std::vector<uint8_t>* bytes);
