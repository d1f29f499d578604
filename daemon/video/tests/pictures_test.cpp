// Picture layers on the simulated FPGA: uploads frame by frame, the memory
// shared by index, the sharing rule between the channels, the background clip
// window, positions, text pictures, LUT files and the refusals.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fpga_regs.h"
#include "layers.h"
#include "picture_layers.h"
#include "video_fixture.h"

namespace {

// A picture file: 16 header bytes, width and height LE16, 3 bytes a pixel;
// byte values depend on line and offset so a line sent twice or out of order
// shows.
std::string pictureFile(int w, int h, int lines_present = -1) {
  // The header content is a filler; only its length of 16 counts here, since it puts the width at
  // byte 16, the height at byte 18 and the first pixel at byte 20.
  std::string f(16, 'H');
  // Low byte first: a width of 640 is 0x0280, so 0x80 is stored before 0x02.
  f += char(w & 0xFF);
  f += char(w >> 8);
  f += char(h & 0xFF);
  f += char(h >> 8);
  // The header keeps the full height h even when fewer lines follow, which is how a cut-off file
  // is made: pictureFile(16, 10, 3) announces 10 lines and holds 3.
  const int lines = lines_present < 0 ? h : lines_present;
  for (int y = 0; y < lines; ++y)
    for (int i = 0; i < 3 * w; ++i) f += char((y * 7 + i * 13) & 0xFF);
  return f;
}

std::vector<uint8_t> expectedLine(int w, int y) {
  std::vector<uint8_t> line(size_t(3 * w));
  for (int i = 0; i < 3 * w; ++i) line[size_t(i)] = uint8_t((y * 7 + i * 13) & 0xFF);
  return line;
}

// The count includes the entries "." and ".." and the descriptor opendir itself uses. It is
// therefore too high as a number, but by the same amount each time, so two results can be
// compared.
int openDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// Runs the picture code against the simulated FPGA with files below a test root. Helpers write
// picture files, pick memory frames out of the transfer log and reach the live overlay settings,
// so a test can set a field directly and the code under test sees it.
class PicturesTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    // Upload records are held by the media code itself and not by the simulator, so they are reset
    // here; a picture still marked as uploaded would skip the frames a test counts.
    Media_ResetAll();
    for (int n = 0; n < 5; ++n) setInputFormat(n, 10);
    capture();
    // Comes last so that the log starts with the transfers of the test itself and not with those
    // of the setup.
    sim.clearLog();
  }
  // The index is padded to three digits: 3 becomes LOGO_003.bin.
  void writeLogo(int index, const std::string& bytes) {
    char name[64];
    snprintf(name, sizeof name, "/usr/sddata/LOGO/LOGO_%03d.bin", index);
    root.writeFile(name, bytes);
  }
  // The prefix holds both the folder and the start of the name: "Still/STILL_" with index 2 gives
  // /usr/sddata/Still/STILL_002.bin.
  void writeFile(const char* prefix, int index, const std::string& bytes) {
    char name[96];
    snprintf(name, sizeof name, "/usr/sddata/%s%03d.bin", prefix, index);
    root.writeFile(name, bytes);
  }
  // Returns copies in log order of the frames sent since the last clearLog, so the result stays
  // usable after the log is cleared again.
  std::vector<SimTransfer> memoryFrames() {
    std::vector<SimTransfer> out;
    for (const SimTransfer& t : sim.log())
      if (t.kind == SimTransfer::Memory) out.push_back(t);
    return out;
  }
  OverlayBlock& preset() { return GetViewSetting()->pstOverlay; }
  OverlayBlock& programme() { return GetUserSetting()->pgmOverlay; }
  // Work mode 0 is direct, where the programme follows the preset at once; 1 is preview/program,
  // where the channels stay apart.
  void setDirect(bool direct) { GetUserSetting()->workMode = direct ? 0 : 1; }
  bool layerOn(int page) { return reg(page, P_CTRL) & 1; }
  // Whether the text was printed so far; capturing goes on.
  bool saw(const std::string& text) {
    const bool found = printedLine(text);
    capture();
    return found;
  }
};

