// Picture layers: the background's clip window (the background is cut to the
// window of one of its channel's video layers) and the background taken from
// a layer window or the live input.
#include <cstdio>

#include "fpga_link.h"
#include "fpga_regs.h"
#include "layers.h"
#include "picture_layers.h"
#include "picture_state.h"
#include "settings.h"
#include "systick.h"
#include "video_format.h"

using namespace pictures;

namespace {

// 0 and 1 double as the index into the channel's layer records and as the argument of
// PstLayer_Page and PgmLayer_Page. 4 lies outside both uses, so it must be tested before the value
// serves as an index.
constexpr int kSourceA = 0, kSourceB = 1, kSourceNone = 4;
// Bounds the wait for the layer to 100 polls of 2 ms, about 200 ms, during which the caller is
// blocked.
constexpr int kReadyPolls = 100;
constexpr uint32_t kReadyPollMs = 2, kProgramSettleMs = 20, kCaptureMs = 100;
constexpr uint32_t kCaptureGo = 0x10000;
// Marks the recorded clip as not matching the registers. It is stored while the background is off,
// so the comparison in Bkg_UpdateClipWindow finds a difference once the background is on again.
constexpr uint32_t kUnknown = 0xFFFF;

const LayerRecord* layers(int n) { return n == 0 ? GetViewSetting()->pstLayer : GetUserSetting()->pgmLayer; }

bool hasSignal(const LayerRecord& r) { return GetWindowInputFormat(r.source % 5) != kFormatNoInput; }

// Chooses the video layer whose window cuts the background. A layer counts when it is on and has a
// signal, and b drops out while the key is on. Of two candidates the larger window wins: 960x540
// (518400) against 1920x1080 (2073600) gives b, or a with the key on. Equal areas give b.
int clipSource(const LayerRecord& a, const LayerRecord& b, bool key) {
  const bool a_sig = hasSignal(a), b_sig = hasSignal(b);
  if (a.on && b.on) {
    if (a_sig && b_sig) {
      const uint32_t area_a = uint32_t(a.windowWidth) * a.windowHeight;
      const uint32_t area_b = uint32_t(b.windowWidth) * b.windowHeight;
      // Parsed as (area_a > area_b || key) ? a : b, so the key forces a whatever the areas are.
      return area_a > area_b || key ? kSourceA : kSourceB;
    }
    if (a_sig) return kSourceA;
    return b_sig && !key ? kSourceB : kSourceNone;
  }
  if (a.on) return a_sig ? kSourceA : kSourceNone;
  if (b.on) return b_sig && !key ? kSourceB : kSourceNone;
  return kSourceNone;
}

// The mask keeps a negative low value from spreading its sign bits into the high half.
uint32_t pack(int hi, int lo) { return uint32_t(hi) << 16 | (uint32_t(lo) & 0xFFFF); }

}  // namespace

// Brings the clip registers in line with the chosen layer's window. Channels other than 0 and 1
// return at once, before overlay(n) is evaluated. With force set the registers are written even
// when nothing differs from the record.
void Bkg_UpdateClipWindow(int n, int force) {
  State::Clip* clip = n == 0 || n == 1 ? &state().clip[n] : nullptr;
  if (!clip || !overlay(n).bkgOn) {
    if (clip) clip->pos = clip->size = kUnknown;
    return;
  }
  const LayerRecord* r = layers(n);
  const int source = clipSource(r[0], r[1], overlay(n).dskOn != 0);
  uint32_t pos = 0, size = 0;
  if (source != kSourceNone) {
    const LayerRecord& s = r[source];
    pos = (uint32_t(s.windowX) << 16) + s.windowY;
    // Takes 1 from each half, as the register holds last-pixel offsets: 1920x1080 is 0x07800438
    // and becomes 0x077F0437. A height of 0 would borrow from the width.
    size = pack(s.windowWidth, s.windowHeight) - 0x10001;
  }
  if (!force && pos == clip->pos && size == clip->size && source == clip->source) return;
  // A video layer that is not on yet: its clip follows when it comes on. The
  // programme channel's own video layers decide for the programme channel.
  if (source != kSourceNone && !FPGA_IsLayerOn(n == 0 ? PstLayer_Page(source) : PgmLayer_Page(source))) return;
  // Recorded only past the layer check: an update skipped there still differs from the record, so
  // the next call tries it again.
  clip->pos = pos;
  clip->size = size;
  clip->source = source;
  const int page = Bkg_GetLayerPage(n);
  // If the layer is still not ready when the polls run out, the registers are written all the
  // same.
  for (int i = 0; i < kReadyPolls && !FPGA_IsLayerReady(page); ++i) systick_delayMs(kReadyPollMs);
  FPGA_SetLayerHold(page, true);
  FPGA_WriteReg(FpgaAddr(page, P_CLIP_POS), pos);
  FPGA_WriteReg(FpgaAddr(page, P_CLIP_SIZE), size);
  FPGA_SetLayerHold(page, false);
}

