// Text windows on the simulated FPGA: the window registers, bitmap lines as
// memory frames, the record and bitmap files with their deferred close, and
// the refusals that keep odd widths and window numbers inside their data.
#include "text_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fpga_regs.h"
#include "picture_layers.h"
#include "video_fixture.h"

namespace {

constexpr int kPage0 = 22, kPage1 = 18;  // text layers of the preset and the programme (bank bit clear)
// The first number in the file name is the window; window 1 uses _osd1_0.sav and dat1_0.sav.
constexpr const char* kRecord0 = "/usr/sddata/text/_osd0_0.sav";
constexpr const char* kBitmap0 = "/usr/sddata/text/dat0_0.sav";

// Test bitmap of count lines, each rounded up to whole bytes, so 12 pixels take 2. The byte
// pattern advances by 31 and wraps at 256; at the widths used here neighbouring lines differ, so a
// line sent from the wrong offset shows up.
std::vector<uint8_t> lines(int width, int count, int seed) {
  const int bytes = (width + 7) / 8;
  std::vector<uint8_t> data(size_t(bytes * count));
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(seed + i * 31);
  return data;
}

// The window records and the open bitmap file belong to the module, not to the fixture, so they
// are reset on both sides of each test. Output is captured from the start for saw().
class TextWindowTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    OSD_ResetForTests();
    capture();
  }
  // The windows are reset while the base's simulator and device root are still in place, hence
  // before the base tears down.
  void TearDown() override {
    OSD_ResetForTests();
    VideoFixture::TearDown();
  }
  // The memory frames in the order sent. The tests count on one frame for each bitmap line.
  std::vector<SimTransfer> frames() {
    std::vector<SimTransfer> out;
    for (const SimTransfer& t : sim.log())
      if (t.kind == SimTransfer::Memory) out.push_back(t);
    return out;
  }
  // printedLine ends the capture, so a new one is started here. The text adds up over the test,
  // and a line found once is found again by later calls.
  bool saw(const std::string& text) {
    const bool found = printedLine(text);
    capture();
    return found;
  }
  std::string bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
};

// No record is loaded or set beforehand: the first fetch has to fill in the defaults, with widths
// taken from the current output format.
TEST_F(TextWindowTest, DefaultsOnTheFirstFetch) {
  const TextWindowRecord& r = *OSD_GetWindow(0);
  EXPECT_EQ(r.magic, kTextWindowMagic);
  EXPECT_EQ(r.enable, 0);
  EXPECT_EQ(r.scrollSpeed, 1);
  EXPECT_EQ(r.windowWidth, GetOutputWidth());
  EXPECT_EQ(r.bitmapWidth, GetOutputWidth());
  EXPECT_EQ(r.windowHeight, 80);
  EXPECT_EQ(r.bitmapHeight, 80);
  EXPECT_EQ(r.colourA[0], 255);
  EXPECT_EQ(r.colourA[3], 128);
  EXPECT_EQ(r.colourB[0], 0);
  EXPECT_EQ(OSD_GetWindow(7), OSD_GetWindow(0)) << "numbers above 1 fetch window 0";
  // Both start at 9, a value neither default has, so the call must write them.
  uint8_t mode = 9, speed = 9;
  OSD_GetScroll(1, &mode, &speed);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(speed, 1);
}

