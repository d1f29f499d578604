/*
 * Renders texts and icons into bitmaps, works out where they go from the current multiview layout,
 * and hands both to Label_Write for one label window. MvLabel_Redraw picks a stored text or a
 * default name and passes it to the drawing helpers; the line under an input's name comes from
 * g_formatText, which MvLabel_UpdateFormat refreshes. The helpers reuse static bitmaps from call
 * to call, so calls must not overlap. Time indicators and audio captions are skipped in full
 * screen and need TimeIndicators_Redraw after the return to the layout.
 */
#include "mv_labels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fpga_link.h"
#include "fpga_regs.h"
#include "label_glyphs.h"
#include "label_render.h"
#include "layers.h"
#include "multiview.h"
#include "services.h"
#include "settings.h"
#include "video_format.h"

namespace {

constexpr int kInputs = 5;
constexpr int kMediaInput = 4;
constexpr int kWindowIcon = 11, kWindowCaption = 13, kWindowTime = 15;
// The test renderings borrow the windows of the preview title and of input 0's label; the next
// redraw of that label replaces them.
constexpr int kWindowTestTitle = 6, kWindowTestTimer = 1;
constexpr int kTwoLineRows = kLabelTextRows + kLabelFormatRows;
constexpr uint8_t kSourceTypeAlternative = 3;
constexpr const char* kNoInputText = "No Input";  // the format line until the first format change

// Source kinds by index; an input is SDI (2) when fed by its alternative
// source, else HDMI (1).
constexpr const char* kKindNames[] = {"", "HDMI", "SDI", "VGA", "CVBS", "DVI", "DP", "USB", "YPbPr", "DVI-D"};
constexpr int kKindHdmi = 1, kKindSdi = 2;

char g_formatText[kInputs][kMvLabelTextBytes] = {"No Input", "No Input", "No Input", "No Input", "No Input"};

// Label geometry of the current layout.
int cellWidth() { return Multiview_GetLabelX(1, 0); }
int cellHeight() { return Multiview_Cells().thumbHeight; }
bool fullScreen() { return Multiview_GetFullScreen() != 0; }

// Column and row of input n's cell: two rows (four and one) in layout mode 0,
// one row of five otherwise.
void inputCell(int n, int* column, int* row) {
  const bool one_row = Multiview_GetMode() != 0;
  *column = one_row ? n : n % 4;
  *row = one_row ? 0 : n / 4;
}

// The label text of record n as a terminated string: the field may fill all
// 20 bytes without a terminator.
void recordText(int n, char (&out)[kMvLabelTextBytes + 1]) {
  const char* text = GetUserSetting()->mvLabel[n].text;
  const size_t len = strnlen(text, kMvLabelTextBytes);
  std::memcpy(out, text, len);
  out[len] = '\0';
}

void drawTwoLine(int n, const char* name) {
  const char* format = g_formatText[n];
  const int name_len = int(std::strlen(name)), format_len = int(std::strlen(format));
  // Bytes per row, shared by both lines: a name character is 16 pixels or 2 bytes wide, a format
  // character 1 byte. "HDMI 1" over "1920x1080x60" gives max(12, 12) = 12, so the label is 96
  // pixels wide.
  const int stride = std::max(format_len, 2 * name_len);
  static LabelBitmap top, bottom;
  // A failed rendering returns before Label_Write, so the window keeps what it showed.
  if (!Label_RenderText16(top, name, name_len, stride) || !Label_RenderText8(bottom, format, format_len, stride)) {
    printf("MvLabel_Redraw: label %d does not fit\r\n", n);
    return;
  }
  int column, row;
  inputCell(n, &column, &row);
  // Centred in the cell, 50 lines above its base line. Input 4 in mode 0 is in the second row and
  // gets y 810 + 270 - 50 = 1030.
  const int cw = cellWidth(), w = 8 * stride;
  const LabelPlacement at{LabelPlacement::Level,
                          0,
                          (cw - w) / 2 + Multiview_GetLabelX(column, 0),
                          Multiview_GetLabelX(n, 1) + row * cellHeight() - 50,
                          w,
                          kTwoLineRows};
  const LabelBitmap* pieces[] = {&top, &bottom};
  Label_Write(n + 1, at, pieces, 2);
}

// One line of 16-pixel text; false when there is nothing to draw.
bool renderLine(LabelBitmap& b, const char* text, int max_chars) {
  // The stride is two bytes a character, from which the callers take the width as 8 * b.stride
  // pixels.
  const int n = int(strnlen(text, size_t(max_chars)));
  return n > 0 && Label_RenderText16(b, text, n, 2 * n);
}

// There is no format line here, so the label starts 30 lines above the base line where the
// two-line label needs 50: y 1050 in mode 0. The text is a constant that is not empty, so nothing
// has to be hidden.
void drawMedia(int n) {
  static LabelBitmap b;
  renderLine(b, " MEDIA ", kLabelMaxTitle);
  int column, row;
  inputCell(n, &column, &row);
  const int cw = cellWidth(), w = 8 * b.stride;
  const LabelPlacement at{LabelPlacement::Level,
                          0,
                          (cw - w) / 2 + Multiview_GetLabelX(column, 0),
                          Multiview_GetLabelX(n, 1) + row * cellHeight() - 30,
                          w,
                          kLabelTextRows};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(n + 1, at, pieces, 1);
}

// Title of pane t (0 preview, 1 programme) in window 6 + t.
void drawTitle(int t, const char* text) {
  static LabelBitmap b;
  const int window = 6 + t;
  // An empty title switches the window off, since the window would otherwise go on showing the old
  // one.
  if (!renderLine(b, text, kLabelMaxTitle)) {
    FPGA_SetLabelOn(window, false);
    return;
  }
  // A title of 9 characters is 144 pixels wide and starts at (960 - 144) / 2 = 408 in the preview
  // pane, at 1368 in the programme pane.
  const int pw = Multiview_GetPaneLabelPos(1, 0), w = 8 * b.stride;
  const LabelPlacement at{
      LabelPlacement::Level, 0, (pw - w) / 2 + Multiview_GetPaneLabelPos(t, 0), Multiview_GetPaneLabelPos(t, 1) - 30, w,
      kLabelTextRows};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(window, at, pieces, 1);
}

// Indicator k is centred in column 2 + k, its icon 48 lines above its time: y 897 and 945 in mode
// 0, where a cell is 270 high.
void drawIcon(int k, int on, int style) {
  if (fullScreen()) return;
  const int window = kWindowIcon + k;
  if (!on) return FPGA_SetLabelOn(window, false);
  static LabelBitmap b;
  Label_RenderIcon(b, k == 0 ? kLabelIconRec : kLabelIconOnAir);
  const int cw = cellWidth();
  const LabelPlacement at{LabelPlacement::Style,   style,           (2 + k) * cw + (cw - kLabelIconWidth) / 2,
                          1032 - cellHeight() / 2, kLabelIconWidth, kLabelIconHeight};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(window, at, pieces, 1);
}

void drawTime(int k, int on, int hours, int minutes, int seconds) {
  if (fullScreen()) return;
  const int window = kWindowTime + k;
  if (!on) return FPGA_SetLabelOn(window, false);
  char text[40];
  snprintf(text, sizeof text, "%03d:%02d:%02d", hours, minutes, seconds);
  static LabelBitmap b;
  renderLine(b, text, kLabelMaxTitle);
  const int cw = cellWidth(), w = 8 * b.stride;
  const LabelPlacement at{LabelPlacement::Ticking, 0, (2 + k) * cw + (cw - w) / 2,
                          1080 - cellHeight() / 2, w, kLabelTextRows};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(window, at, pieces, 1);
}

// A style that arrives in full screen is dropped; drawClock sets it anew when the layout is
// rebuilt.
void setStyle(int window, int style) {
  if (!fullScreen()) FPGA_SetLabelStyle(window, style);
}

// The callback gives hours, minutes and seconds for 0, 1 and 2. It is not called when state is 0,
// and the time then reads 000:00:00. drawTime takes no style, so the style is set after it.
void drawClock(int k, uint8_t state, int (*value)(int)) {
  if (state) {
    drawIcon(k, 1, 2);
    drawTime(k, 1, value(0), value(1), value(2));
    setStyle(kWindowTime + k, 3);
  } else {
    drawIcon(k, 1, 3);
    drawTime(k, 1, 0, 0, 0);
    setStyle(kWindowTime + k, 4);
  }
}

}  // namespace