TEST_F(PicturesTest, LogoLinesGoOutOneFrameEachTheLastPadded) {
  writeLogo(1, pictureFile(640, 4));
  preset().logoOn = 1;
  ASSERT_EQ(Logo_LoadFile(0, 1, 0), 1);
  const std::vector<SimTransfer> frames = memoryFrames();
  ASSERT_EQ(frames.size(), 4u);
  for (int y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(frames[size_t(y)].line, y);
    EXPECT_EQ(frames[size_t(y)].length, uint32_t(3 * 640 + (y < 3 ? 8 : 71)));
    EXPECT_EQ(frames[size_t(y)].line_units, 640);
    EXPECT_EQ(frames[size_t(y)].bank, 0) << "index 1: first bank";
    EXPECT_EQ(frames[size_t(y)].mem_id, 7) << "the preset logo layer of bank A";
    EXPECT_TRUE(frames[size_t(y)].well_formed);
    EXPECT_EQ(sim.memLine(0, 7, y), expectedLine(640, y));
  }
  const int page = 21;
  // Sizes are packed with the width in the upper 16 bits and the height in the lower 16. Source
  // and destination are equal because a logo is shown unscaled.
  EXPECT_EQ(reg(page, P_WIN_SIZE), uint32_t(640 << 16 | 4));
  EXPECT_EQ(reg(page, P_SCL_SRC_SIZE), uint32_t(640 << 16 | 4));
  EXPECT_EQ(reg(page, P_SCL_DST_SIZE), uint32_t(640 << 16 | 4));
  EXPECT_EQ(reg(page, P_MEM_BASE), 1230000u);
  // One tap step for every 21 pixels, rounded up: 660 / 21 gives 31.
  EXPECT_EQ(reg(page, P_SCL_TAPS), uint32_t((640 + 20) / 21));
  EXPECT_EQ(Logo_GetLoadedWidth(), 640);
  EXPECT_EQ(Logo_GetLoadedHeight(), 4);
  preset().logoY = 33;
  // The window packs four 16-bit fields, from the top: height, width, Y, X. logoY is changed after
  // the load without any setter, so the Y of 33 shows that the position is read from the settings
  // at the time of the call.
  EXPECT_EQ(Media_GetWindow(0, kMediaLogo), uint64_t(4) << 48 | uint64_t(640) << 32 | 33u << 16);
  EXPECT_EQ(Media_GetIndex(0, kMediaLogo), 1);
  EXPECT_EQ(Media_GetWindow(0, 7), 0u);
  EXPECT_TRUE(Media_IsUploaded(kMediaLogo, 1));
  EXPECT_EQ(Media_GetLastLoaded(kMediaLogo, 0), 1);
  EXPECT_TRUE(saw("end write ram = "));
}

// The expected banks fit (index + 3) % 4: index 5 gives 8 % 4 = 0 and index 8 gives 11 % 4 = 3.
// The base address moves to the second area between index 4 and index 5. Indexes 0 and 4 therefore
// expect the same bank and base.
TEST_F(PicturesTest, MemoryIsChosenByIndex) {
  struct Case {
    int index;
    int bank;
    uint32_t ram;
  } cases[] = {{0, 3, 1230000}, {1, 0, 1230000}, {4, 3, 1230000}, {5, 0, 1670000}, {8, 3, 1670000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    writeLogo(c.index, pictureFile(8, 2));
    sim.clearLog();
    ASSERT_EQ(Logo_LoadFile(1, c.index, 0), 1);
    for (const SimTransfer& t : memoryFrames()) EXPECT_EQ(t.bank, c.bank);
    // The bank sits in the top two bits of the base register, so bank 3 adds 3 << 30 to the
    // address.
    EXPECT_EQ(reg(17, P_MEM_BASE), c.ram + (uint32_t(c.bank) << 30)) << "programme logo, bank B page";
  }
}

// Covers the two sides of the width limit: 2560 pixels load, 2561 are refused before a single
// frame goes out.
TEST_F(PicturesTest, WidthLimitAndShortFiles) {
  writeLogo(2, pictureFile(2560, 2));
  EXPECT_EQ(Logo_LoadFile(0, 2, 0), 1);
  // 8 + 7680 + 63 = 7751 bytes, reached when the last line of a picture has the full width.
  EXPECT_EQ(memoryFrames().back().length, uint32_t(8 + 3 * 2560 + 63)) << "the longest frame";

  writeLogo(3, pictureFile(2561, 1));
  sim.clearLog();
  EXPECT_EQ(Logo_LoadFile(0, 3, 0), 0);
  EXPECT_TRUE(saw("logo width size too large"));
  EXPECT_TRUE(memoryFrames().empty());

  // Lines missing at the end: the upload stops, the last frame still goes
  // out and the load counts.
  writeLogo(4, pictureFile(16, 10, 3));
  sim.clearLog();
  EXPECT_EQ(Logo_LoadFile(0, 4, 0), 1);
  const std::vector<SimTransfer> frames = memoryFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames.back().line, 3);
  EXPECT_EQ(frames.back().length, uint32_t(8 + 48 + 63));
  EXPECT_TRUE(saw("readSize err= 48,readsize=0"));

  EXPECT_EQ(Logo_LoadFile(0, 5, 0), 0) << "missing";
  EXPECT_TRUE(saw("no file:/usr/sddata/LOGO/LOGO_005.bin"));
}

