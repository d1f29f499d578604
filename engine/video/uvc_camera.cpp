// The camera source: enable, the supervisor and the frame callbacks.
#include "uvc_camera.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devroot.h"
#include "engine_thread.h"
#include "fourcc.h"
#include "hdmitx_display.h"
#include "picture_codecs.h"
#include "rkmpp_decoder.h"
#include "rkrga.h"
#include "systick.h"
#include "thread_services.h"
#include "v4l2_port.h"

namespace {

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');
constexpr uint32_t FOURCC_422P = kv_fourcc('4', '2', '2', 'P');
// 4147200 bytes, more than the 3110400 of a 1920 x 1080 NV12 picture, so startCapture() enlarges
// the scratch only for bigger formats.
constexpr size_t kScratchBytes = 1920 * 1080 * 2;
constexpr uint64_t kGateUs = 66700;

std::atomic<bool> g_enabled{false}, g_module_running{false}, g_capturing{false}, g_auto_ndi{false};
std::atomic<int> g_fmt_index{-1};  // chosen once for the life of the process
// -1 means no decoder. The supervisor creates and releases it; the frame callback just reads the
// handle.
std::atomic<int> g_decoder{-1};
_InputVideoDevStruct* g_capture = nullptr;  // supervisor only
EngineThread g_monitor;  // the supervisor
// Held through the whole of an enable or disable, so that two callers can't interleave start and
// stop.
std::mutex g_enable_lock;
// Scratch for conversions and the black picture: at least the chosen
// format's NV12 size. Resized only while no capture object runs.
std::vector<uint8_t> g_scratch;
// While this is false the frame callback returns before it touches the scratch.
std::atomic<bool> g_scratch_ready{false};
_Zarkeno_Video_Format_Enum g_chosen{};  // the entry the capture runs with
uint64_t g_last_us = 0;                 // rate gate, capture thread only
std::atomic<bool> g_capture_started{false};
EngineThread g_capture_thread;

// False while the output reports no size. Both values are zeroed first, so a query that writes
// nothing also counts as no size.
bool outputSize(int* w, int* h) {
  float fps = 0;
  *w = *h = 0;
  kovavesk_hdmitx_display_get_width_height_fps(w, h, &fps);
  return *w > 0 && *h > 0;
}

// One byte per pixel for Y and half as much for the shared chroma plane: 1920 x 1080 gives
// 3110400. The cast makes the whole product size_t arithmetic.
size_t nv12Bytes(uint32_t w, uint32_t h) { return size_t(w) * h * 3 / 2; }

void pushBlack() {
  int w, h;
  if (!outputSize(&w, &h) || g_scratch.size() < nv12Bytes(uint32_t(w), uint32_t(h))) return;
  // Black is Y 0 with neutral chroma 128; zeros in both planes would show green. For 1920 x 1080
  // that is 2073600 zeros followed by 1036800 bytes of 128.
  std::memset(g_scratch.data(), 0, size_t(w) * h);
  std::memset(g_scratch.data() + size_t(w) * h, 128, size_t(w) * h / 2);
  kovavesk_hdmitx_display_push_image(reinterpret_cast<char*>(g_scratch.data()), int(nv12Bytes(w, h)), w, h,
                                     int(FOURCC_NV12));
}

void releaseCapture() {
  uvc_camera_video_release(g_capture);
  g_capture = nullptr;
}

// The handle is swapped for -1 before the decoder is torn down, so g_decoder does not go on naming
// a released one.
void releaseDecoder() { rkmpp_decoder_api_uninit(g_decoder.exchange(-1)); }

bool nodeExists(const char* node) {
  struct stat st {};
  return v4l2_port().stat(device_path(node).c_str(), &st) == 0;
}

void startCapture(bool first) {
  uvc_camera_found_devs* found = uvc_camera_detect_get_found_devs();
  if (first) systick_delayMs(500);
  const std::string cmd = "v4l2-ctl -d " + device_path(found->dev.node) +
                          " --set-fmt-video=pixelformat=JPEG --stream-mmap=1  --stream-count=3 --stream-poll";
  system_cmd(cmd.c_str());
  // Set ahead of the checks below, so kovavesk_uvc_camera_is_capturing() already answers true
  // while the object is being opened.
  g_capturing.store(true);
  const int index = g_fmt_index.load();
  // The index may come from kovavesk_uvc_camera_set_capture_format_res() or from an earlier probe,
  // so it is checked against the present list.
  if (index < 0 || index >= found->dev.format_count) return;
  // A copy, because a later probe rewrites the list, while the decoder callback still needs the
  // camera's true size.
  g_chosen = found->dev.formats[index];
  // Conversions run at the camera's size: the scratch must hold its NV12 form.
  g_scratch_ready.store(false);
  if (g_scratch.size() < nv12Bytes(g_chosen.width, g_chosen.height))
    g_scratch.resize(nv12Bytes(g_chosen.width, g_chosen.height));
  g_scratch_ready.store(true);
  if (g_chosen.fourcc == FOURCC_H264) {
    // A restart after an error finds the decoder still there and uses it again. If none can be
    // made, g_capture stays null and the next pass of the supervisor tries once more.
    if (g_decoder.load() < 0) g_decoder.store(rkmpp_decoder_api_init(int(g_chosen.width), int(g_chosen.height), 7));
    if (g_decoder.load() < 0) return;
  }
  g_capture = uvc_camera_video_new(&found->dev, &g_chosen, kovavesk_uvc_camera_capture_callback);
}

// One step of the supervisor, about every 100 ms. It takes one of four paths: no camera, so tear
// down; camera but no capture, so probe and start; capture with an error, so restart; capture no
// longer running, so tear down and let the next pass start afresh.
void monitorPass() {
  uvc_camera_found_devs* found = uvc_camera_detect_get_found_devs();
  if (found->count < 1) {
    g_capturing.store(false);
    if (g_capture) {
      std::printf("black image to hdmitx\n");
      pushBlack();
      releaseCapture();
    }
    // Tested apart from g_capture, since a decoder can exist without a capture object when opening
    // the camera failed after the decoder was made.
    if (g_decoder.load() >= 0) releaseDecoder();
    return;
  }
  if (!g_capture) {
    if (uvc_camera_probe_format(0) != 1) return;
    // Chosen only while still -1: an index set from outside beforehand wins, and a camera plugged
    // in again keeps the earlier choice.
    if (g_fmt_index.load() < 0) {
      g_fmt_index.store(kovavesk_uvc_camera_get_adjust_fmt(&found->dev));
      std::printf("uvc camera count:%d formats:%d index:%d\n", found->count, found->dev.format_count,
                  g_fmt_index.load());
    }
    if (g_fmt_index.load() >= 0) startCapture(true);
    return;
  }
  // Both hold when the capture thread has ended by itself: it leaves an error code, but the
  // running flag stays set until the object is uninitialised.
  if (uvc_camera_video_is_running(g_capture) && uvc_camera_video_found_err(g_capture)) {
    std::printf("uvc camera will restart\n");
    // The old object must close its descriptor before startCapture() opens the same node again.
    releaseCapture();
    pushBlack();
    systick_delayMs(500);
    // The node may have gone with the camera. Then g_capture stays null, and later passes either
    // see no camera or probe it anew.
    if (!nodeExists(found->dev.node)) {
      std::printf("Cannot identify '%s'\n", found->dev.node);
      return;
    }
    startCapture(false);
    return;
  }
  if (!uvc_camera_video_is_running(g_capture)) {
    g_capturing.store(false);
    pushBlack();
    releaseCapture();
    if (g_decoder.load() >= 0) releaseDecoder();
  }
}

// The rate gate: at most one frame in 66.7 ms (the time passed counted in
// whole milliseconds) on the time of day.
bool gatePasses() {
  const uint64_t now_us = systick_getTick_us();
  // Only a step back into an earlier second is caught here. Within the same second the unsigned
  // difference below wraps to a huge value, and the frame passes.
  if (g_last_us != 0 && now_us / 1000000 < g_last_us / 1000000) {
    g_last_us = now_us;  // the clock went back
    return false;
  }
  // Whole milliseconds make the real limit 67 ms: 66999 us counts as 66000 and is dropped, 67000
  // passes. An even 30 fps stream has frames 33333, 66667 and 100000 us after the last one passed,
  // so every third gets through.
  if (g_last_us != 0 && (now_us - g_last_us) / 1000 * 1000 < kGateUs) return false;
  g_last_us = now_us;
  return true;
}

// A w x h NV12 picture onto an output slot of ow x oh: copied or scaled.
void toSlot(uint8_t* nv12, int w, int h, char* slot, int ow, int oh) {
  if (w == ow && h == oh)
    std::memcpy(slot, nv12, nv12Bytes(uint32_t(w), uint32_t(h)));
  else
    rkrga_simple_resize_image(nv12, slot, w, h, ow, oh, FOURCC_NV12);
}

void handleMjpeg(void* data, int length) {
  int ow, oh;
  if (!outputSize(&ow, &oh)) return;
  uint8_t* picture = nullptr;
  int w = 0, h = 0, size = 0;
  uint32_t fourcc = 0;
  // The picture is heap memory owned by this function, to be released with free() on each way out,
  // including a failed decode.
  if (tjpeg_decoder_jpeg(static_cast<uint8_t*>(data), length, &picture, &w, &h, &size, &fourcc) != 0) {
    std::free(picture);
    return;
  }
  char* slot = nullptr;
  // Reserved only after the decode succeeded, so a broken frame takes no slot. Once reserved, the
  // slot must be closed by the push_image_end call below, whether or not a picture was drawn.
  if (kovavesk_hdmitx_display_push_image_start(&slot, int(nv12Bytes(ow, oh)), ow, oh, int(FOURCC_NV12)) >= 0) {
    const bool layout = fourcc == FOURCC_422P || fourcc == FOURCC_BGR3 || fourcc == FOURCC_YU12;
    if (layout && w == ow && h == oh) {
      // With equal sizes the colour conversion writes straight into the slot. Otherwise the
      // picture is converted at its own size into the scratch, then scaled: 1280 x 720 uses
      // 1382400 bytes there.
      rkrga_simple_cvtcolor_image(picture, slot, w, h, fourcc, FOURCC_NV12);
    } else if (layout && w > 0 && h > 0 && nv12Bytes(w, h) <= g_scratch.size()) {
      // A picture larger than the scratch (more than the camera advertised) is dropped.
      if (rkrga_simple_cvtcolor_image(picture, g_scratch.data(), w, h, fourcc, FOURCC_NV12) == 1)
        rkrga_simple_resize_image(g_scratch.data(), slot, w, h, ow, oh, FOURCC_NV12);
    }
    kovavesk_hdmitx_display_push_image_end();
  }
  std::free(picture);
}

void handleYuyv(void* data, int length, const _Zarkeno_Video_Format_Enum& f) {
  int ow, oh;
  if (!outputSize(&ow, &oh)) return;
  // YUYV takes two bytes per pixel, so 640 x 480 needs 614400. A shorter frame is not converted,
  // as the conversion would read past its end.
  const size_t need = size_t(f.width) * f.height * 2;
  char* slot = nullptr;
  if (kovavesk_hdmitx_display_push_image_start(&slot, int(nv12Bytes(ow, oh)), ow, oh, int(FOURCC_NV12)) < 0) return;
  // The order matters: the conversion is the last operand and runs only when both input and
  // scratch are large enough.
  if (size_t(length) >= need && nv12Bytes(f.width, f.height) <= g_scratch.size() &&
      libyuv_cvtcolor_yuyv_to_nv12(static_cast<uint8_t*>(data), int(f.width), int(f.height), g_scratch.data()) >= 0)
    toSlot(g_scratch.data(), int(f.width), int(f.height), slot, ow, oh);
  kovavesk_hdmitx_display_push_image_end();
}

}  // namespace

