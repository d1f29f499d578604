// Multiview labels on the simulated FPGA: the label windows are read back as
// the FPGA assembles them (words written while the load bit is set) and their
// character columns are matched against the glyph tables, so a text that is
// misplaced, shifted by a row or byte-swapped does not read back.
#include "mv_labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fpga_regs.h"
#include "label_glyphs.h"
#include "label_render.h"
#include "multiview.h"
#include "video_fixture.h"

namespace {

using Image = FpgaSim::LabelImage;

// The character whose glyph fills the character column exactly; '?' for none.
// Rows above the glyph must be blank.
char glyphAt(const Image& im, int top, int k, bool wide) {
  // A column is 16 or 8 pixels wide. The glyph starts two rows below the top of the line, so a
  // wide line takes 2 + 22 = 24 rows.
  const int cw = wide ? 16 : 8, rows = wide ? 22 : 16, bytes = wide ? kLabelFont16Bytes : kLabelFont8Bytes;
  // Without this check a text drawn too high could still match, because the comparison below
  // starts at the third row.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < cw; ++x)
      if (im.pixel(k * cw + x, top + y)) return '?';
  // Characters are tried in table order and the first full match is returned, so of two characters
  // with equal glyphs the lower code is reported.
  for (int c = kLabelFirstChar; c <= kLabelLastChar; ++c) {
    const uint8_t* g = (wide ? kLabelFont16x24 : kLabelFont8x16) + (c - kLabelFirstChar) * bytes;
    bool same = true;
    for (int r = 0; r < rows && same; ++r) {
      // A wide row is two bytes, low byte first, and bit 0 is the leftmost pixel: the bytes 0x01,
      // 0x80 light columns 0 and 15. Swapped bytes would light 7 and 8 and match no such glyph.
      const int bits = wide ? g[2 * r] | g[2 * r + 1] << 8 : g[r];
      for (int x = 0; x < cw && same; ++x) same = im.pixel(k * cw + x, top + 2 + r) == bool(bits >> x & 1);
    }
    if (same) return char(c);
  }
  return '?';
}

// A column that matches no glyph stays in the result as '?', so the string keeps its length and
// shows where the text broke.
std::string readLine(const Image& im, int top, bool wide, int chars) {
  std::string s;
  for (int k = 0; k < chars; ++k) s += glyphAt(im, top, k, wide);
  return s;
}

// Right-hand blank characters dropped (the two-line label pads with zeros,
// which read as spaces).
std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class MvLabelTest : public VideoFixture {
 protected:
  // The label module keeps texts of its own, which are reset so that no test sees those of an
  // earlier one. Setting the input formats does not refresh them; that takes MvLabel_UpdateFormat.
  void SetUp() override {
    VideoFixture::SetUp();
    MvLabel_ResetForTests();
    for (int n = 0; n < 5; ++n) setInputFormat(n, 10);  // 1920x1080x60
    capture();
  }
  Image label(int window) { return sim.labelImage(window); }
  // Name line and format line of a two-line label; S = width / 8 characters.
  std::string nameOf(int window) {
    // Name characters are 16 pixels wide, so the width divided by 16 gives their number, trailing
    // blanks included until they are trimmed.
    const Image im = label(window);
    return trimRight(readLine(im, 0, true, im.width / 16));
  }
  std::string formatOf(int window) {
    const Image im = label(window);
    // The format line lies under the name line and uses the 8-pixel font, hence twice as many
    // columns in the same width.
    return trimRight(readLine(im, kLabelTextRows, false, im.width / 8));
  }
  // For one-line labels. Nothing is trimmed, so the blanks around a title are part of what the
  // tests compare.
  std::string lineOf(int window) {
    const Image im = label(window);
    return readLine(im, 0, true, im.width / 16);
  }
  uint32_t ctrl(int window) {
    // Windows 11 and up reuse the pages from 1 on with a register offset: window 15 is found on
    // page 5. The data register follows the same scheme.
    return window <= 10 ? reg(window, P_LABEL_CTRL) : reg(window - 10, P_LABEL_CTRL + kFpgaLabelRegsHigh);
  }
  size_t dataWrites(int window) {
    const uint16_t a =
        window <= 10 ? FpgaAddr(window, P_LABEL_DATA) : FpgaAddr(window - 10, P_LABEL_DATA + kFpgaLabelRegsHigh);
    // Counts what was written since the log was last cleared; a test clears it first when it wants
    // the cost of a single call.
    size_t n = 0;
    for (const SimTransfer& t : sim.log()) n += t.kind == SimTransfer::Write && t.address == a;
    return n;
  }
  void setUserText(int n, const char* text, size_t bytes) {
    MvLabel& l = GetUserSetting()->mvLabel[n];
    // The field is cleared first, so a shorter text is followed by zeros. The byte count is
    // explicit because some texts fill the whole field or hold odd codes; it must not exceed the
    // field size.
    std::memset(l.text, 0, sizeof l.text);
    std::memcpy(l.text, text, bytes);
    l.on = 1;
  }
  void useSdi(int n, uint8_t format) {
    GetUserSetting()->inputCfg[n].sourceSelect = 1;
    GetUserSetting()->inputCfg[n].sourceType = 3;
    // The SDI format of input n is kept at index n + 5, apart from the HDMI format at n.
    setInputFormat(n + 5, format);
  }
};

struct InputLabelCase {
  const char* what;
  int input;
  bool sdi;
  uint8_t format;
  const char* name;
  const char* format_text;
};

TEST_F(MvLabelTest, InputLabelsShowKindNumberAndFormat) {
  const InputLabelCase cases[] = {
      {"SDI source, 1080p50", 1, true, 12, "SDI 2", "1920x1080x50"},
      {"HDMI without signal", 0, false, kFormatNoInput, "HDMI 1", "  NO INPUT"},
      {"HDMI 720p60", 3, false, 2, "HDMI 4", "1280x720x60"},
  };
  for (const InputLabelCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sdi)
      useSdi(c.input, c.format);
    else
      setInputFormat(c.input, c.format);
    // The format was merely stored so far; this call makes the text and draws the label.
    MvLabel_UpdateFormat(c.input);
    const int window = c.input + 1;
    EXPECT_EQ(nameOf(window), c.name);
    EXPECT_EQ(formatOf(window), c.format_text);
    const Image im = label(window);
    // Counted in 8-pixel characters, so a name character counts twice. "SDI 2" needs 10 and
    // "1920x1080x50" needs 12, which makes the label 12 * 8 = 96 pixels wide.
    const int stride = std::max<int>(std::strlen(c.format_text), 2 * std::strlen(c.name));
    EXPECT_EQ(im.width, 8 * stride);
    EXPECT_EQ(im.height, 44);
    EXPECT_EQ(im.bytes.size(), size_t(44 * Label_WordStride(stride))) << "name and format rows, widened";
    // Mode 0: cells of 480, labels 50 above the input-label base 810.
    EXPECT_EQ(im.x, (480 - im.width) / 2 + 480 * (c.input % 4));
    EXPECT_EQ(im.y, 810 - 50);
    EXPECT_EQ(ctrl(window) & 1, 1u) << "shown";
    EXPECT_EQ(ctrl(window) >> 8 & 0xFF, 128u) << "level";
    EXPECT_EQ(ctrl(window) & 2, 0u) << "load bit cleared";
  }
  EXPECT_EQ(sim.labelStrayWords(), 0u);
}

