// Pictures made by ffmpeg (testsrc2, raw rgb24 behind the 20-byte picture
// header) are loaded into the simulated FPGA; the frame memory they reached is
// written as a PPM and ffmpeg's frame checksum of it must equal the source's.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "picture_layers.h"
#include "video_fixture.h"

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The checksum column of the one frame line of `ffmpeg -f framemd5`.
std::string frameMd5(const std::string& input_args) {
  const std::string out = run("ffmpeg -v error -nostdin " + input_args + " -f framemd5 - 2>&1");
  std::string last;
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t end = out.find('\n', pos);
    const std::string line = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!line.empty() && line[0] != '#') last = line;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  const size_t comma = last.rfind(',');
  return comma == std::string::npos ? "no frame: " + out : last.substr(comma + 2);
}

struct Case {
  const char* what;
  int kind;
  const char* prefix;
  int channel, index, width, height;
  int bank, mem_id;  // where the lines land
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PictureFfmpegPeer : public VideoFixture, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    Media_ResetAll();
  }
};

TEST_P(PictureFfmpegPeer, FrameMemoryEqualsTheSource) {
  const Case& c = GetParam();
  const std::string dir = root.root();
  const std::string src = dir + "/src.rgb", ppm = dir + "/memory.ppm";
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  ASSERT_EQ(system(("ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=" + size +
                    ":rate=1 -frames:v 1 -f rawvideo -pix_fmt rgb24 -y " + src)
                       .c_str()),
            0);
  const std::vector<uint8_t> bytes = file_bytes(src);
  const std::string pixels(bytes.begin(), bytes.end());
  ASSERT_EQ(pixels.size(), size_t(3 * c.width * c.height));

  std::string file(16, '\0');
  file += char(c.width & 0xFF);
  file += char(c.width >> 8);
  file += char(c.height & 0xFF);
  file += char(c.height >> 8);
  char name[80];
  snprintf(name, sizeof name, "/usr/sddata/%s%03d.bin", c.prefix, c.index);
  root.writeFile(name, file + pixels);

  const int loaded = c.kind == kMediaLogo    ? Logo_LoadFile(c.channel, c.index, 0)
                     : c.kind == kMediaStill ? Still_LoadFile(c.channel, c.index, 0)
                                             : Bkg_LoadFile(c.channel, c.index, 0);
  ASSERT_EQ(loaded, 1);
  ASSERT_EQ(sim.memLines(c.bank, c.mem_id), size_t(c.height));

  std::ofstream out(ppm, std::ios::binary);
  out << "P6\n" << c.width << " " << c.height << "\n255\n";
  for (int y = 0; y < c.height; ++y) {
    const std::vector<uint8_t> line = sim.memLine(c.bank, c.mem_id, y);
    ASSERT_EQ(line.size(), size_t(3 * c.width)) << "line " << y;
    out.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
  }
  out.close();

  const std::string want = frameMd5("-f rawvideo -pix_fmt rgb24 -s " + size + " -i " + src);
  ASSERT_EQ(want.size(), 32u) << want;
  EXPECT_EQ(frameMd5("-i " + ppm), want);
}

// Logo index 1 on the preset (bank A logo, memory id 7, first bank); still
// index 5 on the programme (bank B still, memory id 4, bank 0 of the second
// area); background index 8 on the preset (bank A background, memory id 1,
// bank 3).
INSTANTIATE_TEST_SUITE_P(Widths, PictureFfmpegPeer,
                         testing::Values(Case{"logo640", kMediaLogo, "LOGO/LOGO_", 0, 1, 640, 360, 0, 7},
                                         Case{"still1920", kMediaStill, "Still/STILL_", 1, 5, 1920, 1080, 0, 4},
                                         Case{"background2560", kMediaBkg, "Background/BKG_", 0, 8, 2560, 1440, 3, 1}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
