#include "still_pictures.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "contained.h"
#include "engine_thread.h"
#include "fourcc.h"
#include "hdmitx_display.h"
#include "image_compose.h"
#include "picture_codecs.h"
#include "picture_header.h"
#include "picture_read.h"
#include "rkrga.h"
#include "systick.h"

namespace {

constexpr int kMaxWidth = 1920, kMaxHeight = 1080;
constexpr int kWorkFrameBytes = kMaxWidth * kMaxHeight * 3 / 2;
constexpr int kBgrScratchBytes = kMaxWidth * kMaxHeight * 3;
constexpr uint32_t FOURCC_422P = kv_fourcc('4', '2', '2', 'P');

// Start, stop and raw reads come from the UI process's threads at once: one
// at a time, so a start never meets the thread or the frame of another.
std::mutex g_control;
// The picture size, read without the lock: both halves in one word, so a
// reader never gets the width of one picture with the height of another.
std::atomic<uint64_t> g_picture_size{0};
int g_output_width = 0, g_output_height = 0;
std::vector<uint8_t> g_output_frame;
std::atomic<uint8_t> g_run{0};
SysWake g_stop_wake;  // a stop ends the thread's wait between two pushes
EngineThread g_thread;

void setPictureSize(int w, int h) { g_picture_size.store(uint64_t(uint32_t(w)) << 32 | uint32_t(h)); }
int pictureWidth() { return int(uint32_t(g_picture_size.load() >> 32)); }
int pictureHeight() { return int(uint32_t(g_picture_size.load())); }

enum class Kind { None, Bmp, Jpeg, Png };

Kind kindOf(const char* path) {
  if (std::strstr(path, ".bmp")) return Kind::Bmp;
  if (std::strstr(path, ".jpg") || std::strstr(path, ".jpeg")) return Kind::Jpeg;
  if (std::strstr(path, ".png")) return Kind::Png;
  return Kind::None;
}

bool even(int w, int h) { return w > 0 && h > 0 && w % 2 == 0 && h % 2 == 0; }
size_t nv12Bytes(int w, int h) { return size_t(w) * size_t(h) * 3 / 2; }

// What a read may decode (picture_header.h): the work frame, the PNG
// scratch picture, a frame of the output, or the caller's buffer.
constexpr int kBgrHalves = 6, kNv12Halves = 3;
constexpr PictureBound kWorkFrame{kWorkFrameBytes, kNv12Halves};
constexpr PictureBound kBgrScratch{kBgrScratchBytes, kBgrHalves};
constexpr PictureBound kOutputFrame{kWorkFrameBytes, kNv12Halves, kMaxWidth, kMaxHeight};
PictureBound callerBuffer(int capacity, int halves, int max_width = 0, int max_height = 0) {
  return PictureBound{capacity > 0 ? uint64_t(capacity) : 0, halves, max_width, max_height};
}

// The picture as 8-bit B, G, R; empty when unreadable or refused by bound.
cv::Mat readBgr(const char* path, const PictureBound& bound) {
  cv::Mat picture = picture_read_bgr(path, bound);
  if (!picture.empty() && picture.type() != CV_8UC3) picture.release();
  return picture;
}

// B, G, R (even size) to NV12 in dst, which holds w*h*3/2 bytes.
void bgrToNv12(const cv::Mat& bgr, uint8_t* dst) {
  cv::Mat i420;
  cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
  i420_to_nv12(i420.data, dst, bgr.cols, bgr.rows);
}

// A JPEG file decoded: the planar picture with its layout; picture null on failure.
struct DecodedJpeg {
  uint8_t* picture = nullptr;
  int width = 0, height = 0, size = 0;
  uint32_t fourcc = 0;
  ~DecodedJpeg() { std::free(picture); }
};

// Every picture file is read once (picture_file_read): the bytes whose
// header claim was checked are the ones decoded, and the name is never
// opened again (by then it may name a FIFO, which would hold the decoder and
// every caller waiting for the module).
bool decodeJpeg(const char* path, const PictureBound& bound, DecodedJpeg* out) {
  std::printf("===================================wyl==============\n");
  std::vector<uint8_t> file;
  if (!picture_file_read(path, bound, &file)) return false;
  const int rc = tjpeg_decoder_jpeg(file.data(), int(file.size()), &out->picture, &out->width, &out->height, &out->size,
                                    &out->fourcc);
  return rc == 0 && out->picture;
}

// A PNG file decoded as B, G, R into buf (get_png_bgr24_data's results).
int decodePng(const char* path, const PictureBound& bound, uint8_t* buf, int capacity, int* width, int* height) {
  std::vector<uint8_t> file;
  if (!picture_file_read(path, bound, &file)) return -1;
  return png_bgr24_from_memory(path, file.data(), file.size(), buf, capacity, width, height);
}

bool convertible(uint32_t fourcc) { return fourcc == FOURCC_422P || fourcc == FOURCC_YU12 || fourcc == FOURCC_BGR3; }

void printDecoded(const DecodedJpeg& j) {
  std::printf("===================================wyl2:%c%c%c%c-(%d,%d)==============\n", char(j.fourcc & 0xff),
              char(j.fourcc >> 8 & 0xff), char(j.fourcc >> 16 & 0xff), char(j.fourcc >> 24 & 0xff), j.width, j.height);
}

// Decodes the picture into work (NV12, 1920 x 1080 at most) and, when there
// is something to show, sets the module's picture size; else false.
bool decodeForDisplay(const char* path, Kind kind, uint8_t* work) {
  int w = 0, h = 0;
  switch (kind) {
    case Kind::Bmp:
      if (meida_picture_get_nv12(path, work, kWorkFrameBytes, &w, &h) < 1) return false;
      break;
    case Kind::Jpeg: {
      DecodedJpeg j;
      if (!decodeJpeg(path, kWorkFrame, &j)) return false;
      w = j.width;
      h = j.height;
      printDecoded(j);
      // A layout the blitter cannot convert, an odd size or a picture larger
      // than the work frame would leave the work frame unwritten.
      if (!convertible(j.fourcc) || !even(w, h) || nv12Bytes(w, h) > size_t(kWorkFrameBytes)) return false;
      if (rkrga_simple_cvtcolor_image(j.picture, work, w, h, j.fourcc, FOURCC_NV12) != 1) return false;
      break;
    }
    case Kind::Png: {
      std::vector<uint8_t> bgr(kBgrScratchBytes);
      if (decodePng(path, kBgrScratch, bgr.data(), kBgrScratchBytes, &w, &h) <= 0) return false;
      if (!even(w, h) || nv12Bytes(w, h) > size_t(kWorkFrameBytes)) return false;
      if (rkrga_simple_cvtcolor_image(bgr.data(), work, w, h, FOURCC_BGR3, FOURCC_NV12) != 1) return false;
      break;
    }
    case Kind::None:
      return false;
  }
  setPictureSize(w, h);
  return w > 0 && h > 0;
}

void pictureThread() {
  pthread_setname_np(pthread_self(), "still_picture");
  while (g_run.load()) {
    kovavesk_hdmitx_display_push_image(reinterpret_cast<char*>(g_output_frame.data()), int(g_output_frame.size()),
                                       g_output_width, g_output_height, int(FOURCC_NV12));
    systick_waitUs(&g_stop_wake, 500000);
  }
}

void releaseOutputFrame() { std::vector<uint8_t>().swap(g_output_frame); }

// Copies an NV12 picture of w x h into the caller's buffer as "BGR3" or "NV12".
int rawFromJpeg(const DecodedJpeg& j, unsigned char* buffer, int capacity, int fourcc) {
  const size_t pixels = size_t(j.width) * size_t(j.height);
  if (uint32_t(fourcc) == FOURCC_BGR3) {
    if (size_t(capacity) < pixels * 3) return 0;
    if (j.fourcc == FOURCC_BGR3) {
      std::memcpy(buffer, j.picture, pixels * 3);
    } else if (!even(j.width, j.height) ||
               rkrga_simple_cvtcolor_image(j.picture, buffer, j.width, j.height, j.fourcc, FOURCC_BGR3) != 1) {
      return 0;
    }
    return int(pixels * 3);
  }
  if (uint32_t(fourcc) == FOURCC_NV12) {
    if (size_t(capacity) < pixels * 3 / 2 || !even(j.width, j.height)) return 0;
    if (rkrga_simple_cvtcolor_image(j.picture, buffer, j.width, j.height, j.fourcc, FOURCC_NV12) != 1) return 0;
    return int(pixels * 3 / 2);
  }
  return 0;
}

// The OpenCV loaders' bodies; name is the exported operation's, for its lines.
int nv12FromFile(const char* name, const char* path, unsigned char* buffer, int capacity, int* width, int* height) {
  if (!path) return 0;
  // Larger pictures do not fit a frame of the output, nor a buffer too small.
  cv::Mat bgr = readBgr(path, callerBuffer(capacity, kNv12Halves, kMaxWidth, kMaxHeight));
  if (bgr.empty()) {
    std::printf("==========wyl %s,%d  cannot find logo pic %s < - >%s!!----------------\n", name, __LINE__, path, path);
    return 0;
  }
  std::printf("==========wyl %s,%d  type:%d -------\n", name, __LINE__, bgr.type());
  // 4:2:0 needs an even size.
  if (bgr.cols > kMaxWidth || bgr.rows > kMaxHeight || !even(bgr.cols, bgr.rows)) return 0;
  const size_t bytes = nv12Bytes(bgr.cols, bgr.rows);
  if (!buffer || capacity < 0 || size_t(capacity) < bytes) return 0;
  if (width) *width = bgr.cols;
  if (height) *height = bgr.rows;
  bgrToNv12(bgr, buffer);
  return int(bytes);
}

int bgrFromFile(const char* name, const char* path, unsigned char* buffer, int capacity, int* width, int* height) {
  if (!path) return 0;
  cv::Mat bgr = readBgr(path, callerBuffer(capacity, kBgrHalves));
  if (bgr.empty()) {
    std::printf("==========wyl %s,%d  cannot find  pic %s < - >%s!!----------------\n", name, __LINE__, path, path);
    return 0;
  }
  std::printf("==========wyl %s,%d  type:%d -------\n", name, __LINE__, bgr.type());
  const size_t row = size_t(bgr.cols) * 3, bytes = row * size_t(bgr.rows);
  if (!buffer || capacity < 0 || size_t(capacity) < bytes) return 0;
  for (int y = 0; y < bgr.rows; ++y) std::memcpy(buffer + row * size_t(y), bgr.ptr(y), row);
  if (width) *width = bgr.cols;
  if (height) *height = bgr.rows;
  return int(bytes);
}

// The buffer holds a frame of the output at most.
int nv12WithTextFromFile(const char* name, const char* path, const char* text, unsigned char* buffer, int* width,
                         int* height) {
  if (!path) return 0;
  cv::Mat bgr = readBgr(path, kOutputFrame);
  if (bgr.empty()) {
    std::printf("==========wyl %s,%d  cannot find  pic %s!!----------------\n", name, __LINE__, path);
    return 0;
  }
  if (text && *text)
    cv::putText(bgr, text, cv::Point(30, bgr.rows - 30), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255, 255, 255), 4,
                cv::LINE_8);
  if (!buffer || !even(bgr.cols, bgr.rows)) return 0;
  if (width) *width = bgr.cols;
  if (height) *height = bgr.rows;
  bgrToNv12(bgr, buffer);
  return int(nv12Bytes(bgr.cols, bgr.rows));
}

