// Labels and text bitmaps as the simulated FPGA assembles them, written out as
// PBM pictures and compared bit for bit with what Pillow renders from the
// same Terminus fonts (overlay_peer.py). The expected texts are the
// device's, written here literally.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "label_glyphs.h"
#include "mv_labels.h"
#include "text_windows.h"
#include "video_fixture.h"

namespace {

// One bool per pixel in row order. px must already hold width * height entries, since set does no
// range check.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<bool> px;
  void set(int x, int y) { px[size_t(y * width + x)] = true; }
};

// P4 packs eight pixels to a byte with the leftmost in the top bit, and each row starts on a new
// byte. A row of 10 pixels takes two bytes: pixels 8 and 9 sit in bits 7 and 6 of the second, and
// its low six bits stay zero.
void writePbm(const std::string& path, const Bitmap& b) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << b.width << " " << b.height << "\n";
  for (int y = 0; y < b.height; ++y)
    for (int x0 = 0; x0 < b.width; x0 += 8) {
      uint8_t byte = 0;
      for (int i = 0; i < 8 && x0 + i < b.width; ++i)
        if (b.px[size_t(y * b.width + x0 + i)]) byte |= uint8_t(0x80 >> i);
      out.put(char(byte));
    }
}

// label and memory turn what the simulated FPGA holds into a Bitmap, and entry stores it as a PBM
// plus one manifest line saying what text it should show. The Python peer shares dir_ with the
// test and judges the pictures in its check step.
class OverlayPillowPeer : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    MvLabel_ResetForTests();
    OSD_ResetForTests();
    // Labels 3 and 4 are later expected to show this format as 1920x1080x60.
    for (int n = 0; n < 5; ++n) setInputFormat(n, 10);
    dir_ = root.root() + "/pillow";
    ASSERT_EQ(system(("mkdir -p " + dir_).c_str()), 0);
    manifest_.open(dir_ + "/manifest.txt");
  }
  void TearDown() override {
    OSD_ResetForTests();
    VideoFixture::TearDown();
  }
  int peer(const char* step) {
    const std::string cmd = std::string(KV_PIL_PYTHON) + " " + KV_OVERLAY_PEER + " " + step + " " + dir_;
    return WEXITSTATUS(system(cmd.c_str()));
  }
  void label(int window, const std::string& kind, const std::string& fields) {
    const FpgaSim::LabelImage im = sim.labelImage(window);
    Bitmap b{im.width, im.height, std::vector<bool>(size_t(im.width * im.height))};
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x)
        if (im.pixel(x, y)) b.set(x, y);
    entry("label" + std::to_string(window) + ".pbm", b, kind, fields);
  }
  // Lines of a text layer's memory, width pixels of each; the filler after
  // the line's own bytes must be zero.
  void memory(const std::string& name, int mem_id, int width, int height, const std::string& kind,
              const std::string& fields) {
    Bitmap b{width, height, std::vector<bool>(size_t(width * height))};
    for (int y = 0; y < height; ++y) {
      const std::vector<uint8_t> line = sim.memLine(0, mem_id, y);
      // Lines are stored in whole units of 63 bytes. A 640-pixel row needs 80 bytes, so at least
      // 126 are stored and the bytes from 80 on are filler; a 504-pixel row fills exactly 63.
      ASSERT_EQ(line.size() % 63, 0u) << "line " << y;
      for (size_t i = size_t((width + 7) / 8); i < line.size(); ++i) ASSERT_EQ(line[i], 0) << "filler, line " << y;
      // The leftmost pixel is the lowest bit here, the reverse of PBM: x = 10 is bit 2 of byte 1.
      for (int x = 0; x < width; ++x)
        if (line[size_t(x / 8)] >> (x % 8) & 1) b.set(x, y);
    }
    entry(name, b, kind, fields);
  }
  void entry(const std::string& pbm, const Bitmap& b, const std::string& kind, const std::string& fields) {
    writePbm(dir_ + "/" + pbm, b);
    // Tabs separate the key=value pairs because the texts contain spaces; fields may carry several
    // pairs already joined by tabs.
    manifest_ << "pbm=" << pbm << "\tkind=" << kind << "\twidth=" << b.width << "\theight=" << b.height
              << (fields.empty() ? "" : "\t" + fields) << "\n";
  }
  void userText(int n, const std::string& text) {
    MvLabel& l = GetUserSetting()->mvLabel[n];
    memset(l.text, 0, sizeof l.text);
    // A text as long as the field or longer is cut to its size and leaves no terminating zero.
    memcpy(l.text, text.data(), std::min(text.size(), sizeof l.text));
    l.on = 1;
  }

  std::string dir_;
  std::ofstream manifest_;
};

