/*
 * Works on pictures in plain memory: lays one NV12 picture into another, writes a captioned
 * picture as NV12, keys green out of a foreground and reads BMP files. An NV12 frame here is a
 * full luma plane directly followed by a half-height plane of interleaved Cb, Cr bytes, both with
 * rows as long as the width. The key goes from NV12 to BGR and back through rkrga, while the
 * caption goes through OpenCV and i420_to_nv12. No state is kept between calls.
 */
#include "image_compose.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "contained.h"
#include "picture_header.h"
#include "picture_read.h"
#include "regular_file.h"
#include "rkrga.h"

namespace {

// Puts the first character in the lowest byte: 'N', 'V', '1', '2' gives 0x3231564E. The casts to
// uint8_t stop a negative char from spreading its sign bit.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kNV12 = fourcc('N', 'V', '1', '2'), kBGR3 = fourcc('B', 'G', 'R', '3');

int place(uint8_t* dst, const uint8_t* pic, int dst_width, int dst_height, const _image_rect* rect) {
  if (!rect || !dst || !pic || dst_width <= 0 || dst_height <= 0) return -1;
  const _image_rect r = *rect;
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0) return -1;
  if (r.x >= dst_width || r.y >= dst_height) return -1;
  // x is already known to be less than dst_width, so the subtraction stays positive, where x +
  // width could overflow. At x 1800 in a 1920-wide frame, a 200-wide picture is cut to 120
  // columns, while its rows are still stepped by 200.
  const int cw = std::min(r.width, dst_width - r.x);
  const int ch = std::min(r.height, dst_height - r.y);
  for (int i = 0; i < ch; ++i) memcpy(dst + size_t(r.y + i) * dst_width + r.x, pic + size_t(i) * r.width, size_t(cw));
  // Uses the full height, not the cut one: the picture's chroma starts after all its luma rows,
  // even those not copied.
  const uint8_t* pic_uv = pic + size_t(r.width) * r.height;
  uint8_t* dst_uv = dst + size_t(dst_width) * dst_height;
  // A chroma row has one byte per luma column, so x serves as the byte offset unchanged; an odd x
  // would start on a Cr byte and swap the two colours.
  for (int i = 0; i < ch / 2; ++i)
    memcpy(dst_uv + size_t(r.y / 2 + i) * dst_width + r.x, pic_uv + size_t(i) * r.width, size_t(cw));
  return 1;
}

}  // namespace

int image_pip_4_nv12(uint8_t* dst, const uint8_t* picture, int dst_width, int dst_height, const _image_rect* rect) {
  return place(dst, picture, dst_width, dst_height, rect);
}

int image_pip_4_nv12_v2(uint8_t* dst, const uint8_t* picture, int dst_width, int dst_height, const _image_rect* rect) {
  return place(dst, picture, dst_width, dst_height, rect);
}

int i420_to_nv12(const uint8_t* src, uint8_t* dst, int width, int height) {
  // A 4 x 2 picture has 8 luma bytes and 2 bytes each of Cb and Cr, so 2 pairs are written and
  // returned. src and dst must not overlap.
  const size_t luma = size_t(width) * height, quarter = size_t(width / 2) * (height / 2);
  memcpy(dst, src, luma);
  const uint8_t* cb = src + luma;
  const uint8_t* cr = cb + quarter;
  uint8_t* uv = dst + luma;
  for (size_t i = 0; i < quarter; ++i) {
    uv[2 * i] = cb[i];
    uv[2 * i + 1] = cr[i];
  }
  return int(quarter);
}