TEST_F(PicturesTest, ChannelsAndIndexesOutsideTheTablesAreRefused) {
  writeLogo(1, pictureFile(8, 2));
  // These are copies by value, taken before the calls, so the comparison at the end shows a
  // setting changed by a refused call.
  const OverlayBlock pgm = programme(), pst = preset();
  sim.clearLog();
  EXPECT_EQ(Logo_LoadFile(2, 1, 0), 0);
  // Index 9 is the first one past the logo table; index 8 still loads in MemoryIsChosenByIndex.
  EXPECT_EQ(Logo_LoadFile(0, 9, 0), 0);
  EXPECT_EQ(Still_SetIndex(5, 1), 0);
  EXPECT_EQ(Bkg_SetIndex(0, 200), 0);
  EXPECT_EQ(Txt_Select(2, 1), 0);
  EXPECT_EQ(Txt_LoadFile(0, 9, 1), 0);
  Logo_SetOnOff(3, 1);
  Logo_SetPosX(2, 100);
  Bkg_UpdateClipWindow(7, 1);
  Bkg_SetFromLayer(2, 1);
  EXPECT_EQ(Logo_OpenFileForWrite(9), 0);
  EXPECT_EQ(Media_GetIndex(2, 0), -1);
  // A refusal has to come before any bus access, so the calls above may not leave even a register
  // transfer behind.
  EXPECT_EQ(sim.transferCount(), 0u);
  EXPECT_EQ(memcmp(&pgm, &programme(), sizeof pgm), 0);
  EXPECT_EQ(memcmp(&pst, &preset(), sizeof pst), 0);
}

// Both channels use one copy of a picture in memory. Loading it for the preset rewrites what the
// programme is showing, so the programme layer has to be off for the duration of the upload and
// come back with the new registers.
TEST_F(PicturesTest, SharedIndexUploadsOnceAndReshowsTheOtherChannel) {
  writeLogo(3, pictureFile(64, 5));
  setDirect(false);
  preset().logoOn = 1;
  programme().logoOn = 1;
  ASSERT_EQ(Logo_SetIndex(1, 3), 1);
  EXPECT_TRUE(layerOn(17));
  sim.clearLog();

  ASSERT_EQ(Logo_SetIndex(0, 3), 1);
  EXPECT_EQ(memoryFrames().size(), 5u) << "one upload";
  // The programme logo went dark before the upload and faded back in after.
  size_t first_frame = 0, off_at = 0, on_at = 0;
  const std::vector<SimTransfer> log = sim.log();
  for (size_t i = 0; i < log.size(); ++i) {
    const SimTransfer& t = log[i];
    // Position 0 doubles as "not found yet", so this relies on some other transfer standing in the
    // log before the first memory frame. The switch-off write does that here.
    if (t.kind == SimTransfer::Memory && !first_frame) first_frame = i;
    // Keeps the last position of each kind of write: bit 0 clear goes to off_at, bit 0 set to
    // on_at. The fade back in comes after the upload, so its write is the one that remains in
    // on_at.
    if (t.kind == SimTransfer::Write && t.address == FpgaAddr(17, P_CTRL)) (t.value & 1 ? on_at : off_at) = i;
  }
  EXPECT_LT(off_at, first_frame);
  EXPECT_GT(on_at, first_frame);
  EXPECT_TRUE(layerOn(17) && layerOn(21));
  // Alpha 256 is the end value of the fade, so the layer is fully visible again when Logo_SetIndex
  // returns.
  EXPECT_EQ(reg(17, P_ALPHA), 256u);
  EXPECT_EQ(reg(17, P_MEM_BASE), reg(21, P_MEM_BASE)) << "both channels point at the one picture";
  EXPECT_EQ(reg(17, P_WIN_SIZE), uint32_t(64 << 16 | 5));
}

