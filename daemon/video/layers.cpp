// Layer primitives, placement with the scaler, and the programme and preset
// channel operations.
#include "layers.h"

#include <algorithm>
#include <cstdio>

#include "fpga_link.h"
#include "fpga_regs.h"
#include "multiview.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "video_format.h"

namespace {

constexpr int kAlphaStep = 3;
constexpr int kReadyPolls = 100;
constexpr int kReadyPollMs = 2;
constexpr int kFreezeSettleMs = 60;
// Slightly below 32/15, so that truncation still gives the full width: 4096 / 2.13333 is just over
// 1920 and becomes 1920, not 1919.
constexpr double k4096Divisor = 2.13333;

LayerRecord& pst(int n) { return GetViewSetting()->pstLayer[n & 3]; }
LayerRecord& pgm(int n) { return GetUserSetting()->pgmLayer[n & 3]; }

// Reads the bank bit and keeps it for the two fade operations.
bool readBank() {
  const bool bank_a = FPGA_IsBankAOnProgramme();
  GetUserSetting()->layerPageSwap = bank_a;
  return bank_a;
}

// Only the lowest bit of n picks the layer; the bank bit decides which page of that layer belongs
// to the channel.
int pageOf(bool programme, int n, bool bank_a) {
  return FPGA_LayerPage((n & 1) ? FpgaLayer::Video1 : FpgaLayer::Video0, programme, bank_a);
}

// x << 16 + y with both taken as signed 16-bit values.
uint32_t packSigned(uint16_t x, uint16_t y) {
  // The halves are added, not joined, so a negative y takes one from the upper half: x = 10, y =
  // -2 gives 0x0009FFFE.
  return (uint32_t(int32_t(int16_t(x))) << 16) + uint32_t(int32_t(int16_t(y)));
}
uint32_t packSize(uint32_t w, uint32_t h) { return (w & 0xFFFF) << 16 | (h & 0xFFFF); }
uint32_t ratio(uint32_t num, uint32_t den) { return den ? num / den : 0; }

// Scales in two stages through a middle size, the smaller of crop and window on each axis: down
// from crop to middle, then up from middle to window. One stage is therefore always 1:1. Ratios
// have 16 fraction bits: a 1920 crop in a 960 window gives a middle of 960, 131072 (2.0) down and
// 65536 (1.0) up. For an interlaced source the caller passes the crop in field lines.
void programScaler(int page, const LayerRecord& r, bool interlaced) {
  FPGA_SetLayerInterlaced(page, interlaced);
  const uint32_t cw = r.cropWidth, ch = r.cropHeight, ww = r.windowWidth, wh = r.windowHeight;
  const uint32_t mw = std::min(cw, ww);
  // A field fills only half the window's lines, so the limit is wh / 2; the doubled factor in
  // P_SCL_VUP matches it. A 540-line field in a 1080-line window gives 540 * 131072 / 1080 =
  // 65536, or 1.0.
  const uint32_t mh = std::min(ch, interlaced ? wh / 2 : wh);
  // Negative positions read as 0 in the scaler, on both axes.
  const uint16_t sx = uint16_t(std::max<int16_t>(int16_t(r.cropX), 0));
  const uint16_t sy = uint16_t(std::max<int16_t>(int16_t(r.cropY), 0));
  const uint16_t dx = uint16_t(std::max<int16_t>(int16_t(r.windowX), 0));
  const uint16_t dy = uint16_t(std::max<int16_t>(int16_t(r.windowY), 0));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_SRC_POS), uint32_t(sx) << 16 | sy);
  FPGA_WriteReg(FpgaAddr(page, P_SCL_SRC_SIZE), packSize(cw, ch));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_DST_POS), uint32_t(dx) << 16 | dy);
  FPGA_WriteReg(FpgaAddr(page, P_SCL_DST_SIZE), packSize(ww, wh));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_MID_SIZE), packSize(mw, mh));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_VDOWN), ratio(ch * 65536u, mh));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_HDOWN), ratio(cw * 65536u, mw));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_VUP), ratio(mh * (interlaced ? 131072u : 65536u), wh));
  FPGA_WriteReg(FpgaAddr(page, P_SCL_HUP), ratio(mw * 65536u, ww));
  // Both forms round up, by 20 or by 21: a middle width of 1920 gives 96 interlaced and 92
  // otherwise.
  FPGA_WriteReg(FpgaAddr(page, P_SCL_TAPS), interlaced ? (mw + 19) / 20 : (mw + 20) / 21);
}

