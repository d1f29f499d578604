// Engine API entry points that panelui's start-up calls. The engine defines
// them; until it does, engine/pending/panelui.cpp holds do-nothing stand-ins.
#pragma once

// Starts the engine once; a later call returns 1 at once.
int castkit_init();
// Multiview split mode: 0 stores nothing, 1 cuts preset/programme/thumbnails, 2 the whole picture.
void castkit_qt_display_set_mode_crop_pvw_image(int mode);
// Lets the multiview capture write the preview JPEG for the web server.
void castkit_enable_save_pvw_to_jpeg_file(bool on);
// True while the DRM connector of the processor's HDMI output reports connected.
bool castkit_hdmiout_is_connect();