void displayStop() {
  g_run.store(0);
  systick_wake(&g_stop_wake);
  if (g_thread.joinable()) g_thread.join();
  g_stop_wake.set.store(false);
  setPictureSize(0, 0);
  g_output_width = g_output_height = 0;
  releaseOutputFrame();
}

int displayStart(const char* path) {
  displayStop();
  std::vector<uint8_t> work(kWorkFrameBytes);
  if (!decodeForDisplay(path, kindOf(path), work.data())) return 0;

  int ow = 0, oh = 0;
  float fps = 0;
  kovavesk_hdmitx_display_get_width_height_fps(&ow, &oh, &fps);
  if (ow <= 0 || oh <= 0) return 0;
  g_output_width = ow;
  g_output_height = oh;
  g_output_frame.assign(nv12Bytes(ow, oh), 0);

  const int pw = pictureWidth(), ph = pictureHeight();
  if (pw == ow && ph == oh) {
    std::printf("===================================wyl4==============\n");
    std::memcpy(g_output_frame.data(), work.data(), g_output_frame.size());
  } else {
    std::memset(g_output_frame.data() + size_t(ow) * oh, 128, size_t(ow) * oh / 2);
    std::printf("===================================wyl3==============\n");
    const _image_rect rect{0, 0, pw, ph};
    image_pip_4_nv12(g_output_frame.data(), work.data(), ow, oh, &rect);
  }
  g_run.store(1);
  g_thread = std::thread(pictureThread);
  return 1;
}

