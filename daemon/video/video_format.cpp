/*
 * Answers questions about a video format index and finds the index that fits a measured or
 * requested timing. Indexes below 124 read the constant table, while 124 reads the custom timing.
 * That timing lives in two places, g_custom for the detailed fields and UserSetting for width,
 * height and rate, and VidFmt_ComputeCvtCustom fills both together once a request has passed its
 * checks. The matchers scan the table from the top and return the first row that fits, so row
 * order decides between similar formats.
 */
#include "video_format.h"

#include <cstdio>
#include <cstdlib>

#include "layers.h"
#include "settings.h"

namespace {

CustomTimingRecord g_custom;  // zero until the first custom computation

// Indexes 126 and above read the 1024x768 60 Hz timing.
constexpr VideoFormatRow kFallback = {8, 1344, 806, 296, 35, 60, 136, 6, 3, 64995840, "UNDEFINE"};

// Every lookup resolves 125 to row 0 and 126 and above to the fallback; the
// custom index 124 is handled by each getter before it gets here.
const VideoFormatRow& row(VideoFormatIndex f) {
  if (f == kFormatInput) return VideoFormatTable[0];
  if (f >= kFormatUndefined) return kFallback;
  // The guard keeps 124 from reading one past the last row; it would get row 0.
  return VideoFormatTable[f < kVideoFormatRows ? f : 0];
}

uint32_t rowSize(VideoFormatIndex f) { return ActiveSizeTable[row(f).sizeIndex]; }

// Subtracting the smaller from the larger avoids unsigned wrap-around: 59 against 60 differs by 1,
// not by four billion.
bool near(uint32_t a, uint32_t b, uint32_t tolerance) { return (a > b ? a - b : b - a) <= tolerance; }

bool sameSize(const VideoFormatRow& r, uint32_t width, uint32_t height) {
  uint32_t size = ActiveSizeTable[r.sizeIndex];
  // An exact comparison, unlike the one pixel of slack in VidFmt_MatchTiming. 1920x1080 is stored
  // as 0x04380780.
  return (size & 0xFFFF) == width && (size >> 16) == height;
}

}  // namespace

const CustomTimingRecord& VidFmt_GetCustomTiming() { return g_custom; }

uint32_t VidFmt_GetSize(VideoFormatIndex f) {
  // Taken from UserSetting, while VidFmt_GetHActive and VidFmt_GetVActive read g_custom. Before
  // the first computation in this process g_custom is zero, whatever the settings hold.
  if (f == kFormatCustom) return VidFmt_GetCustomHeight() << 16 | (VidFmt_GetCustomWidth() & 0xFFFF);
  return rowSize(f);
}

uint16_t VidFmt_GetHActive(VideoFormatIndex f) {
  return f == kFormatCustom ? g_custom.hActive : static_cast<uint16_t>(rowSize(f) & 0xFFFF);
}

uint16_t VidFmt_GetVActive(VideoFormatIndex f) {
  return f == kFormatCustom ? g_custom.vActive : static_cast<uint16_t>(rowSize(f) >> 16);
}

uint16_t VidFmt_GetVActiveField(VideoFormatIndex f) {
  if (f == kFormatCustom) return static_cast<uint16_t>(VidFmt_GetCustomHeight());
  uint16_t height = static_cast<uint16_t>(rowSize(f) >> 16);
  // An interlaced 1080-line format gives 540. The custom timing is progressive, so its height is
  // returned whole.
  return VidFmt_IsInterlaced(f) ? height / 2 : height;
}

uint16_t VidFmt_GetHTotal(VideoFormatIndex f) { return f == kFormatCustom ? g_custom.hTotal : row(f).hTotal; }
uint16_t VidFmt_GetVTotal(VideoFormatIndex f) { return f == kFormatCustom ? g_custom.vTotal : row(f).vTotal; }
uint16_t VidFmt_GetHStart(VideoFormatIndex f) { return f == kFormatCustom ? g_custom.hStart : row(f).hStart; }
uint16_t VidFmt_GetVStart(VideoFormatIndex f) { return f == kFormatCustom ? g_custom.vStart : row(f).vStart; }

uint16_t VidFmt_GetHSyncWidth(VideoFormatIndex f) {
  return f == kFormatCustom ? g_custom.hSyncWidth : row(f).hSyncWidth;
}

