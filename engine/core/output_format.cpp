/*
 * Turns a format code polled from a file into a width, height and frame rate that other threads
 * can read without a lock. Each pass of the monitor thread either looks the code up in a table or,
 * for codes that follow the capture, copies what the capture delivers, then publishes all three
 * values as one atomic word. The control functions at the end start and stop this monitor together
 * with the video modules.
 */
#include "output_format.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "delayed_playback.h"
#include "format_code.h"
#include "hdmi_capture.h"
#include "hdmitx_display.h"
#include "thread_services.h"
#include "uvc_camera.h"
#include "video/multiview_previews.h"
#include "video/programme_video.h"

namespace {
constexpr const char* kFormatFile = "/usr/sddata/out_format.sav";
constexpr int kMissingCode = 10;
constexpr int kNoCode = 127;  // never read from the file: forces the first update
constexpr uint32_t kPollMs = 100;

// Width, height and the rate's bits in one word, so that a reader never sees
// the size of one format with the rate of another.
std::atomic<uint64_t> g_format{0};

// Width takes bits 0-15, height bits 16-31 and the float's bits 32-63: 1920x1080 at 60.0 packs to
// 0x4270000004380780. The 16-bit casts limit a side to 65535.
uint64_t pack(int width, int height, float fps) {
  uint32_t bits;
  memcpy(&bits, &fps, sizeof bits);
  return uint64_t(uint16_t(width)) | uint64_t(uint16_t(height)) << 16 | uint64_t(bits) << 32;
}

struct Row {
  int first, last, width, height;
  float fps;
};

constexpr Row kTable[] = {
    {2, 2, 1280, 720, 60.0f},     {3, 3, 1280, 720, 59.94f},   {4, 4, 1280, 720, 50.0f},
    {5, 5, 1280, 720, 30.0f},     {6, 6, 1280, 720, 29.97f},   {7, 7, 1280, 720, 25.0f},
    {8, 8, 1280, 720, 24.0f},     {9, 9, 1280, 720, 23.98f},   {10, 10, 1920, 1080, 60.0f},
    {11, 11, 1920, 1080, 59.94f}, {12, 12, 1920, 1080, 50.0f}, {13, 14, 1920, 1080, 30.0f},
    {15, 16, 1920, 1080, 29.97f}, {17, 18, 1920, 1080, 25.0f}, {19, 20, 1920, 1080, 24.0f},
    {21, 22, 1920, 1080, 23.98f}, {70, 70, 1080, 1920, 60.0f},
};
}  // namespace

bool output_format_from_code(int code, int* width, int* height, float* fps) {
  for (const Row& row : kTable) {
    // Both ends are inclusive, so 13 and 14 both give 1920x1080 at 30.
    if (code >= row.first && code <= row.last) {
      *width = row.width;
      *height = row.height;
      *fps = row.fps;
      return true;
    }
  }
  *width = *height = 0;
  *fps = 0.0f;
  return false;
}

bool output_format_follows_capture(int code) {
  int width, height;
  float fps;
  // The table has priority: a three-digit code given a row there would stop following the capture.
  // 124 is true, while 23 is false and publishes zeros.
  return code >= 100 && code <= 999 && !output_format_from_code(code, &width, &height, &fps);
}

int kovavesk_read_output_format_file(void) { return format_code_read_file(kFormatFile, kMissingCode); }

void kovavesk_get_output_format(int* width, int* height, float* fps) {
  const uint64_t v = g_format.load(std::memory_order_acquire);
  if (width) *width = int(v & 0xFFFF);
  if (height) *height = int(v >> 16 & 0xFFFF);
  if (fps) {
    const uint32_t bits = uint32_t(v >> 32);
    memcpy(fps, &bits, sizeof bits);
  }
}

namespace {
// The code the last pass applied (only the monitor thread uses it).
int g_previous = kNoCode;

void monitorPass() {
  const int code = kovavesk_read_output_format_file();
  int width = 0, height = 0;
  float fps = 0;
  if (output_format_follows_capture(code)) {
    // What the programme capture delivers, followed at every pass.
    _Zarkeno_Video_Format_Enum delivered{};
    if (rk3568_csi_dev_delivered_format(&delivered)) {
      width = int(delivered.width);
      height = int(delivered.height);
      fps = delivered.fps;
    }
    g_format.store(pack(width, height, fps), std::memory_order_release);
  } else if (code != g_previous) {
    output_format_from_code(code, &width, &height, &fps);
    g_format.store(pack(width, height, fps), std::memory_order_release);
  }
  // Both branches must record the code. With 10, then 124, then 10 again, skipping it for 124
  // would make the last 10 look unchanged and leave the capture's size published.
  g_previous = code;
}

PollingThread g_monitor("out_format", monitorPass, kPollMs);
}  // namespace

int kovavesk_monitor_output_format_init(void) { return g_monitor.start(); }

void kovavesk_monitor_output_format_uninit(void) {
  // g_previous is a plain int, so the thread must have ended before it is reset below.
  g_monitor.stop();
  g_previous = kNoCode;  // the next start's first pass publishes whatever the file holds
}

void kovavesk_video_ctrl_init(void) {
  kovavesk_monitor_output_format_init();
  kovavesk_dvp_video_init();
  kovavesk_csi_video_init();
  kovavesk_hdmitx_display_init();
  delayed_playback_init();
  kovavesk_uvc_camera_capture_init();
}

// The monitor goes last, so the format is still kept up to date while the modules that may read it
// shut down.
void kovavesk_video_ctrl_uninit(void) {
  delayed_playback_uninit();
  kovavesk_uvc_camera_capture_uninit();
  kovavesk_dvp_video_uninit();
  kovavesk_csi_video_uninit();
  kovavesk_hdmitx_display_uninit();
  kovavesk_monitor_output_format_uninit();
}