TEST_F(MvLabelTest, UndefinedFormatShowsTheMeasuredSize) {
  // Fills the whole timing record first; the fields set below must come after it or they would be
  // overwritten.
  UserSetting_SetInputTiming(2, 10);
  GetUserSetting()->inputTiming[2].formatIndex = kFormatUndefined;
  GetUserSetting()->inputTiming[2].hActive = 1366;
  GetUserSetting()->inputTiming[2].vActiveField = 768;
  GetUserSetting()->inputTiming[2].rate = 60;
  MvLabel_UpdateFormat(2);
  EXPECT_EQ(formatOf(3), "1366x768x60");
}

TEST_F(MvLabelTest, FormatChangeInFullScreenKeepsTheLabel) {
  // The label is drawn before full screen and the log is cleared after the switch, so a data write
  // counted below can come only from the format change.
  MvLabel_RedrawAll();
  Multiview_SetShowModel(1, 0);
  sim.clearLog();
  setInputFormat(0, kFormatNoInput);
  MvLabel_UpdateFormat(0);
  EXPECT_STREQ(MvLabel_GetFormatText(0), "  NO INPUT") << "the text follows the format";
  EXPECT_EQ(dataWrites(1), 0u) << "but nothing is drawn over the full-screen picture";
}

TEST_F(MvLabelTest, TitlesAndTheirStyles) {
  MvLabel_RedrawAll();
  EXPECT_EQ(reg(0, G_LABEL_LEVEL), kMvLabelLevel);
  EXPECT_EQ(lineOf(6), " PREVIEW ");
  EXPECT_EQ(lineOf(7), " PROGRAM ");
  // The style occupies bits 2 to 4 of the control register, beside the shown bit 0 and the load
  // bit 1.
  EXPECT_EQ(ctrl(6) >> 2 & 7, 0u);
  EXPECT_EQ(ctrl(7) >> 2 & 7, 2u);
  const Image preview = label(6), programme = label(7);
  EXPECT_EQ(preview.width, 16 * 9);
  // Nine characters of 16 make 144, so the preview title starts at 408 and the programme title one
  // pane further, at 1368.
  EXPECT_EQ(preview.x, (960 - 144) / 2);
  EXPECT_EQ(programme.x, (960 - 144) / 2 + 960);
  EXPECT_EQ(preview.y, 540 - 30);
  EXPECT_EQ(lineOf(5), " MEDIA ") << "input 4 without a user text";

  // A user text replaces the title and leaves the window's style alone.
  FPGA_SetLabelStyle(6, 5);
  setUserText(5, "CAM A", 5);
  MvLabel_Redraw(5);
  EXPECT_EQ(lineOf(6), "CAM A");
  // Style 5 differs from the 0 the title had, so a redraw that set the style again would show up
  // here.
  EXPECT_EQ(ctrl(6) >> 2 & 7, 5u);
}

