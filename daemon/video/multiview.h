// The multiview layout the FPGA draws for the operator on a 1920x1080 canvas:
// preset and programme panes on top, the five input thumbnails below, tally
// borders, frame boxes on the panes, outline boxes and markers; or one window
// full screen. Windows 0-4 (thumbnails of inputs 0-4), 5 (preset pane) and 6
// (programme pane) are pages 1-7; a window number above 6 would reach video
// or picture layer pages and is refused. Main-loop thread only.
#pragma once
#include <cstdint>

constexpr int kMultiviewWindows = 7;
constexpr int kMultiviewWidth = 1920, kMultiviewHeight = 1080;
constexpr uint32_t kMultiviewWindowMemory = 30000;  // frame memory of one window

// Cell sizes of the layout mode (multiviewMode): panes on top, thumbnails below.
struct MultiviewCells {
  int paneWidth, paneHeight;
  int thumbWidth, thumbHeight;
};
MultiviewCells Multiview_Cells(void);

void Multiview_PlaceWindow(int n);
void Multiview_SetWindowOn(int n, int on);  // written only when it differs
int Multiview_IsWindowOn(int n);
void Multiview_SetPanesOn(int on);
void Multiview_DrawTally(void);
void Multiview_DrawOutlines(int on);
void Multiview_PlaceMarker(int n);  // items 0-10
void Multiview_SetBufferBases(int n, int all);
void Multiview_PlaceFullScreen(int n);

void Multiview_Redraw(void);
void Multiview_Relayout(void);  // the command's name for the redraw
void Multiview_Reset(void);
void Multiview_SetShowModel(int full_screen, int source);
uint8_t Multiview_GetMode(void);
uint8_t Multiview_GetFullScreen(void);
uint8_t Multiview_GetFullScreenSource(void);

// Frame boxes over the panes (viewFrameOn).
void View_SetOnOff(int on);
uint8_t View_GetOnOff(void);
void View_DrawFrameBoxes(int on);

// Where the labels go (which 0: x, 1: y base line).
int Multiview_GetLabelX(int n, int which);
int Multiview_GetPaneLabelPos(int k, int which);

// Tests: back to the layout, as at start.
void Multiview_ResetForTests(void);
