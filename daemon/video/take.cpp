// Takes: effect programming, the staged wait for the FPGA and the channel
// records after the take.
#include "take.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "fpga_regs.h"
#include "layers.h"
#include "multiview.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "settings.h"
#include "systick.h"
#include "video_format.h"

namespace {

constexpr uint32_t kFastTakeMs = 5;
constexpr uint32_t kMaxShortTransitionMs = 9;  // up to this a take is a mix
constexpr uint32_t kMixUnits = 1228800;
constexpr uint32_t kMaxStep = 1023;
constexpr int kStablePasses = 10;
constexpr uint32_t kPollMs = 5;
constexpr uint32_t kLateWaitMs = 300;
constexpr uint32_t kEndWaitMs = 50;
constexpr int kRoutingPreview = 6, kRoutingToB = 14, kRoutingToA = 2;

// Returns a reference so that the take functions can override the stored time for one take and put
// it back.
uint32_t& transitionTime() { return GetUserSetting()->outputTiming[0].transitionTimeMs; }
bool takeDone() { return FPGA_GetField(kPageGlobal, F_TAKE_DONE) != 0; }
bool previewProgramMode() { return GetUserSetting()->workMode == 1; }

uint32_t clampStep(uint32_t v) { return v < 1 ? 1 : v > kMaxStep ? kMaxStep : v; }
uint32_t ceilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// Polls the done bit every 5 ms for up to ms; true when it was set. `polled`
// tells whether the first poll ran at all.
bool pollDone(uint32_t ms, bool* polled) {
  // With a timeout that has already expired the loop body never runs, and the caller's polled flag
  // stays as it was.
  const uint32_t start = GetSysTick();
  while (!isSysTickTimeout(start, ms)) {
    if (polled) *polled = true;
    if (takeDone()) return true;
    systick_delayMs(kPollMs);
  }
  return false;
}

}  // namespace

uint32_t Take_OutputRate(void) {
  const uint32_t rate = VidFmt_GetRate(GetUserSetting()->outputTiming[0].formatIndex);
  return rate ? rate : 1;
}

// Turns the output size, passed in through w and h, into the distance an effect has to cover;
// effects without a case keep the full size.
void Take_EffectShape(int effect, uint32_t* w, uint32_t* h, bool position) {
  switch (effect) {
    case 1:
    case 7:
    case 10:
    case 11:
    case 12:
    case 14:
      *w /= 2;
      *h /= 2;
      break;
    case 13:
      if (!position) *w /= 4;
      break;
    case 15: {
      const double hw = *w / 2, hh = *h / 2;
      // Half the diagonal: 1920x1080 gives sqrt(960² + 540²), cut to 1101, or 1111 with position
      // set.
      const uint32_t r = uint32_t(std::sqrt(hw * hw + hh * hh)) + (position ? 10 : 0);
      *w = *h = r;
      break;
    }
    default:
      break;
  }
}

// The step shrinks as time or rate grows: 1000 ms at 60 gives 1228800 / 60 / 1000 = 20, while 5 ms
// gives 4096 and is clamped to 1023. Zero arguments count as 1 to keep the divisions valid.
uint32_t Take_MixStep(uint32_t time_ms, uint32_t rate) {
  if (!time_ms) time_ms = 1;
  if (!rate) rate = 1;
  return clampStep(kMixUnits / rate / time_ms);
}

void Take_ProgramEffect(void) {
  const uint32_t t = transitionTime();
  const int e = GetUserSetting()->transitionEffect;
  printf("take effectmode=%d,effectTime=%d\r\n", e, int(t));
  const uint32_t rate = Take_OutputRate();
  if (t > kMaxShortTransitionMs && e != kEffectMix) {
    FPGA_SetEffect(uint32_t(e));
    // For 1000 ms at 60 this is 60 frames; effect 1 on 1920x1080 then covers 960x540 in steps of
    // 16 and 9. Rounding the steps up lets the wipe finish within its frames unless the clamp cuts
    // in.
    uint32_t frames = t * rate / 1000;
    if (!frames) frames = 1;
    uint32_t w = GetOutputWidth(), h = GetOutputHeight();
    Take_EffectShape(e, &w, &h, false);
    FPGA_SetWipeStepH(int(clampStep(ceilDiv(w, frames))));
    FPGA_SetWipeStepV(int(clampStep(ceilDiv(h, frames))));
  } else {
    FPGA_SetEffect(kEffectMix);
    FPGA_SetMixStep(Take_MixStep(t, rate));
  }
  FPGA_SetWipeArea(0, 0, GetOutputWidth(), GetOutputHeight());
}

// A pass stops at the first page that is not ready and the next one starts again from
// kPageVideoA0, so success means that all four pages answered ready within one pass.
int checkFpgaLayerStable(void) {
  int stable = 0;
  for (int pass = 0; pass < kStablePasses && !stable; ++pass) {
    int page = kPageVideoA0;
    for (; page < kPageVideoA0 + 4 && FPGA_IsLayerReady(page); ++page) systick_delayMs(1);
    stable = page == kPageVideoA0 + 4;
    if (!stable) systick_delayMs(10);
  }
  printf("checkFpgaLayerStable=%d\r\n", stable);
  return stable;
}