TEST_F(MvLabelTest, TitleCutToFifteenAndUnknownCharactersAsSpaces) {
  // Sixteen characters, one more than a title takes, though the field itself has room for them.
  setUserText(6, "ABCDEFGHIJKLMNOP", 16);
  MvLabel_Redraw(6);
  EXPECT_EQ(lineOf(7), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(label(7).width, 15 * 16);

  // Where char is signed, 200 turns into -56, so the glyph lookup meets a negative code as well as
  // 31, which lies just under the space.
  const char odd[] = {'A', char(200), 'B', char(31), 'C'};
  setUserText(6, odd, sizeof odd);
  MvLabel_Redraw(6);
  EXPECT_EQ(lineOf(7), "A B C");
}

TEST_F(MvLabelTest, FifteenCharacterTitleIsOneHundredNinetyTwoWords) {
  setUserText(5, "123456789012345", 15);
  sim.clearLog();
  MvLabel_Redraw(5);
  // The exact count also shows that the picture is sent once; a second pass over the data would
  // double it.
  EXPECT_EQ(dataWrites(6), 192u) << "30 bytes a row widened to 8 words, 24 rows";
}

TEST_F(MvLabelTest, MediaLabelAndUserTextOfInputFourByLayout) {
  struct Case {
    // x_cell is the left edge of the cell in which the label is centred, y the expected top line
    // of the label.
    int mode;
    bool user_text;
    int x_cell, y;
  } cases[] = {
      {0, false, 0, 810 + 270 - 30},   // second row of cells in mode 0
      {0, true, 0, 810 + 270 - 50},    // a two-line label there
      {1, false, 4 * 384, 1022 - 30},  // column 4 of the one row of five
      {1, true, 4 * 384, 1022 - 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.user_text ? " user text" : " media"));
    GetUserSetting()->multiviewMode = uint8_t(c.mode);
    // setUserText switches the user text on, so it has to go off again before a media case that
    // follows one.
    GetUserSetting()->mvLabel[4].on = 0;
    if (c.user_text) setUserText(4, "PLAYER", 6);
    MvLabel_Redraw(4);
    const Image im = label(5);
    const int cw = c.mode == 0 ? 480 : 384;
    EXPECT_EQ(im.y, c.y);
    // The media title in mode 1, for example: (384 - 112) / 2 + 1536 = 1672, which ends at 1784.
    EXPECT_EQ(im.x, (cw - im.width) / 2 + c.x_cell);
    EXPECT_LE(im.x + im.width, 1920);
    EXPECT_LE(im.y + im.height, 1080) << "inside the picture";
    if (c.user_text) {
      EXPECT_EQ(nameOf(5), "PLAYER");
      // This initial text differs from the "  NO INPUT" that a format change to no signal
      // produces.
      EXPECT_EQ(formatOf(5), "No Input") << "the format line before any format change";
    } else {
      EXPECT_EQ(im.width, 112);
      EXPECT_EQ(lineOf(5), " MEDIA ");
    }
  }
}