// The shown size is cut at the output's edge: 1920 - 1500 = 420 wide and 1080 - 1000 = 80 high.
// The source size register keeps the full 800 x 200. In these registers the upper half holds x or
// the width, the lower half y or the height.
TEST_F(TextWindowTest, ShownSizeEndsInsideTheOutput) {
  TextWindowRecord& r = *OSD_GetWindow(0);
  r.enable = 1;
  r.x = 1500;
  r.y = 1000;
  r.windowWidth = 800;
  r.windowHeight = 200;
  r.bitmapWidth = 1000;
  r.bitmapHeight = 60;
  r.colourA[0] = 0x12, r.colourA[1] = 0x34, r.colourA[2] = 0x56, r.colourA[3] = 128;
  r.colourB[0] = 0x12, r.colourB[1] = 0x34, r.colourB[2] = 0x56, r.colourB[3] = 255;
  OSD_ApplyWindow(0);
  EXPECT_EQ(reg(kPage0, P_WIN_SIZE), uint32_t(420 << 16 | 80));
  EXPECT_EQ(reg(kPage0, P_SCL_SRC_SIZE), uint32_t(800 << 16 | 200));
  EXPECT_EQ(reg(kPage0, P_WIN_POS), uint32_t(1500 << 16 | 1000));
  EXPECT_EQ(reg(kPage0, T_BITMAP_SIZE), uint32_t(1000 << 16 | 60));
  EXPECT_EQ(reg(kPage0, T_BLOCKS), 2u);
  EXPECT_EQ(reg(kPage0, P_MEM_BASE), 1340000u);
  // The top byte is 1 for either flag value, followed by the three colour bytes in order.
  EXPECT_EQ(reg(kPage0, T_COLOR_A), 0x01123456u);
  EXPECT_EQ(reg(kPage0, T_COLOR_B), 0x01123456u) << "flag 128 and 255 code alike";
  EXPECT_EQ(reg(kPage0, P_CTRL) & 1, 1u);
  EXPECT_EQ(reg(kPage0, P_ALPHA), 256u) << "faded in";

  r.enable = 0;
  OSD_ApplyWindow(0);
  EXPECT_EQ(reg(kPage0, P_CTRL) & 1, 0u);
}

