// Picture-in-picture modes, the four-layer display and the key switches:
// windows and visibility of the preset's two video layers, then the preset
// re-applied.
#include "pip_keys.h"

#include "fpga_regs.h"
#include "layers.h"
#include "multiview.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "picture_layers.h"
#include "settings.h"
#include "systick.h"
#include "take.h"

namespace {

constexpr uint32_t kFourLayerStepMs = 50;

bool g_fourLayer = false;
// The PIP mode in force when a key was switched on, brought back when it goes
// off.
uint8_t g_keyReturnMode = kPipDefault;

OverlayBlock& preset() { return GetViewSetting()->pstOverlay; }
LayerRecord& pst(int n) { return GetViewSetting()->pstLayer[n & 1]; }

void place(LayerRecord& r, int x, int y, int w, int h) {
  r.windowX = uint16_t(x);
  r.windowY = uint16_t(y);
  r.windowWidth = uint16_t(w);
  r.windowHeight = uint16_t(h);
}

void show(int layer0, int layer1) {
  pst(0).on = uint8_t(layer0);
  pst(1).on = uint8_t(layer1);
}

bool directMode() { return GetUserSetting()->workMode == 0; }

}  // namespace

void Pip_Layout(uint8_t mode) {
  const int w = GetOutputWidth(), h = GetOutputHeight();
  const int tw = w / 3, th = h / 3;  // a third of the output
  LayerRecord &l0 = pst(0), &l1 = pst(1);
  switch (mode) {
    case kPipLayer0Only:
    case kPipDefault:
      show(1, 0);
      return;
    case kPipLayer1Only:
      show(0, 1);
      return;
    case kPipNone:
      show(0, 0);
      return;
    case 8:
    case 9: {  // side by side, halves; mode 9 swaps them
      const int left = mode == 8 ? 0 : w / 2, right = mode == 8 ? w / 2 : 0;
      show(1, 1);
      place(l0, left, h / 2 - h / 4, w / 2, h / 2);
      place(l1, right, h / 2 - h / 4, w / 2, h / 2);
      return;
    }
    default:
      break;
  }
  if (mode < 1 || mode > 7) {  // both layers as they are
    show(1, 1);
    return;
  }
  // Layer 1 in a third of the output over layer 0 on the whole of it.
  const int x[8] = {0, (w - tw) / 2, 0, w - tw, 0, w - tw, 0, w - tw};
  const int y[8] = {0, (h - th) / 2, 0, 0, h - th, h - th, (h - th) / 2, (h - th) / 2};
  show(1, 1);
  place(l0, 0, 0, w, h);
  place(l1, x[mode], y[mode], tw, th);
}

int Pip_LayerAllowed(int channel, int layer) {
  const uint8_t mode = channel ? GetUserSetting()->pgmOverlay.pipMode : preset().pipMode;
  if (layer == 0) return mode != kPipLayer1Only && mode != kPipNone;
  return mode != kPipLayer0Only && mode != kPipDefault && mode != kPipNone;
}

void Live_SetPipMode(uint8_t mode) {
  SetPanelInputBlocked(1);
  preset().pipMode = mode;
  Pip_Apply(mode);
  SetPanelInputBlocked(0);
}

void Pip_Apply(uint8_t mode) {
  Pip_Layout(mode);
  Preset_Apply(0);
  if (directMode()) {
    Take_ExecuteFast(0);
    Bkg_UpdateClipWindow(0, 1);
  }
}

uint8_t Pip_GetMode(void) { return preset().pipMode; }

void Pip_SetLayer(int n) {
  GetUserSetting()->pipLayer = uint8_t(n & 1);
  Multiview_DrawTally();
}

int Pip_GetLayer(void) {
  const uint8_t mode = preset().pipMode;
  if (mode == kPipLayer0Only || mode == kPipDefault) return 0;
  if (mode == kPipLayer1Only) return 1;
  return GetUserSetting()->pipLayer;
}

int Pip_IsLayer(int n) { return n == Pip_GetLayer() ? 1 : 0; }

