// Multiview layout: window placement, tally borders, frame and outline boxes,
// markers, frame-memory bases and the switch to one window full screen.
#include "multiview.h"

#include <cstdio>

#include "fpga_link.h"
#include "fpga_regs.h"
#include "layers.h"
#include "mv_labels.h"
#include "out_format.h"
#include "outputs.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "pip_keys.h"
#include "settings.h"
#include "systick.h"

namespace {

constexpr int kPanes = 2;
constexpr int kPaneWindow = 5;  // windows 5 and 6
constexpr int kInputs = 5;
constexpr int kMarkers = 11;
constexpr VideoFormatIndex kPortraitFormat = 70;  // 1080x1920x60
constexpr uint32_t kFullScreenHoldMs = 50;
constexpr uint32_t kBoxStepMs = 20;
constexpr int kBoxes = 8;
constexpr int kLabelWindowsShown = 16;  // label windows 1-16

// Border codes: colour 4 ordinary, 0 preset tally, 2 programme tally; width 2
// ordinary, 4 tally and outlines.
constexpr int kColourPlain = 4, kColourPreset = 0, kColourProgramme = 2;
constexpr int kWidthPlain = 2, kWidthTally = 4;
constexpr int kOutlinePageCell = 19, kOutlinePageRow = 12;

// While it is 1 the tally, the time indicators and the audio captions are not drawn, so it must be
// back to 0 before a redraw that is to rebuild them.
uint8_t g_fullScreen = 0;
uint8_t g_fullScreenSource = 0;

int pageOf(int window) { return window + 1; }

bool validWindow(int n, const char* who) {
  if (n >= 0 && n < kMultiviewWindows) return true;
  printf("%s: window %d refused\r\n", who, n);
  return false;
}

bool oneRow() { return GetUserSetting()->multiviewMode != 0; }

// Bit 0 switches the border on, bits 1-3 hold the width and bits 4-7 the colour. A programme
// tally, colour 2 and width 4, gives 1 + 8 + 32 = 0x29.
uint32_t border(bool on, int colour, int width) {
  return (on ? 1u : 0u) | uint32_t(width & 7) << 1 | uint32_t(colour & 0xF) << 4;
}

// The mask keeps a negative low half from running into the high half.
uint32_t pack(int hi, int lo) { return uint32_t(hi) << 16 | (uint32_t(lo) & 0xFFFF); }

void setWindow(LayerRecord& r, int x, int y, int w, int h) {
  r.windowX = uint16_t(x);
  r.windowY = uint16_t(y);
  r.windowWidth = uint16_t(w);
  r.windowHeight = uint16_t(h);
}

void setCrop(LayerRecord& r, int w, int h) {
  r.cropX = r.cropY = 0;
  r.cropWidth = uint16_t(w);
  r.cropHeight = uint16_t(h);
}

// A picture of w x h on the full-screen canvas: filling it when at least as
// large, else centred 1:1.
void fitCanvas(LayerRecord& r, int w, int h) {
  if (w >= kMultiviewWidth && h >= kMultiviewHeight)
    setWindow(r, 0, 0, kMultiviewWidth, kMultiviewHeight);
  else
    setWindow(r, (kMultiviewWidth - w) / 2, (kMultiviewHeight - h) / 2, w, h);
}

// Thumbnail cell of input n: two rows (four and one) in mode 0, one row of
// five in the other mode, whose 384x360 cells fill the 1080 lines exactly.
void thumbCell(int n, int* x, int* y) {
  // In mode 0 input 4 falls to column 0 of row 1, at 0,810; with one row it sits at 1536,720.
  const MultiviewCells c = Multiview_Cells();
  const int column = oneRow() ? n : n % 4, row = oneRow() ? 0 : n / 4;
  *x = column * c.thumbWidth;
  *y = c.paneHeight + row * c.thumbHeight;
}

// The start and end registers carry no box number, so the select write must come first to say
// which box they describe.
void writeBox(int b, int left, int top, int right, int bottom) {
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_BOX_SELECT), uint32_t(b) << 8 | 0x41);
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_BOX_START), pack(left, top));
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_BOX_END), pack(right, bottom));
}

void setMemBase(int page, uint32_t base) { FPGA_WriteReg(FpgaAddr(page, P_MEM_BASE), base); }

}  // namespace

// Both layouts fill the 1080 lines: 540 + 2 * 270 in mode 0, 720 + 360 with one row. The pane
// width stays at 960, so only the pane height follows the mode.
MultiviewCells Multiview_Cells(void) {
  if (!oneRow()) return {960, 540, 480, 270};
  return {960, kMultiviewHeight - 360, 384, 360};
}

