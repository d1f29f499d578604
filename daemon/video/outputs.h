// What each output shows: the output selections with their direct inputs and
// test patterns, holds, the HDMI/DVI mode of the two HDMI outputs, and the
// command-level operations that combine layers, takes and the multiview
// (work mode, output format, re-takes, a view recalled later). Main-loop
// thread only, except Output_GetHdmiMode, which the HDMI chip monitor thread
// calls.
#pragma once
#include <cstdint>

#include "video_format.h"

// Selections (taken modulo 8): 0 and 1 the mixer's outputs, 2 the test
// pattern, 3-7 inputs 0-4 shown directly.
void Output0_SetLayer(int selection);
void Output1_SetLayer(int selection);
uint8_t Output0_GetLayer(void);
uint8_t Output1_GetLayer(void);
void Output2_SetLayer(int code);  // the source code, not stored
void Output3_SetLayer(int code);
uint8_t Output23_GetLayer(void);

// Test patterns: type 0 the selection, 1 the pattern, 2 a solid colour.
void Output_SetTestPattern(int output, int type);
uint8_t Output_GetTestPattern(int output);
void Output_SetTestPatternColor(uint32_t rgb);  // 0xRRGGBB, for the output last named
uint32_t Output_GetTestPatternColor(void);

void Output_SetHold(int output, int on);
// 1 HDMI, 0 DVI. Outputs above 1 are refused: the result is then the output
// number, else 0.
int Output_SetHdmiMode(int output, uint8_t mode);
uint8_t Output_GetHdmiMode(int output);  // any output above 1 reads output 0
void OutputCtrl_SetFlag24(int value);
int OutputCtrl_GetFlag24(void);

uint8_t WorkMode_Get(void);
void WorkMode_Set(int mode);  // 0 direct, 1 preview/program
// The output format with the preset re-laid and the multiview redrawn; a
// format the output cannot run is refused and changes nothing.
void OutFmt_Set(VideoFormatIndex format);
void Layer_SetRetakeOption(uint8_t value);
uint8_t Layer_GetRetakeOption(void);
void View_SelectDeferred(int view);  // recalled with a take 50 ms later

// Tests: the process memory back to its start.
void Outputs_ResetForTests(void);
