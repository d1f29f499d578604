// A USB camera as the picture of the HDMI output: a detection thread finds a
// camera on the device's own USB controller in sysfs, a supervisor probes
// its formats, chooses one (MJPEG, H.264 or YUYV), captures it and restarts
// the capture after an error; each frame becomes a 1920 x 1080 NV12 picture
// in the HDMI output ring. Unplugging shows one black picture.
#pragma once
#include <cstdint>

#include "v4l2_capture.h"

struct uvc_camera_found_devs {
  int32_t count;  // 0 or 1
  _Zarkeno_Video_Dev_Msg dev;
};

void kovavesk_uvc_camera_enable(bool on);
bool kovavesk_uvc_camera_is_enable(void);
void kovavesk_uvc_camera_init(void);
void kovavesk_uvc_camera_uninit(void);
// The camera's part of the video modules' start and stop. The stop also
// turns the camera source off: its threads push into the HDMI output, which
// stops after it.
void kovavesk_uvc_camera_capture_init(void);
void kovavesk_uvc_camera_capture_uninit(void);
bool kovavesk_uvc_camera_is_capturing(void);
void kovavesk_uvc_camera_set_capture_format_res(int index);
_Zarkeno_Video_Dev_Msg kovavesk_uvc_camera_get_dev_video_msg(int index);
void kovavesk_uvc_camera_auto_to_ndi_mode_enable(bool on);
bool kovavesk_uvc_camera_auto_to_ndi_mode_enable(void);

// Detection.
void uvc_camera_detect_init(void);
void uvc_camera_detect_uninit(void);
void uvc_camera_detect_scan(void);
uvc_camera_found_devs* uvc_camera_detect_get_found_devs(void);
// Lists the found camera's formats into its record: 1, or -1.
int uvc_camera_probe_format(int index);
// The entry to capture: MJPEG unless H.264 has a strictly higher pixel rate
// (both up to 1920 x 1080), else YUYV up to 800 x 600, else 0; -1 without entries.
int kovavesk_uvc_camera_get_adjust_fmt(const _Zarkeno_Video_Dev_Msg* dev);

// Capture objects.
_InputVideoDevStruct* uvc_camera_video_new(const _Zarkeno_Video_Dev_Msg* dev, const _Zarkeno_Video_Format_Enum* fmt,
                                           video_frame_callback callback);
void uvc_camera_video_release(_InputVideoDevStruct* obj);
bool uvc_camera_video_is_running(_InputVideoDevStruct* obj);
bool uvc_camera_video_found_err(_InputVideoDevStruct* obj);

// Frame callbacks (the capture thread): 1 handled, -1 dropped.
int kovavesk_uvc_camera_capture_callback(void* data, int length, _Zarkeno_Video_Format_Enum format);
int kovavesk_uvc_camera_decoder_callback(char* data, int size, int fourcc, int width, int height);