uint16_t VidFmt_GetVSyncWidth(VideoFormatIndex f) {
  return f == kFormatCustom ? g_custom.vSyncWidth : row(f).vSyncWidth;
}

uint8_t VidFmt_GetPolarity(VideoFormatIndex f) { return f == kFormatCustom ? g_custom.syncPolarity : row(f).polarity; }

// A polarity of 2 gives 0 here and 1 for the vertical getter.
uint8_t VidFmt_GetHSyncPolarity(VideoFormatIndex f) { return VidFmt_GetPolarity(f) & 1; }
uint8_t VidFmt_GetVSyncPolarity(VideoFormatIndex f) { return (VidFmt_GetPolarity(f) >> 1) & 1; }

uint32_t VidFmt_GetRate(VideoFormatIndex f) { return f == kFormatCustom ? VidFmt_GetCustomRate() : row(f).rate; }

uint32_t VidFmt_GetCustomWidth() { return GetUserSetting()->customWidth; }
uint32_t VidFmt_GetCustomHeight() { return GetUserSetting()->customHeight; }
uint32_t VidFmt_GetCustomRate() { return GetUserSetting()->customRate; }

std::string VidFmt_GetName(VideoFormatIndex f) {
  // Names 0 to 123 come from the table. 125 and above get fixed texts here, even though their
  // timings are looked up in row 0 or the fallback.
  if (f < kVideoFormatRows) return VideoFormatTable[f].name;
  char text[48];
  switch (f) {
    case kFormatCustom:
      // Gives for example "C:1920x1080x60". Three ints of up to 11 characters plus the fixed ones
      // need at most 38 bytes of the 48.
      std::snprintf(text, sizeof text, "C:%dx%dx%d", (int)VidFmt_GetCustomWidth(), (int)VidFmt_GetCustomHeight(),
                    (int)VidFmt_GetCustomRate());
      return text;
    case kFormatInput:
      return "INPUT FORMAT";
    case kFormatUndefined:
      return "UNDEFINE";
    case kFormatNoInput:
      return "NO INPUT";
    default:
      return "UNKNOWN";
  }
}

VideoFormatIndex VidFmt_MatchTiming(uint32_t width, uint32_t height, uint32_t hTotal, uint32_t vTotal, uint32_t rate) {
  if (!width || !height || !hTotal || !vTotal || !rate) return kFormatNoInput;
  for (int i = 0; i < kVideoFormatRows; ++i) {
    const VideoFormatRow& r = VideoFormatTable[i];
    uint32_t size = ActiveSizeTable[r.sizeIndex];
    // A rate tolerance of 4 lets 59 and 60 match the same row, so where size and totals agree too,
    // the earlier row wins.
    if (near(size >> 16, height, 1) && near(size & 0xFFFF, width, 1) && near(r.rate, rate, 4) &&
        near(r.hTotal, hTotal, 4) && near(r.vTotal, vTotal, 4))
      return static_cast<VideoFormatIndex>(i);
  }
  // A receiver measuring an interlaced signal reports one field.
  static const struct {
    uint32_t width, height, rate, hTotal, vTotal;
    VideoFormatIndex format;
  } kFields[] = {
      {1920, 540, 60, 2200, 562, 38}, {1920, 540, 50, 2640, 562, 39}, {720, 240, 59, 858, 263, 36},
      {720, 288, 49, 864, 313, 37},   {1440, 240, 59, 1716, 263, 71}, {1440, 288, 49, 1728, 313, 72},
  };
  // Tried only after the table, so a full row that fits takes precedence. A signal of 1920x540 at
  // 60 with totals 2200 and 562 gives format 38. Each format listed here must also be in
  // VidFmt_IsInterlaced.
  for (const auto& p : kFields) {
    if (near(p.width, width, 1) && near(p.height, height, 1) && near(p.rate, rate, 4) && near(p.hTotal, hTotal, 4) &&
        near(p.vTotal, vTotal, 4))
      return p.format;
  }
  return kFormatUndefined;
}

// Ignores the rate: of several rows with one size, the first is returned.
VideoFormatIndex VidFmt_MatchSize(uint32_t width, uint32_t height) {
  for (int i = 0; i < kVideoFormatRows; ++i) {
    if (sameSize(VideoFormatTable[i], width, height)) return static_cast<VideoFormatIndex>(i);
  }
  return kFormatUndefined;
}