int image_add_osd(const char* path, const char* caption, uint8_t* dst) {
  return kv_contained("image_add_osd", 0, [&] {
    // dst takes a frame of the output at most.
    constexpr PictureBound kOutputFrame{1920 * 1080 * 3 / 2, 3, 1920, 1080};
    cv::Mat pic = path ? picture_read_bgr(path, kOutputFrame) : cv::Mat();
    if (pic.empty()) {
      printf("==========wyl %s,%d  cannot find logo pic %s!!----------------\n", "image_add_osd", __LINE__,
             path ? path : "");
      return 0;
    }
    // The OR has its lowest bit set when either side is odd, as with 641 x 480.
    if ((pic.cols | pic.rows) & 1) return 0;  // planar 4:2:0 needs even sizes
    // The point is the left end of the text's baseline. The caption is drawn while the picture is
    // still BGR, so that the conversion below carries it into all planes.
    if (caption && *caption)
      cv::putText(pic, caption, cv::Point(30, pic.rows - 30), 0, 1.0, cv::Scalar(255, 255, 255), 4, 8);
    if (!dst) return 0;
    cv::Mat i420;
    // OpenCV returns the three planes back to back in one block, the layout i420_to_nv12 expects.
    cv::cvtColor(pic, i420, cv::COLOR_BGR2YUV_I420);
    i420_to_nv12(i420.data, dst, pic.cols, pic.rows);
    // The number of bytes written, 3,110,400 for 1920 x 1080.
    return pic.cols * pic.rows * 3 / 2;
  });
}

