// The colour stage of each input in the FPGA: a 3x3 matrix from luma and
// colour differences to red, green and blue with per-channel gains, contrast
// and saturation, a brightness value and three offsets, computed from the
// input's picture settings; and the input ports set up at power-on.
// Main-loop thread only. Inputs outside 0-4 are refused.
#pragma once
#include <cstdint>

constexpr int kColourCoefficients = 13;

void Color_ApplyInput(int n);
void Color_ApplyAdjust(int n);
void Color_SetAdjust(int n, int r, int g, int b, int contrast, int saturation);
void Color_SetBrightness(int n, int brightness);
void Color_SetOffsets(int n, int r, int g, int b);
void Color_SetStageOn(int n, int on);
uint8_t Color_GetStageOn(int n);
int Color_MapContrast(int contrast);
// The matrix coefficients 0-8 as written for these settings.
void Color_ComputeMatrix(int r, int g, int b, int contrast, int saturation, uint32_t out[9]);

// Step 0: input ports, then every input's format to 127; step 1: every
// input's colour stage from its settings.
void ColourStage_Init(int step);
void InputPorts_Init(void);