void MvLabel_Redraw(int n) {
  if (n < 0 || n >= kMvLabels) {
    printf("MvLabel_Redraw: label %d refused\r\n", n);
    return;
  }
  char text[kMvLabelTextBytes + 1];
  recordText(n, text);
  // A label that is off is not hidden but falls back to a default: MEDIA for input 4, the source
  // kind and a number counted from 1 for inputs 0-3 ("HDMI 1" for input 0), PREVIEW or PROGRAM for
  // the panes.
  if (GetUserSetting()->mvLabel[n].on) {
    if (n < kInputs)
      drawTwoLine(n, text);
    else
      drawTitle(n - kInputs, text);
  } else if (n == kMediaInput) {
    drawMedia(n);
  } else if (n < kInputs) {
    const int kind = GetUserSetting()->inputCfg[n].sourceType == kSourceTypeAlternative ? kKindSdi : kKindHdmi;
    snprintf(text, sizeof text, "%s%c%d", kKindNames[kind], ' ', n + 1);
    drawTwoLine(n, text);
  } else if (n == 5) {
    drawTitle(0, " PREVIEW ");
    FPGA_SetLabelStyle(6, 0);
  } else {
    drawTitle(1, " PROGRAM ");
    FPGA_SetLabelStyle(7, 2);
  }
}

