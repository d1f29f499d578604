// The labels the FPGA draws over the multiview: each input's name and signal
// format, the titles of the preview and programme panes, the recording and
// streaming time indicators (icon and running time) and the two audio
// captions. Label window n + 1 shows label n (inputs 0-4, preview title 5,
// programme title 6); windows 11/12 the icons, 15/16 the times, 13/14 the
// captions. The daemon keeps no copy of the bitmaps: a window shows what was
// last written to it. Main-loop thread only.
#pragma once
#include <cstdint>

constexpr int kMvLabels = 7;             // labels 0-6 are drawn
constexpr int kMvLabelRecords = 20;      // mvLabel records of UserSetting
constexpr int kMvLabelTextBytes = 20;    // a label's text field, not always terminated
constexpr uint32_t kMvLabelLevel = 160;  // G_LABEL_LEVEL before the labels are drawn

void MvLabel_Redraw(int n);
void MvLabel_SetOnOff(int n, int on);  // n 0-19 stored, 0-6 redrawn
uint8_t MvLabel_GetOnOff(int n);
void MvLabel_UpdateFormat(int n);  // input 0-4
void MvLabel_RedrawAll(void);
const char* MvLabel_GetFormatText(int n);  // input 0-4: the line under its name

// Time indicators: k 0 follows the recording clock (icon REC), 1 the
// streaming clock (icon ON AIR). Nothing while the multiview is full screen.
void TimeIcon0_Draw(int on, int style);
void TimeIcon1_Draw(int on, int style);
void TimeText0_Draw(int on, int hours, int minutes, int seconds);
void TimeText1_Draw(int on, int hours, int minutes, int seconds);
void TimeIcon0_SetStyle(int style);
void TimeIcon1_SetStyle(int style);
void TimeText0_SetStyle(int style);
void TimeText1_SetStyle(int style);
void TimeIndicators_Redraw(void);
void AudioLabel_Draw(int n, int on);

// Test renderings.
void MvLabel_DrawTestTitle(const char* text);  // turned a quarter, window 6
void OSD_TestTimerLabel(int on);               // 001:20:39 centred, window 1

// Tests: the format texts back to "No Input", as at start.
void MvLabel_ResetForTests(void);
