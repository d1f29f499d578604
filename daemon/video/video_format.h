// Video formats: the constant table behind every VideoFormatIndex, the custom
// (CVT reduced blanking) output timing, the field getters and the matching of
// measured timings to rows.
#pragma once
#include <cstdint>
#include <string>

using VideoFormatIndex = uint8_t;

constexpr int kVideoFormatRows = 124;
constexpr VideoFormatIndex kFormatCustom = 124;     // "C:%dx%dx%d"
constexpr VideoFormatIndex kFormatInput = 125;      // "INPUT FORMAT", looked up as row 0
constexpr VideoFormatIndex kFormatUndefined = 126;  // "UNDEFINE"
constexpr VideoFormatIndex kFormatNoInput = 127;    // "NO INPUT"
constexpr uint32_t kCustomClockLimitMHz = 180;

struct VideoFormatRow {
  uint32_t sizeIndex;  // entry of ActiveSizeTable
  uint16_t hTotal;
  uint16_t vTotal;
  uint16_t hStart;  // sync width plus back porch
  uint16_t vStart;
  uint8_t rate;  // frames (fields for interlaced rows) per second
  uint8_t hSyncWidth;
  uint8_t vSyncWidth;
  uint8_t polarity;     // bit 0 horizontal negative, bit 1 vertical negative
  uint32_t pixelClock;  // Hz; 0 where it equals hTotal x vTotal x rate
  const char* name;
};

extern const VideoFormatRow VideoFormatTable[kVideoFormatRows];
constexpr int kActiveSizeCount = 44;
extern const uint32_t ActiveSizeTable[kActiveSizeCount];  // height << 16 | width

// The custom output timing (index 124), written only by VidFmt_ComputeCvtCustom.
struct CustomTimingRecord {
  uint8_t unused0;
  uint8_t syncPolarity;
  uint16_t hTotal, vTotal, hStart, vStart;
  uint16_t hActive, vActive;
  uint16_t hSyncWidth, vSyncWidth;
  uint8_t unused1[2];
};
const CustomTimingRecord& VidFmt_GetCustomTiming();

uint32_t VidFmt_GetSize(VideoFormatIndex f);  // height << 16 | width
uint16_t VidFmt_GetHActive(VideoFormatIndex f);
uint16_t VidFmt_GetVActive(VideoFormatIndex f);
uint16_t VidFmt_GetVActiveField(VideoFormatIndex f);
uint16_t VidFmt_GetHTotal(VideoFormatIndex f);
uint16_t VidFmt_GetVTotal(VideoFormatIndex f);
uint16_t VidFmt_GetHStart(VideoFormatIndex f);
uint16_t VidFmt_GetVStart(VideoFormatIndex f);
uint16_t VidFmt_GetHSyncWidth(VideoFormatIndex f);
uint16_t VidFmt_GetVSyncWidth(VideoFormatIndex f);
uint8_t VidFmt_GetHSyncPolarity(VideoFormatIndex f);
uint8_t VidFmt_GetVSyncPolarity(VideoFormatIndex f);
uint8_t VidFmt_GetPolarity(VideoFormatIndex f);
// As timing records keep them: bit 0 horizontal, bit 1 vertical.
inline uint8_t VidFmt_GetSyncPolarityBits(VideoFormatIndex f) {
  return uint8_t(VidFmt_GetHSyncPolarity(f) | VidFmt_GetVSyncPolarity(f) << 1);
}
uint32_t VidFmt_GetRate(VideoFormatIndex f);

// The fields input and output timing records share, from the format table.
template <typename Timing>
void VidFmt_FillSharedTiming(Timing& t, VideoFormatIndex f) {
  t.formatIndex = f;
  t.syncPolarity = VidFmt_GetSyncPolarityBits(f);
  t.hTotal = VidFmt_GetHTotal(f);
  t.vTotal = VidFmt_GetVTotal(f);
  t.hStart = VidFmt_GetHStart(f);
  t.vStart = VidFmt_GetVStart(f);
  t.hActive = VidFmt_GetHActive(f);
  t.hSyncWidth = VidFmt_GetHSyncWidth(f);
  t.vSyncWidth = VidFmt_GetVSyncWidth(f);
  t.byte18 = 0;
  t.rate = uint8_t(VidFmt_GetRate(f));
}
uint32_t VidFmt_GetCustomWidth();
uint32_t VidFmt_GetCustomHeight();
uint32_t VidFmt_GetCustomRate();
std::string VidFmt_GetName(VideoFormatIndex f);

// 127 when any argument is 0; else the first matching row, the field timing of
// an interlaced row, or 126.
VideoFormatIndex VidFmt_MatchTiming(uint32_t width, uint32_t height, uint32_t hTotal, uint32_t vTotal, uint32_t rate);
VideoFormatIndex VidFmt_MatchSize(uint32_t width, uint32_t height);
VideoFormatIndex VidFmt_MatchSizeRate(uint32_t width, uint32_t height, uint32_t rate);

// Computes the custom timing and stores it with width, height and rate in
// UserSetting; 1 on success, 0 (nothing changed) for a request that is
// invalid or needs more than 180 MHz.
int VidFmt_ComputeCvtCustom(uint32_t width, uint32_t height, uint32_t rate);

bool VidFmt_IsInterlaced(VideoFormatIndex f);
bool VidFmt_IsUhd3840(VideoFormatIndex f);
bool VidFmt_IsUhd4096(VideoFormatIndex f);
int VidFmt_GetScaleClass(int input);  // 1 interlaced, 2 3840 family, 3 4096 family, 0 otherwise
