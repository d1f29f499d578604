// Output format apply: timing table, clock generator, FPGA output timing and
// the format files.
#include "out_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels.h"
#include "devroot.h"
#include "file.h"
#include "fpga_link.h"
#include "fpga_regs.h"
#include "multiview.h"
#include "pip_keys.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "timer.h"

namespace {

struct OutputClockRow {
  int32_t format;
  uint64_t pixelClock;
  uint64_t videoCode;  // CEA-861 code in the low byte; 0 without one
};

constexpr OutputClockRow kOutputClocks[] = {
    {10, 148500000, 16}, {29, 65000000, 0},  {4, 74250000, 19},   {2, 74250000, 4},    {41, 79672320, 0},
    {32, 107964480, 0},  {44, 85478400, 0},  {21, 74175824, 32},  {19, 74250000, 32},  {17, 74250000, 33},
    {13, 74250000, 34},  {15, 74175824, 34}, {12, 148500000, 31}, {11, 148326750, 16}, {70, 158006160, 16},
    {91, 148500000, 0},  {48, 156988800, 0}, {90, 120849600, 0},
};

constexpr uint64_t kClockOut3Hz = 200000000;
constexpr uint64_t kClockOut4Hz = 12288000;
constexpr const char* kBridgeReset = "/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset";
constexpr uint32_t kTimingSettleMs = 10;
constexpr uint8_t kNotifyOutputFormat = 0x74;
constexpr VideoFormatIndex kMultiviewFormat = 10;  // the multiview capture always runs at 1080p60

int g_clockFd = -1;
// Read by the HDMI chip monitor thread after each poll of an output chip.
std::atomic<uint8_t> g_videoCode{16};

void panesOn() { Multiview_SetPanesOn(1); }

}  // namespace

// Computes the custom timing on the way: custom settings stored one by one
// without a check (a width of 0, a rate above the clock limit) give no timing,
// and running the output on none would program zero totals and a 0 Hz clock.
bool OutFmt_Refuses(VideoFormatIndex format, const char* who) {
  if (format < kFormatCustom) return false;
  if (format == kFormatCustom) {
    const UserSetting* u = GetUserSetting();
    if (VidFmt_ComputeCvtCustom(u->customWidth, u->customHeight, u->customRate)) return false;
    printf("%s: custom format %ux%ux%u has no timing\r\n", who, unsigned(u->customWidth), unsigned(u->customHeight),
           unsigned(u->customRate));
    return true;
  }
  printf("%s: format %d is no output format\r\n", who, format);
  return true;
}

namespace {

void relayPreset() {
  ViewSetting* v = GetViewSetting();
  for (LayerRecord& r : v->pstLayer) {
    r.windowX = r.windowY = 0;
    r.windowWidth = GetOutputWidth();
    r.windowHeight = GetOutputHeight();
    r.byte1 = r.byte2 = r.byte3 = 0;
  }
  Pip_Layout(v->pstOverlay.pipMode);
  Take_ExecuteFast(1);
  Take_ExecuteFast(0);
}

void saveFormatFile(const char* name, VideoFormatIndex format) {
  char bytes[4] = {0, 0, 0, 0};  // decimal text padded with zero bytes to 3
  std::snprintf(bytes, sizeof bytes, "%d", format);
  File_Save(name, bytes, 3);
  printf("%s\r\n", (std::string(kSdDataDir) + name).c_str());
}

}  // namespace

uint64_t OutFmt_PixelClockOf(VideoFormatIndex format, uint8_t* code) {
  // The custom timing runs at the clock its own totals and rate give; it has
  // no CEA-861 code.
  if (format == kFormatCustom) {
    *code = 0;
    return uint64_t(VidFmt_GetHTotal(format)) * VidFmt_GetVTotal(format) * VidFmt_GetCustomRate();
  }
  const OutputClockRow* row = &kOutputClocks[0];
  for (const OutputClockRow& r : kOutputClocks) {
    if (r.format == format) {
      row = &r;
      break;
    }
  }
  *code = uint8_t(row->videoCode & 0xFF);
  return row->pixelClock;
}

int ClockGen_Open(void) {
  if (g_clockFd >= 0) return 1;
  g_clockFd = open(device_path(kClockGenNode).c_str(), O_RDWR | O_CLOEXEC);
  if (g_clockFd < 0) {
    printf("can't open idt device\r\n");
    return 0;
  }
  return 1;
}

void ClockGen_Close(void) {
  if (g_clockFd >= 0) close(g_clockFd);
  g_clockFd = -1;
}