int rawData(const char* path, unsigned char* buffer, int capacity, int* width, int* height, uint32_t fourcc) {
  // Every read overwrites the size: a picture refused leaves none, never the last picture's.
  setPictureSize(0, 0);
  if (fourcc != FOURCC_BGR3 && fourcc != FOURCC_NV12) return 0;
  const PictureBound wanted = callerBuffer(capacity, fourcc == FOURCC_BGR3 ? kBgrHalves : kNv12Halves);
  int w = 0, h = 0;
  int written = 0;
  switch (kindOf(path)) {
    case Kind::Bmp:
      if (fourcc == FOURCC_BGR3)
        written = meida_picture_get_bgr24(path, buffer, capacity, &w, &h);
      else
        written = meida_picture_get_nv12(path, buffer, capacity, &w, &h);
      if (written > 0) setPictureSize(w, h);
      break;
    case Kind::Jpeg: {
      DecodedJpeg j;
      if (!decodeJpeg(path, wanted, &j) || !convertible(j.fourcc)) return 0;
      w = j.width;
      h = j.height;
      setPictureSize(w, h);
      printDecoded(j);
      written = rawFromJpeg(j, buffer, capacity, int(fourcc));
      break;
    }
    case Kind::Png:
      if (fourcc == FOURCC_BGR3) {
        written = decodePng(path, wanted, buffer, capacity, &w, &h);
        if (written > 0) setPictureSize(w, h);
      } else {
        std::vector<uint8_t> bgr(kBgrScratchBytes);
        if (decodePng(path, kBgrScratch, bgr.data(), kBgrScratchBytes, &w, &h) <= 0) return 0;
        setPictureSize(w, h);
        if (width) *width = w;
        if (height) *height = h;
        if (!even(w, h) || capacity < 0 || size_t(capacity) < nv12Bytes(w, h)) return 0;
        if (rkrga_simple_cvtcolor_image(bgr.data(), buffer, w, h, FOURCC_BGR3, FOURCC_NV12) != 1) return 0;
        written = int(nv12Bytes(w, h));
      }
      break;
    case Kind::None:
      return 0;
  }
  if (written > 0) {
    if (width) *width = w;
    if (height) *height = h;
  }
  return written > 0 ? written : 0;
}

}  // namespace