void Take_PrepareRouting(void) {
  checkFpgaLayerStable();
  const bool bank_a = FPGA_IsBankAOnProgramme();
  FPGA_SetTakeRouting(previewProgramMode() ? kRoutingPreview : bank_a ? kRoutingToB : kRoutingToA);
}

// Mirrors Take_PrepareRouting because the programme bank is read after the take: going from A to
// B, prepare sees A and restore sees B, and both choose kRoutingToB.
void Take_RestoreRouting(void) {
  const bool bank_a = FPGA_IsBankAOnProgramme();
  FPGA_SetTakeRouting(previewProgramMode() ? kRoutingPreview : bank_a ? kRoutingToA : kRoutingToB);
}

void Take_Run(void) {
  checkFpgaLayerStable();
  Take_ProgramEffect();
  FPGA_SetTakeGo(true);
  const uint32_t t = transitionTime();
  // Sleeps through three fifths of the transition before polling: 600 ms for 1000 ms, nothing
  // below 5 ms.
  systick_delayMs(3 * (t / 5));
  bool polled = false;
  // The extra takeDone() catches a bit that was set during the last poll's sleep. A timeout is
  // only logged; go is still cleared and the routing restored.
  if (!pollDone(t, &polled) && polled && !takeDone()) {
    printf("---------------------------!!!!FPGA take time out---1111111111\r");
    if (!pollDone(kLateWaitMs, nullptr)) printf("---------------------------!!!!FPGA take time out---22222222222\r");
  }
  FPGA_SetTakeGo(false);
  if (!takeDone() && !pollDone(kEndWaitMs, nullptr))
    printf("---------------------------!!!!FPGA take end time out---33333333333\r");
  Take_RestoreRouting();
}

int TakePreviewToProgram(int type) {
  printf(">>TakePreviewToProgram>>\r");
  if (type == 3 || GetUserSetting()->transitionEffect == kEffectCut) {
    const uint32_t saved = transitionTime();
    // At 1 ms Take_ProgramEffect takes the mix branch with the step clamped to its maximum,
    // whatever effect is set. The user's time is back before Channel_AfterTake stores the view.
    transitionTime() = 1;
    Take_Run();
    transitionTime() = saved;
  } else {
    Take_Run();
  }
  Channel_AfterTake();
  Audio_RequestUpdate();
  return 1;
}

int Take_Execute(int type) {
  switch (type) {
    case 0:
    case 3:
      return TakePreviewToProgram(type);
    case 1:
      Preset_Apply(1);
      return 1;
    default:
      return 0;
  }
}

int Take_ExecuteFast(int type) {
  const uint32_t saved = transitionTime();
  // 5 ms lies under kMaxShortTransitionMs, so a fast take is a short mix and ignores the chosen
  // wipe.
  transitionTime() = kFastTakeMs;
  const int result = Take_Execute(type);
  transitionTime() = saved;
  return result;
}

void Preset_Relay(void) {
  View_StoreToUser();
  PstLayer_RefreshAll();
  // Comes last because it waits for the video layers to be ready, which the refresh has just
  // reprogrammed.
  Take_PrepareRouting();
}

void Preset_Apply(int withMedia) {
  if (withMedia) {
    Logo_ApplyAll();
    Still_ApplyAll();
  }
  Preset_Relay();
  if (withMedia) Bkg_ApplyAll();
  DSK_Program(0, PstLayer_Page(1));
  Audio_RequestUpdate();
}

// Used in preview/programme mode: what was on air becomes the new preset, so a second take brings
// it back. Layers, overlays, view numbers, pictures and clip state must change sides together.
void Channel_SwapPresetProgram(void) {
  UserSetting* u = GetUserSetting();
  ViewSetting* v = GetViewSetting();
  for (int n = 0; n < 4; ++n) std::swap(u->pgmLayer[n], v->pstLayer[n]);
  std::swap(u->currentView, u->lastView);
  std::swap(u->pgmOverlay, v->pstOverlay);
  Media_SwapChannels();
  Bkg_SwapClipState();
}

void Channel_CopyPresetToProgram(void) {
  UserSetting* u = GetUserSetting();
  const ViewSetting* v = GetViewSetting();
  // The size is that of the destination, so pstLayer must hold at least as many records of the
  // same layout.
  std::memcpy(u->pgmLayer, v->pstLayer, sizeof u->pgmLayer);
  u->pgmOverlay = v->pstOverlay;
  Media_SwapChannels();
  Bkg_CopyClipState();
}

void Channel_AfterTake(void) {
  if (previewProgramMode())
    Channel_SwapPresetProgram();
  else
    Channel_CopyPresetToProgram();
  View_StoreToUser();
  Multiview_DrawTally();
  // Read from the FPGA after the take, so the setting records the bank that is now on programme.
  GetUserSetting()->layerPageSwap = FPGA_IsBankAOnProgramme();
}
