// The custom output timing against an outside reference: "cvt -r" of the
// xcvt package computes the same VESA reduced-blanking timing.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "settings.h"
#include "video_format.h"

namespace {

struct Mode {
  uint32_t w, h, rate;
  uint16_t hTotal, vTotal, hStart, vStart;
};

struct Modeline {
  double clockMHz = 0;
  int h[4] = {}, v[4] = {};  // active, sync start, sync end, total
};

// Runs cvt once per mode in one shell and returns the modelines in order.
std::vector<Modeline> runCvt(const std::vector<Mode>& modes) {
  std::string cmd;
  for (const Mode& m : modes)
    cmd += "cvt -r " + std::to_string(m.w) + " " + std::to_string(m.h) + " " + std::to_string(m.rate) + "; ";
  std::vector<Modeline> lines;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return lines;
  char text[512];
  while (fgets(text, sizeof text, p)) {
    std::istringstream in(text);
    std::string word, name;
    in >> word;
    if (word != "Modeline") continue;
    Modeline m;
    in >> name >> m.clockMHz >> m.h[0] >> m.h[1] >> m.h[2] >> m.h[3] >> m.v[0] >> m.v[1] >> m.v[2] >> m.v[3];
    if (!in.fail()) lines.push_back(m);
  }
  pclose(p);
  return lines;
}

TEST(CvtReference, TotalsAndStartsMatchCvtOverAGrid) {
  Settings_ResetForTests();
  std::vector<Mode> modes;
  for (uint32_t w : {640u, 800u, 1024u, 1280u, 1368u, 1600u, 1920u, 2048u, 2560u}) {
    for (uint32_t h : {720u, 768u, 800u, 900u, 960u, 1024u, 1080u, 1200u, 1440u, 1600u}) {
      for (uint32_t rate : {60u, 120u}) {
        if (!VidFmt_ComputeCvtCustom(w, h, rate)) continue;
        modes.push_back(
            {w, h, rate, VidFmt_GetHTotal(124), VidFmt_GetVTotal(124), VidFmt_GetHStart(124), VidFmt_GetVStart(124)});
      }
    }
  }
  ASSERT_GT(modes.size(), 60u);
  std::vector<Modeline> ref = runCvt(modes);
  ASSERT_EQ(ref.size(), modes.size()) << "cvt (package xcvt) missing or failed";
  for (size_t i = 0; i < modes.size(); ++i) {
    const Mode& m = modes[i];
    const Modeline& r = ref[i];
    SCOPED_TRACE(testing::Message() << m.w << "x" << m.h << "@" << m.rate);
    ASSERT_EQ(r.h[0], int(m.w));
    ASSERT_EQ(r.v[0], int(m.h));
    EXPECT_EQ(m.hTotal, r.h[3]);
    EXPECT_EQ(m.vTotal, r.v[3]);
    EXPECT_EQ(m.hStart, r.h[3] - r.h[1]);  // sync plus back porch
    EXPECT_EQ(m.vStart, r.v[3] - r.v[1]);
    // cvt derives its clock from the line period and rounds it to 250 kHz.
    double ours = double(m.hTotal) * m.vTotal * m.rate / 1e6;
    EXPECT_NEAR(ours, r.clockMHz, 0.01 * r.clockMHz);
  }
}

}  // namespace