// The step is the speed times 65536, divided by 6 and cut: speed 10 gives 109226, speed 3 gives
// 32768. Mode 0 gives step 0 whatever the speed.
TEST_F(TextWindowTest, ScrollModes) {
  // The order of the rows matters. Mode 0 comes last and expects the switch at 1 because the modes
  // before it turned it on.
  struct Case {
    uint8_t mode, speed;
    uint32_t step, on;
  } cases[] = {{1, 10, (10u << 16) / 6, 1}, {2, 10, (10u << 16) / 6, 1}, {7, 3, (3u << 16) / 6, 1}, {0, 10, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    sim.clearLog();
    OSD_SetScroll(0, c.mode, c.speed);
    EXPECT_EQ(reg(kPage0, T_SCROLL_STEP), c.step);
    EXPECT_EQ(reg(kPage0, T_MODE), 2u);
    EXPECT_EQ(reg(kPage0, T_SCROLL_ON), c.on) << "mode 0 leaves the switch as it was";
    EXPECT_EQ(writesOf(kPage0, T_LOAD).size(), 3u) << "load strobe 0, 1, 0";
    EXPECT_EQ(reg(kPage0, T_LOAD), 0u);
    EXPECT_EQ(OSD_GetWindow(0)->scrollMode, c.mode);
  }
  // With the marker for both, window 1 must get the registers and the stored speed as well.
  sim.clearLog();
  OSD_SetScroll(kTextWindowsBoth, 2, 4);
  EXPECT_EQ(reg(kPage1, T_SCROLL_STEP), (4u << 16) / 6);
  EXPECT_EQ(OSD_GetWindow(1)->scrollSpeed, 4);
  sim.clearLog();
  // 3 is neither a window nor the marker for both, so nothing may be sent.
  OSD_SetScroll(3, 2, 4);
  EXPECT_EQ(sim.transferCount(), 0u);
}

// Lines are padded to the next multiple of 63 bytes: 640 pixels are 80 bytes and go out as 126,
// 1024 pixels are 128 bytes and go out as 189. The widest line accepted, 32704 pixels or 4088
// bytes, becomes 65 x 63 = 4095.
TEST_F(TextWindowTest, LinePayloadsAreMultiplesOf63) {
  struct Case {
    int width, payload;
  } cases[] = {{504, 63}, {640, 126}, {1024, 189}, {12, 63}, {32704, 4095}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    sim.clearLog();
    const std::vector<uint8_t> data = lines(c.width, 3, c.width);
    ASSERT_EQ(OSD_WriteBuffer(0, 0, 10, uint16_t(c.width), 3, data.data(), uint32_t(data.size())), 1);
    const std::vector<SimTransfer> f = frames();
    ASSERT_EQ(f.size(), 3u);
    const size_t line_bytes = size_t((c.width + 7) / 8);
    for (int i = 0; i < 3; ++i) {
      // Each frame has 8 bytes in front of the payload.
      EXPECT_EQ(f[size_t(i)].length, uint32_t(8 + c.payload));
      // The line length is given in units of 3 bytes, so 63 bytes count as 21.
      EXPECT_EQ(f[size_t(i)].line_units, c.payload / 3);
      EXPECT_EQ(f[size_t(i)].line, 10 + i);
      // Window 0 writes to memory 8, window 1 to memory 6.
      EXPECT_EQ(f[size_t(i)].mem_id, 8);
      std::vector<uint8_t> mem = sim.memLine(0, 8, 10 + i);
      ASSERT_EQ(mem.size(), size_t(c.payload));
      EXPECT_EQ(std::vector<uint8_t>(mem.begin(), mem.begin() + long(line_bytes)),
                std::vector<uint8_t>(data.begin() + long(i * line_bytes), data.begin() + long((i + 1) * line_bytes)));
      for (size_t b = line_bytes; b < mem.size(); ++b) ASSERT_EQ(mem[b], 0) << "filler after the line";
    }
  }
}

// The line count is limited by the data passed in, not by the count asked for; otherwise the last
// lines would be read from beyond the buffer.
TEST_F(TextWindowTest, OddWidthsReadOnlyTheLinesTheDataHolds) {
  // 12 pixels are 2 bytes a line: 20 bytes hold 10 lines, and asking for 15
  // sends 10. The data sits in a buffer of exactly its size.
  const std::vector<uint8_t> data = lines(12, 10, 5);
  ASSERT_EQ(OSD_WriteBuffer(1, 0, 0, 12, 15, data.data(), uint32_t(data.size())), 1);
  EXPECT_EQ(frames().size(), 10u);
  sim.clearLog();
  // One byte does not fill a 2-byte line. The call still returns 1 but sends no frame.
  ASSERT_EQ(OSD_WriteBuffer(1, 0, 0, 12, 1, data.data(), 1), 1) << "less than a line";
  EXPECT_EQ(frames().size(), 0u);

  // Width 0 and widths above 32704 are refused with 0 before anything is sent.
  for (int width : {0, 32705, 65535}) {
    sim.clearLog();
    EXPECT_EQ(OSD_WriteBuffer(0, 0, 0, uint16_t(width), 1, data.data(), uint32_t(data.size())), 0) << width;
    EXPECT_EQ(sim.transferCount(), 0u);
  }

  // Restoring a 12-pixel bitmap: 2-byte lines from the file, one at a time.
  root.writeFile("/usr/sddata/text/dat1_0.sav", std::string(data.begin(), data.end()));
  TextWindowRecord& r = *OSD_GetWindow(1);
  r.bitmapWidth = 12;
  r.bitmapHeight = 10;
  sim.clearLog();
  OSD_LoadBitmap(1);
  EXPECT_EQ(frames().size(), 10u);
  EXPECT_EQ(sim.memLine(0, 6, 9).at(1), data[19]);
}

// One call fills both memories and marks both records with scope 255. A later write to a single
// window sets its scope back to 0.
TEST_F(TextWindowTest, BothWindowsAtOnce) {
  const std::vector<uint8_t> data = lines(504, 2, 1);
  ASSERT_EQ(OSD_WriteBuffer(kTextWindowsBoth, 0, 0, 504, 2, data.data(), uint32_t(data.size())), 1);
  EXPECT_EQ(sim.memLines(0, 8), 2u);
  EXPECT_EQ(sim.memLines(0, 6), 2u);
  EXPECT_EQ(OSD_GetWindow(0)->scope, 255);
  EXPECT_EQ(OSD_GetWindow(1)->scope, 255);
  OSD_WriteBuffer(1, 0, 0, 504, 2, data.data(), uint32_t(data.size()));
  EXPECT_EQ(OSD_GetWindow(1)->scope, 0);
}

TEST_F(TextWindowTest, BitmapFileHoldsTheLinesAndClosesAfterThreeSeconds) {
  // The folder does not exist yet, so opening the bitmap file has to create it.
  ASSERT_FALSE(root.exists("/usr/sddata/text")) << "fresh storage";
  OSD_OpenBitmapFile(0);
  const std::vector<uint8_t> a = lines(640, 4, 1), b = lines(640, 3, 2);
  OSD_WriteBuffer(0, 0, 0, 640, 4, a.data(), uint32_t(a.size()));
  // Each write restarts the 3 s. At the third write 5998 ms have passed since the first, but 2999
  // since the second, so the file must still be open.
  runTimersAfter(2999);
  OSD_WriteBuffer(0, 0, 4, 640, 3, b.data(), uint32_t(b.size()));
  runTimersAfter(2999);
  // Not yet closed: a write through the open file would still land.
  const std::vector<uint8_t> c = lines(640, 1, 3);
  OSD_WriteBuffer(0, 0, 7, 640, 1, c.data(), uint32_t(c.size()));
  runTimersAfter(3000);
  const std::string expected = bytes(a) + bytes(b) + bytes(c);
  EXPECT_EQ(root.readFile(kBitmap0), expected);
  // Closed now: lines go to the FPGA only.
  OSD_WriteBuffer(0, 0, 8, 640, 1, c.data(), uint32_t(c.size()));
  EXPECT_EQ(root.readFile(kBitmap0), expected);

  // A new bitmap starts the file anew.
  OSD_OpenBitmapFile(0);
  OSD_WriteBuffer(0, 0, 0, 640, 1, c.data(), uint32_t(c.size()));
  runTimersAfter(3000);
  EXPECT_EQ(root.readFile(kBitmap0), bytes(c));
}

// Loading sends the file's lines to the FPGA much as received lines are. They must not end up in
// the writer that is still open, or the file would grow while it is being read.
TEST_F(TextWindowTest, LoadWhileTheWriterIsOpenReadsTheFileAsWritten) {
  TextWindowRecord& r = *OSD_GetWindow(0);
  r.bitmapWidth = 504;
  r.bitmapHeight = 5;
  OSD_OpenBitmapFile(0);
  const std::vector<uint8_t> data = lines(504, 5, 9);
  OSD_WriteBuffer(0, 0, 0, 504, 5, data.data(), uint32_t(data.size()));
  sim.clearLog();
  OSD_LoadBitmap(0);  // within the 3 s
  // All five lines have to be readable although the writer has not been closed yet.
  EXPECT_EQ(frames().size(), 5u);
  EXPECT_EQ(root.readFile(kBitmap0), bytes(data)) << "nothing appended to the file read";
  // Checked once more after the deferred close, which must not add anything either.
  runTimersAfter(3000);
  EXPECT_EQ(root.readFile(kBitmap0), bytes(data));
}

TEST_F(TextWindowTest, SaveOnFreshStorageAndLoadBack) {
  TextWindowRecord& r = *OSD_GetWindow(0);
  r.enable = 1;
  r.x = 64;
  r.scrollMode = 2;
  r.scrollSpeed = 6;
  r.bitmapWidth = 504;
  r.bitmapHeight = 2;
  ASSERT_EQ(OSD_SaveWindow(0), 1);
  const std::string file = root.readFile(kRecord0);
  ASSERT_EQ(file.size(), 36u);
  // The file is the record's 36 bytes exactly as they lie in memory, so moving a field would
  // change the file format.
  EXPECT_EQ(std::memcmp(file.data(), &r, 36), 0);

  const std::vector<uint8_t> data = lines(504, 2, 4);
  root.writeFile(kBitmap0, bytes(data));
  // The record in memory is wiped, so the values checked below can come from the file alone.
  r = TextWindowRecord{};
  sim.clearLog();
  OSD_LoadWindow(0);
  EXPECT_EQ(OSD_GetWindow(0)->x, 64);
  EXPECT_EQ(OSD_GetWindow(0)->scrollSpeed, 6);
  EXPECT_EQ(reg(kPage0, P_WIN_POS), uint32_t(64 << 16));
  EXPECT_EQ(frames().size(), 2u);
  EXPECT_EQ(sim.memLine(0, 8, 1).at(0), data[63]);

  EXPECT_EQ(OSD_SaveWindow(kTextWindowsBoth), 1);
  EXPECT_TRUE(root.exists("/usr/sddata/text/_osd1_0.sav"));
  EXPECT_EQ(uint8_t(root.readFile(kRecord0)[32]), 255) << "scope marker of a save for both";
  // An unknown window number still returns 1 here, unlike OSD_SetEnable, which returns 0.
  EXPECT_EQ(OSD_SaveWindow(4), 1) << "no action";
}

// Deleting removes the saved records, also the one in slot 7, but leaves the bitmap file. The next
// load therefore falls back to default settings and still shows the old picture.
TEST_F(TextWindowTest, DeleteThenLoadGivesDefaultsAndTheOldBitmap) {
  TextWindowRecord& r = *OSD_GetWindow(0);
  r.enable = 1;
  r.bitmapWidth = 504;
  r.bitmapHeight = 4;
  OSD_SaveWindow(0);
  root.writeFile("/usr/sddata/text/_osd0_7.sav", "old slot");
  // The file holds 90 lines of 240 bytes; the default height of 80 decides how many are sent.
  const std::vector<uint8_t> data = lines(1920, 90, 3);  // more than 80 default lines
  root.writeFile(kBitmap0, bytes(data));
  OSD_DeleteSavedWindows(0);
  EXPECT_FALSE(root.exists(kRecord0));
  EXPECT_FALSE(root.exists("/usr/sddata/text/_osd0_7.sav"));
  EXPECT_TRUE(root.exists(kBitmap0)) << "the bitmap stays";
  sim.clearLog();
  OSD_LoadWindow(0);
  EXPECT_TRUE(saw("open file text/_osd0_0.sav fail"));
  EXPECT_EQ(OSD_GetWindow(0)->enable, 0);
  EXPECT_EQ(OSD_GetWindow(0)->bitmapWidth, GetOutputWidth());
  EXPECT_EQ(frames().size(), 80u) << "the old file streamed with the default size";
  // 240 bytes are padded to 4 x 63 = 252, which is 84 units.
  EXPECT_EQ(frames().front().line_units, 252 / 3);

  // A record with the wrong magic counts as missing too.
  TextWindowRecord bad = *OSD_GetWindow(0);
  bad.magic = 1;
  bad.x = 5;
  root.writeFile(kRecord0, std::string(reinterpret_cast<char*>(&bad), 36));
  OSD_LoadWindow(0);
  // The x of 5 from the rejected record must not get through; the defaults put 0 there.
  EXPECT_EQ(OSD_GetWindow(0)->x, 0);
}

TEST_F(TextWindowTest, EnableSavesAndResetDeletes) {
  EXPECT_EQ(OSD_SetEnable(0, 1), 1);
  EXPECT_EQ(OSD_IsEnabled(0), 1);
  EXPECT_EQ(reg(kPage0, P_CTRL) & 1, 1u);
  // Byte 4 of the file is the enable flag, so the switch is stored without a separate save.
  EXPECT_EQ(root.readFile(kRecord0)[4], 1) << "saved";
  // Window 2 does not exist: the call is refused, and the query reports it as off.
  EXPECT_EQ(OSD_SetEnable(2, 1), 0);
  EXPECT_EQ(OSD_IsEnabled(2), 0);

  // The reset has to clear the record in memory, the saved file and the enable bit in the FPGA.
  OSD_ResetAllWindows();
  EXPECT_EQ(OSD_IsEnabled(0), 0);
  EXPECT_FALSE(root.exists(kRecord0));
  EXPECT_EQ(reg(kPage0, P_CTRL) & 1, 0u);
}

TEST_F(TextWindowTest, TestPattern) {
  OSD_ShowTestPattern(1);
  const TextWindowRecord& r = *OSD_GetWindow(1);
  EXPECT_EQ(r.scrollSpeed, 10);
  EXPECT_EQ(reg(kPage1, T_COLOR_A), 0x0100FF00u);
  EXPECT_EQ(reg(kPage1, T_COLOR_B), 0x01FF0000u);
  EXPECT_EQ(reg(kPage1, P_WIN_POS), uint32_t(100 << 16 | 100));
  EXPECT_EQ(sim.memLines(0, 6), 30u);
  // Any set pixel will do, so the test does not depend on the shape of the letters.
  bool ink = false;
  for (int y = 0; y < 30; ++y)
    for (uint8_t b : sim.memLine(0, 6, y)) ink = ink || b;
  EXPECT_TRUE(ink) << "a line of text";
  OSD_HideWindow(1);
  EXPECT_EQ(reg(kPage1, P_CTRL) & 1, 0u);
}

}  // namespace