int meida_picture_get_nv12(const char* path, unsigned char* buffer, int capacity, int* width, int* height) {
  static const char kName[] = "meida_picture_get_nv12";
  return kv_contained(kName, 0, [&] { return nv12FromFile(kName, path, buffer, capacity, width, height); });
}

int meida_picture_get_bgr24(const char* path, unsigned char* buffer, int capacity, int* width, int* height) {
  static const char kName[] = "meida_picture_get_bgr24";
  return kv_contained(kName, 0, [&] { return bgrFromFile(kName, path, buffer, capacity, width, height); });
}

int meida_picture_get_nv12_with_text(const char* path, const char* text, unsigned char* buffer, int* width,
                                     int* height) {
  static const char kName[] = "meida_picture_get_nv12_with_text";
  return kv_contained(kName, 0, [&] { return nv12WithTextFromFile(kName, path, text, buffer, width, height); });
}

int kovavesk_picture_display_start(char* path) {
  if (!path) return 0;
  std::lock_guard<std::mutex> lock(g_control);
  const int shown = kv_contained("kovavesk_picture_display_start", 0, [path] { return displayStart(path); });
  // Also after an exception half-way: nothing shown, nothing held, no size.
  if (!shown) kv_contained("kovavesk_picture_display_start", displayStop);
  return shown;
}

void kovavesk_picture_display_stop(void) {
  std::lock_guard<std::mutex> lock(g_control);
  kv_contained("kovavesk_picture_display_stop", displayStop);
}

int kovavesk_picture_get_raw_data(char* path, unsigned char* buffer, int capacity, int* width, int* height,
                                  int fourcc) {
  if (!path || !buffer) return 0;
  std::lock_guard<std::mutex> lock(g_control);
  return kv_contained("kovavesk_picture_get_raw_data", 0,
                      [&] { return rawData(path, buffer, capacity, width, height, uint32_t(fourcc)); });
}

void kovavesk_picture_get_width_height(int* width, int* height) {
  if (!width || !height) return;
  const uint64_t size = g_picture_size.load();
  *width = int(uint32_t(size >> 32));
  *height = int(uint32_t(size));
}

void kovavesk_picture_display_test(void) {
  std::thread([] {
    for (;;) {
      int w = 0, h = 0;
      float fps = 0;
      kovavesk_hdmitx_display_get_width_height_fps(&w, &h, &fps);
      std::printf("hdmitx output: %dx%d@%.2f\n", w, h, double(fps));
      if (w > 0 && h > 0) {
        char name[] = "IMAGE_2.bmp";
        kovavesk_picture_display_start(name);
        return;
      }
      systick_delayMs(100);
    }
  }).detach();
}