// Waits at most 100 x 2 ms; after that the caller goes on even if the page is still not ready.
void waitReady(int page) {
  for (int i = 0; i < kReadyPolls && !FPGA_IsLayerReady(page); ++i) systick_delayMs(kReadyPollMs);
}

// Positions go out signed here, so a window may start left of or above the screen, while
// programScaler clamps the same values to 0.
void writeWindow(int page, const LayerRecord& r) {
  FPGA_SetWinPos(page, packSigned(r.windowX, r.windowY));
  FPGA_SetWinSize(page, packSize(r.windowWidth, r.windowHeight));
  FPGA_SetSrcPos(page, packSigned(r.cropX, r.cropY));
  FPGA_SetSrcSize(page, packSize(r.cropWidth, r.cropHeight));
}

// Halves as a signed value and rounds toward zero, so -3 becomes -1.
int16_t half(uint16_t v) { return int16_t(int16_t(v) / 2); }

}  // namespace

void Layer_SetAlpha(int page, uint32_t alpha) { FPGA_SetLayerAlpha(page, alpha); }

// From 0 to 256 it writes 3, 6 ... 255 and then 256, blocking for about 85 ms. The last write is
// needed because steps of 3 do not land on the target.
void Layer_FadeAlpha(int page, int from, int to) {
  const int step = from < to ? kAlphaStep : -kAlphaStep;
  for (int a = from + step; step > 0 ? a < to : a > to; a += step) {
    Layer_SetAlpha(page, uint32_t(a));
    systick_delayMs(1);
  }
  Layer_SetAlpha(page, uint32_t(to));
}

int Layer_SetOnOffFade(int layer, int on, int fade) {
  const int page = kPageVideoA0 + layer % 6;
  on = on ? 1 : 0;
  if (int(FPGA_IsLayerOn(page)) == on) return 0;
  if (fade) {
    if (on) {
      // The page has to be on during the fade to be seen, so it goes on before the first step and
      // off only after the last.
      FPGA_SetLayerOn(page, true);
      Layer_FadeAlpha(page, 0, kAlphaFull);
    } else {
      Layer_FadeAlpha(page, kAlphaFull, 0);
      FPGA_SetLayerOn(page, false);
    }
  } else if (on) {
    // An earlier fade-out leaves alpha at 0, so full alpha is restored before the page is switched
    // on.
    Layer_SetAlpha(page, kAlphaFull);
    FPGA_SetLayerOn(page, true);
  } else {
    FPGA_SetLayerOn(page, false);
  }
  return 1;
}

void Layer_Place(int page, LayerRecord* record) {
  const int input = record->source % 5;
  const uint16_t w = Input_GetWidth(input), h = Input_GetFrameHeight(input);
  if (w && w < record->cropWidth) {
    record->cropWidth = w;
    record->cropX = 0;
  }
  if (h && h < record->cropHeight) {
    record->cropHeight = h;
    record->cropY = 0;
  }
  // Scaling works on a copy: the record keeps its crop in full frame units, and a second placement
  // does not halve it again.
  LayerRecord r = *record;
  switch (VidFmt_GetScaleClass(input)) {
    case 1:  // interlaced: the FPGA reads one field
      r.cropHeight = uint16_t(half(r.cropHeight));
      r.cropY = uint16_t(half(r.cropY));
      break;
    // Both axes are halved: a 3840x2160 crop is programmed as 1920x1080.
    case 2:  // 3840x2160 family
      r.cropX = uint16_t(half(r.cropX));
      r.cropY = uint16_t(half(r.cropY));
      r.cropWidth = uint16_t(half(r.cropWidth));
      r.cropHeight = uint16_t(half(r.cropHeight));
      break;
    case 3:  // 4096x2160 family
      r.cropWidth = uint16_t(int16_t(int16_t(r.cropWidth) / k4096Divisor));
      r.cropX = uint16_t(int16_t(int16_t(r.cropX) / k4096Divisor));
      r.cropHeight = uint16_t(half(r.cropHeight));
      r.cropY = uint16_t(half(r.cropY));
      break;
    default:
      break;
  }
  waitReady(page);
  printf("layer=%d, fpga_layer=%d\r\n", page, page);
  // Window and scaler registers describe one geometry, so both groups are written within a single
  // hold.
  FPGA_SetLayerHold(page, true);
  writeWindow(page, r);
  Layer_ProgramVideoScaler(page, &r);
  FPGA_SetLayerHold(page, false);
}

// Takes the record as it is: no cut to the input's size, no scaling by format, and progressive
// scaling in every case.
void Layer_PlaceSimple(int page, const LayerRecord* record) {
  waitReady(page);
  FPGA_SetLayerHold(page, true);
  writeWindow(page, *record);
  Layer_ProgramScaler(page, record);
  FPGA_SetLayerHold(page, false);
}