// Still_Apply has three outcomes here: the first call sends the lines, a repeat relies on the
// upload record and sends none, and an index without a file returns 0 and clears the switch.
TEST_F(PicturesTest, ApplyUsesRegistersOnceUploadedAndMissingFilesTurnOff) {
  writeFile("Still/STILL_", 2, pictureFile(32, 3));
  setDirect(false);
  preset().stillOn = 1;
  EXPECT_EQ(Still_Apply(0, 2), 1);
  EXPECT_EQ(memoryFrames().size(), 3u);
  sim.clearLog();
  EXPECT_EQ(Still_Apply(0, 2), 1);
  EXPECT_TRUE(memoryFrames().empty()) << "already in memory";
  EXPECT_TRUE(saw("1111set enable still ch[0]=2"));

  EXPECT_EQ(Still_Apply(0, 6), 0);
  EXPECT_EQ(preset().stillOn, 0) << "a missing file switches the picture off";
  // The stored view inside the user settings is updated along with the working preset; otherwise
  // the two copies would disagree about the picture.
  EXPECT_EQ(GetUserSetting()->view.pstOverlay.stillOn, 0) << "both copies";
  EXPECT_FALSE(layerOn(14));
}

TEST_F(PicturesTest, PositionsMirrorToTheProgrammeInDirectModeOnly) {
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "preview/program");
    setDirect(direct);
    programme().logoX = 0;
    programme().logoY = 0;
    preset().logoY = 20;
    Logo_SetPosX(0, 300);
    EXPECT_EQ(reg(21, P_WIN_POS), uint32_t(300 << 16 | 20));
    EXPECT_EQ(GetUserSetting()->view.pstOverlay.logoX, 300);
    EXPECT_EQ(programme().logoX, direct ? 300 : 0);
    // The setter passes on X alone. The programme keeps its own Y of 0 and does not take the 20 of
    // the preset.
    EXPECT_EQ(reg(17, P_WIN_POS), direct ? uint32_t(300 << 16 | 0) : 0u);
    // Clears the programme position left by the direct round, so that the second round can show
    // that nothing was written.
    FPGA_SetWinPos(17, 0);
  }
  Logo_SetPosY(1, 44);
  EXPECT_EQ(preset().logoY, 20) << "a programme setter stays on its channel";
}

TEST_F(PicturesTest, BackgroundStartsAtTheOriginAndPagesFollowTheBanks) {
  writeFile("Background/BKG_", 6, pictureFile(100, 2));
  preset().bkgOn = 1;
  // A position other than 0 is stored first, so the 0 read back below shows that the load ignores
  // it.
  preset().bkgX = 50;
  EXPECT_EQ(Bkg_LoadFile(0, 6, 0), 1);
  EXPECT_EQ(reg(13, P_WIN_POS), 0u);
  EXPECT_EQ(reg(13, P_WIN_SIZE), uint32_t(100 << 16 | 2));
  EXPECT_EQ(reg(13, P_MEM_BASE), 1010000u + (1u << 30)) << "index 6: second area, bank 1";
  EXPECT_EQ(reg(13, P_SCL_TAPS), uint32_t((100 + 20) / 21));
  EXPECT_EQ(memoryFrames().front().mem_id, 1);

  // Bank A on the programme output: the preset logo is on page 17.
  sim.setReg(FpgaAddr(0, G_TAKE_STATUS), 2);
  // The take status decides which bank feeds which output. With the value 2 the logo pages 21 and
  // 17 change places, and the preset text uses memory id 6 where it has 8 before the swap.
  EXPECT_EQ(Logo_GetLayerPage(0), 17);
  EXPECT_EQ(Logo_GetLayerPage(1), 21);
  EXPECT_EQ(Txt_GetLayerDesc(0).memId, 6);
  EXPECT_EQ(GetUserSetting()->layerPageSwap, 1);
}

