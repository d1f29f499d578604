// Multiview layout on the simulated FPGA: cells of both modes, markers,
// frame boxes, the portrait output, tally borders, full screen and the
// window numbers that are refused.
#include "multiview.h"

#include <gtest/gtest.h>

#include "fpga_regs.h"
#include "layers.h"
#include "pip_keys.h"
#include "video_fixture.h"

namespace {

// Window position and size in output pixels, put together from two registers so that one
// comparison covers all four numbers.
struct Rect {
  int x, y, w, h;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// GoogleTest picks this operator up when a comparison of rectangles fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

class MultiviewTest : public VideoFixture {
 protected:
  // The base fixture comes first, then a common 1080p start, so thumbnails crop 1920x1080 unless a
  // test gives an input another format afterwards.
  void SetUp() override {
    VideoFixture::SetUp();
    for (int n = 0; n < 5; ++n) setInputFormat(n, 10);  // 1920x1080x60 everywhere
    capture();
  }
  // Each register packs two 16-bit halves, horizontal in the upper one. The position goes through
  // int16_t so that a window starting left of or above the canvas reads as negative; the size
  // stays unsigned. Example: position 0x01480000 reads as x 328, y 0.
  Rect window(int page) {
    const uint32_t pos = reg(page, P_WIN_POS), size = reg(page, P_WIN_SIZE);
    return {int16_t(pos >> 16), int16_t(pos & 0xFFFF), int(size >> 16), int(size & 0xFFFF)};
  }
  // Splits any register packed as two unsigned halves, 0x07800438 into 1920 and 1080 for instance.
  // marker() reuses it for positions, so a negative marker position would show up as a large
  // number.
  std::pair<int, int> size(int page, int r) { return {int(reg(page, r) >> 16), int(reg(page, r) & 0xFFFF)}; }
  // Item n has its position on page n + 1, so items 0 to 10 are read from pages 1 to 11.
  std::pair<int, int> marker(int item) { return size(item + 1, P_MARK_POS); }
  // Bit 0 is the window switch. The other control bits are masked out because they may be set
  // independently of it.
  bool on(int page) { return (reg(page, P_CTRL) & 1) != 0; }
  // Stores the setting and draws nothing; the layout follows with the next redraw or placement
  // call.
  void setMode(int mode) { GetUserSetting()->multiviewMode = uint8_t(mode); }
};

TEST_F(MultiviewTest, ModeZeroCells) {
  setMode(0);
  Multiview_Redraw();
  // Four cells of 480 fill the 1920 pixels of a row, so the fifth wraps to column 0 one cell
  // height lower, at 540 + 270 = 810.
  const Rect thumbs[5] = {
      {0, 540, 480, 270}, {480, 540, 480, 270}, {960, 540, 480, 270}, {1440, 540, 480, 270}, {0, 810, 480, 270}};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(window(n + 1), thumbs[n]) << "thumbnail " << n;
    EXPECT_EQ(size(n + 1, P_SRC_SIZE), std::make_pair(1920, 1080));
  }
  // The panes sit on pages 6 and 7, after the five thumbnails, and share the width in halves.
  // Their height of 540 ends where the thumbnail row begins.
  EXPECT_EQ(window(6), (Rect{0, 0, 960, 540}));
  EXPECT_EQ(window(7), (Rect{960, 0, 960, 540}));
  EXPECT_TRUE(on(6) && on(7)) << "the panes are switched on";
}

TEST_F(MultiviewTest, OtherModeIsOneRowOfFiveInsideThePicture) {
  setMode(1);
  Multiview_Redraw();
  // Five columns of 384 make 1920, and 720 + 360 = 1080, so the row ends exactly at the right and
  // bottom edges.
  for (int n = 0; n < 5; ++n) EXPECT_EQ(window(n + 1), (Rect{384 * n, 720, 384, 360})) << "thumbnail " << n;
  EXPECT_EQ(window(6), (Rect{0, 0, 960, 720}));
  EXPECT_EQ(window(7), (Rect{960, 0, 960, 720}));
  // Checks the origin of each marker, not its extent. A position kept from the 480-pixel grid
  // would fail here: column 4 would start at 4 * 480 = 1920.
  for (int item = 0; item <= 10; ++item) {
    const auto [x, y] = marker(item);
    EXPECT_LT(x, 1920) << "marker " << item;
    EXPECT_LT(y, 1080) << "marker " << item;
  }
  EXPECT_EQ(marker(4), std::make_pair(4 * 384 + 5, 725)) << "marker 4 in column 4";
  // Marker 7 is the last of four standing 110 apart, hence three steps from the first: 384 + 40 +
  // 330 = 754. With cells of 480 the same sum gives 850, the value in the mode 0 table.
  EXPECT_EQ(marker(7), std::make_pair(3 * 110 + 384 + 40, 780));
  // The labels' base lines agree with the cells.
  EXPECT_EQ(Multiview_GetLabelX(4, 0), 4 * 384);
  // The second argument chooses the axis: 0 gives the left edge, 1 the base line, despite the X in
  // the name. Label positions are counted upwards from this base.
  EXPECT_EQ(Multiview_GetLabelX(4, 1), 1022);
  EXPECT_EQ(Multiview_GetPaneLabelPos(1, 0), 960);
  EXPECT_EQ(Multiview_GetPaneLabelPos(1, 1), 720 - 34);
}

TEST_F(MultiviewTest, ModeZeroMarkersAndLabelBases) {
  setMode(0);
  // Places the markers one at a time without a redraw, so the placement call has to work out mode
  // 0 by itself.
  for (int item = 0; item <= 10; ++item) Multiview_PlaceMarker(item);
  // Items 0 to 4 lie 5 pixels inside the thumbnails, 5 and 6 inside the panes. Of the last four,
  // item 7 is the rightmost at 850, while 8, 9 and 10 run from 520 in steps of 110.
  const std::pair<int, int> expected[11] = {{5, 545}, {485, 545}, {965, 545}, {1445, 545}, {5, 815},  {5, 5},
                                            {965, 5}, {850, 870}, {520, 870}, {630, 870},  {740, 870}};
  for (int item = 0; item <= 10; ++item) EXPECT_EQ(marker(item), expected[item]) << "item " << item;
  EXPECT_EQ(Multiview_GetLabelX(3, 0), 1440);
  EXPECT_EQ(Multiview_GetLabelX(3, 1), 810);
  EXPECT_EQ(Multiview_GetPaneLabelPos(0, 1), 540);
}

TEST_F(MultiviewTest, FrameBoxes) {
  setMode(0);
  View_SetOnOff(1);
  EXPECT_EQ(View_GetOnOff(), 1);
  // The eight boxes go through the same three registers one after another, so the registers end up
  // holding just the last box. The write log is what keeps the values of the earlier ones.
  const auto select = writesOf(kPageGlobal, G_BOX_SELECT), start = writesOf(kPageGlobal, G_BOX_START),
             end = writesOf(kPageGlobal, G_BOX_END);
  // ASSERT rather than EXPECT, because the lines below index these vectors and a shorter one would
  // be read out of bounds.
  ASSERT_EQ(select.size(), 8u);
  ASSERT_EQ(start.size(), 8u);
  ASSERT_EQ(end.size(), 8u);
  // The box number sits above the low byte, so box 2 is selected with 0x241.
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(select[b].value, b << 8 | 0x41);
  auto point = [](const SimTransfer& t) { return std::make_pair(int(t.value >> 16), int(t.value & 0xFFFF)); };
  // Box 0 outlines the first 960x540 pane 4 pixels inside its edges, which gives 956 and 536 as
  // the far corner.
  EXPECT_EQ(point(start[0]), std::make_pair(4, 4));
  EXPECT_EQ(point(end[0]), std::make_pair(956, 536));
  // Box 2 is the safe area of the same pane, inset by 44: 960 - 44 = 916 and 540 - 44 = 496.
  EXPECT_EQ(point(start[2]), std::make_pair(44, 44));
  EXPECT_EQ(point(end[2]), std::make_pair(916, 496));
  EXPECT_EQ(point(start[7]), std::make_pair(479, 486));
  EXPECT_GE(select[2].tick - select[1].tick, 20u) << "20 ms between the outline and the safe area";

  sim.clearLog();
  View_SetOnOff(0);
  const auto off = writesOf(kPageGlobal, G_BOX_SELECT);
  ASSERT_EQ(off.size(), 8u);
  // Switching off writes a plain 0 eight times, without the box number that the switch-on values
  // carry, and sends no coordinates.
  for (const SimTransfer& t : off) EXPECT_EQ(t.value, 0u);
  EXPECT_TRUE(writesOf(kPageGlobal, G_BOX_START).empty());
}

TEST_F(MultiviewTest, PortraitOutputPanes) {
  UserSetting_SetOutputTiming(0, 70);  // 1080x1920x60
  setMode(0);
  Multiview_PlaceWindow(5);
  Multiview_PlaceWindow(6);
  // The 1080x1920 picture keeps its shape inside the pane: 540 * 1080 / 1920 = 303.75, cut to 303.
  // Centring gives (960 - 303) / 2 = 328, and the second pane adds 960.
  EXPECT_EQ(window(6), (Rect{328, 0, 303, 540}));
  EXPECT_EQ(window(7), (Rect{1288, 0, 303, 540}));
  EXPECT_EQ(size(6, P_SRC_SIZE), std::make_pair(1080, 1920));
  Multiview_SetShowModel(1, 6);
  // The same fit on the whole canvas: 1080 * 1080 / 1920 gives 607, and (1920 - 607) / 2 gives
  // 656.
  EXPECT_EQ(window(7), (Rect{656, 0, 607, 1080}));
}

TEST_F(MultiviewTest, FullScreenPlacesTheSourceAloneOnTheCanvas) {
  struct Case {
    int source;
    uint8_t format;  // of the input, or the output for the panes
    Rect expected;
    std::pair<int, int> crop;  // as the scaler reads it
  };
  const Case cases[] = {
      {2, 2, {320, 180, 1280, 720}, {1280, 720}},  // 720p: 1:1, centred
      {1, 38, {0, 0, 1920, 1080}, {1920, 540}},    // 1080i: the whole frame, one field read
      {0, 10, {0, 0, 1920, 1080}, {1920, 1080}},
      {5, 2, {320, 180, 1280, 720}, {1280, 720}},  // a 720p output on the preset pane
  };
  // The cases follow one another without a return to the layout, so they also cover going from one
  // full-screen source straight to the next, where the previous window has to go off.
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source));
    // Sources 0 to 4 are inputs and take their size from the input format; 5 is a pane, whose size
    // follows the output timing.
    if (c.source < 5)
      setInputFormat(c.source, c.format);
    else
      UserSetting_SetOutputTiming(0, c.format);
    Multiview_SetShowModel(1, c.source);
    EXPECT_EQ(Multiview_GetFullScreen(), 1);
    EXPECT_EQ(Multiview_GetFullScreenSource(), c.source);
    EXPECT_EQ(window(c.source + 1), c.expected);
    EXPECT_EQ(size(c.source + 1, P_SRC_SIZE), c.crop);
    // A window shown alone reads from base 0, whereas in the layout source 5 would have 5 * 30000.
    EXPECT_EQ(reg(c.source + 1, P_MEM_BASE), 0u);
    for (int page = 1; page <= 7; ++page) EXPECT_EQ(on(page), page == c.source + 1) << "page " << page;
    for (int w = 1; w <= 16; ++w) EXPECT_FALSE(FPGA_IsLabelOn(w)) << "label window " << w;
  }
}