int kovavesk_uvc_camera_capture_callback(void* data, int length, _Zarkeno_Video_Format_Enum format) {
  // First, so that a frame arriving too early costs no decoding or conversion.
  if (!gatePasses()) return -1;
  if (!data || length <= 0 || !g_scratch_ready.load()) return 1;
  if (format.fourcc == FOURCC_MJPG) {
    handleMjpeg(data, length);
  } else if (format.fourcc == FOURCC_H264) {
    int size = 0, fourcc = 0;
    rkmpp_decoder_api_process(g_decoder.load(), static_cast<char*>(data), unsigned(length),
                              reinterpret_cast<char*>(g_scratch.data()), &size, &fourcc,
                              kovavesk_uvc_camera_decoder_callback);
  } else if (format.fourcc == FOURCC_YUYV) {
    handleYuyv(data, length, format);
  }
  return 1;
}

int kovavesk_uvc_camera_decoder_callback(char* data, int, int fourcc, int width, int height) {
  if (uint32_t(fourcc) != FOURCC_NV12) return -1;
  int ow, oh;
  if (!outputSize(&ow, &oh)) return 1;
  // The decoder pads rows (1080 -> 1088): the camera's picture is its top-left part.
  const int cw = int(g_chosen.width) > 0 && int(g_chosen.width) <= width ? int(g_chosen.width) : width;
  // 1080 fits in a decoded height of 1088, so 1080 is used. If the chosen value is 0 or larger
  // than the decoded one, the decoded size stands.
  const int ch = int(g_chosen.height) > 0 && int(g_chosen.height) <= height ? int(g_chosen.height) : height;
  char* slot = nullptr;
  if (cw == ow && ch == oh && width == ow && height == oh) {
    if (kovavesk_hdmitx_display_push_image_start(&slot, int(nv12Bytes(ow, oh)), ow, oh, int(FOURCC_NV12)) < 0) return 1;
    std::memcpy(slot, data, nv12Bytes(ow, oh));
  } else {
    if (kovavesk_hdmitx_display_push_image_start_with_dts(&slot, int(nv12Bytes(ow, oh)), ow, oh, int(FOURCC_NV12), 0) <
        0)
      return 1;
    if (cw == width && ch == height) {
      rkrga_simple_resize_image(data, slot, width, height, ow, oh, FOURCC_NV12);
    } else if (cw == ow && ch == oh) {
      // The crop alone gives the output size, as with 1920 x 1088 to 1920 x 1080, so it goes
      // directly into the slot.
      rkrga_simple_crop_image(data, slot, width, height, 0, 0, cw, ch, FOURCC_NV12);
    } else {
      // Both steps are needed, for example 800 x 608 decoded for an 800 x 600 camera: crop into
      // these 720000 bytes, then scale. The crop has its own buffer because g_scratch was passed
      // to the decoder as its output.
      std::vector<uint8_t> crop(nv12Bytes(cw, ch));
      if (rkrga_simple_crop_image(data, crop.data(), width, height, 0, 0, cw, ch, FOURCC_NV12) == 1)
        rkrga_simple_resize_image(crop.data(), slot, cw, ch, ow, oh, FOURCC_NV12);
    }
  }
  kovavesk_hdmitx_display_push_image_end();
  return 1;
}

