// Entry points of engine modules that the base services call but do not own.
// Each has a do-nothing weak stand-in in base.cpp until its module lands.
#pragma once
#include <cstdint>

#include "delayed_playback.h"
#include "hdmitx_display.h"

// Video modules, started and stopped in order by the output-format module
// (the multiview and programme modules' pairs are in video/).
void kovavesk_uvc_camera_capture_init(void);
void kovavesk_uvc_camera_capture_uninit(void);
