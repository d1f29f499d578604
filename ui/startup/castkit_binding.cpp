#include "engine_calls.h"
#include "panelui.h"

PanelEngineCalls castkitEngineCalls() {
  return {castkit_init, castkit_qt_display_set_mode_crop_pvw_image, castkit_enable_save_pvw_to_jpeg_file,
          castkit_hdmiout_is_connect};
}
