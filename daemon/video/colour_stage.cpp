// Colour-stage coefficients from the picture settings, in single precision as
// the FPGA's tables were made.
#include "colour_stage.h"

#include <cstdio>

#include "fpga_regs.h"
#include "input_signal.h"
#include "layers.h"
#include "settings.h"

namespace {

constexpr int kInputs = 5;
// Input 4 has a colour stage but no source selection, so InputPorts_Init stops before it.
constexpr int kSourceSelectInputs = 4;
// BT.709 YCbCr to RGB magnitudes scaled by 1023, coefficients 0-8.
constexpr uint16_t kMatrixBase[9] = {1023, 0, 1611, 1023, 191, 478, 1023, 1898, 0};
constexpr uint32_t kCoefMax = 4095;
// Follow the matrix at 0-8: brightness is 9 and the three offsets are 10-12, which makes the 13 of
// kColourCoefficients.
constexpr int kBrightnessCoef = 9, kOffsetCoef = 10;
constexpr uint8_t kSourceTypeHdmi = 2, kSourceTypeAlternative = 3;

bool validInput(int n, const char* who) {
  if (n >= 0 && n < kInputs) return true;
  printf("%s: input %d refused\r\n", who, n);
  return false;
}

// The limits are tested before the cast because converting a float outside the range of uint32_t
// is undefined. The fraction is dropped: 1023.9 gives 1023.
uint32_t clampCoef(float x) {
  if (x > float(kCoefMax)) return kCoefMax;
  if (x < 0.0f) return 0;
  return uint32_t(x);
}

}  // namespace

// Squeezes the setting towards the middle with integer division: 0 gives 25, 50 gives 50, 51 gives
// 51 and 100 gives 67. The two branches meet without a step back, so a higher setting does not
// lower the result.
int Color_MapContrast(int c) { return c <= 50 ? c / 2 + 25 : (c - 50) / 3 + 51; }

// Gains are in units of 1/128, so 128 means 1.0. They scale the luma terms 0, 3 and 6, while
// saturation scales the other six; contrast scales both kinds. With gains 128, contrast 50 and
// saturation 50, coefficient 0 stays 1023 and coefficient 2 is 1611 * 1.5059, cut to 2425.
void Color_ComputeMatrix(int r, int g, int b, int contrast, int saturation, uint32_t out[9]) {
  const float gr = float(r) * 2 / 256, gg = float(g) * 2 / 256, gb = float(b) * 2 / 256;
  // Adding 50 before dividing by 100 rounds to the nearest step: saturation 50 gives 1542, which
  // becomes 1.5059 below. Contrast 50 gives 1024, which becomes 1.0.
  const uint16_t s16 = uint16_t((saturation * 3084 + 50) / 100);
  const uint16_t c16 = uint16_t((contrast * 2048 + 50) / 100);
  const float sat = float(s16) * 4 / 4096, con = float(c16) * 4 / 4096;
  for (int k = 0; k < 9; ++k) {
    const float t = float(kMatrixBase[k]);
    float x;
    switch (k) {
      case 0:
        x = con * gr * t;
        break;
      case 3:
        x = con * gg * t;
        break;
      case 6:
        x = con * gb * t;
        break;
      default:
        x = con * sat * t;
        break;
    }
    out[k] = clampCoef(x);
  }
}

void Color_SetAdjust(int n, int r, int g, int b, int contrast, int saturation) {
  if (!validInput(n, "Color_SetAdjust")) return;
  printf("layer=%d,r =%d,g=%d,b=%d,cont=%d,sar=%d\r\n", n, r, g, b, contrast, saturation);
  // Computed again for the log lines only. The values written come from Color_ComputeMatrix, so a
  // change to the formula has to be made in both places.
  const uint16_t s16 = uint16_t((saturation * 3084 + 50) / 100);
  const uint16_t c16 = uint16_t((contrast * 2048 + 50) / 100);
  printf("fhal r_gain =%f,b_gain =%f,b_gain =%f\r\n", double(float(r) * 2 / 256), double(float(g) * 2 / 256),
         double(float(b) * 2 / 256));
  printf("fhal satuation =%f,contrast =%f\r\n", double(float(s16) * 4 / 4096), double(float(c16) * 4 / 4096));
  uint32_t coef[9];
  Color_ComputeMatrix(r, g, b, contrast, saturation, coef);
  printf("coef11 = 0x%x,coef12 = 0x%x,coef13 = 0x%x\r\n", coef[0], coef[1], coef[2]);
  printf("coef21 = 0x%x,coef22 = 0x%x,coef23 = 0x%x\r\n", coef[3], coef[4], coef[5]);
  printf("coef31 = 0x%x,coef32 = 0x%x,coef33 = 0x%x\r\n", coef[6], coef[7], coef[8]);
  for (int k = 0; k < 9; ++k) FPGA_SetColourCoef(n, k, coef[k]);
}

