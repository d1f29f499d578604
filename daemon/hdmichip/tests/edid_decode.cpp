/*
 * Checks the offered EDID from two sides: through the text of the external edid-decode tool and
 * against a byte table written out by hand. EdidDecode passes the bytes to the tool in a temporary
 * file, and ExpectOfferedEdidFields searches the text that comes back. The table does not depend
 * on the generator, so a test can compare the two.
 */
#include "edid_decode.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

std::string EdidDecode(const std::vector<uint8_t>& edid) {
  // A writable array, because mkstemp replaces the six X characters in place with the name it
  // creates.
  char path[] = "/tmp/kv-edid-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  // A short write counts as a failure: the tool is then not run and the result stays empty.
  const bool written = write(fd, edid.data(), edid.size()) == ssize_t(edid.size());
  close(fd);
  std::string text;
  if (written) {
    const std::string command = std::string("edid-decode ") + path + " 2>&1";
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      pclose(p);
    }
  }
  // Reached whether or not the write or the tool succeeded, so no temporary file is left behind.
  unlink(path);
  return text;
}

void ExpectOfferedEdidFields(const std::string& d) {
  ASSERT_NE(d.find("Block 1, CTA-861 Extension Block:"), std::string::npos) << d;
  EXPECT_EQ(d.find("should be"), std::string::npos) << d;  // a wrong checksum says what it should be
  // These are the last bytes of the two 128-byte blocks, at offsets 127 and 255 of
  // OfferedEdidTable.
  EXPECT_NE(d.find("Checksum: 0x14"), std::string::npos) << d;
  EXPECT_NE(d.find("Checksum: 0x86"), std::string::npos) << d;
  EXPECT_NE(d.find("Manufacturer: JVK"), std::string::npos) << d;
  EXPECT_NE(d.find("Display Product Name: 'ZARKENO    '"), std::string::npos) << d;
  EXPECT_NE(d.find("DTD 1:  1920x1080   60.000000 Hz"), std::string::npos) << d;
  EXPECT_NE(d.find("DTD 2:  3840x2160   30.000000 Hz"), std::string::npos) << d;
  // The short video descriptors, in order, 16 native.
  std::vector<int> vics;
  std::istringstream in(d);
  for (std::string line; std::getline(in, line);) {
    int vic;
    // The blanks in the pattern match any run of spaces, so "VIC  16:" and "VIC 101:" both parse.
    if (sscanf(line.c_str(), " VIC %d:", &vic) == 1 && line.find("HDMI VIC") == std::string::npos) vics.push_back(vic);
  }
  // The comparison covers order as well as content. In the table the block starts with 0x57, tag 2
  // and length 23, and its eleventh entry 0x90 is VIC 16 plus the native bit 0x80.
  EXPECT_EQ(vics, (std::vector<int>{97, 96, 101, 102, 98, 99, 100, 93, 94, 95, 16, 31,
                                    4,  19, 5,   20,  32, 33, 34,  3,  18, 7,  22}));
  EXPECT_NE(d.find("VIC  16:  1920x1080   60.000000 Hz  16:9     67.500 kHz    148.500000 MHz (native)"),
            std::string::npos)
      << d;
  for (int n = 1; n <= 4; ++n) EXPECT_NE(d.find("HDMI VIC " + std::to_string(n) + ":"), std::string::npos) << n;
  EXPECT_NE(d.find("Vendor-Specific Data Block (HDMI), OUI 00-0C-03"), std::string::npos) << d;
  // The table stores both clock limits in units of 5 MHz: 0x44 is 68, giving 340 here, and 0x78 is
  // 120, giving the 600 of the HDMI Forum block.
  EXPECT_NE(d.find("Maximum TMDS clock: 340 MHz"), std::string::npos) << d;
  EXPECT_NE(d.find("Vendor-Specific Data Block (HDMI Forum), OUI C4-5D-D8"), std::string::npos) << d;
  EXPECT_NE(d.find("Maximum TMDS Character Rate: 600 MHz"), std::string::npos) << d;
}

std::vector<uint8_t> OfferedEdidTable(void) {
  static const char* const kRows[16] = {
      "00 FF FF FF FF FF FF 00 2A CB 00 01 01 00 00 00", "08 1C 01 03 80 79 44 78 0A 23 AD A4 54 4D 99 26",
      "0F 47 4A 20 00 00 71 4F 81 00 81 40 81 80 95 00", "95 0F B3 00 A9 40 02 3A 80 18 71 38 2D 40 58 2C",
      "45 00 50 1D 74 00 00 1E 04 74 00 30 F2 70 5A 80", "B0 58 8A 00 50 1D 74 00 00 1E 00 00 00 FD 00 18",
      "58 0F 87 3C 01 00 0A 20 20 20 20 20 00 00 00 FC", "00 5A 41 52 4B 45 4E 4F 20 20 20 20 00 00 01 14",
      "02 03 58 F2 57 61 60 65 66 62 63 64 5D 5E 5F 90", "1F 04 13 05 14 20 21 22 03 12 07 16 2F 0F 7F 07",
      "15 7F 50 3D 07 C0 57 06 03 5F 7E 00 83 5F 00 00", "6E 03 0C 00 10 00 B8 44 2F 08 80 01 02 03 04 6D",
      "D8 5D C4 01 78 C0 00 00 00 00 00 00 00 E2 00 FF", "E3 05 03 00 E3 06 00 01 02 3A 80 18 71 38 2D 40",
      "58 2C 45 00 50 1D 74 00 00 1E 04 74 00 30 F2 70", "5A 80 B0 58 8A 00 50 1D 74 00 00 1E 00 00 00 86",
  };
  std::vector<uint8_t> bytes;
  for (const char* row : kRows) {
    std::istringstream in(row);
    // Read as unsigned because extracting into a uint8_t would take single characters instead of
    // hex numbers. Sixteen rows of sixteen values give the 256 bytes.
    for (unsigned v; in >> std::hex >> v;) bytes.push_back(uint8_t(v));
  }
  return bytes;
}
