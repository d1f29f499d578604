// Views: loading, recalling and storing the 36 view files, the cache of which
// exist, the input crops stored with a view and the automatic view switch's
// settings.
#include "views.h"

#include <cstring>

#include "layers.h"
#include "hdmichip/gsv.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "picture_layers.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "vfa.h"

namespace {

constexpr int kCropInputs = 5;
constexpr uint8_t kNoInput = 127;
constexpr uint16_t kFullCropWidth = 4096, kFullCropHeight = 2160;

uint8_t g_emptyCache[kViewCount];  // 1: the view has no valid file

bool viewOk(int n) { return n >= 0 && n < kViewCount; }

void fullCrop(InputCfg& cfg) {
  cfg.cropX = 0;
  cfg.cropY = 0;
  cfg.cropWidth = kFullCropWidth;
  cfg.cropHeight = kFullCropHeight;
}

void loadAndTake(int n) {
  View_LoadFromCommand(n);
  Take_ExecuteFast(1);
}

void takeDirect(void) {
  systick_delayMs(10);
  Take_Execute(0);
  Bkg_UpdateClipWindow(0, 1);
}

}  // namespace

void View_Load(int n) {
  if (!viewOk(n)) return;
  GetUserSetting()->currentView = uint8_t(n);
  ViewSetting_Load(n);
  ViewSetting* buffer = GetViewFileBuffer();
  ViewSetting* live = GetViewSetting();
  // Audio is not recalled with a view: the live mix stays.
  std::memcpy(&buffer->audio, &live->audio, sizeof buffer->audio);
  std::memcpy(live, buffer, sizeof *live);
  for (int layer = 0; layer < 2; ++layer) {
    const LayerRecord& r = live->pstLayer[layer];
    if (r.source < kCropInputs && r.on) InputCrop_Restore(r.source);
  }
}

void View_LoadFromCommand(int n) {
  View_Load(n);
  Vfa_SetCurrentView(-1);
}

void View_Recall(int n) {
  loadAndTake(n);
  if (GetUserSetting()->workMode == 0) takeDirect();
}

void RecallViewAndTake(int n) {
  loadAndTake(n);
  takeDirect();
}

void View_Store(int n) {
  // The command passes any byte; the cache and the files hold views 0-35.
  if (!viewOk(n)) return;
  g_emptyCache[n] = 0;
  GetUserSetting()->currentView = uint8_t(n);
  View_SnapshotInputCrops();
  std::memcpy(GetViewFileBuffer(), GetViewSetting(), sizeof(ViewSetting));
  // A failed write leaves what the file held before: the cache says so.
  if (!ViewSetting_Save(n)) g_emptyCache[n] = uint8_t(ViewSetting_IsEmpty(n));
}

void View_StoreCurrent(void) { View_Store(GetUserSetting()->currentView); }

uint8_t View_GetUsedMask(int k) { return ViewSetting_GetUsedMask(k); }

uint8_t View_IsEmptyCached(int n) { return viewOk(n) ? g_emptyCache[n] : 1; }

void View_RefreshEmptyCache(void) {
  for (int n = 0; n < kViewCount; ++n) {
    g_emptyCache[n] = uint8_t(ViewSetting_IsEmpty(n));
    systick_delayMs(5);
  }
}

uint8_t View_GetLast(void) { return GetUserSetting()->lastView; }

void View_SnapshotInputCrops(void) {
  ViewSetting* live = GetViewSetting();
  const UserSetting* u = GetUserSetting();
  for (int i = 0; i < kCropInputs; ++i) {
    const InputCfg& cfg = u->inputCfg[i];
    live->inputCropSnapshot[i] =
        InputCropSnapshot{cfg.cropX, cfg.cropY, cfg.cropWidth, cfg.cropHeight, Input_GetWidth(i), Input_GetHeight(i)};
  }
}

void InputCrop_Restore(int input) {
  if (input < 0 || input >= kCropInputs) return;
  const InputCropSnapshot& snap = GetViewSetting()->inputCropSnapshot[input];
  InputCfg& cfg = GetUserSetting()->inputCfg[input];
  const uint16_t w = Input_GetWidth(input), h = Input_GetHeight(input);
  if (w == snap.measuredWidth && h == snap.measuredHeight) {
    if (snap.cropWidth == 0 || snap.cropHeight == 0) return fullCrop(cfg);
    cfg.cropX = snap.cropX;
    cfg.cropY = snap.cropY;
    cfg.cropWidth = snap.cropWidth;
    cfg.cropHeight = snap.cropHeight;
    return;
  }
  // The signal changed since the view was stored: its crop no longer fits.
  if (w == 0 || h == 0 || GetWindowInputFormat(input) == kNoInput) return;
  fullCrop(cfg);
}

void AutoViewSwitch_SetOnOff(uint8_t on) { GetUserSetting()->autoViewSwitchOn = on; }
uint8_t AutoViewSwitch_GetOnOff(void) { return GetUserSetting()->autoViewSwitchOn; }
void AutoViewSwitch_SetSeconds(uint32_t seconds) { GetUserSetting()->autoViewSwitchSeconds = seconds; }
uint32_t AutoViewSwitch_GetSeconds(void) { return GetUserSetting()->autoViewSwitchSeconds; }