void Color_SetBrightness(int n, int brightness) {
  if (!validInput(n, "Color_SetBrightness")) return;
  // Rounded scaling from percent: 50 gives 512 and 100 gives 1024. There is no clamp here, unlike
  // the matrix coefficients.
  const uint32_t value = uint32_t((brightness * 1024 + 50) / 100);
  printf("layer=%d,fhal bri=%d, brightness = %d\r\n", n, int(value), brightness);
  FPGA_SetColourCoef(n, kBrightnessCoef, value);
}

void Color_SetOffsets(int n, int r, int g, int b) {
  if (!validInput(n, "Color_SetOffsets")) return;
  // Only the low 8 bits of each offset count, so 128 gives 512, 255 gives 1020 and 256 wraps to 0.
  const uint32_t offsets[3] = {uint32_t(4 * (r & 0xFF)), uint32_t(4 * (g & 0xFF)), uint32_t(4 * (b & 0xFF))};
  printf("layer=%d,fhal r_offset = %d,g_offset = %d,b_offset = %d\r\n", n, int(offsets[0]), int(offsets[1]),
         int(offsets[2]));
  for (int k = 0; k < 3; ++k) FPGA_SetColourCoef(n, kOffsetCoef + k, offsets[k]);
}

// Writes offsets and matrix but leaves brightness alone. The offsets are fixed at 128, written as
// 512. Contrast passes through Color_MapContrast first, whereas saturation is used as stored.
void Color_ApplyAdjust(int n) {
  if (!validInput(n, "Color_ApplyAdjust")) return;
  const InputCfg& c = GetUserSetting()->inputCfg[n];
  Color_SetOffsets(n, 128, 128, 128);
  Color_SetAdjust(n, c.colourGain[0], c.colourGain[1], c.colourGain[2], Color_MapContrast(c.pictureAdjust[1]),
                  c.pictureAdjust[3]);
}

void Color_ApplyInput(int n) {
  if (!validInput(n, "Color_ApplyInput")) return;
  Color_SetBrightness(n, GetUserSetting()->inputCfg[n].pictureAdjust[0]);
  Color_ApplyAdjust(n);
}

// Setting and FPGA flag change together, which lets Color_GetStageOn answer from the settings
// without a register read.
void Color_SetStageOn(int n, int on) {
  if (!validInput(n, "Color_SetStageOn")) return;
  GetUserSetting()->inputCfg[n].colourStageOn = uint8_t(on);
  FPGA_SetInputFlag(n, on != 0);
}

// An input out of range reads as off, without the log line that the setters print.
uint8_t Color_GetStageOn(int n) { return n >= 0 && n < kInputs ? GetUserSetting()->inputCfg[n].colourStageOn : 0; }

void InputPorts_Init(void) {
  for (int n = 0; n < kSourceSelectInputs; ++n) {
    InputCfg& c = GetUserSetting()->inputCfg[n];
    printf("---init--inr_port=%d ,src_index = %d,port_type=%d\r\n", n, Input_GetSignalPort(n), c.sourceSelect);
    // The type is derived from the stored selection at each start and overwrites whatever type the
    // settings held.
    c.sourceType = c.sourceSelect ? kSourceTypeAlternative : kSourceTypeHdmi;
    FPGA_SetInputSelect(n, c.sourceSelect != 0);
  }
}

// Step 0 must come from the caller before step 1 if the ports are to be set up ahead of the colour
// values. Other step numbers do nothing.
void ColourStage_Init(int step) {
  if (step == 0) {
    InputPorts_Init();
    Input_ResetAllFormats();
    return;
  }
  if (step != 1) return;
  for (int n = 0; n < kInputs; ++n) {
    Color_ApplyInput(n);
    // Writes the stored flag back as 0 or 1 while sending it to the FPGA.
    Color_SetStageOn(n, GetUserSetting()->inputCfg[n].colourStageOn != 0);
  }
}