TEST_F(MultiviewTest, InterlacedThumbnailCropsTheWholeFrame) {
  // A field of this format already has 540 lines; halving it again would crop 270.
  setInputFormat(3, 38);  // 1920x1080x60i
  Multiview_PlaceWindow(3);
  EXPECT_EQ(size(4, P_SRC_SIZE), std::make_pair(1920, 540)) << "one field of the whole frame, not half of one";
}

TEST_F(MultiviewTest, FullScreenHoldsOutputZeroFiftyMilliseconds) {
  Multiview_SetShowModel(1, 3);
  const auto route = writesOf(kPageGlobal, G_OUTPUT_ROUTE);
  // At least two writes, since other route changes may fall between the hold and the release.
  ASSERT_GE(route.size(), 2u);
  EXPECT_EQ(route.front().value & (1u << 9), 1u << 9) << "held first";
  EXPECT_EQ(route.back().value & (1u << 9), 0u) << "released last";
  EXPECT_GE(route.back().tick - route.front().tick, 50u);
  // The release has to be the very last register transfer, so that the pages are complete before
  // output 0 shows them.
  const auto all = registerTransfers();
  EXPECT_TRUE(all.back().kind == SimTransfer::Write && all.back().address == FpgaAddr(kPageGlobal, G_OUTPUT_ROUTE));
}