// Device and format are copied into the object, so the caller's records may change afterwards. The
// caller owns the result and returns it through uvc_camera_video_release(); null means bad
// arguments or a failed open.
_InputVideoDevStruct* uvc_camera_video_new(const _Zarkeno_Video_Dev_Msg* dev, const _Zarkeno_Video_Format_Enum* fmt,
                                           video_frame_callback callback) {
  if (!dev || !fmt) return nullptr;
  auto* obj = new _InputVideoDevStruct();
  input_video_dev_prepare(obj, 1, callback);
  obj->dev = *dev;
  obj->dev.kind = kVideoDevKindUsbCamera;
  obj->format = *fmt;
  if (uvc_video_init(obj) > 0) return obj;
  delete obj;
  return nullptr;
}

void uvc_camera_video_release(_InputVideoDevStruct* obj) {
  if (!obj) return;
  // Must come before the delete, since the capture thread works on this object.
  uvc_video_uninit(obj);
  delete obj;
}

bool uvc_camera_video_is_running(_InputVideoDevStruct* obj) { return obj && uvc_video_is_running(obj); }

bool uvc_camera_video_found_err(_InputVideoDevStruct* obj) {
  if (!obj || obj->errorno.load() < 1) return false;
  std::printf("%s have err:%d\n", obj->dev.node, int(obj->errorno.load()));
  return true;
}