// One situation of the two preset layers. Heights are equal, so the widths alone decide which area
// is larger.
struct ClipCase {
  const char* what;
  bool a_on, b_on, a_signal, b_signal;
  int a_area_w, b_area_w;  // heights equal
  bool key;
  int source;  // 0 A, 1 B, 4 none
};

// A layer counts when it is on and its input has a signal, and layer B drops out while a key is
// on. Of two that count, the larger area gives the clip; with none left, the clip is 0. In the
// "only A on" case B is larger but off, so A is still chosen.
TEST_F(PicturesTest, BackgroundClipSource) {
  const ClipCase cases[] = {
      {"both, A larger", true, true, true, true, 800, 400, false, 0},
      {"both, B larger", true, true, true, true, 400, 800, false, 1},
      {"both, B larger, key", true, true, true, true, 400, 800, true, 0},
      {"both on, only A signal", true, true, true, false, 400, 800, false, 0},
      {"both on, only B signal", true, true, false, true, 400, 800, false, 1},
      {"both on, only B signal, key", true, true, false, true, 400, 800, true, 4},
      {"only A on", true, false, true, true, 400, 800, false, 0},
      {"only A on, no signal", true, false, false, true, 400, 800, false, 4},
      {"only B on", false, true, true, true, 400, 800, false, 1},
      {"only B on, key", false, true, true, true, 400, 800, true, 4},
      {"neither", false, false, true, true, 400, 800, false, 4},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    LayerRecord* r = GetViewSetting()->pstLayer;
    r[0] = LayerRecord{};
    r[1] = LayerRecord{};
    // Layer 0 takes input 0 and layer 1 input 1, so the two setInputFormat calls below switch the
    // signal of A and B separately.
    r[0].source = 0, r[1].source = 1;
    r[0].on = c.a_on, r[1].on = c.b_on;
    r[0].windowX = 10, r[0].windowY = 20, r[0].windowWidth = uint16_t(c.a_area_w), r[0].windowHeight = 300;
    r[1].windowX = 30, r[1].windowY = 40, r[1].windowWidth = uint16_t(c.b_area_w), r[1].windowHeight = 300;
    setInputFormat(0, c.a_signal ? 10 : kFormatNoInput);
    setInputFormat(1, c.b_signal ? 10 : kFormatNoInput);
    preset().bkgOn = 1;
    preset().dskOn = c.key;
    // The layers must be on in the hardware too; for a layer that is not, the update leaves the
    // clip as it is, even when forced.
    FPGA_SetLayerOn(PstLayer_Page(0), true);
    FPGA_SetLayerOn(PstLayer_Page(1), true);
    // A value no case expects, so that a clip position of 0 has to come from a real write.
    sim.setReg(FpgaAddr(13, P_CLIP_POS), 0xDEAD);
    Bkg_UpdateClipWindow(0, 1);
    // Source 4 has no record to point at; r[0] merely keeps the reference valid and is not used in
    // that case.
    const LayerRecord& s = r[c.source == 4 ? 0 : c.source];
    const uint32_t pos = c.source == 4 ? 0 : uint32_t(s.windowX) << 16 | s.windowY;
    // The size register holds width and height less one: 800 x 300 becomes 799 and 299. Without a
    // source it is plain 0, not 0 less one.
    const uint32_t size = c.source == 4 ? 0 : (uint32_t(s.windowWidth - 1) << 16 | uint32_t(s.windowHeight - 1));
    EXPECT_EQ(reg(13, P_CLIP_POS), pos);
    EXPECT_EQ(reg(13, P_CLIP_SIZE), size);
    EXPECT_EQ(reg(13, P_STATUS) & 2, 0u) << "hold released";
  }
}