void MvLabel_SetOnOff(int n, int on) {
  if (n < 0 || n >= kMvLabelRecords) {
    printf("MvLabel_SetOnOff: label %d refused\r\n", n);
    return;
  }
  GetUserSetting()->mvLabel[n].on = on ? 1 : 0;
  if (n < kMvLabels) MvLabel_Redraw(n);
}

uint8_t MvLabel_GetOnOff(int n) {
  if (n < 0 || n >= kMvLabelRecords) return 0;
  return GetUserSetting()->mvLabel[n].on;
}

void MvLabel_UpdateFormat(int n) {
  if (n < 0 || n >= kInputs) {
    printf("MvLabel_UpdateFormat: input %d refused\r\n", n);
    return;
  }
  char* out = g_formatText[n];
  const VideoFormatIndex f = GetWindowInputFormat(n);
  // An undefined format is described by the input's own size and rate, such as 1280x720x60. Each
  // text is cut at 19 characters to leave room for the terminator.
  if (f == kFormatNoInput)
    snprintf(out, kMvLabelTextBytes, "  %s", "NO INPUT");
  else if (f == kFormatUndefined)
    snprintf(out, kMvLabelTextBytes, "%dx%dx%d", Input_GetWidth(n), Input_GetHeight(n), Input_GetRate(n));
  else
    snprintf(out, kMvLabelTextBytes, "%s", VidFmt_GetName(f).c_str());
  // The text is stored even in full screen and only the drawing is skipped, so the redraw on the
  // way back to the layout shows the current format.
  if (!fullScreen()) MvLabel_Redraw(n);
}

// The pointer leads into g_formatText, so the next MvLabel_UpdateFormat of that input changes the
// text under it.
const char* MvLabel_GetFormatText(int n) { return n >= 0 && n < kInputs ? g_formatText[n] : ""; }

void MvLabel_RedrawAll(void) {
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_LABEL_LEVEL), kMvLabelLevel);
  for (int n = 0; n < kMvLabels; ++n) MvLabel_Redraw(n);
}

