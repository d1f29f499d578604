// Entry points of the video modules (capture, previews, encoder, HDMI
// output, USB camera, media player, still pictures, web page overlay,
// delayed replay) that the engine API calls. Until a module lands, video.cpp
// holds a weak stand-in for each with the module's idle result.
#pragma once
#include <cstdint>

// Web page overlay.
int html_overlay_init(void);
int html_overlay_start(char* url);
void html_overlay_stop(void);

// The HDMI output, delayed replay, USB camera, media player and still pictures are declared by their modules.
#include "delayed_playback.h"
#include "hdmitx_display.h"
#include "media_file_ctrl.h"
#include "still_pictures.h"
#include "uvc_camera.h"