namespace {

// Composes in a BGR copy and writes to background after the last conversion has succeeded, so a
// failure on the way leaves it as it was.
void chromaKey(uint8_t* background, int bg_width, int bg_height, const uint8_t* foreground, int fg_width, int fg_height,
               const _image_rect* rect) {
  if (!background || !foreground || !rect || bg_width <= 0 || bg_height <= 0 || fg_width <= 0 || fg_height <= 0) return;
  const int x = rect->x, y = rect->y;
  if (x < 0 || y < 0 || x >= bg_width || y >= bg_height) return;
  std::vector<uint8_t> bg(size_t(bg_width) * bg_height * 3), fg(size_t(fg_width) * fg_height * 3);
  if (rkrga_simple_cvtcolor_image(background, bg.data(), bg_width, bg_height, kNV12, kBGR3) != 1) return;
  if (rkrga_simple_cvtcolor_image(const_cast<uint8_t*>(foreground), fg.data(), fg_width, fg_height, kNV12, kBGR3) != 1)
    return;
  cv::Mat fg_mat(fg_height, fg_width, CV_8UC3, fg.data()), hsv, green;
  cv::cvtColor(fg_mat, hsv, cv::COLOR_BGR2HSV);
  // OpenCV stores 8-bit hue in half degrees, so 35 to 77 means 70 to 154 degrees. Pure green (hue
  // 60, saturation and value 255) is masked out; white, with saturation 0, is kept.
  cv::inRange(hsv, cv::Scalar(35, 43, 46), cv::Scalar(77, 255, 255), green);
  // 2x2 blocks of the background that got a foreground pixel: only they are
  // written back, so that the rest keeps its exact NV12 values.
  const int bw = (bg_width + 1) / 2;
  // Sizes are rounded up so that an odd last column or row has a block too. Pixel (5, 3) belongs
  // to block (2, 1).
  std::vector<uint8_t> touched(size_t(bw) * ((bg_height + 1) / 2), 0);
  bool any = false;
  for (int r = 0; r < fg_height && y + r < bg_height; ++r) {
    for (int c = 0; c < fg_width && x + c < bg_width; ++c) {
      if (green.at<uint8_t>(r, c)) continue;
      memcpy(&bg[(size_t(y + r) * bg_width + (x + c)) * 3], &fg[(size_t(r) * fg_width + c) * 3], 3);
      touched[size_t((y + r) / 2) * bw + (x + c) / 2] = 1;
      any = true;
    }
  }
  if (!any) return;
  std::vector<uint8_t> keyed(size_t(bg_width) * bg_height * 3 / 2);
  // Converts the whole picture, though the way to BGR and back is not exact; that is why just the
  // touched blocks are taken from the result.
  if (rkrga_simple_cvtcolor_image(bg.data(), keyed.data(), bg_width, bg_height, kBGR3, kNV12) != 1) return;
  uint8_t* uv = background + size_t(bg_width) * bg_height;
  const uint8_t* kuv = keyed.data() + size_t(bg_width) * bg_height;
  for (int row = 0; row < bg_height; ++row)
    for (int col = 0; col < bg_width; ++col) {
      // A block is copied whole because its four pixels share one Cb, Cr pair.
      if (!touched[size_t(row / 2) * bw + col / 2]) continue;
      background[size_t(row) * bg_width + col] = keyed[size_t(row) * bg_width + col];
      // One chroma row serves two luma rows, so it is copied on the even ones. Columns 4 and 5
      // carry the Cb and Cr bytes of block column 2.
      if ((row & 1) == 0) uv[size_t(row / 2) * bg_width + col] = kuv[size_t(row / 2) * bg_width + col];
    }
}

// The largest picture taken: a side of at most 16384 pixels.
constexpr int64_t kBmpLargestSide = 16384;
constexpr size_t kBmpHeaderBytes = 54;  // the file header and a BITMAPINFOHEADER

cv::Mat readBmp(const char* path) {
  // Opened only as a regular file: a FIFO under the name would hold the read
  // until a writer came, a device never end. The header is read first, then
  // the rows it claims and no more: at most what the largest picture taken
  // holds, and never more than the file has.
  std::unique_ptr<FILE, int (*)(FILE*)> in(path ? fopen_regular_file(path) : nullptr, fclose);
  uint8_t head[kBmpHeaderBytes];
  const size_t got = in ? fread(head, 1, sizeof head, in.get()) : 0;
  if (got < 2 || head[0] != 'B' || head[1] != 'M') {
    fprintf(stderr, "the file is not a bmp file!\n");
    return cv::Mat();
  }
  if (got < kBmpHeaderBytes) return cv::Mat();
  // Builds the value byte by byte, so neither alignment nor the host's byte order matters. The top
  // byte is widened first, as shifting it as an int could reach the sign bit.
  auto le32 = [&](size_t at) {
    return uint32_t(head[at]) | head[at + 1] << 8 | head[at + 2] << 16 | uint32_t(head[at + 3]) << 24;
  };
  auto le16 = [&](size_t at) { return uint32_t(head[at]) | head[at + 1] << 8; };
  const uint32_t offset = le32(10);
  const int32_t width = int32_t(le32(18));
  const int32_t stored_height = int32_t(le32(22));
  const uint32_t bpp = le16(28);
  if (bpp != 8 && bpp != 24) return cv::Mat();
  // Negative heights store rows top-down; absurd sizes are refused.
  const bool top_down = stored_height < 0;
  // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
  const int64_t height = top_down ? -int64_t(stored_height) : stored_height;
  if (width <= 0 || height <= 0 || width > kBmpLargestSide || height > kBmpLargestSide) return cv::Mat();
  const size_t row_bytes = size_t(width) * (bpp / 8);
  // A 24-bit row of 5 pixels has 15 bytes and takes 16 in the file.
  const size_t stride = (row_bytes + 3) & ~size_t(3);  // rows are padded to 4 bytes
  const size_t rows_bytes = stride * size_t(height);
  struct stat st;
  // Checked before the rows are allocated, and summed in 64 bits so that a huge offset cannot wrap
  // round and pass.
  if (fstat(fileno(in.get()), &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) < uint64_t(offset) + rows_bytes)
    return cv::Mat();
  std::vector<uint8_t> rows(rows_bytes);
  // A file cut short since its size was taken is refused as a short one is.
  if (fseek(in.get(), long(offset), SEEK_SET) != 0 || fread(rows.data(), 1, rows.size(), in.get()) != rows.size())
    return cv::Mat();
  cv::Mat out(int(height), width, bpp == 8 ? CV_8UC1 : CV_8UC3);
  for (int64_t r = 0; r < height; ++r) {
    // For a bottom-up file of 3 rows, output row 0 comes from stored row 2. Padding is left
    // behind, as just row_bytes are copied.
    const int64_t src_row = top_down ? r : height - 1 - r;
    memcpy(out.ptr(int(r)), &rows[size_t(src_row) * stride], row_bytes);
  }
  return out;
}

}  // namespace

void image_chrome_key_process_v1(uint8_t* background, int bg_width, int bg_height, const uint8_t* foreground,
                                 int fg_width, int fg_height, const _image_rect* rect) {
  kv_contained("image_chrome_key_process_v1",
               [&] { chromaKey(background, bg_width, bg_height, foreground, fg_width, fg_height, rect); });
}

cv::Mat image_read_BMP(const char* path) {
  return kv_contained("image_read_BMP", cv::Mat(), [path] { return readBmp(path); });
}
