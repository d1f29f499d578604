// The daemon writes "/usr/sddata/out_format.sav" when it applies an output
// format; the engine follows that file. Both sides are linked here: every
// format the daemon applies must read back in the engine as the same code,
// with the size the daemon programmed.
#include <gtest/gtest.h>

#include "output_format.h"
#include "video_fixture.h"
#include "video_format.h"

namespace {

class FormatHandover : public VideoFixture {};

TEST_F(FormatHandover, EngineReadsEveryAppliedFormatWithTheDaemonsSize) {
  int mapped = 0;
  for (int f = 0; f < 124; ++f) {
    OutFmt_Apply(0, VideoFormatIndex(f));
    ASSERT_EQ(kovavesk_read_output_format_file(), f) << "format " << f;
    int width = 0, height = 0;
    float fps = 0;
    if (!output_format_from_code(f, &width, &height, &fps)) continue;
    ++mapped;
    EXPECT_EQ(width, VidFmt_GetHActive(VideoFormatIndex(f))) << VidFmt_GetName(VideoFormatIndex(f));
    EXPECT_EQ(height, VidFmt_GetVActive(VideoFormatIndex(f))) << VidFmt_GetName(VideoFormatIndex(f));
    EXPECT_GT(fps, 0.0f);
  }
  EXPECT_GE(mapped, 20) << "the engine follows the 720p, 1080p and portrait rows";
}

TEST_F(FormatHandover, ARefusedFormatLeavesTheEngineOnTheLastGoodOne) {
  OutFmt_Apply(0, VideoFormatIndex(12));
  for (int f : {125, 126, 127, 200, 255}) {
    OutFmt_Apply(0, VideoFormatIndex(f));
    EXPECT_EQ(kovavesk_read_output_format_file(), 12) << "after " << f;
  }
  int width = 0, height = 0;
  float fps = 0;
  ASSERT_TRUE(output_format_from_code(kovavesk_read_output_format_file(), &width, &height, &fps));
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_FLOAT_EQ(fps, 50.0f);
}

}  // namespace
