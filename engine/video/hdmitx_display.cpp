/*
 * Binds the engine's HDMI calls to one static display record, which is handed to the drmdisplay
 * functions. Picture pushes first test the record's connected flag and give up with -1 when it is
 * not 1, while the pause, ring and pacing calls go through regardless. Init fills the record,
 * starts the display and then a separate thread that switches the connector off and on once.
 * Uninit ends that thread before it takes the display down.
 */
#include "hdmitx_display.h"

#include <cstdio>
#include <string>

#include "avlog.h"
#include "devroot.h"
#include "drm_display.h"
#include "fourcc.h"
#include "systick.h"
#include "thread_services.h"

namespace {

_DrmDisplayStruct g_display;
// The link reset's thread, from the display's start to its stop.
pthread_t g_reset_thread;
// True while g_reset_thread still has to be joined, even after its function has returned, so a
// further init starts no second reset until uninit has run.
bool g_reset_started = false;

// The display's stop cuts the link reset's waits short. Never destroyed: a
// reset still waiting when the process ends must not meet a destroyed one.
SysWake& resetStop() {
  static SysWake* const wake = new SysWake;
  return *wake;
}

bool connected() { return g_display.connected.load() == 1; }

// The path is quoted because the command goes through a shell; word is not, so pass only plain
// literals such as "off" and "on".
void writeStatus(const char* word) {
  const std::string status = device_path("/sys/class/drm/card0-HDMI-A-1/status");
  const std::string command = std::string("echo ") + word + " > " + shell_quote(status);
  system_cmd(command.c_str());
}

}  // namespace

_DrmDisplayStruct* kovavesk_hdmitx_display_record(void) { return &g_display; }

void kovavesk_hdmitx_reset_interface_4_fpga(void) {
  if (systick_waitUs(&resetStop(), 30000000u)) return;  // stopped before the reset
  avPrintf("restart drm\n");
  writeStatus("off");
  // A stop now still turns the link back on.
  systick_waitUs(&resetStop(), 5000000u);
  writeStatus("on");
}

int kovavesk_hdmitx_display_init(void) {
  _DrmDisplayStruct& d = g_display;
  // Returning here keeps a repeated call from overwriting the descriptor and connection state of a
  // running display.
  if (d.hotplug_thread.joinable() && d.hotplug_run.load()) return 0;  // already started
  d.fd = -1;
  std::snprintf(d.dev_path, sizeof d.dev_path, "%s", "/dev/dri/card0");
  d.connected.store(0);
  d.fmtIndex = 1;
  d.display_mode = 0;
  d.conn_id = 152;
  d.enc_id = 71;
  d.crtc_id = 85;
  d.assume_present = 1;
  d.pixel_format = FOURCC_NV12;
  avPrintf("hdmitx display init: %s\n", d.dev_path);
  drmdisplay_initDev(&d);
  if (g_reset_started) return 0;
  // Cleared before the thread exists, so a wake left by an earlier uninit cannot cut the new
  // thread's first wait short.
  resetStop().set.store(false);
  const int result = start_joinable_thread(&g_reset_thread, "hdmitx_reset", kovavesk_hdmitx_reset_interface_4_fpga);
  // Only a successful creation is recorded; uninit must not join a handle that was never filled
  // in.
  g_reset_started = result == 0;
  return result;
}

void kovavesk_hdmitx_display_uninit(void) {
  if (g_reset_started) {
    // Without the wake the join could last up to 35 s, the 30 s and 5 s waits together.
    systick_wake(&resetStop());
    pthread_join(g_reset_thread, nullptr);
    g_reset_started = false;
  }
  drmdisplay_uninitDev(&g_display);
}

// Leaves all three outputs untouched if a pointer is null, the output is not connected or fmtIndex
// is not 1, so callers should preset them.
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  if (!width || !height || !fps || !connected() || g_display.fmtIndex != 1) return;
  *width = 1920;
  *height = 1080;
  *fps = 60.0f;
}

