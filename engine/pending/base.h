// Entry points of engine modules that the base services call but do not own.
// Each has a do-nothing weak stand-in in base.cpp until its module lands.
#pragma once
#include <cstdint>

#include "delayed_playback.h"
#include "hdmitx_display.h"
#include "uvc_camera.h"  // the USB camera's capture pair, started by the output-format module