TEST_F(OverlayPillowPeer, LabelsAndTextBitmapsMatchPillow) {
  // Has to come first: client.bits, read further down, is not written by the test itself.
  ASSERT_EQ(peer("render"), 0);

  GetUserSetting()->inputCfg[1].sourceSelect = 1;
  GetUserSetting()->inputCfg[1].sourceType = 3;
  setInputFormat(6, 12);  // SDI receiver of input 1: 1920x1080x50
  setInputFormat(0, kFormatNoInput);
  for (int n = 0; n < 5; ++n) MvLabel_UpdateFormat(n);
  // Character 200 is expected to appear as a blank, giving "Cam 4" in window 4. User text n
  // belongs to window n + 1.
  userText(3, std::string("Cam") + char(200) + "4");
  // Sixteen characters, of which window 7 is expected to show the first 15, up to O.
  userText(6, "ABCDEFGHIJKLMNOP");
  MvLabel_RedrawAll();
  TimeIndicators_Redraw();
  // Expected in window 16 as 123:45:06, with the seconds padded to two digits.
  TimeText1_Draw(1, 123, 45, 6);

  label(1, "twoline", "text=HDMI 1\tformat=  NO INPUT");
  label(2, "twoline", "text=SDI 2\tformat=1920x1080x50");
  label(3, "twoline", "text=HDMI 3\tformat=1920x1080x60");
  label(4, "twoline", "text=Cam 4\tformat=1920x1080x60");
  label(5, "line16", "text= MEDIA ");
  label(6, "line16", "text= PREVIEW ");
  label(7, "line16", "text=ABCDEFGHIJKLMNO");
  label(11, "icon",
        "text=REC\tx=" + std::to_string(kLabelIconRecLettering.x) + "\ty=" + std::to_string(kLabelIconRecLettering.y));
  label(12, "icon",
        "text=ON AIR\tx=" + std::to_string(kLabelIconOnAirLettering.x) +
            "\ty=" + std::to_string(kLabelIconOnAirLettering.y));
  label(13, "line16", "text=MIC1   MIC2");
  label(14, "line16", "text=LINE    BT ");
  label(15, "line16", "text=000:00:00");
  label(16, "line16", "text=123:45:06");

  // A caption as a client renders it, through the text window of channel 0.
  std::ifstream in(dir_ + "/client.bits", std::ios::binary);
  const std::vector<uint8_t> bits((std::istreambuf_iterator<char>(in)), {});
  // 640 pixels at one bit each make 80 bytes a row, for 24 rows.
  ASSERT_EQ(bits.size(), 80u * 24);
  OSD_OpenBitmapFile(0);
  ASSERT_EQ(OSD_WriteBuffer(0, 0, 0, 640, 24, bits.data(), uint32_t(bits.size())), 1);
  memory("window0.pbm", 8, 640, 24, "client", "");
  OSD_ShowTestPattern(1);
  memory("window1.pbm", 6, 504, 30, "testpattern", "text= TEXT WINDOW TEST 0123456789 \ttop=4");
  // Closing flushes the stream, so the check step, a separate process, reads the whole manifest.
  manifest_.close();

  EXPECT_EQ(peer("check"), 0) << "see the lines above";
}

}  // namespace