// Exchanges the records without touching a register, so it belongs with an exchange of the
// channels themselves. Otherwise the next comparison would be made against the other channel's
// window.
void Bkg_SwapClipState(void) {
  const State::Clip c = state().clip[0];
  state().clip[0] = state().clip[1];
  state().clip[1] = c;
}

void Bkg_CopyClipState(void) { state().clip[1] = state().clip[0]; }

void MediaLayer_Program(const LayerRecord& r, const MediaLayerDesc& desc, int mode) {
  const int p = desc.page;
  const uint32_t crop_size = pack(r.cropWidth, r.cropHeight);
  // The bank goes into bits 30 and 31, so bank 1 adds 0x40000000. The base has to stay below that
  // value or the two would mix.
  FPGA_WriteReg(FpgaAddr(p, P_MEM_BASE), desc.ramBase + (uint32_t(desc.bank) << 30));
  FPGA_WriteReg(FpgaAddr(p, P_WIN_POS), (uint32_t(r.windowX) << 16) + r.windowY);
  FPGA_WriteReg(FpgaAddr(p, P_WIN_SIZE), pack(r.windowWidth, r.windowHeight));
  FPGA_WriteReg(FpgaAddr(p, P_SCL_SRC_POS), (uint32_t(r.cropX) << 16) + r.cropY);
  FPGA_WriteReg(FpgaAddr(p, P_SCL_SRC_SIZE), crop_size);
  FPGA_WriteReg(FpgaAddr(p, P_SCL_MID_SIZE), crop_size);
  if (mode != 2) return;
  // The live input is captured into the layer's memory through page 20.
  for (int reg : {P_SRC_POS, P_SCL_SRC_POS, P_SCL_DST_POS}) FPGA_WriteReg(FpgaAddr(kPageCapture, reg), 0);
  for (int reg : {P_SRC_SIZE, P_SCL_SRC_SIZE, P_SCL_DST_SIZE}) FPGA_WriteReg(FpgaAddr(kPageCapture, reg), crop_size);
  FPGA_WriteReg(FpgaAddr(kPageCapture, P_MEM_BASE), desc.ramBase);
  // Started after the capture page has its geometry and memory base, held for 100 ms and then
  // cleared. The caller is blocked for that time.
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_CAPTURE), kCaptureGo);
  systick_delayMs(kCaptureMs);
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_CAPTURE), 0);
}

void Bkg_SetFromLayer(int n, int mode) {
  if (!validChannel(n, "Bkg_SetFromLayer")) return;
  const MediaLayerDesc desc = Bkg_GetLayerDesc(n);
  const uint16_t ctrl = FpgaAddr(desc.page, P_CTRL);
  if (mode == 0) {
    FPGA_WriteReg(ctrl, 0);
    storeOn(kMediaBkg, n, 0);
    return;
  }
  // Copied before storeOn runs, so the control write at the end uses the on flag as it stood on
  // entry.
  const LayerRecord record = layers(n)[2];
  storeOn(kMediaBkg, n, 1);
  // The layer is switched off while its window, memory base and scaler are rewritten, and comes
  // back after the settle time.
  FPGA_WriteReg(ctrl, 0);
  MediaLayer_Program(record, desc, mode);
  systick_delayMs(kProgramSettleMs);
  if (mode == 2) Bkg_UpdateClipWindow(n, 1);
  FPGA_WriteReg(ctrl, record.on ? 1 : 0);
}
