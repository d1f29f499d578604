// Picture layers: the kinds, the channel settings, pages and descriptors,
// switching layers on and off, positions and the stored values.
#include <cstdio>

#include "fpga_regs.h"
#include "layers.h"
#include "picture_layers.h"
#include "picture_state.h"
#include "settings.h"
#include "systick.h"
#include "take.h"

namespace pictures {

namespace {

// Rows stand in MediaKind order because the kind number is the index. The member pointers closing
// each row name that kind's fields in an OverlayBlock, which lets one set of store and position
// functions serve all four kinds.
constexpr KindInfo kKinds[4] = {
    {"logo", "LOGO/LOGO_", FpgaLayer::Logo, 7, 5, 1670000, 1230000, 1230000, 1670000, &OverlayBlock::logoIndex,
     &OverlayBlock::logoOn, &OverlayBlock::logoX, &OverlayBlock::logoY},
    {"still", "Still/STILL_", FpgaLayer::Still, 2, 4, 900000, 1120000, 900000, 1120000, &OverlayBlock::stillIndex,
     &OverlayBlock::stillOn, &OverlayBlock::stillX, &OverlayBlock::stillY},
    {"bg", "Background/BKG_", FpgaLayer::Background, 1, 3, 790000, 1010000, 790000, 1010000, &OverlayBlock::bkgIndex,
     &OverlayBlock::bkgOn, &OverlayBlock::bkgX, &OverlayBlock::bkgY},
    {"txt", "text/TXT_", FpgaLayer::Text, 8, 6, 1340000, 1780000, 0, 0, &OverlayBlock::txtIndex, &OverlayBlock::txtOn,
     &OverlayBlock::txtX, &OverlayBlock::txtY},
};
constexpr uint32_t kFastTakeGapMs = 5;

State g_state = [] {
  State s{};
  // -1 marks a channel with nothing loaded; 0 would not do, being a valid picture index.
  for (auto& kind : s.lastLoaded)
    for (int& n : kind) n = -1;
  for (auto& c : s.clip) c = {0xFFFF, 0xFFFF, 4};
  return s;
}();

// The programme side's overlay block, or the preset side's in the view image
// of UserSetting (the live view's mirror).
OverlayBlock& presetMirror() { return GetUserSetting()->view.pstOverlay; }

}  // namespace

// No range check: k must be 0-3, and the Media_ queries test it before they get here.
const KindInfo& kind(int k) { return kKinds[k]; }
State& state() { return g_state; }

bool validChannel(int n, const char* who) {
  if (n == 0 || n == 1) return true;
  printf("%s: channel %d refused\r\n", who, n);
  return false;
}

// The limit protects more than the file name: the index also addresses the uploaded table and
// picks a bit of the 16-bit file mask.
bool validIndex(int index, const char* who) {
  if (index >= 0 && index < kMediaIndexes) return true;
  printf("%s: picture index %d refused\r\n", who, index);
  return false;
}

bool directMode() { return GetUserSetting()->workMode == 0; }

// Any number other than 0 yields the programme block, so channels have to be validated before this
// is called.
OverlayBlock& overlay(int n) { return n == 0 ? GetViewSetting()->pstOverlay : GetUserSetting()->pgmOverlay; }

// Channel 0 has two copies, the live view's and the one in the view image of UserSetting, and both
// are written here to keep them equal. Channel 1 has a single copy. The three store functions
// below work the same way.
void storeIndex(int k, int n, uint8_t index) {
  overlay(n).*kKinds[k].index = index;
  if (n == 0) presetMirror().*kKinds[k].index = index;
}

void storeOn(int k, int n, uint8_t on) {
  overlay(n).*kKinds[k].on = on;
  if (n == 0) presetMirror().*kKinds[k].on = on;
}

void storeX(int k, int n, uint16_t x) {
  overlay(n).*kKinds[k].x = x;
  if (n == 0) presetMirror().*kKinds[k].x = x;
}

void storeY(int k, int n, uint16_t y) {
  overlay(n).*kKinds[k].y = y;
  if (n == 0) presetMirror().*kKinds[k].y = y;
}

// Goes through layerDesc, so each call reads the bank bit afresh.
int layerPage(int k, int n) { return layerDesc(k, n).page; }

MediaLayerDesc layerDesc(int k, int n) {
  // Page, memory id and memory base all depend on the bank bit, so a descriptor is valid only
  // until that bit changes; fetch a new one rather than keeping it.
  const bool swap = FPGA_IsBankAOnProgramme();
  GetUserSetting()->layerPageSwap = swap ? 1 : 0;
  const KindInfo& info = kKinds[k];
  const int page = FPGA_LayerPage(info.layer, n == 1, swap);
  // Bank A serves the preset while the bank bit is clear.
  const bool bank_a = (n == 1) == swap;
  // With the bit clear, channel 0 gets bank A and channel 1 bank B; with it set, the reverse. The
  // memory bank number is 0 here, and loadPicture replaces it and the memory base for pictures
  // stored by index. The register base of page 3, for instance, is 768.
  return {0, bank_a ? info.memIdA : info.memIdB, page, uint32_t(page) * 256, bank_a ? info.ramA : info.ramB};
}

void setLayerOnFaded(int page, int on) {
  // Reduced to 0 or 1 so that the comparison with the layer's state holds for any non-zero
  // argument.
  on = on ? 1 : 0;
  // A layer already in the wanted state is left alone; otherwise switching on a visible layer
  // would restart its ramp from 0.
  if (int(FPGA_IsLayerOn(page)) == on) return;
  // Going on, the layer is enabled before the ramp up; going off, it is disabled only after the
  // ramp down. In any other order the ramp would run on a disabled layer.
  if (on) {
    FPGA_SetLayerOn(page, true);
    Layer_FadeAlpha(page, 0, kAlphaFull);
  } else {
    Layer_FadeAlpha(page, kAlphaFull, 0);
    FPGA_SetLayerOn(page, false);
  }
}

void fastTake(void) {
  Take_ExecuteFast(1);
  systick_delayMs(kFastTakeGapMs);
  Take_ExecuteFast(0);
}

void pictureName(int k, int index, char* path, int path_size, char* name, int name_size) {
  // The name is built first because the path contains it. Logo 4 gives "LOGO/LOGO_004.bin" and
  // "/usr/sddata/LOGO/LOGO_004.bin"; the loaders pass the name to f_open and the path to the
  // existence check.
  snprintf(name, size_t(name_size), "%s%03d.bin", kKinds[k].prefix, index);
  snprintf(path, size_t(path_size), "/usr/sddata/%s", name);
}

}  // namespace pictures