void TimeIcon0_Draw(int on, int style) { drawIcon(0, on, style); }
void TimeIcon1_Draw(int on, int style) { drawIcon(1, on, style); }
void TimeText0_Draw(int on, int hours, int minutes, int seconds) { drawTime(0, on, hours, minutes, seconds); }
void TimeText1_Draw(int on, int hours, int minutes, int seconds) { drawTime(1, on, hours, minutes, seconds); }
void TimeIcon0_SetStyle(int style) { setStyle(kWindowIcon, style); }
void TimeIcon1_SetStyle(int style) { setStyle(kWindowIcon + 1, style); }
void TimeText0_SetStyle(int style) { setStyle(kWindowTime, style); }
void TimeText1_SetStyle(int style) { setStyle(kWindowTime + 1, style); }

void TimeIndicators_Redraw(void) {
  if (fullScreen()) return;
  drawClock(0, GetTimerState0(), Clock_GetValue0);
  drawClock(1, GetTimerState1(), Clock_GetValue1);
  AudioLabel_Draw(0, 1);
  AudioLabel_Draw(1, 1);
}

void AudioLabel_Draw(int n, int on) {
  if (fullScreen() || n < 0 || n > 1) return;
  const int window = kWindowCaption + n;
  if (!on) return FPGA_SetLabelOn(window, false);
  const int cw = cellWidth(), ch = cellHeight();
  char text[kMvLabelTextBytes + 1];
  int x, y;
  // Each caption has 11 characters, 176 pixels, so in mode 0 the two span x 516-692 and 736-912,
  // both inside column 1. The y lies 20 below the top of the bottom row: 1100 - 270 = 830.
  if (cw > 320) {
    snprintf(text, sizeof text, "%s   %s", n == 0 ? "MIC1" : "LINE", n == 0 ? "MIC2" : " BT ");
    x = cw + (n == 0 ? 36 : 256);
    y = 1100 - ch;
  } else {
    snprintf(text, sizeof text, "%s %s %s %s", "MIC1", "MIC2", "LINE", " BT ");
    x = cw + 6;
    y = 1090 - ch;
  }
  static LabelBitmap b;
  renderLine(b, text, kMvLabelTextBytes);
  const LabelPlacement at{LabelPlacement::Style, 1, x, y, 8 * b.stride, kLabelTextRows};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(window, at, pieces, 1);
}

void MvLabel_DrawTestTitle(const char* text) {
  static LabelBitmap b;
  // With no rows rendered the window stays as it was. The centring has to follow the rendering,
  // because the bitmap's size is known only then.
  if (!Label_RenderTurned16(b, text, kLabelMaxTitle) || b.rows == 0) return;
  const LabelPlacement at{
      LabelPlacement::Level, 0,     (kMultiviewWidth - 8 * b.stride) / 2, (kMultiviewHeight - b.rows) / 2,
      8 * b.stride,          b.rows};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(kWindowTestTitle, at, pieces, 1);
}

void OSD_TestTimerLabel(int on) {
  // Window 1 also carries the label of input 0, which stays hidden after this until its next
  // redraw.
  if (!on) return FPGA_SetLabelOn(kWindowTestTimer, false);
  char text[16];
  snprintf(text, sizeof text, "%03d:%02d:%02d", 1, 20, 39);
  static LabelBitmap b;
  renderLine(b, text, kLabelMaxTitle);
  const int w = 8 * b.stride;
  const LabelPlacement at{
      LabelPlacement::Style, 1, (kMultiviewWidth - w) / 2, (kMultiviewHeight - kLabelTextRows) / 2, w, kLabelTextRows};
  const LabelBitmap* pieces[] = {&b};
  Label_Write(kWindowTestTimer, at, pieces, 1);
}

void MvLabel_ResetForTests(void) {
  for (auto& text : g_formatText) snprintf(text, sizeof text, "%s", kNoInputText);
}