TEST_F(MultiviewTest, BackToTheLayout) {
  setInputFormat(4, 127);
  Multiview_SetShowModel(1, 2);
  sim.clearLog();
  Multiview_SetShowModel(0, 0);
  EXPECT_EQ(Multiview_GetFullScreen(), 0);
  // Each window gets back its own stretch of memory, 30000 apart, so page 7 ends at 180000.
  // Leaving a base at the full-screen value of 0 would make two windows share one.
  for (int n = 0; n < 7; ++n) EXPECT_EQ(reg(n + 1, P_MEM_BASE), uint32_t(n) * 30000) << n;
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(on(n + 1)) << "input " << n << " has a signal";
  EXPECT_FALSE(on(5)) << "input 4 has none";
  EXPECT_TRUE(on(6) && on(7));
  EXPECT_EQ(window(3), (Rect{960, 540, 480, 270}));
  EXPECT_EQ(reg(kPageGlobal, G_OUTPUT_ROUTE) & (1u << 9), 0u);

  // Already in the layout: nothing at all, output 0 not held.
  sim.clearLog();
  Multiview_SetShowModel(0, 5);
  EXPECT_TRUE(registerTransfers().empty());
}

TEST_F(MultiviewTest, WindowNumbersAboveSixAreRefused) {
  // 7 is the first number past the last window, 200 is far beyond it, and the -1 further down
  // covers the lower end.
  Multiview_PlaceWindow(7);
  Multiview_PlaceWindow(200);
  Multiview_SetBufferBases(7, 0);
  Multiview_SetShowModel(1, 9);
  Multiview_SetWindowOn(7, 1);
  Multiview_PlaceFullScreen(-1);
  EXPECT_TRUE(registerTransfers().empty()) << "no video or picture layer page is touched";
  EXPECT_EQ(Multiview_GetFullScreen(), 0);
  EXPECT_TRUE(printedLine("Multiview_PlaceWindow: window 7 refused"));

  // Window 6 is the highest one accepted. It maps to page 7 and takes exactly one write, which
  // shows that the limit does not cut off the last pane.
  Multiview_SetBufferBases(6, 0);
  EXPECT_EQ(writesTo(7), (std::vector<std::pair<int, uint32_t>>{{P_MEM_BASE, 0}}));
}