using namespace pictures;

namespace {

// Position setters: channel 0 stores both copies and writes its register with
// the other stored coordinate; in direct mode channel 1 follows.
void writePos(int k, int n) {
  const OverlayBlock& o = overlay(n);
  // X and Y share one register, so changing either means writing both, the other coming from the
  // stored block. X 100 and Y 50 make 100 x 65536 + 50 = 6553650.
  const uint32_t word = (uint32_t(o.*kind(k).x) << 16) + (o.*kind(k).y);
  FPGA_SetWinPos(layerPage(k, n), word);
  // The clip window depends on where the background lies, so it is brought up to date with every
  // move.
  if (k == kMediaBkg) Bkg_UpdateClipWindow(n, 1);
}

void setPos(int k, int n, int value, bool is_x, const char* who) {
  if (!validChannel(n, who)) return;
  // Only the low 16 bits are kept: -1 is stored as 65535.
  const uint16_t v = uint16_t(value);
  // Stored first, since writePos takes both coordinates from the overlay block.
  is_x ? storeX(k, n, v) : storeY(k, n, v);
  writePos(k, n);
  if (n == 0 && directMode()) {
    // Only the changed coordinate is copied; channel 1 keeps its own other one.
    is_x ? storeX(k, 1, v) : storeY(k, 1, v);
    writePos(k, 1);
  }
}

// The channel is tested here because overlay would answer for any number above 1 with the
// programme block; such a channel reads as 0 instead.
template <typename T>
T get(int n, T OverlayBlock::*field) {
  return n == 0 || n == 1 ? overlay(n).*field : T(0);
}

}  // namespace

int Logo_GetLayerPage(int n) { return layerPage(kMediaLogo, n); }
int Still_GetLayerPage(int n) { return layerPage(kMediaStill, n); }
int Bkg_GetLayerPage(int n) { return layerPage(kMediaBkg, n); }
int Txt_GetLayerPage(int n) { return layerPage(kMediaTxt, n); }
MediaLayerDesc Logo_GetLayerDesc(int n) { return layerDesc(kMediaLogo, n); }
MediaLayerDesc Still_GetLayerDesc(int n) { return layerDesc(kMediaStill, n); }
MediaLayerDesc Bkg_GetLayerDesc(int n) { return layerDesc(kMediaBkg, n); }
MediaLayerDesc Txt_GetLayerDesc(int n) { return layerDesc(kMediaTxt, n); }

// Switches the layer only and leaves the stored on flag as it is. The loaders rely on that: they
// fade the layer out and then still look at the flag.
void Logo_SetLayerOn(int n, int on) {
  if (validChannel(n, "Logo_SetLayerOn")) setLayerOnFaded(Logo_GetLayerPage(n), on);
}
void Still_SetLayerOn(int n, int on) {
  if (validChannel(n, "Still_SetLayerOn")) setLayerOnFaded(Still_GetLayerPage(n), on);
}
void Txt_SetLayerOn(int n, int on) {
  if (validChannel(n, "Txt_SetLayerOn")) setLayerOnFaded(Txt_GetLayerPage(n), on);
}
// The background switches without a ramp and is cut to its video layer again.
void Bkg_SetLayerOn(int n, int on) {
  if (!validChannel(n, "Bkg_SetLayerOn")) return;
  FPGA_SetLayerOn(Bkg_GetLayerPage(n), on != 0);
  if (on) Bkg_UpdateClipWindow(n, 1);
}

