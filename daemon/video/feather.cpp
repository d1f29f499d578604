// The soft edge of the preset's upper layer: settings in the preset overlay
// block, registers on the page of layer 1 of a channel.
#include <cstdio>

#include "fpga_link.h"
#include "fpga_regmap.h"
#include "layers.h"
#include "settings.h"
#include "take.h"

namespace {

constexpr uint8_t kPipFeather = 18;
constexpr uint32_t kFeatherOn = 0x80000000u;
constexpr uint32_t kFeatherModeBit = 0x40000000u;
constexpr uint32_t kSlopeDividend = 0x40000u;
// The slope field holds 16 bits: 0x40000 / w fits from w = 5 on. Narrower
// widths (0 included) get slope 0 instead of a truncated or undefined value.
constexpr uint16_t kMinSlopeWidth = 5;

OverlayBlock& overlay() { return GetViewSetting()->pstOverlay; }

void whole(LayerRecord& r) {
  r.on = 1;
  r.windowX = r.windowY = 0;
  r.windowWidth = GetOutputWidth();
  r.windowHeight = GetOutputHeight();
}

// Changed settings reach the FPGA only while the feather is on.
void reprogram() {
  if (!overlay().featherOn) return;
  if (GetUserSetting()->workMode == 1) {
    Feather_Program(0);
  } else {
    Channel_CopyPresetToProgram();
    Feather_Program(1);
  }
}

}  // namespace

void Feather_Program(int channel) {
  const OverlayBlock& o = overlay();
  const int page = channel ? PgmLayer_Page(1) : PstLayer_Page(1);
  const uint16_t w = o.featherWidth;
  const uint16_t span = uint16_t(GetOutputWidth() + GetOutputHeight());
  // Both positions are 16-bit halves of one register: a start taken wider
  // (a position far above 100 %) would carry into the end's half.
  const uint16_t pos1 = uint16_t(uint32_t(span) * o.featherPosition[0] / 100);
  const uint16_t pos2 = uint16_t(pos1 + w);
  const uint32_t slope = w < kMinSlopeWidth ? 0 : uint16_t(kSlopeDividend / w);
  const uint32_t feather = slope + (o.featherMode ? kFeatherOn | kFeatherModeBit : kFeatherOn);
  const uint32_t position = (uint32_t(pos2) << 16) + pos1;
  printf("feather width=0x%x,pos1=0x%x,pos2=0x%x\r\n", w, pos1, pos2);
  const uint16_t reg_feather = FpgaAddr(page, P_FEATHER), reg_pos = FpgaAddr(page, P_FEATHER_POS);
  FPGA_WriteReg(reg_feather, feather);
  printf(o.featherMode ? "11feather reg=0x%x,reg_data=0x%x\r\n" : "33feather reg=0x%x,reg_data=0x%x\r\n", reg_feather,
         feather);
  FPGA_WriteReg(reg_pos, position);
  printf(o.featherMode ? "22feather reg=0x%x,reg_data=0x%x\r\n" : "44feather reg=0x%x,reg_data=0x%x\r\n", reg_pos,
         position);
}

void Feather_SetOnOff(int on) {
  overlay().featherOn = on ? 1 : 0;
  Feather_Apply(on);
}

void Feather_Apply(int on) {
  OverlayBlock& o = overlay();
  if (on) {
    if (o.pipMode == 0) o.pipByte = 1;
    o.pipMode = kPipFeather;
    whole(GetViewSetting()->pstLayer[1]);
    whole(GetViewSetting()->pstLayer[0]);
    Feather_Program(0);
  } else {
    FPGA_WriteReg(FpgaAddr(PstLayer_Page(1), P_FEATHER), 0);
  }
  Take_Execute(1);
  if (GetUserSetting()->workMode == 0) Take_Execute(0);
}

void Feather_SetMode(int mode) {
  overlay().featherMode = uint8_t(mode);
  reprogram();
}

void Feather_SetWidth(int width) {
  overlay().featherWidth = uint16_t(width);
  reprogram();
}

void Feather_SetPosition(int percent) {
  overlay().featherPosition[0] = overlay().featherPosition[1] = uint16_t(percent);
  reprogram();
}

uint8_t Feather_GetOnOff(void) { return overlay().featherOn; }
uint8_t Feather_GetMode(void) { return overlay().featherMode; }
uint16_t Feather_GetWidth(void) { return overlay().featherWidth; }
uint16_t Feather_GetPosition(void) { return overlay().featherPosition[0]; }