void ClockGen_Init(int flag) {
  if (flag)
    OutFmt_SetPixelClock(OutFmt_GetFormat(0));
  else
    ClockGen_Open();
}

void ClockGen_SetFrequencies(uint64_t out1_hz, uint64_t out2_hz) {
  if (g_clockFd < 0) {
    // Nothing to write to: say so and skip rather than write to no node.
    printf("write failed,null device\r\n");
    return;
  }
  const uint64_t hz[4] = {out1_hz, out2_hz, kClockOut3Hz, kClockOut4Hz};
  uint8_t message[32];
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 8; ++b) message[i * 8 + b] = uint8_t(hz[i] >> (8 * b));
  // One message a write; a plain file standing in for the node keeps the last.
  lseek(g_clockFd, 0, SEEK_SET);
  if (write(g_clockFd, message, sizeof message) != ssize_t(sizeof message)) printf("write failed\r\n");
}

void OutFmt_SetPixelClock(VideoFormatIndex format) {
  uint8_t code = 0;
  const uint64_t clock = OutFmt_PixelClockOf(format, &code);
  ClockGen_SetFrequencies(clock, clock);
  g_videoCode.store(code, std::memory_order_relaxed);
}

uint8_t OutFmt_GetVideoCode(void) { return g_videoCode.load(std::memory_order_relaxed); }

VideoFormatIndex OutFmt_GetFormat(int n) { return GetUserSetting()->outputTiming[n >= 0 && n < 5 ? n : 0].formatIndex; }

void OutFmt_SetFormat(int, VideoFormatIndex format, int force) {
  if (OutFmt_Refuses(format, "OutFmt_SetFormat")) return;
  UserSetting* u = GetUserSetting();
  OutputTiming& t = u->outputTiming[0];
  const bool changed = force || format != t.formatIndex;
  OutFmt_SetPixelClock(format);
  VidFmt_FillSharedTiming(t, format);
  t.vActive = VidFmt_GetVActive(format);
  if (!changed) return;
  u->pgmOverlay.logoX = u->pgmOverlay.logoY = 0;
  u->view.pstOverlay.logoX = u->view.pstOverlay.logoY = 0;
  GetViewSetting()->pstOverlay = u->view.pstOverlay;
  relayPreset();
  relayPreset();
}

void OutFmt_ProgramTiming(void) {
  const VideoFormatIndex f = OutFmt_GetFormat(0);
  const uint16_t ht = VidFmt_GetHTotal(f), ha = VidFmt_GetHActive(f), hs = VidFmt_GetHStart(f);
  const uint16_t vt = VidFmt_GetVTotal(f), va = VidFmt_GetVActive(f), vs = VidFmt_GetVStart(f);
  const uint16_t hsync = VidFmt_GetHSyncWidth(f), vsync = VidFmt_GetVSyncWidth(f);
  auto put = [](uint8_t reg, uint32_t value) { FPGA_WriteReg(FpgaAddr(kPageGlobal, reg), value); };
  put(G_OUT_POLARITY, 0);
  put(G_OUT_HTOTAL, ht);
  put(G_OUT_HACTIVE, ha);
  put(G_OUT_HSYNC, hsync);
  put(G_OUT_HBP, uint16_t(hs - hsync));
  put(G_OUT_HFP, uint16_t(ht - ha - hs));
  put(G_OUT_VTOTAL, vt);
  put(G_OUT_VACTIVE, va);
  put(G_OUT_VSYNC, vsync);
  put(G_OUT_VBP, uint16_t(vs - vsync));
  put(G_OUT_VFP, uint16_t(vt - va - vs));
  put(G_OUT_POLARITY, uint32_t(VidFmt_GetPolarity(f)) << 8);
  put(G_OUTPUT_CTRL, 8);
  systick_delayMs(kTimingSettleMs);
}

void OutFmt_Apply(int, VideoFormatIndex format) {
  if (OutFmt_Refuses(format, "OutFmt_Apply")) return;
  Multiview_SetPanesOn(0);
  OutFmt_SetFormat(0, format, 0);
  OutFmt_ProgramTiming();
  SendCmdToLocal(0, kNotifyOutputFormat, 1, 0, format, 1);
  const std::string reset = "echo 1 > '" + device_path(kBridgeReset) + "'";
  const int rc = std::system(reset.c_str());  // the bridge's answer is not acted on
  (void)rc;
  saveFormatFile(kOutFormatFile, format);
  saveFormatFile(kPvwFormatFile, kMultiviewFormat);
  Timer_Start(panesOn, kPanesBackMs);
}