void Logo_SetPosX(int n, int v) { setPos(kMediaLogo, n, v, true, "Logo_SetPosX"); }
void Logo_SetPosY(int n, int v) { setPos(kMediaLogo, n, v, false, "Logo_SetPosY"); }
void Still_SetPosX(int n, int v) { setPos(kMediaStill, n, v, true, "Still_SetPosX"); }
void Still_SetPosY(int n, int v) { setPos(kMediaStill, n, v, false, "Still_SetPosY"); }
void Bkg_SetPosX(int n, int v) { setPos(kMediaBkg, n, v, true, "Bkg_SetPosX"); }
void Bkg_SetPosY(int n, int v) { setPos(kMediaBkg, n, v, false, "Bkg_SetPosY"); }
void Txt_SetPosX(int n, int v) { setPos(kMediaTxt, n, v, true, "Txt_SetPosX"); }
void Txt_SetPosY(int n, int v) { setPos(kMediaTxt, n, v, false, "Txt_SetPosY"); }

uint8_t Logo_GetIndex(int n) { return get(n, &OverlayBlock::logoIndex); }
uint8_t Logo_GetOnOff(int n) { return get(n, &OverlayBlock::logoOn); }
uint16_t Logo_GetPosX(int n) { return get(n, &OverlayBlock::logoX); }
uint16_t Logo_GetPosY(int n) { return get(n, &OverlayBlock::logoY); }
uint8_t Still_GetIndex(int n) { return get(n, &OverlayBlock::stillIndex); }
uint8_t Still_GetOnOff(int n) { return get(n, &OverlayBlock::stillOn); }
uint16_t Still_GetPosX(int n) { return get(n, &OverlayBlock::stillX); }
uint16_t Still_GetPosY(int n) { return get(n, &OverlayBlock::stillY); }
uint8_t Bkg_GetIndex(int n) { return get(n, &OverlayBlock::bkgIndex); }
uint8_t Bkg_GetOnOff(int n) { return get(n, &OverlayBlock::bkgOn); }
uint16_t Bkg_GetPosX(int n) { return get(n, &OverlayBlock::bkgX); }
uint16_t Bkg_GetPosY(int n) { return get(n, &OverlayBlock::bkgY); }
uint8_t Txt_GetIndex(int n) { return get(n, &OverlayBlock::txtIndex); }
uint8_t Txt_GetOnOff(int n) { return get(n, &OverlayBlock::txtOn); }
uint16_t Txt_GetPosX(int n) { return get(n, &OverlayBlock::txtX); }
uint16_t Txt_GetPosY(int n) { return get(n, &OverlayBlock::txtY); }

void Txt_SetParam(int n, uint16_t value) {
  if (!validChannel(n, "Txt_SetParam")) return;
  overlay(n).txtParam = value;
  if (n == 0) GetUserSetting()->view.pstOverlay.txtParam = value;
}
uint16_t Txt_GetParam(int n) { return get(n, &OverlayBlock::txtParam); }

uint16_t Logo_GetLoadedWidth(void) { return state().logoWidth; }
uint16_t Logo_GetLoadedHeight(void) { return state().logoHeight; }

bool Media_IsUploaded(int k, int index) {
  return k >= 0 && k < 4 && index >= 0 && index < kMediaIndexes && state().uploaded[k][index];
}
int Media_GetLastLoaded(int k, int n) { return k >= 0 && k < 4 && (n == 0 || n == 1) ? state().lastLoaded[k][n] : -1; }
// Text pictures have no file mask, hence the limit of 3 instead of 4.
uint16_t Media_GetFileMask(int k) { return k >= 0 && k < 3 ? state().fileMask[k] : 0; }

int Media_GetIndex(int n, int type) {
  if (type < 0 || type > 3 || (n != 0 && n != 1)) return -1;
  return overlay(n).*kind(type).index;
}

uint8_t Media_GetOnOff(int n, int type) {
  if (type < 0 || type > 3 || (n != 0 && n != 1)) return 0;
  return overlay(n).*kind(type).on;
}

void Media_SwapChannels(void) {
  State& s = state();
  // Logo, still and background follow the channels only in preview/program
  // mode; the text picture always does.
  const int first = GetUserSetting()->workMode == 1 ? kMediaLogo : kMediaTxt;
  // In direct mode the loop covers just the text picture, in preview/program mode all four kinds.
  // A pair of 4 and -1 becomes -1 and 4, so the record stays with the picture when the channels
  // change sides.
  for (int k = first; k <= kMediaTxt; ++k) {
    const int t = s.lastLoaded[k][0];
    s.lastLoaded[k][0] = s.lastLoaded[k][1];
    s.lastLoaded[k][1] = t;
  }
}