void Layer_ProgramScaler(int page, const LayerRecord* record) { programScaler(page, *record, false); }

void Layer_ProgramVideoScaler(int page, const LayerRecord* record) {
  programScaler(page, *record, VidFmt_IsInterlaced(GetWindowInputFormat(record->source % 5)));
}

// Clears the layer's page in both banks, so the result does not depend on which bank is on
// programme.
void Layer_ClearBorders(int n) {
  FPGA_SetBorder(kPageVideoA0 + (n & 1), 0);
  FPGA_SetBorder(kPageVideoB0 + (n & 1), 0);
}

// With keep 0 the crop is first reloaded from the input's configuration. An input without a size
// clears the on flag and leaves the crop; the flag is never set here, so callers set it
// beforehand.
void Layer_CheckCrop(LayerRecord* record, int keep) {
  const int input = record->source % 5;
  if (!keep) {
    const InputCfg& cfg = GetUserSetting()->inputCfg[input];
    record->cropX = cfg.cropX;
    record->cropY = cfg.cropY;
    record->cropWidth = cfg.cropWidth;
    record->cropHeight = cfg.cropHeight;
  }
  const uint32_t w = Input_GetWidth(input), h = Input_GetFrameHeight(input);
  if (!w || !h) {
    record->on = 0;
    return;
  }
  // A crop that reaches past the frame is replaced by the whole frame, not trimmed: x 960 with
  // width 1280 ends at 2240, so on a 1920x1080 input it becomes 0,0 1920x1080.
  if (uint32_t(record->cropX) + record->cropWidth > w || uint32_t(record->cropY) + record->cropHeight > h) {
    record->cropX = record->cropY = 0;
    record->cropWidth = uint16_t(w);
    record->cropHeight = uint16_t(h);
  }
}

int PstLayer_Page(int n) { return pageOf(false, n, readBank()); }
int PgmLayer_Page(int n) { return pageOf(true, n, readBank()); }
uint8_t PstLayer_GetSource(int n) { return pst(n).source; }
uint8_t PgmLayer_GetSource(int n) { return pgm(n).source; }
uint8_t PstLayer_IsOn(int n) { return pst(n).on; }
uint8_t PgmLayer_IsOn(int n) { return pgm(n).on; }

void PstLayer_SetOnOff(int n, int on, int fade) {
  pst(n).on = on & 1;
  View_StoreToUser();
  setFpgaLayerOnOff_PST(n, on, fade);
  Audio_RequestUpdate();
}

int setFpgaLayerOnOff_PST(int n, int on, int fade) {
  const int page = pageOf(false, n, readBank());
  // Only switching off updates the clip window here; callers that switch a layer on do it
  // themselves. The subtraction below undoes the base page that Layer_SetOnOffFade adds.
  if (!on) Bkg_UpdateClipWindow(0, 0);
  const int res = Layer_SetOnOffFade(page - kPageVideoA0, on, fade);
  printf("setFpgaLayerOnOff_PST window[%d]=%d,res=%d\r\n", n, on, res);
  return res;
}

int PgmLayer_SetFpgaOnOff(int n, int on, int fade) {
  const int page = pageOf(true, n, readBank());
  if (!on) Bkg_UpdateClipWindow(1, 0);
  return Layer_SetOnOffFade(page - kPageVideoA0, on, fade);
}

// Uses the bank bit kept by the last readBank, so a page lookup has to come first; the refresh
// operations do one just before.
int PstLayer_Fade(int n, int on, int fade) {
  return Layer_SetOnOffFade(pageOf(false, n, GetUserSetting()->layerPageSwap) - kPageVideoA0, on, fade);
}

int PgmLayer_Fade(int n, int on, int fade) {
  return Layer_SetOnOffFade(pageOf(true, n, GetUserSetting()->layerPageSwap) - kPageVideoA0, on, fade);
}

void PstLayer_SetFpgaSource(int n, int input) {
  const int field = PstLayer_Page(n) - kPageVideoA0;
  if (FPGA_GetLayerSource(field) != input) FPGA_SetLayerSource(field, input);
}

void PgmLayer_SetFpgaSource(int n, int input, int fade) {
  const int field = PgmLayer_Page(n) - kPageVideoA0;
  if (FPGA_GetLayerSource(field) == input) return;
  // The programme layer goes dark before its source changes and is not lit again here;
  // PgmLayer_Refresh does that after placing it.
  Layer_SetOnOffFade(field, 0, fade);
  FPGA_SetLayerSource(field, input);
}