TEST_F(PicturesTest, BackgroundClipWritesOnlyOnChange) {
  LayerRecord* r = GetViewSetting()->pstLayer;
  r[0] = r[1] = LayerRecord{};
  r[0].on = 1;
  r[0].windowWidth = 640;
  r[0].windowHeight = 360;
  preset().bkgOn = 1;
  FPGA_SetLayerOn(PstLayer_Page(0), true);
  // Sets the remembered clip, against which the next call is compared.
  Bkg_UpdateClipWindow(0, 0);
  sim.clearLog();
  Bkg_UpdateClipWindow(0, 0);
  for (const SimTransfer& t : sim.log()) EXPECT_NE(t.kind, SimTransfer::Write) << "unchanged, unforced";
  r[0].windowWidth = 320;
  Bkg_UpdateClipWindow(0, 0);
  // 320 x 360 less one each way.
  EXPECT_EQ(reg(13, P_CLIP_SIZE), uint32_t(319 << 16 | 359));

  // A layer that is not on yet leaves the clip for later.
  r[0].windowWidth = 100;
  FPGA_SetLayerOn(PstLayer_Page(0), false);
  sim.clearLog();
  Bkg_UpdateClipWindow(0, 1);
  EXPECT_EQ(reg(13, P_CLIP_SIZE), uint32_t(319 << 16 | 359));
}

// The last clip written is remembered per channel. A take has to copy that memory along with the
// layers, or the first unforced update of the programme would write a clip it already has.
TEST_F(PicturesTest, ClipStateFollowsTakes) {
  LayerRecord* r = GetViewSetting()->pstLayer;
  r[0] = r[1] = LayerRecord{};
  r[0].on = 1;
  r[0].windowWidth = 640;
  r[0].windowHeight = 360;
  preset().bkgOn = 1;
  programme().bkgOn = 1;
  GetUserSetting()->pgmLayer[0] = r[0];
  GetUserSetting()->pgmLayer[1] = r[1];
  FPGA_SetLayerOn(PstLayer_Page(0), true);
  FPGA_SetLayerOn(PgmLayer_Page(0), true);
  Bkg_UpdateClipWindow(0, 0);
  Bkg_CopyClipState();  // the programme channel now has what the preset had
  sim.clearLog();
  Bkg_UpdateClipWindow(1, 0);
  for (const SimTransfer& t : sim.log()) EXPECT_NE(t.kind, SimTransfer::Write);
}

// Text is one bit a pixel, and each line is filled up to whole blocks of 63 bytes, which is 504
// pixels. 504 pixels need 63 bytes and one block, 640 need 80 bytes and two blocks (126), 1024
// need 128 bytes and three blocks (189).
TEST_F(PicturesTest, TextPicturesBySize) {
  struct Case {
    int index, width, height, payload;
  } cases[] = {{1, 504, 30, 63}, {4, 640, 51, 126}, {5, 1024, 100, 189}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::string bits;
    for (int y = 0; y < c.height; ++y)
      for (int i = 0; i < (c.width + 7) / 8; ++i) bits += char(y + i);
    writeFile("text/TXT_", c.index, bits);
    preset().txtX = 77;
    sim.clearLog();
    ASSERT_EQ(Txt_LoadFile(0, c.index, 1), 1);
    const std::vector<SimTransfer> frames = memoryFrames();
    ASSERT_EQ(frames.size(), size_t(c.height));
    for (const SimTransfer& t : frames) {
      EXPECT_EQ(t.length, uint32_t(8 + c.payload));
      // Line units count three bytes each, as for colour pixels: 63 bytes are 21 units.
      EXPECT_EQ(t.line_units, c.payload / 3);
      EXPECT_EQ(t.mem_id, 8);
      EXPECT_EQ(t.bank, 0);
    }
    std::vector<uint8_t> line = sim.memLine(0, 8, c.height - 1);
    // Cuts off the filling before the comparison: for 640 pixels, 80 of the 126 bytes come from
    // the file.
    line.resize(size_t((c.width + 7) / 8));
    EXPECT_EQ(line, std::vector<uint8_t>(bits.end() - (c.width + 7) / 8, bits.end()));
    EXPECT_EQ(reg(22, T_BITMAP_SIZE), uint32_t(c.width << 16 | c.height));
    EXPECT_EQ(reg(22, T_BLOCKS), uint32_t((c.width + 503) / 504));
    EXPECT_EQ(reg(22, T_SCROLL_STEP), 109226u);
    EXPECT_EQ(reg(22, P_MEM_BASE), 1340000u);
    EXPECT_EQ(preset().txtX, 0) << "the text starts at X 0";
    EXPECT_EQ(reg(22, T_LOAD), 0u);
    // The shift drops Y and X and leaves height and width.
    EXPECT_EQ(Media_GetWindow(0, kMediaTxt) >> 32, uint64_t(c.height) << 16 | uint64_t(c.width));
  }
}

