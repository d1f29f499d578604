#include "castkit_api.h"
#include "engine_calls.h"

PanelEngineCalls castkitEngineCalls() {
  // The engine's start has no result; the start-up ignores it anyway.
  return {[] {
            castkit_init();
            return 0;
          },
          castkit_qt_display_set_mode_crop_pvw_image, castkit_enable_save_pvw_to_jpeg_file, castkit_hdmiout_is_connect};
}