void Multiview_PlaceWindow(int n) {
  if (!validWindow(n, "Multiview_PlaceWindow")) return;
  const MultiviewCells c = Multiview_Cells();
  LayerRecord r{};
  if (n >= kPaneWindow) {
    const int k = n - kPaneWindow;
    setCrop(r, GetOutputWidth(), GetOutputHeight());
    if (OutFmt_GetFormat(0) == kPortraitFormat) {
      // A portrait output keeps its 9:16 shape and is centred in the pane. In mode 0 w is 540 *
      // 1080 / 1920 = 303 after rounding down, so the preset pane's picture starts at x 328.
      const int w = c.paneHeight * 1080 / 1920;
      setWindow(r, c.paneWidth * k + (c.paneWidth - w) / 2, 0, w, c.paneHeight);
    } else {
      setWindow(r, c.paneWidth * k, 0, c.paneWidth, c.paneHeight);
    }
    Layer_PlaceSimple(pageOf(n), &r);
    // Placing a pane also turns it on, so a redraw ends a blanking made with
    // Multiview_SetPanesOn(0).
    Multiview_SetWindowOn(n, 1);
    return;
  }
  // The crop is in frame lines: placement halves it for an interlaced input.
  r.source = uint8_t(n);
  setCrop(r, Input_GetWidth(n), Input_GetFrameHeight(n));
  int x, y;
  thumbCell(n, &x, &y);
  setWindow(r, x, y, c.thumbWidth, c.thumbHeight);
  Layer_Place(pageOf(n), &r);
}

void Multiview_SetWindowOn(int n, int on) {
  if (!validWindow(n, "Multiview_SetWindowOn")) return;
  const uint16_t address = FpgaAddr(pageOf(n), P_CTRL);
  const uint32_t ctrl = FPGA_ReadReg(address);
  // Only the layer-on field changes; the rest of the register goes back as it was read.
  const uint32_t wanted = F_LAYER_ON.put(ctrl, on ? 1 : 0);
  if (wanted != ctrl) FPGA_WriteReg(address, wanted);
}

int Multiview_IsWindowOn(int n) {
  if (!validWindow(n, "Multiview_IsWindowOn")) return 0;
  return FPGA_IsLayerOn(pageOf(n)) ? 1 : 0;
}

// OutFmt_Apply hides both panes with this before it changes the output timing, and a timer
// callback turns them on again.
void Multiview_SetPanesOn(int on) {
  for (int k = 0; k < kPanes; ++k) Multiview_SetWindowOn(kPaneWindow + k, on);
}

// Later writes win: the windows first get the ordinary border, then the preset input its tally,
// then the programme inputs theirs. An input that is in both therefore shows the programme colour.
void Multiview_DrawTally(void) {
  if (g_fullScreen) return;
  for (int n = 0; n < kMultiviewWindows; ++n) FPGA_SetBorder(pageOf(n), border(true, kColourPlain, kWidthPlain));
  const int pip = Pip_GetLayer();
  // The remainder keeps the tally on the five thumbnails: source 7 marks input 2, on page 3.
  const int preset_input = GetViewSetting()->pstLayer[pip].source % kInputs;
  FPGA_SetBorder(pageOf(preset_input), border(true, kColourPreset, kWidthTally));
  for (int n = 1; n >= 0; --n) {
    const LayerRecord& r = GetUserSetting()->pgmLayer[n];
    if (r.on) FPGA_SetBorder(pageOf(r.source % kInputs), border(true, kColourProgramme, kWidthTally));
  }
  Layer_ClearBorders(pip);
}

void View_DrawFrameBoxes(int on) {
  if (!on) {
    for (int b = 0; b < kBoxes; ++b) FPGA_WriteReg(FpgaAddr(kPageGlobal, G_BOX_SELECT), 0);
    return;
  }
  const MultiviewCells c = Multiview_Cells();
  const int p = c.paneWidth, q = c.paneHeight, y0 = 0;
  int a, b, w, e, d;
  if (OutFmt_GetFormat(0) == kPortraitFormat) {
    // In portrait d comes from the picture's width inside the pane, not from the pane width: mode
    // 0 gives 303 - 80 = 223, and the safe area runs from x 368 to 591.
    a = 0, b = y0, w = p, e = q - 80, d = q * 1080 / 1920 - 80;
  } else {
    a = 4, b = y0 + 4, w = p - 8, e = q - 88, d = p - 88;
  }
  // The pane outline, 2 pixels.
  writeBox(0, a, b, a + w, b + e + 80);
  writeBox(1, a + 2, b + 2, a + w - 2, b + e + 78);
  systick_delayMs(kBoxStepMs);
  // The safe area.
  const int l = (p - d) / 2, m = (q - e) / 2;
  writeBox(2, l, m, l + d, m + e);
  writeBox(3, l + 2, m + 2, l + d - 2, m + e - 2);
  // Left and right centre ticks.
  const int t = y0 + q / 2, r = (p - d - 20) / 2;
  // Each tick is 20 long and reaches 10 to either side of the safe area's edge: for a landscape
  // output the left one spans x 34 to 54 around the edge at 44.
  writeBox(4, r, t, r + 20, t + 2);
  writeBox(5, r + d, t, r + d + 20, t + 2);
  // Top and bottom centre ticks.
  const int u = (p - 2) / 2, v = (q - e - 20) / 2;
  writeBox(6, u, v, u + 2, v + 20);
  writeBox(7, u, v + e, u + 2, v + e + 20);
}