// Txt_Apply takes the index from the preset and does the least that is needed: upload and
// registers for a new text, nothing for the one already on the layer, registers alone for one
// uploaded earlier.
TEST_F(PicturesTest, TextApplyReloadsOnlyWhatItMust) {
  writeFile("text/TXT_", 1, std::string(63 * 30, 'x'));
  writeFile("text/TXT_", 2, std::string(63 * 30, 'y'));
  setDirect(false);
  preset().txtOn = 1;
  preset().txtIndex = 1;
  Txt_Apply(0);
  EXPECT_EQ(memoryFrames().size(), 30u) << "first time: upload";
  sim.clearLog();
  Txt_Apply(0);
  EXPECT_TRUE(memoryFrames().empty());
  EXPECT_EQ(writesOf(22, T_BITMAP_SIZE).size(), 0u) << "the layer already has it";
  preset().txtIndex = 2;
  Txt_Apply(0);
  EXPECT_EQ(memoryFrames().size(), 30u);
  sim.clearLog();
  preset().txtIndex = 1;
  Txt_Apply(0);
  EXPECT_TRUE(memoryFrames().empty()) << "uploaded before: registers only";
  EXPECT_EQ(writesOf(22, T_BITMAP_SIZE).size(), 1u);
}

// Twenty rounds make a descriptor left open by the call show up clearly in the count.
TEST_F(PicturesTest, OpenForWriteLeavesNoDescriptorBehind) {
  const int before = openDescriptors();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Logo_OpenFileForWrite(2), 1);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_TRUE(root.exists("/usr/sddata/LOGO/LOGO_002.bin"));
  EXPECT_EQ(root.readFile("/usr/sddata/LOGO/LOGO_002.bin"), "");
  writeLogo(2, pictureFile(8, 1));
  EXPECT_EQ(Logo_LoadFile(0, 2, 0), 1) << "the file is not held open for writing";
  Logo_DeleteFile(2);
  EXPECT_FALSE(root.exists("/usr/sddata/LOGO/LOGO_002.bin"));
}

TEST_F(PicturesTest, ResetFindsTheFilesAndForgetsUploads) {
  writeLogo(3, pictureFile(8, 1));
  writeFile("Still/STILL_", 0, pictureFile(8, 1));
  writeFile("Background/BKG_", 8, pictureFile(8, 1));
  ASSERT_EQ(Logo_LoadFile(0, 3, 0), 1);
  Media_ResetAll();
  EXPECT_FALSE(Media_IsUploaded(kMediaLogo, 3));
  EXPECT_EQ(Media_GetLastLoaded(kMediaLogo, 0), -1);
  // Bit n stands for the file with index n. The masks are compared whole, so a bit for a file that
  // does not exist fails as well.
  EXPECT_EQ(Media_GetFileMask(kMediaLogo), 1u << 3);
  EXPECT_EQ(Media_GetFileMask(kMediaStill), 1u << 0);
  EXPECT_EQ(Media_GetFileMask(kMediaBkg), 1u << 8);
}