TEST_F(MvLabelTest, OtherLayoutPutsInputLabelsInTheirCells) {
  GetUserSetting()->multiviewMode = 1;
  MvLabel_RedrawAll();
  for (int n = 0; n < 4; ++n) {
    const Image im = label(n + 1);
    EXPECT_EQ(im.x, (384 - im.width) / 2 + 384 * n) << "input " << n;
    EXPECT_EQ(im.y, 1022 - 50);
  }
  // One-line titles sit 30 above their base, which is 686 here, so they start at 656.
  EXPECT_EQ(label(6).y, 720 - 34 - 30) << "titles 34 lines higher in this layout";
}

TEST_F(MvLabelTest, TwentyByteTextsAndLabelNumbersAreBounded) {
  // A name that fills its field without a terminator: the record after it
  // must not be read.
  setUserText(0, "ABCDEFGHIJKLMNOPQRST", 20);
  // A non-zero byte in the following record, so that reading on past the 20 bytes would bring in
  // something other than an end of text.
  GetUserSetting()->mvLabel[1].on = 'X';
  MvLabel_Redraw(0);
  EXPECT_EQ(nameOf(1), "ABCDEFGHIJKLMNOPQRST");
  // Twenty characters of 16 pixels are 40 bytes a row: 24 rows make 960 bytes, and the 20 rows of
  // the format line add 800.
  EXPECT_EQ(label(1).bytes.size(), 24u * 40 + 20u * 40) << "960 bytes of name rows, the largest piece";

  sim.clearLog();
  // Each number lies outside what its own call accepts: labels are drawn up to 6 and formats are
  // taken for inputs 0 to 4, while the on/off store still takes 7 but not 20.
  MvLabel_SetOnOff(20, 1);
  MvLabel_SetOnOff(-1, 1);
  MvLabel_Redraw(7);
  MvLabel_UpdateFormat(5);
  EXPECT_EQ(sim.transferCount(), 0u);
  EXPECT_EQ(MvLabel_GetOnOff(20), 0);

  MvLabel_SetOnOff(7, 1);  // stored, never drawn
  EXPECT_EQ(MvLabel_GetOnOff(7), 1);
  EXPECT_EQ(sim.transferCount(), 0u);
}

TEST_F(MvLabelTest, TimeTextsUpdateWithoutSwitchingOff) {
  // The first draw is left out of the log; the rule under test is about updates of a text already
  // showing.
  TimeText0_Draw(1, 0, 0, 0);
  sim.clearLog();
  for (int s = 1; s <= 3; ++s) TimeText0_Draw(1, 0, 0, s);
  // Looks at each control write in the log, not just the final state, since a short off and on
  // again would be visible as flicker and leave no trace in the register.
  for (const SimTransfer& t : sim.log()) {
    if (t.kind == SimTransfer::Write && t.address == FpgaAddr(5, P_LABEL_CTRL + kFpgaLabelRegsHigh)) {
      EXPECT_EQ(t.value & 1, 1u) << "window 15 never switched off";
    }
  }
  EXPECT_EQ(lineOf(15), "000:00:03");
  const Image im = label(15);
  // Nine characters are 144 pixels wide, centred in the third 480-pixel column: 960 + 168 = 1128.
  EXPECT_EQ(im.x, 2 * 480 + (480 - 144) / 2);
  EXPECT_EQ(im.y, 1080 - 135);

  TimeText1_Draw(1, 123, 4, 5);
  EXPECT_EQ(lineOf(16), "123:04:05") << "100 hours and more still fit";
  EXPECT_EQ(label(16).x, 3 * 480 + (480 - 144) / 2);

  TimeText1_Draw(0, 0, 0, 0);
  EXPECT_EQ(ctrl(16) & 1, 0u) << "hidden on request";
}

