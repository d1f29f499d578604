// The size a picture file claims in its header, read without decoding it:
// BMP, PNG and JPEG, told by their content. Decoders allocate what the header
// claims before they find out whether the data is there, so a damaged file
// that claims a huge picture is refused by this size first.
#pragma once
#include <cstddef>
#include <cstdint>

enum class PictureFormat { Unknown, Bmp, Png, Jpeg };

struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;
  int64_t width = 0, height = 0;  // as claimed; a BMP stored top-down counts its rows positive
  int64_t pixels() const { return width * height; }
};

// The header at the start of bytes (a JPEG's frame header may follow other
// segments); false when no size was found.
bool picture_header_read(const uint8_t* bytes, size_t length, PictureHeader* out);
// The same from the first megabyte of a file.
bool picture_header_of_file(const char* path, PictureHeader* out);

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
// The file's claim, as above; false with one line for a file without a BMP,
// PNG or JPEG header. True for a file that cannot be opened: its decoder
// reports that as it always has.
bool picture_file_fits(const char* path, const PictureBound& bound);