// The load records change channels at a take. In direct mode the text record moves and the logo
// record stays, so channel 1 still answers -1 for the logo.
TEST_F(PicturesTest, SwapsAtTakes) {
  writeFile("text/TXT_", 1, std::string(63 * 30, 'x'));
  writeLogo(1, pictureFile(8, 1));
  Txt_LoadFile(0, 1, 1);
  Logo_LoadFile(0, 1, 0);
  for (int mode : {0, 1}) {
    GetUserSetting()->workMode = uint8_t(mode);
    Media_SwapChannels();
    EXPECT_EQ(Media_GetLastLoaded(kMediaTxt, 1), 1) << "text always";
    EXPECT_EQ(Media_GetLastLoaded(kMediaLogo, 1), mode == 1 ? 1 : -1) << "pictures in preview/program mode";
    // A second swap brings the records back to channel 0, where the next mode expects to find
    // them.
    Media_SwapChannels();
  }
}

TEST_F(PicturesTest, LutFiles) {
  // Builds a LUT file whose number of values can differ from what its size line promises. A full
  // table has n * n * n entries of three values: 33 gives 35937 * 3 = 107811.
  auto lut = [](int n, long values, const char* extra) {
    std::string f = "# comment\nTITLE \"x\"\n";
    f += extra;
    f += "LUT_3D_SIZE " + std::to_string(n) + "\n";
    for (long i = 0; i < values; ++i) f += (i % 3 == 2 ? "0.5\n" : "0.25 ");
    return f;
  };
  root.writeFile("/usr/sddata/lutfiles/lutfile_001.bin", lut(33, 107811, "DOMAIN_MIN -0 x\n"));
  EXPECT_EQ(LUT_LoadFile(1), 1);
  EXPECT_EQ(LUT_GetSize(1), 33);
  // One value short of a full table, which is enough for a refusal.
  root.writeFile("/usr/sddata/lutfiles/lutfile_002.bin", lut(33, 107810, ""));
  EXPECT_EQ(LUT_LoadFile(2), 0);
  EXPECT_TRUE(saw("lut loading no finished =1"));
  std::string late;
  for (int i = 0; i < 200; ++i) late += "x\n";
  // The table itself is complete (2 * 2 * 2 * 3 = 24 values), so the place of the size line, after
  // 200 filler lines, is the one reason for the refusal.
  root.writeFile("/usr/sddata/lutfiles/lutfile_003.bin", lut(2, 24, late.c_str()));
  EXPECT_EQ(LUT_LoadFile(3), 0) << "size line beyond line 200";
  EXPECT_TRUE(saw("can't read lut table size"));
  EXPECT_EQ(LUT_LoadFile(4), 0);
  EXPECT_TRUE(saw("no file:/usr/sddata/lutfiles/lutfile_004.bin"));
}

TEST_F(PicturesTest, FromLayerWithLiveCapture) {
  LayerRecord& r = GetViewSetting()->pstLayer[2];
  r = LayerRecord{};
  r.cropWidth = 1280, r.cropHeight = 720, r.windowX = 8, r.windowY = 9, r.windowWidth = 640, r.windowHeight = 360;
  r.on = 1;
  Bkg_SetFromLayer(0, 2);
  EXPECT_EQ(preset().bkgOn, 1);
  EXPECT_EQ(sim.captures(), 1u);
  // The capture takes the crop size of the layer, 1280 x 720, and not its window of 640 x 360; the
  // window gives the position of the background below.
  EXPECT_EQ(reg(kPageCapture, P_SCL_DST_SIZE), uint32_t(1280 << 16 | 720));
  EXPECT_EQ(reg(kPageCapture, P_MEM_BASE), 790000u);
  EXPECT_EQ(reg(13, P_WIN_POS), uint32_t(8 << 16 | 9));
  EXPECT_EQ(reg(13, P_CTRL), 1u);
  // Layer 0 ends the background: the page goes dark and the setting is cleared with it.
  Bkg_SetFromLayer(0, 0);
  EXPECT_EQ(reg(13, P_CTRL), 0u);
  EXPECT_EQ(preset().bkgOn, 0);
}

}  // namespace