void View_SetOnOff(int on) {
  GetUserSetting()->viewFrameOn = uint8_t(on);
  View_DrawFrameBoxes(on);
}

uint8_t View_GetOnOff(void) { return GetUserSetting()->viewFrameOn; }

// Page 12 frames columns 1-3 of the bottom row, page 19 the middle one of these cells with 2
// pixels more on each side. In mode 0 that is 1440x270 at 480,810 and 484x274 at 958,808.
void Multiview_DrawOutlines(int on) {
  const MultiviewCells c = Multiview_Cells();
  const int tw = c.thumbWidth, th = c.thumbHeight;
  if (!on) {
    FPGA_SetBorder(kOutlinePageCell, border(false, kColourPlain, kWidthTally));
    FPGA_SetBorder(kOutlinePageRow, border(false, kColourPlain, kWidthPlain));
    return;
  }
  FPGA_SetWinPos(kOutlinePageCell, (uint32_t(2 * tw - 2) << 16) + uint32_t(kMultiviewHeight - 2 - th));
  FPGA_SetWinSize(kOutlinePageCell, (uint32_t(tw + 4) << 16) + uint32_t(th + 4));
  FPGA_SetBorder(kOutlinePageCell, border(true, kColourPlain, kWidthTally));
  FPGA_SetBorder(kOutlinePageRow, border(true, kColourPlain, kWidthPlain));
  FPGA_SetWinPos(kOutlinePageRow, pack(tw, kMultiviewHeight - th));
  FPGA_SetWinSize(kOutlinePageRow, pack(3 * tw, th));
}

void Multiview_PlaceMarker(int n) {
  if (n < 0 || n >= kMarkers) return;
  const MultiviewCells c = Multiview_Cells();
  const int tw = c.thumbWidth, th = c.thumbHeight;
  int x, y;
  if (n < kInputs) {
    thumbCell(n, &x, &y);
    x += 5;
    y += 5;
  } else if (n < kMultiviewWindows) {
    x = c.paneWidth * (n - kPaneWindow) + 5;
    y = 5;
  } else {
    // Items 7-10 sit in a row in the cell beside thumbnail 4 in mode 0; with
    // one row of five there is no such cell, and they sit the same way in
    // the top of thumbnail 1's cell, inside the picture.
    static constexpr int kSlot[4] = {3, 0, 1, 2};
    // Item 7 takes the last of the four slots, items 8-10 the first three. In mode 0 item 7 lands
    // at x 3 * 110 + 480 + 40 = 850, y 540 + 270 + 60 = 870.
    const int s = kSlot[n - 7];
    const int row_below = oneRow() ? 0 : th;
    if (tw > 320) {
      x = s * 110 + tw + 40;
      y = c.paneHeight + row_below + 60;
    } else {
      x = s * 82 + tw + 10;
      y = c.paneHeight + row_below + 36;
    }
  }
  // Items 7-10 write to pages 8-11, past the window pages, which is why the limit here is kMarkers
  // and not validWindow.
  FPGA_WriteReg(FpgaAddr(n + 1, P_MARK_POS), (uint32_t(x) << 16) + uint32_t(y));
}

// With all set, n is ignored and each window gets its own block: window 6 starts at 180000.
// Otherwise window n alone moves to base 0, where window 0's block also starts.
void Multiview_SetBufferBases(int n, int all) {
  if (all) {
    for (int w = 0; w < kMultiviewWindows; ++w) setMemBase(pageOf(w), uint32_t(w) * kMultiviewWindowMemory);
    return;
  }
  if (validWindow(n, "Multiview_SetBufferBases")) setMemBase(pageOf(n), 0);
}