VideoFormatIndex VidFmt_MatchSizeRate(uint32_t width, uint32_t height, uint32_t rate) {
  for (int i = 0; i < kVideoFormatRows; ++i) {
    const VideoFormatRow& r = VideoFormatTable[i];
    // The size must be exact, but the rate may be off by up to 4, so a request for 60 can return
    // an earlier row at 59.
    if (sameSize(r, width, height) && near(r.rate, rate, 4)) return static_cast<VideoFormatIndex>(i);
  }
  return kFormatUndefined;
}

// VESA CVT reduced blanking: 160 pixels of horizontal blanking (sync 32, back
// porch 80), vertical front porch 3 and sync 4 lines, at least 460 us of
// vertical blanking, no margins, progressive.
int VidFmt_ComputeCvtCustom(uint32_t width, uint32_t height, uint32_t rate) {
  // Every timing record keeps the rate in one byte and the sizes in 16 bits.
  if (width == 0 || height == 0 || rate == 0 || rate > 255 || width > 0xFFFF || height > 0xFFFF) return 0;
  // Rounds down to a multiple of 8 for the line total: 1366 becomes 1360.
  const uint32_t w8 = width & ~7u;
  // Spreads the frame time left after the minimum blanking over the active lines. 1080 lines at 60
  // Hz give (16666.67 - 460) / 1080, about 15.006.
  const float hPeriod = static_cast<float>((1000000.0 / rate - 460.0) / height);  // microseconds per line
  if (!(hPeriod > 0)) return 0;
  // The least whole number of lines that lasts longer than 460 us.
  const uint32_t vbi = static_cast<uint32_t>(460.0f / hPeriod) + 1;
  const uint64_t totalLines = uint64_t{vbi} + height;
  const uint64_t totalPixels = uint64_t{w8} + 160;
  // The totals must fit the record's 16-bit fields, and the blanking must hold the front porch and
  // the sync. A height of 10 at 60 Hz gets only one blanking line and is refused.
  if (totalLines > 0xFFFF || totalPixels > 0xFFFF || vbi < 3 + 4) return 0;
  // 1920x1080 at 60 needs 60 x 1111 x 2080 = 138652800 Hz and passes. 3840x2160 at 60 needs about
  // 533 MHz and is refused.
  const uint64_t clockHz = static_cast<uint64_t>(static_cast<double>(rate) * totalLines * totalPixels);
  if (clockHz / 1000000 > kCustomClockLimitMHz) return 0;

  // Nothing is stored above this point, so a refused request leaves the previous custom timing and
  // settings intact.
  g_custom.hTotal = static_cast<uint16_t>(totalPixels);
  g_custom.vTotal = static_cast<uint16_t>(totalLines);
  // Sync 32 plus back porch 80.
  g_custom.hStart = 112;
  // The blanking without its front porch, so sync plus back porch: 31 lines give 28.
  g_custom.vStart = static_cast<uint16_t>(vbi - 3);
  g_custom.hActive = static_cast<uint16_t>(width);
  g_custom.vActive = static_cast<uint16_t>(height);
  g_custom.hSyncWidth = 32;
  g_custom.vSyncWidth = 4;
  g_custom.syncPolarity = 0;
  UserSetting* user = GetUserSetting();
  user->customWidth = width;
  user->customHeight = height;
  user->customRate = rate;
  return 1;
}

// Decides the halving in VidFmt_GetVActiveField and class 1 in VidFmt_GetScaleClass. The indexes
// are table positions, so moving rows means changing this list, the two UHD tests and kFields.
bool VidFmt_IsInterlaced(VideoFormatIndex f) {
  switch (f) {
    case 36:
    case 37:
    case 38:
    case 39:
    case 63:
    case 71:
    case 72:
      return true;
    default:
      return false;
  }
}

bool VidFmt_IsUhd3840(VideoFormatIndex f) { return (f >= 73 && f <= 78) || f == 85 || f == 86; }
bool VidFmt_IsUhd4096(VideoFormatIndex f) { return (f >= 79 && f <= 84) || f == 87 || f == 88; }

int VidFmt_GetScaleClass(int input) {
  // Classifies the format currently reported for the input. The three groups share no index, so
  // the order of the tests does not affect the result.
  VideoFormatIndex f = GetWindowInputFormat(input);
  if (VidFmt_IsInterlaced(f)) return 1;
  if (VidFmt_IsUhd3840(f)) return 2;
  if (VidFmt_IsUhd4096(f)) return 3;
  return 0;
}