int kovavesk_hdmitx_display_push_image(char* data, int size, int width, int height, int fourcc) {
  return connected() ? drmdisplay_drm_buf_fifo_push(&g_display, data, size, width, height, fourcc) : -1;
}

int kovavesk_hdmitx_display_push_image_with_dts(char* data, int size, int width, int height, int fourcc,
                                                uint64_t stamp) {
  return connected() ? drmdisplay_drm_buf_fifo_push_with_dts(&g_display, data, size, width, height, fourcc, stamp) : -1;
}

// When not connected, *out is not written; use it only after a result of 0 or more.
int kovavesk_hdmitx_display_push_image_start(char** out, int size, int width, int height, int fourcc) {
  return connected() ? drmdisplay_drm_buf_fifo_push_start(&g_display, out, size, width, height, fourcc) : -1;
}

int kovavesk_hdmitx_display_push_image_start_with_dts(char** out, int size, int width, int height, int fourcc,
                                                      uint64_t stamp) {
  return connected() ? drmdisplay_drm_buf_fifo_push_start_with_dts(&g_display, out, size, width, height, fourcc, stamp)
                     : -1;
}

int kovavesk_hdmitx_display_push_prime_with_dts(int prime_fd, const char* data, int width, int height, int hor_stride,
                                                int ver_stride, void (*release)(void*), void* opaque, uint64_t stamp) {
  return connected() ? drmdisplay_drm_buf_fifo_push_prime(&g_display, prime_fd, reinterpret_cast<const uint8_t*>(data),
                                                          width, height, hor_stride, ver_stride, release, opaque, stamp)
                     : -1;
}

// Not tied to the connection: a slot reserved before the link dropped must still be ended.
void kovavesk_hdmitx_display_push_image_end(void) { drmdisplay_drm_buf_fifo_push_end(&g_display); }

void kovavesk_hdmitx_display_set_pause_display(bool pause) { drmdisplay_drm_buf_set_pause_display(&g_display, pause); }
bool kovavesk_hdmitx_display_get_pause_display(void) { return g_display.paused.load() != 0; }
void kovavesk_hdmitx_display_reinit_params(void) { drmdisplay_drm_buf_reinit_params(&g_display); }
void kovavesk_hdmitx_display_clear_drm_buf_fifo(void) { drmdisplay_drm_buf_fifo_init(&g_display); }
int kovavesk_hdmitx_display_get_fifo_buf_total(void) { return drmdisplay_drm_buf_fifo_total(&g_display); }
unsigned int kovavesk_hdmitx_display_get_input_frame_total(void) {
  return drmdisplay_drm_buf_get_input_frame_total(&g_display);
}
void kovavesk_hdmitx_display_set_input_fps(double fps) { drmdisplay_drm_buf_set_input_fps(&g_display, fps); }
void kovavesk_hdmitx_display_enable_wait_according_input(bool on) {
  drmdisplay_drm_enable_wait_according_input(&g_display, on);
}
bool kovavesk_hdmitx_display_is_enable_wait_according_input(void) {
  return drmdisplay_drm_is_enable_wait_according_input(&g_display);
}
// Takes height before width, the reverse of the push functions.
int kovavesk_hdmitx_display_custom_image(unsigned char* data, int size, int height, int width) {
  return connected() ? drmdisplay_drm_buf_show_custom(&g_display, data, size, height, width) : -1;
}
int kovavesk_hdmitx_display_show_pre_img(void) { return drmdisplay_drm_buf_show_pre_img(&g_display); }
bool kovavesk_hdmitx_display_is_connected(void) { return connected(); }
// Asks the display code, whereas kovavesk_hdmitx_display_is_connected reads the flag that gates
// the pushes.
bool kovavesk_hdmitx_is_connect(void) { return drmdisplay_is_connected(&g_display); }