void PstLayer_SetFreeze(int n, int on) { FPGA_SetLayerFreeze(PstLayer_Page(n), on); }
void PgmLayer_SetFreeze(int n, int on) { FPGA_SetLayerFreeze(PgmLayer_Page(n), on); }
void PstLayer_Place(int n) { Layer_Place(PstLayer_Page(n), &pst(n)); }
void PgmLayer_Place(int n) { Layer_Place(PgmLayer_Page(n), &pgm(n)); }

// The order matters: the layer is frozen while source and geometry change, then switched on, and
// released only after 60 ms. The call blocks for that time, and Layer_CheckCrop may already have
// turned the layer off for want of a signal.
void PstLayer_Refresh(int n, int keep) {
  LayerRecord& r = pst(n);
  Layer_CheckCrop(&r, keep);
  if (r.on) {
    PstLayer_SetFreeze(n, 1);
    PstLayer_SetFpgaSource(n, r.source % 5);
    PstLayer_Place(n);
    PstLayer_Fade(n, 1, 0);
    systick_delayMs(kFreezeSettleMs);
    PstLayer_SetFreeze(n, 0);
  } else {
    setFpgaLayerOnOff_PST(n, 0, 0);
  }
  Layer_ClearBorders(n);
  Audio_RequestUpdate();
}

void PgmLayer_Refresh(int n, int keep) {
  LayerRecord& r = pgm(n);
  Layer_CheckCrop(&r, keep);
  if (r.on) {
    PgmLayer_SetFreeze(n, 1);
    PgmLayer_SetFpgaSource(n, r.source % 5, 0);
    PgmLayer_Place(n);
    // Needed even for a layer that was on, since a change of source has switched it off.
    PgmLayer_Fade(n, 1, 0);
    systick_delayMs(kFreezeSettleMs);
    PgmLayer_SetFreeze(n, 0);
  } else {
    // Unlike the preset, the programme layer fades out, which blocks for about 85 ms if it was on.
    PgmLayer_SetFpgaOnOff(n, 0, 1);
  }
  Audio_RequestUpdate();
}

void PstLayer_RefreshAll(void) {
  PstLayer_Refresh(0, 0);
  PstLayer_Refresh(1, 0);
  Multiview_DrawTally();
  Bkg_UpdateClipWindow(0, 0);
}

void Layer_ApplyWindow(int toProgramme, int n) {
  int channel;
  if (toProgramme) {
    PgmLayer_Place(n);
    channel = 1;
  } else {
    View_StoreToUser();
    if (GetUserSetting()->workMode == 1) {
      PstLayer_Place(n);
      channel = 0;
    } else {
      // Outside work mode 1 a preset edit goes straight to the programme, so the records are
      // copied before the programme layer is placed.
      Channel_CopyPresetToProgram();
      PgmLayer_Place(n);
      channel = 1;
    }
  }
  Bkg_UpdateClipWindow(channel, 0);
  const LayerRecord& r = pst(n);
  // Saves the crop with the input, where Layer_CheckCrop with keep 0 finds it again.
  InputCfg& cfg = GetUserSetting()->inputCfg[r.source % 5];
  cfg.cropX = r.cropX;
  cfg.cropY = r.cropY;
  cfg.cropWidth = r.cropWidth;
  cfg.cropHeight = r.cropHeight;
}

// Fits crop and placement to the input's new size without lighting the layer; switching on is left
// to Input_ApplySignalOnOff.
void Layer_ReplaceForInput(int programme, int n) {
  Layer_CheckCrop(programme ? &pgm(n) : &pst(n), 0);
  View_StoreToUser();
  if (programme)
    PgmLayer_Place(n);
  else
    PstLayer_Place(n);
}

void PstLayer_SetSource(int n, int input) {
  SetPanelInputBlocked(1);
  input %= 5;
  printf("--laye=%d,port=%d\r\n", n, input);
  LayerRecord& r = pst(n);
  // The layer is marked on only if the new input has a measured size and Pip_LayerAllowed agrees,
  // so choosing an input without a signal leaves it off.
  r.on = (Input_GetWidth(input) && Input_GetHeight(input) && Pip_LayerAllowed(0, n)) ? 1 : 0;
  r.source = uint8_t(input);
  // Both record fields are set by now, because the take is given neither layer nor input. Panel
  // input stays blocked until the whole change is through.
  Take_Execute(1);
  if (GetUserSetting()->workMode == 0) {
    Take_Execute(0);
    Bkg_UpdateClipWindow(0, 1);
  }
  Multiview_DrawTally();
  SetPanelInputBlocked(0);
}