void Pip_FitLayer(int n) {
  LayerRecord& r = pst(n);
  const int input = r.source % 5;
  const uint16_t w = GetOutputWidth(), h = GetOutputHeight();
  const uint16_t iw = Input_GetWidth(input), ih = Input_GetFrameHeight(input);
  if (r.windowX == 0 && r.windowY == 0 && r.windowWidth == w && r.windowHeight == h && r.cropX == 0 && r.cropY == 0 &&
      r.cropWidth == iw && r.cropHeight == ih)
    return;
  place(r, 0, 0, w, h);
  r.cropX = r.cropY = 0;
  if (iw) r.cropWidth = iw;
  if (ih) r.cropHeight = ih;
}

void FourLayer_SetOnOff(int on) {
  g_fourLayer = on != 0;
  FPGA_SetFourLayer(g_fourLayer);
  if (!g_fourLayer) return;
  // The top pair goes to the programme, the bottom pair stays on the preset.
  const int w = GetOutputWidth(), h = GetOutputHeight();
  Pip_Layout(kPipBoth);
  place(pst(0), 0, 0, w / 2, h / 2);
  place(pst(1), w / 2, 0, w / 2, h / 2);
  Preset_Apply(0);
  Take_ExecuteFast(0);
  systick_delayMs(kFourLayerStepMs);
  Pip_Layout(kPipBoth);
  place(pst(0), 0, h / 2, w / 2, h / 2);
  place(pst(1), w / 2, h / 2, w / 2, h / 2);
  Preset_Apply(0);
}

uint8_t FourLayer_GetOnOff(void) { return g_fourLayer ? 1 : 0; }

namespace {

// The mode a key switches the preset to: it always shows layer 1.
uint8_t keyedMode(uint8_t mode) {
  if (mode == kPipDefault) return kPipBoth;
  if (mode == kPipNone) return kPipLayer1Only;
  return mode;
}

// A key switched on: layer 1 on air over the PIP layout. Clients resend the key
// block for every key parameter, so "on" also arrives while a key is already
// on; the mode is remembered only when it is not already the one a key made
// of the remembered mode, else "off" would return to the keyed mode (18) and
// leave layer 1 on air. Reading it from the mode rather than from a flag of
// our own keeps it right across takes, view recalls and restarts, which bring
// in another overlay block.
void keyOn() {
  const uint8_t mode = preset().pipMode;
  const bool already_keyed = mode == keyedMode(g_keyReturnMode);
  Live_SetPipMode(keyedMode(mode));
  if (!already_keyed) g_keyReturnMode = mode;
  Pip_SetLayer(1);
}

void keyOff() {
  if (g_keyReturnMode == kPipDefault) Pip_SetLayer(0);
  Live_SetPipMode(g_keyReturnMode);
}

}  // namespace

void DSK_SetOnOff(int on) {
  preset().dskOn = on ? 1 : 0;
  DSK_Apply(on);
}

void DSK_Apply(int on) {
  if (!on) return keyOff();
  // The key needs layer 1 over the whole output; its own record comes back
  // afterwards so that the PIP window is not lost.
  const LayerRecord kept = pst(1);
  Pip_FitLayer(1);
  keyOn();
  pst(1) = kept;
}

void DSK_Program(int channel, int page) {
  const OverlayBlock& o = channel ? GetUserSetting()->pgmOverlay : preset();
  FPGA_SetKeyCtrl(page, o.dskOn ? 1 : 0);
  if (!o.dskOn) return;
  FPGA_SetKeyReg(page, P_KEY_A, o.dskByte[1]);
  FPGA_SetKeyReg(page, P_KEY_B, uint32_t(o.dskWord[3]) << 16 | o.dskWord[4]);
  FPGA_SetKeyReg(page, P_KEY_C, o.dskWord[5] & 0x3FFu);
  FPGA_SetKeyReg(page, P_KEY_D, 0);
}

uint8_t DSK_GetOnOff(int channel) { return channel ? GetUserSetting()->pgmOverlay.dskOn : preset().dskOn; }

void ChromaKey_SetOnOff(int on) {
  if (on) {
    preset().dskOn = 0;
    preset().chromaOn = uint8_t(on);
    keyOn();
  } else {
    preset().chromaOn = 0;
    keyOff();
  }
}

void PipKeys_ResetForTests(void) {
  g_fourLayer = false;
  g_keyReturnMode = kPipDefault;
}
