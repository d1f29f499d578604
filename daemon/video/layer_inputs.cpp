// Inputs as the layers see them: the receiver port carrying each input, its
// measured size, its source, and what a signal or format change does to the
// layers fed by it.
#include <cstdio>

#include "channels.h"
#include "fpga_regs.h"
#include "input_signal.h"
#include "layers.h"
#include "multiview.h"
#include "mv_labels.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "settings.h"
#include "timer.h"
#include "video_format.h"

namespace {

constexpr int kInputs = 5;
constexpr uint32_t kAudioRecheckMs = 200;

// A number outside 0-4 is treated as input 4, so the result can index the input configuration
// without a further check.
int inputOf(int n) { return n >= 0 && n < kInputs ? n : kInputs - 1; }
const TimingRecord& portTiming(int n) { return GetUserSetting()->inputTiming[Input_GetSignalPort(n)]; }

}  // namespace

int Input_GetSignalPort(int n) { return Input_PortOf(*GetUserSetting(), n); }

uint8_t GetWindowInputFormat(int n) { return portTiming(n).formatIndex; }

uint16_t Input_GetWidth(int n) { return GetInputWidth(Input_GetSignalPort(n)); }
uint16_t Input_GetHeight(int n) { return GetInputHeight(Input_GetSignalPort(n)); }
uint8_t Input_GetRate(int n) { return GetInputFrameRate(Input_GetSignalPort(n)); }

// Crops are kept in frame lines and halved for an interlaced input when
// placed, so sizes are compared with the whole frame, not the field the
// receiver measures.
uint16_t Input_GetFrameHeight(int n) {
  const uint16_t h = Input_GetHeight(n);
  // An interlaced port that measures 540 lines a field gives 1080 here.
  return VidFmt_GetScaleClass(n) == 1 ? uint16_t(h * 2) : h;
}
uint8_t Input_GetSource(int n) { return inputOf(n) == kInputs - 1 ? 0 : GetUserSetting()->inputCfg[n].sourceSelect; }
uint8_t Input_GetSourceType(int n) { return GetUserSetting()->inputCfg[inputOf(n)].sourceType; }

void Input_SetSource(int n, int alternative) {
  n = inputOf(n);
  InputCfg& cfg = GetUserSetting()->inputCfg[n];
  // Input 4 has no alternative: the request is ignored, and neither the FPGA source bit nor the
  // format is touched.
  if (n == kInputs - 1) {
    cfg.sourceSelect = 0;
    cfg.sourceType = 2;
    return;
  }
  cfg.sourceType = alternative ? 3 : 2;
  cfg.sourceSelect = alternative ? 1 : 0;
  FPGA_SetInputSourceBit(n, alternative);
  // Has to follow the sourceSelect change, which decides the port: with the alternative selected,
  // input 1 moves from port 1 to port 6, and the format is then read from there.
  RefreshWindowInputFormat(n);
}

void Input_ApplySignalOnOff(int input, int on) {
  on = on ? 1 : 0;
  // While one input fills the multiview, the windows of the other inputs are left alone.
  if (!(Multiview_GetFullScreen() && Multiview_GetFullScreenSource() != input)) Multiview_SetWindowOn(input, on);
  bool preset_changed = false, programme_changed = false;
  for (int n = 0; n < 2; ++n) {
    LayerRecord& r = GetViewSetting()->pstLayer[n];
    if (r.source != input) continue;
    // A returning signal lights the layer only if Pip_LayerAllowed agrees; a lost signal turns it
    // off in either case.
    const int wanted = on && Pip_LayerAllowed(0, n);
    // The record already agrees, so the state is just applied again, without a full refresh and
    // its 60 ms wait.
    if (wanted == r.on) {
      PstLayer_SetOnOff(n, wanted, 0);
      continue;
    }
    // Set before the refresh, which reads r.on to choose between placing the layer and switching
    // it off.
    r.on = uint8_t(wanted);
    preset_changed = true;
    if (wanted)
      PstLayer_Refresh(n, 0);
    else
      PstLayer_SetOnOff(n, 0, 0);
  }
  for (int n = 0; n < 2; ++n) {
    LayerRecord& r = GetUserSetting()->pgmLayer[n];
    if (r.source != input) continue;
    const int wanted = on && Pip_LayerAllowed(1, n);
    if (wanted == r.on) {
      PgmLayer_SetFpgaOnOff(n, wanted, 0);
      continue;
    }
    r.on = uint8_t(wanted);
    programme_changed = true;
    if (wanted)
      PgmLayer_Refresh(n, 0);
    else
      PgmLayer_SetFpgaOnOff(n, 0, 0);
  }
  if (preset_changed) Bkg_UpdateClipWindow(0, 0);
  if (programme_changed) Bkg_UpdateClipWindow(1, 0);
}

void resetInputFormat(int input) {
  input = inputOf(input);
  const uint8_t format = GetWindowInputFormat(input);
  printf("-------resetInputFormat inter_port=%d,format=%d\r\n", input, format);
  // Format 127 means no input: window and layers are switched off and nothing is placed again.
  if (format == 127) {
    Input_ApplySignalOnOff(input, 0);
  } else {
    // Placement comes before switching on, so that crop and scaler already fit the new size when a
    // dark layer is lit.
    for (int n = 0; n < 2; ++n) {
      if (GetViewSetting()->pstLayer[n].source == input) Layer_ReplaceForInput(0, n);
      if (GetUserSetting()->pgmLayer[n].source == input) Layer_ReplaceForInput(1, n);
    }
    if (Multiview_GetFullScreen() != 1) Multiview_PlaceWindow(input);
    Input_ApplySignalOnOff(input, 1);
  }
  SendCmdToLocal(0, 0x73, 1, uint8_t(input), format, 0);
  MvLabel_UpdateFormat(input);
  Timer_Start(Audio_ReapplyLayerBuses, kAudioRecheckMs);
}