void kovavesk_uvc_camera_init(void) {
  if (g_module_running.load()) return;
  if (g_scratch.empty()) g_scratch.resize(kScratchBytes);
  g_scratch_ready.store(true);
  uvc_camera_detect_init();
  // Set before the thread is created, because its loop tests this flag and would otherwise end at
  // once.
  g_module_running.store(true);
  g_monitor = std::thread([] {
    pthread_setname_np(pthread_self(), "uvc_monitor");
    while (g_module_running.load()) {
      monitorPass();
      systick_delayMs(100);
    }
  });
}

void kovavesk_uvc_camera_uninit(void) {
  if (!g_module_running.load()) return;
  uvc_camera_detect_uninit();
  g_module_running.store(false);
  // After the join no supervisor pass can touch g_capture, so this thread may release it.
  if (g_monitor.joinable()) g_monitor.join();
  // The capture goes before the decoder, because its frame callback uses the decoder handle.
  releaseCapture();
  releaseDecoder();
  g_capturing.store(false);
  g_scratch_ready.store(false);
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(g_scratch);
}

void kovavesk_uvc_camera_enable(bool on) {
  std::lock_guard<std::mutex> lock(g_enable_lock);
  if (on) {
    kovavesk_hdmitx_display_enable_wait_according_input(false);
    kovavesk_uvc_camera_init();
  } else {
    kovavesk_uvc_camera_uninit();
  }
  g_enabled.store(on);
}

bool kovavesk_uvc_camera_is_enable(void) { return g_enabled.load(); }

void kovavesk_uvc_camera_capture_init(void) {
  if (g_capture_started.exchange(true)) return;
  g_capture_thread = std::thread([] {});  // the old capture path: ends at once
}

void kovavesk_uvc_camera_capture_uninit(void) {
  // Comes before the started check, so the camera source is switched off even if the capture start
  // was never called.
  kovavesk_uvc_camera_enable(false);
  if (!g_capture_started.exchange(false)) return;
  if (g_capture_thread.joinable()) g_capture_thread.join();
}

bool kovavesk_uvc_camera_is_capturing(void) { return g_capturing.load(); }
void kovavesk_uvc_camera_set_capture_format_res(int index) { g_fmt_index.store(index); }
_Zarkeno_Video_Dev_Msg kovavesk_uvc_camera_get_dev_video_msg(int) { return uvc_camera_detect_get_found_devs()->dev; }
void kovavesk_uvc_camera_auto_to_ndi_mode_enable(bool on) { g_auto_ndi.store(on); }
bool kovavesk_uvc_camera_auto_to_ndi_mode_enable(void) { return g_auto_ndi.load(); }
