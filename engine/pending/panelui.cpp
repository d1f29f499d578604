// Do-nothing stand-ins for the engine API that panelui's start-up calls; the
// engine's own definitions replace them at link time.
#include "panelui.h"

KV_PENDING int castkit_init() { return 0; }
KV_PENDING void castkit_qt_display_set_mode_crop_pvw_image(int) {}
KV_PENDING void castkit_enable_save_pvw_to_jpeg_file(bool) {}
KV_PENDING bool castkit_hdmiout_is_connect() { return false; }
