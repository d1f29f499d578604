// Entry points of engine modules that the base services call but do not own.
// Each has a do-nothing weak stand-in in base.cpp until its module lands.
#pragma once
#include <cstdint>

#include "delayed_playback.h"
#include "hdmitx_display.h"

// Video modules, started and stopped in order by the output-format module
<<<<<<< HEAD
// (the multiview module's pair is in video/multiview_previews.h).
int kovavesk_csi_video_init(void);
void kovavesk_csi_video_uninit(void);
=======
// (the multiview and programme modules' pairs are in video/).
int kovavesk_hdmitx_display_init(void);
void kovavesk_hdmitx_display_uninit(void);
void delayed_playback_init(void);
void delayed_playback_uninit(void);
>>>>>>> main
void kovavesk_uvc_camera_capture_init(void);
void kovavesk_uvc_camera_capture_uninit(void);