void Multiview_PlaceFullScreen(int n) {
  if (!validWindow(n, "Multiview_PlaceFullScreen")) return;
  LayerRecord r{};
  if (n >= kPaneWindow) {
    const int w = GetOutputWidth(), h = GetOutputHeight();
    setCrop(r, w, h);
    if (OutFmt_GetFormat(0) == kPortraitFormat) {
      const int pw = kMultiviewHeight * 1080 / 1920;
      setWindow(r, (kMultiviewWidth - pw) / 2, 0, pw, kMultiviewHeight);
    } else {
      fitCanvas(r, w, h);
    }
    Layer_PlaceSimple(pageOf(n), &r);
    return;
  }
  if (GetWindowInputFormat(n) == kFormatNoInput) Multiview_SetWindowOn(n, 0);
  const int w = Input_GetWidth(n), h = Input_GetFrameHeight(n);
  r.source = uint8_t(n);
  setCrop(r, w, h);
  fitCanvas(r, w, h);
  Layer_Place(pageOf(n), &r);
}

void Multiview_Redraw(void) {
  View_DrawFrameBoxes(GetUserSetting()->viewFrameOn);
  MvLabel_RedrawAll();
  TimeIndicators_Redraw();
  Multiview_DrawOutlines(1);
  Audio_SetChannelsFlag(GetUserSetting()->byte1834);
  Multiview_DrawTally();
  for (int n = 0; n < kMarkers; ++n) Multiview_PlaceMarker(n);
  for (int n = 0; n < kMultiviewWindows; ++n) Multiview_PlaceWindow(n);
}

void Multiview_Relayout(void) { Multiview_Redraw(); }

// The windows go off before their memory bases move, so none is switched on while its base
// changes; the redraw then places them.
void Multiview_Reset(void) {
  for (int n = 0; n < kMultiviewWindows; ++n) Multiview_SetWindowOn(n, 0);
  Multiview_SetBufferBases(0, 1);
  Multiview_Redraw();
}

// Both directions set the hold before the first change and release it 50 ms after the last. The
// source is checked before anything else, so a refused one leaves the current state as it was.
void Multiview_SetShowModel(int full_screen, int source) {
  if (full_screen) {
    if (!validWindow(source, "Multiview_SetShowModel")) return;
    g_fullScreen = 1;
    g_fullScreenSource = uint8_t(source);
    Output_SetHold(0, 1);
    View_DrawFrameBoxes(0);
    Audio_SetChannelsFlag(0);
    Multiview_DrawOutlines(0);
    for (int w = 1; w <= kLabelWindowsShown; ++w) FPGA_SetLabelOn(w, false);
    for (int n = 0; n < kMultiviewWindows; ++n) {
      FPGA_SetBorder(pageOf(n), border(false, kColourPlain, kWidthPlain));
      FPGA_SetLayerOn(pageOf(n), false);
    }
    // The window takes the memory from base 0, which the other windows do not need now that the
    // loop above has switched their layers off. Its own base comes back with Multiview_Reset.
    setMemBase(pageOf(source), 0);
    Multiview_PlaceFullScreen(source);
    Multiview_SetWindowOn(source, 1);
  } else {
    if (!g_fullScreen) return;
    Output_SetHold(0, 1);
    // Cleared before the reset, because Multiview_DrawTally and TimeIndicators_Redraw return at
    // once while the flag is set.
    g_fullScreen = 0;
    Multiview_Reset();
    // Multiview_Reset switched the windows off and placing brings back the panes, so the
    // thumbnails with a signal are turned on here.
    for (int n = 0; n < kInputs; ++n)
      if (GetWindowInputFormat(n) != kFormatNoInput) Multiview_SetWindowOn(n, 1);
  }
  systick_delayMs(kFullScreenHoldMs);
  Output_SetHold(0, 0);
}

uint8_t Multiview_GetMode(void) { return GetUserSetting()->multiviewMode; }
uint8_t Multiview_GetFullScreen(void) { return g_fullScreen; }
uint8_t Multiview_GetFullScreenSource(void) { return g_fullScreenSource; }

// For which 0, n is a column and not an input. Otherwise n plays no part: mode 0 gives the bottom
// of the first thumbnail row, 540 + 270 = 810, and the label code adds a cell height for input 4
// in the second row.
int Multiview_GetLabelX(int n, int which) {
  const MultiviewCells c = Multiview_Cells();
  if (which == 0) return n * c.thumbWidth;
  return oneRow() ? 1022 : c.paneHeight + c.thumbHeight;
}

// The x of pane 1 equals the pane width, which the label code uses for centring. The y is 540 in
// mode 0 and 720 - 34 = 686 with one row.
int Multiview_GetPaneLabelPos(int k, int which) {
  const MultiviewCells c = Multiview_Cells();
  if (which == 0) return k * c.paneWidth;
  return oneRow() ? c.paneHeight - 34 : c.paneHeight;
}

void Multiview_ResetForTests(void) {
  g_fullScreen = 0;
  g_fullScreenSource = 0;
}
