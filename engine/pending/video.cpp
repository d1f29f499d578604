// Weak stand-ins for the video modules: each gives the module's idle result
// (no frame, no capture object, not connected, nothing playing, load-time
// settings). The real definitions win at link time when their modules land.
#include "video.h"

KV_PENDING int kovavesk_start_csi_capture_vdieo(void) { return -1; }
KV_PENDING int kovavesk_stop_csi_capture_vdieo(void) { return -1; }

// The parameter store is the module's whole state before its monitor runs,
// so the stand-in keeps it: 4096 kbit/s, 1920x1080, 60 fps, GOP 30, no rotation.
namespace {
int g_encoder[6] = {4096, 1920, 1080, 60, 30, 0};
}
KV_PENDING int kovavesk_set_h26x_encoder_params(int, int kbps, int width, int height, int fps, int gop, int rotation,
                                                int) {
  const int values[6] = {kbps, width, height, fps, gop, rotation};
  for (int i = 0; i < 6; ++i) g_encoder[i] = values[i];
  return 0;
}
KV_PENDING int kovavesk_get_h26x_encoder_params(int* channel, int* kbps, int* width, int* height, int* fps, int* gop,
                                                int* rotation, int* last) {
  int* outs[8] = {channel, kbps, width, height, fps, gop, rotation, last};
  for (int i = 0; i < 8; ++i)
    if (outs[i]) *outs[i] = (i == 0 || i == 7) ? 0 : g_encoder[i - 1];
  return 0;
}

KV_PENDING void kovavesk_h26x_encoder_set_idr(void) {}

KV_PENDING void kovavesk_uvc_camera_enable(bool) {}
KV_PENDING bool kovavesk_uvc_camera_is_enable(void) { return false; }

KV_PENDING int kovavesk_media_file_ctrl_init(void) { return 0; }
KV_PENDING void kovavesk_media_file_ctrl_uninit(void) {}
KV_PENDING int kovavesk_meida_file_ctrl_play_start(char*) { return -1; }
KV_PENDING int kovavesk_media_file_ctrl_play_stop(void) { return 1; }
KV_PENDING bool kovavesk_media_file_ctrl_pause_play(bool) { return false; }
KV_PENDING int kovavesk_media_file_ctrl_set_pos_play(int) { return 0; }
KV_PENDING int kovavesk_media_file_ctrl_get_play_pos(void) { return 0; }
KV_PENDING bool kovavesk_media_file_is_playing(void) { return false; }
KV_PENDING int kovavesk_media_file_set_play_volume(int) { return 24; }
KV_PENDING int kovavesk_media_file_get_play_volume(void) { return 24; }

KV_PENDING int kovavesk_picture_display_start(char*) { return 0; }
KV_PENDING void kovavesk_picture_display_stop(void) {}
KV_PENDING int kovavesk_picture_get_raw_data(char*, unsigned char*, int, int*, int*, int) { return 0; }
KV_PENDING void kovavesk_picture_get_width_height(int*, int*) {}

KV_PENDING int html_overlay_init(void) { return 0; }
KV_PENDING int html_overlay_start(char*) { return 0; }
KV_PENDING void html_overlay_stop(void) {}

KV_PENDING int rkmpp_decoder_api_init(int, int, int) { return -1; }
KV_PENDING int rkmpp_decoder_api_process(int, char*, unsigned int, char*, int*, int*, rkmpp_decoder_callback_t) {
  return -1;
}
KV_PENDING void rkmpp_decoder_api_uninit(int) {}
