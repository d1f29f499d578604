// Picture layers: applying, selecting and switching the pictures of the two
// channels.
#include <cstdio>

#include "picture_layers.h"
#include "picture_state.h"
#include "settings.h"

using namespace pictures;

namespace {

int load(int k, int n, int index, int mode) {
  switch (k) {
    case kMediaLogo:
      return Logo_LoadFile(n, index, mode);
    case kMediaStill:
      return Still_LoadFile(n, index, mode);
    default:
      return Bkg_LoadFile(n, index, mode);
  }
}

void setLayerOn(int k, int n, int on) {
  switch (k) {
    case kMediaLogo:
      return Logo_SetLayerOn(n, on);
    case kMediaStill:
      return Still_SetLayerOn(n, on);
    case kMediaBkg:
      return Bkg_SetLayerOn(n, on);
    default:
      return Txt_SetLayerOn(n, on);
  }
}

// The stored selection on the channel: off switches the layer off; on loads
// (registers only when the picture is already in memory) and keeps the
// result as the on flag, so a missing file turns the picture off.
int apply(int k, int n, int index, const char* who) {
  if (!validChannel(n, who) || !validIndex(index, who)) return 0;
  if (!(overlay(n).*kind(k).on)) {
    setLayerOn(k, n, 0);
    return 1;
  }
  int mode = 0;
  if (state().uploaded[k][index]) {
    printf("1111set enable %s ch[%d]=%d\r\n", kind(k).name, n, index);
    mode = 2;
  }
  const int result = load(k, n, index, mode);
  setLayerOn(k, n, result);
  storeOn(k, n, uint8_t(result));
  return result;
}

int refresh(int k, int n, int index, const char* who) {
  const int result = apply(k, n, index, who);
  if (directMode() && n == 0 && result == 1) fastTake();
  return result;
}

void applyAll(int k, const char* who) {
  const int index = overlay(0).*kind(k).index;
  apply(k, 0, index, who);
  if (directMode()) apply(k, 1, index, who);
}

// Both channels show pictures of one memory area by index: when the other
// channel shows the index about to be rewritten, its layer is off during the
// upload and is re-shown afterwards by registers alone.
int setIndex(int k, int n, int index, const char* who) {
  if (!validChannel(n, who) || !validIndex(index, who)) return 0;
  const int m = 1 - n;
  const bool restore = overlay(m).*kind(k).index == index;
  if (restore) setLayerOn(k, m, 0);
  int result = load(k, n, index, 0);
  if (overlay(n).*kind(k).on) {
    setLayerOn(k, n, result);
    storeOn(k, n, uint8_t(result));
  } else {
    setLayerOn(k, n, 0);
  }
  if (restore) {
    result = load(k, m, index, result ? 2 : 0);
    if (overlay(m).*kind(k).on) {
      setLayerOn(k, m, result);
      storeOn(k, m, uint8_t(result));
    }
  }
  if (directMode() && n == 0) fastTake();
  return result;
}

// Channel 1 stores and applies; channel 0 stores both copies, applies, and in
// direct mode hands its index to channel 1 and repeats there.
void setOnOff(int k, int n, int value, const char* who) {
  if (!validChannel(n, who)) return;
  storeOn(k, n, uint8_t(value & 1));
  if (k == kMediaTxt)
    Txt_Apply(n);
  else
    apply(k, n, overlay(n).*kind(k).index, who);
  if (n == 0 && directMode()) {
    storeIndex(k, 1, overlay(0).*kind(k).index);
    setOnOff(k, 1, value, who);
  }
  if (k == kMediaBkg && n == 1 && directMode()) GetViewSetting()->pstOverlay.bkgOn = overlay(1).bkgOn;
}

}  // namespace

int Logo_Apply(int n, int index) { return apply(kMediaLogo, n, index, "Logo_Apply"); }
int Still_Apply(int n, int index) { return apply(kMediaStill, n, index, "Still_Apply"); }
int Bkg_Apply(int n, int index) { return apply(kMediaBkg, n, index, "Bkg_Apply"); }
int Logo_Refresh(int n, int index) { return refresh(kMediaLogo, n, index, "Logo_Refresh"); }
int Still_Refresh(int n, int index) { return refresh(kMediaStill, n, index, "Still_Refresh"); }
int Bkg_Refresh(int n, int index) { return refresh(kMediaBkg, n, index, "Bkg_Refresh"); }
void Logo_ApplyAll(void) { applyAll(kMediaLogo, "Logo_ApplyAll"); }
void Still_ApplyAll(void) { applyAll(kMediaStill, "Still_ApplyAll"); }
void Bkg_ApplyAll(void) { applyAll(kMediaBkg, "Bkg_ApplyAll"); }
int Logo_SetIndex(int n, int index) { return setIndex(kMediaLogo, n, index, "Logo_SetIndex"); }
int Still_SetIndex(int n, int index) { return setIndex(kMediaStill, n, index, "Still_SetIndex"); }
int Bkg_SetIndex(int n, int index) { return setIndex(kMediaBkg, n, index, "Bkg_SetIndex"); }
void Logo_SetOnOff(int n, int value) { setOnOff(kMediaLogo, n, value, "Logo_SetOnOff"); }
void Still_SetOnOff(int n, int value) { setOnOff(kMediaStill, n, value, "Still_SetOnOff"); }
void Bkg_SetOnOff(int n, int value) { setOnOff(kMediaBkg, n, value, "Bkg_SetOnOff"); }
void Txt_SetOnOff(int n, int value) { setOnOff(kMediaTxt, n, value, "Txt_SetOnOff"); }

int Still_LoadToBoth(int n, int index) {
  if (!validChannel(n, "Still_LoadToBoth") || !validIndex(index, "Still_LoadToBoth")) return 0;
  const int m = 1 - n;
  const int first = Still_LoadFile(n, index, 3);
  const bool on = overlay(n).stillOn != 0;
  if (on) Still_SetLayerOn(n, first);
  const int second = Still_LoadFile(m, index, first ? 2 : 3);
  if (on) {
    storeOn(kMediaStill, m, uint8_t(second));
    Still_SetLayerOn(m, second);
  }
  return second;
}

int Txt_Select(int n, int index) {
  if (!validChannel(n, "Txt_Select")) return 0;
  const int result = Txt_LoadFile(n, index, 1);
  Txt_SetLayerOn(n, overlay(n).txtOn ? result : 0);
  if (directMode() && n == 0) fastTake();
  return result;
}

// The text picture is reloaded only when needed: registers again for another
// index already in memory, nothing for the one the layer has.
void Txt_Apply(int n) {
  if (!validChannel(n, "Txt_Apply")) return;
  const OverlayBlock& o = overlay(n);
  if (!o.txtOn) return Txt_SetLayerOn(n, 0);
  const int index = o.txtIndex;
  int result;
  if (index < kMediaIndexes && state().uploaded[kMediaTxt][index])
    result = index == state().lastLoaded[kMediaTxt][n] ? 1 : Txt_LoadFile(n, index, 0);
  else
    result = Txt_LoadFile(n, index, 1);
  Txt_SetLayerOn(n, result);
}