TEST_F(MultiviewTest, WindowSwitchWritesOnlyAChange) {
  // Bit 0 is on and bit 8 stands for a setting that the switch must not disturb. Asking for "on"
  // again has to write nothing; switching off has to leave 0x100.
  sim.setReg(FpgaAddr(6, P_CTRL), 0x101);
  Multiview_SetWindowOn(5, 1);
  EXPECT_TRUE(writesTo(6).empty());
  Multiview_SetPanesOn(0);
  EXPECT_EQ(reg(6, P_CTRL), 0x100u) << "other bits kept";
  EXPECT_EQ(Multiview_IsWindowOn(5), 0);
}

TEST_F(MultiviewTest, TallyBorders) {
  ViewSetting* v = GetViewSetting();
  UserSetting* u = GetUserSetting();
  v->pstOverlay.pipMode = 18;
  u->pipLayer = 1;
  v->pstLayer[1].source = 3;
  u->pgmLayer[0] = LayerRecord{};
  u->pgmLayer[0].source = 1;
  u->pgmLayer[0].on = 1;
  u->pgmLayer[1].source = 3;
  u->pgmLayer[1].on = 1;
  Multiview_DrawTally();
  const uint32_t plain = 0x45, preset = 0x09, programme = 0x29;
  // Indexed by page, so entry 0 is unused. Input 1 on page 2 and input 3 on page 4 are on the
  // programme; input 3 is in the preset as well, and the programme colour wins.
  const uint32_t expected[8] = {0, plain, programme, plain, programme, plain, plain, plain};
  for (int page = 1; page <= 7; ++page) EXPECT_EQ(reg(page, P_BORDER), expected[page]) << "page " << page;
  u->pgmLayer[1].on = 0;
  Multiview_DrawTally();
  EXPECT_EQ(reg(4, P_BORDER), preset) << "input 3 on the preset only";

  Multiview_SetShowModel(1, 0);
  // Cleared after the switch to full screen, whose own writes would otherwise be counted against
  // the tally call.
  sim.clearLog();
  Multiview_DrawTally();
  EXPECT_TRUE(registerTransfers().empty()) << "no borders in full screen";
}

TEST_F(MultiviewTest, ResetSwitchesTheThumbnailsOffUntilTheirSignalsCome) {
  // Everything is switched on first, so a thumbnail found off was switched off by the reset and
  // did not merely start that way.
  for (int page = 1; page <= 7; ++page) sim.setReg(FpgaAddr(page, P_CTRL), 1);
  Multiview_Reset();
  for (int page = 1; page <= 5; ++page) EXPECT_FALSE(on(page)) << page;
  EXPECT_TRUE(on(6) && on(7));
  EXPECT_EQ(reg(2, P_MEM_BASE), 30000u);
  EXPECT_EQ(reg(19, P_WIN_POS), uint32_t(958) << 16 | 808u) << "outline of the cell beside thumbnail 4";
  EXPECT_EQ(reg(19, P_BORDER), 0x49u);
  // 1440 is what remains of the second row to the right of thumbnail 4: 1920 - 480. The outline
  // checked above starts two lines higher than that row, at 808 instead of 810.
  EXPECT_EQ(reg(12, P_WIN_SIZE), uint32_t(1440) << 16 | 270u);
}

}  // namespace
