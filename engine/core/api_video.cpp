// Engine API: operator-screen previews, capture devices and encoder
// parameters, forwarded to the video modules.
#include <fcntl.h>
#include <unistd.h>

#include "castkit_api.h"
#include "devroot.h"
#include "engine_gate.h"
#include "regular_file.h"
#include "video/h26x_encoder_ctrl.h"
#include "video/multiview_previews.h"
#include "video/programme_video.h"

namespace {

// The capture threads keep their devices closed while this file exists, so a
// stopped device stays down (also across a restart of the process).
constexpr char kRebootFlag[] = "/tmp/will_reboot_flag";

// Only the file's presence counts, so it is closed again at once with nothing written. A failed
// open is not reported.
void createRebootFlag() {
  const int fd = open_regular_file_to_write(device_path(kRebootFlag).c_str(), O_CREAT);
  if (fd >= 0) close(fd);
}

// The result of unlink is ignored because a file that is already absent is the state wanted.
void removeRebootFlag() { unlink(device_path(kRebootFlag).c_str()); }

}  // namespace

int castkit_qt_display_pop_one_channel_pvw_image(int channel, char* buffer, int* width, int* height, int* fourcc) {
  return kovavesk_pop_buf_from_fifo_one_channel_pvw_image_to_qt(channel, buffer, width, height, fourcc);
}

int castkit_qt_display_pop_pgm_image(char* buffer, int* width, int* height, int* fourcc) {
  return kovavesk_pop_buf_from_fifo_pgm_image_to_qt(buffer, width, height, fourcc);
}

int castkit_qt_display_pop_pst_image(char* buffer, int* width, int* height, int* fourcc) {
  return kovavesk_pop_buf_from_fifo_pst_image_to_qt(buffer, width, height, fourcc);
}

int castkit_qt_display_pop_all_pvw_image(char* buffer, int* width, int* height, int* fourcc) {
  return kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt(buffer, width, height, fourcc);
}

// Takes the address of a pointer where the calls above take a buffer, and is paired with the _end
// call below.
int castkit_qt_display_pop_all_pvw_image_start(char** data, int* width, int* height, int* fourcc) {
  return kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_start(data, width, height, fourcc);
}

void castkit_qt_display_pop_all_pvw_image_end() { kovavesk_pop_buf_from_fifo_all_pvw_image_to_qt_end(); }

void castkit_qt_display_set_mode_crop_pvw_image(int mode) { kovavesk_qt_display_set_mode_crop_pvw_image(mode); }

int castkit_qt_display_get_mode_crop_pvw_image() { return kovavesk_qt_display_get_mode_crop_pvw_image(); }

void castkit_enable_save_pvw_to_jpeg_file(bool on) { kovavesk_dvp_video_enable_pvw_to_jpeg(on); }

bool castkit_is_enable_pvw_to_jpeg() { return kovavesk_dvp_video_is_enable_pvw_to_jpeg(); }

int castkit_video_dev_stop_capture(int device) {
  // Device 0 is the DVP input, and every other number means CSI.
  if (device == 0)
    kovavesk_stop_dvp_capture_vdieo();
  else
    kovavesk_stop_csi_capture_vdieo();
  // One file serves both inputs: a stop of either creates it, and a start of either removes it.
  createRebootFlag();
  return 1;
}

int castkit_video_dev_start_capture(int device) {
  EngineStartGate start("castkit_video_dev_start_capture");
  // A refused start leaves before the flag is touched, so a device that was stopped stays down.
  if (!start.passed()) return 0;
  // Removed before the start call, because the capture threads keep their devices closed for as
  // long as the file exists.
  removeRebootFlag();
  if (device == 0)
    kovavesk_start_dvp_capture_vdieo();
  else
    kovavesk_start_csi_capture_vdieo();
  return 1;
}

// The first argument is not passed on: calls with 0 and with 1 set the same encoder parameters.
void castkit_set_h26x_encoder_params(int, int kind, int kbps, int width, int height, int fps, int gop, int rotation,
                                     int reserved) {
  kovavesk_set_h26x_encoder_params(kind, kbps, width, height, fps, gop, rotation, reserved);
}

// The first argument is ignored here as well, so it cannot be used to read back separate settings
// per number.
void castkit_get_h26x_encoder_params(int, int* kind, int* kbps, int* width, int* height, int* fps, int* gop,
                                     int* rotation, int* reserved) {
  kovavesk_get_h26x_encoder_params(kind, kbps, width, height, fps, gop, rotation, reserved);
}