TEST_F(MvLabelTest, IndicatorsFollowTheClocksAndIconsFitTheirWindow) {
  TimeIndicators_Redraw();
  // Both clocks stand (no clock module here): icons style 3, 000:00:00 style 4.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(ctrl(11 + k) & 1, 1u);
    EXPECT_EQ(ctrl(11 + k) >> 2 & 7, 3u);
    EXPECT_EQ(ctrl(15 + k) >> 2 & 7, 4u);
    EXPECT_EQ(lineOf(15 + k), "000:00:00");
    const Image icon = label(11 + k);
    EXPECT_EQ(icon.width, 160);
    EXPECT_EQ(icon.height, 36);
    // The 160-pixel icon is centred in its column, (480 - 160) / 2 = 160, so the two start at 1120
    // and 1600.
    EXPECT_EQ(icon.x, (2 + k) * 480 + 160);
    EXPECT_EQ(icon.y, 1032 - 135);
    // Icons are bitmaps, not text, so the bytes are compared with the source tables directly.
    EXPECT_EQ(std::memcmp(icon.bytes.data(), k == 0 ? kLabelIconRec : kLabelIconOnAir, kLabelIconBytes), 0);
  }
  EXPECT_EQ(lineOf(13), "MIC1   MIC2");
  EXPECT_EQ(lineOf(14), "LINE    BT ");
  // Eleven characters take 176 pixels, so this label runs from 516 to 692 and ends before the next
  // one starts at 736.
  EXPECT_EQ(label(13).x, 480 + 36);
  EXPECT_EQ(label(14).x, 480 + 256);
  EXPECT_EQ(label(13).y, 1100 - 270);
  EXPECT_EQ(ctrl(13) >> 2 & 7, 1u);

  sim.clearLog();
  TimeIcon0_Draw(1, 2);
  // 160 pixels are 20 bytes a row; 36 rows make 720 bytes, or 180 words of four.
  EXPECT_EQ(dataWrites(11), 180u) << "an icon is 180 words";

  TimeIcon1_SetStyle(2);
  EXPECT_EQ(ctrl(12) >> 2 & 7, 2u);
}

TEST_F(MvLabelTest, IndicatorsRestWhileFullScreen) {
  Multiview_SetShowModel(1, 2);
  // Switching to full screen writes registers itself, so the count starts after it. Even style
  // changes must not reach the FPGA in that state.
  sim.clearLog();
  TimeIndicators_Redraw();
  TimeText0_Draw(1, 0, 0, 9);
  TimeIcon1_Draw(1, 2);
  TimeText0_SetStyle(3);
  AudioLabel_Draw(0, 1);
  EXPECT_EQ(sim.transferCount(), 0u);
}

TEST_F(MvLabelTest, TestRenderings) {
  MvLabel_DrawTestTitle("TEST");
  const Image turned = label(6);
  // Four characters of 16 by 24 pixels form a 64x24 line; turned by a quarter it is 24 wide and 64
  // high.
  EXPECT_EQ(turned.width, 24);
  EXPECT_EQ(turned.height, 64);
  EXPECT_EQ(turned.x, (1920 - 24) / 2);
  EXPECT_EQ(turned.y, (1080 - 64) / 2);
  // Turned back: pixel (x, y) of the upright line is (23 - y, x) here.
  const uint8_t* t = kLabelFont16x24 + ('T' - kLabelFirstChar) * kLabelFont16Bytes;
  // Compares the first letter alone. Glyph row 0 lies on row 2 of the upright line and so in
  // column 21 here, while glyph row 21 ends in column 0.
  for (int r = 0; r < 22; ++r)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(turned.pixel(23 - (r + 2), x), bool((t[2 * r] | t[2 * r + 1] << 8) >> x & 1));

  OSD_TestTimerLabel(1);
  EXPECT_EQ(lineOf(1), "001:20:39");
  EXPECT_EQ(label(1).x, (1920 - 144) / 2);
  EXPECT_EQ(ctrl(1) >> 2 & 7, 1u);
}

}  // namespace
