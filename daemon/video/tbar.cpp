// The manual T-bar: the operator's bar sets a target position 0-1024 and the
// main loop ramps the FPGA's position toward it so that it arrives when the
// ramp time is over, however irregular the passes.
#include <cstdio>
#include <cstdlib>

#include "fpga_link.h"
#include "fpga_regs.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "timer.h"

namespace {

constexpr uint32_t kTaskPeriodMs = 5;
constexpr int kCutJumpAbove = 1020;
constexpr uint32_t kShortRampMs = 200;
constexpr uint32_t kLongRampFrom = 400;
constexpr uint32_t kStartWipeStep = 40;
constexpr uint32_t kFinishMs = 1500;
constexpr uint32_t kSettleMs = 50;
constexpr uint16_t kBackAtStartBelow = 50;
constexpr uint32_t kAudioAfterExitMs = 50;

struct TBarState {
  bool active = false;
  uint16_t target = 0;
  uint16_t current = 0;
  uint16_t remaining = 0;  // ms; 0 = no ramp
  uint32_t lastStep = 0;
  uint32_t lastRun = 0;
};
TBarState g_bar;

bool previewProgramMode() { return GetUserSetting()->workMode == 1; }
int effect() { return GetUserSetting()->transitionEffect; }

}  // namespace

void TBar_SetWipeSteps(uint32_t distance) {
  uint32_t g = Take_OutputRate() / 5;
  if (!g) g = 1;
  uint32_t w = GetOutputWidth(), h = GetOutputHeight();
  Take_EffectShape(effect(), &w, &h, false);
  FPGA_SetWipeStepH(int((distance * w / kTBarEnd + g - 1) / g));
  FPGA_SetWipeStepV(int((distance * h / kTBarEnd + g - 1) / g));
}

void TBar_SetTarget(int value) {
  // A ramp that starts from rest is timed from now: the time the bar stood
  // still is no part of it.
  if (!g_bar.remaining || g_bar.target == g_bar.current) g_bar.lastStep = GetSysTick();
  g_bar.target = uint16_t(value < 0 ? 0 : value > kTBarEnd ? kTBarEnd : value);
  const uint32_t d = uint32_t(std::abs(int(g_bar.target) - int(g_bar.current)));
  TBar_SetWipeSteps(d);
  g_bar.remaining = uint16_t(d < kLongRampFrom ? kShortRampMs : d / 2);
}

void TBar_ApplyPosition(int position) {
  g_bar.current = uint16_t(position);
  const int e = effect();
  if (e == kEffectCut || e == kEffectMix) {
    FPGA_SetTBarMix(uint32_t(position));
    return;
  }
  uint32_t w = GetOutputWidth(), h = GetOutputHeight();
  Take_EffectShape(e, &w, &h, true);
  FPGA_SetTBarWipe((uint32_t(position) * w + 1023) / 1024, (uint32_t(position) * h + 1023) / 1024);
}

void TBar_Start(int position) {
  const int e = effect();
  FPGA_SetEffect(uint32_t(e == kEffectCut ? kEffectMix : e));
  TBar_ApplyPosition(position);
  TBar_SetTarget(position);
  FPGA_SetWipeArea(0, 0, GetOutputWidth(), GetOutputHeight());
  FPGA_SetWipeStepH(kStartWipeStep);
  FPGA_SetWipeStepV(kStartWipeStep);
  FPGA_SetManualMode(true);
  g_bar.lastStep = g_bar.lastRun = GetSysTick();
}

int SetManualTakeStart(void) {
  printf("%s\r\n", "SetManualTakeStart");
  if (!previewProgramMode()) return 0;
  g_bar.active = true;
  TBar_Start(0);
  if (effect() == kEffectCut) systick_delayMs(kSettleMs);
  return 1;
}

void SetManualAlpha(int value) {
  printf("%s--value=%d\r\n", "SetManualAlpha", value);
  if (!previewProgramMode()) return;
  if (effect() != kEffectCut) {
    TBar_SetTarget(value);
    return;
  }
  if (value <= kCutJumpAbove) return;
  g_bar.target = uint16_t(value > kTBarEnd ? kTBarEnd : value);
  g_bar.remaining = 0;
  TBar_ApplyPosition(kTBarEnd);
}

int TBar_Task(void) {
  const uint32_t now = GetSysTick();
  if (!isSysTickTimeout(g_bar.lastRun, kTaskPeriodMs)) return 1;
  g_bar.lastRun = now;
  if (!g_bar.remaining) return 0;
  if (g_bar.target == g_bar.current) {
    g_bar.remaining = 0;
    TBar_ApplyPosition(g_bar.current);
    return 0;
  }
  uint32_t elapsed = now - g_bar.lastStep;
  if (elapsed > g_bar.remaining) elapsed = g_bar.remaining;
  const int step = (int(g_bar.target) - int(g_bar.current)) * int(elapsed) / int(g_bar.remaining);
  if (step) {
    g_bar.remaining = uint16_t(g_bar.remaining - elapsed);
    g_bar.lastStep = now;
    TBar_ApplyPosition(g_bar.current + step);
  }
  return 1;
}

void TBar_Finish(void) {
  const uint32_t start = GetSysTick();
  for (;;) {
    TBar_Task();
    if (!g_bar.remaining && (FPGA_ReadReg(FpgaAddr(kPageGlobal, G_TAKE_STATUS)) & kTBarFinishedMask)) {
      printf("exit tbar finished\r");
      break;
    }
    if (isSysTickTimeout(start, kFinishMs)) {
      printf("exit tbar time out\r");
      break;
    }
    systick_delayMs(1);
  }
  systick_delayMs(kSettleMs);
  FPGA_SetManualMode(false);
  systick_delayMs(kSettleMs);
  Take_RestoreRouting();
  Channel_AfterTake();
}

void TBar_Exit(void) {
  printf("FPGA EXIT T-BAR MODE\r");
  if (!previewProgramMode()) return;
  Timer_Stop(Audio_RequestUpdate);
  if (g_bar.active) {
    TBar_Finish();
    g_bar.active = false;
    // The bar went back to its start: the FPGA kept its banks, so the
    // exchange TBar_Finish made is undone. Without a bar in progress there is
    // nothing to undo, and an exchange would part the records from the pages.
    if (g_bar.target < kBackAtStartBelow) Channel_AfterTake();
  }
  Timer_Start(Audio_RequestUpdate, kAudioAfterExitMs);
}

uint16_t TBar_GetValue(void) { return g_bar.target; }
bool TBar_IsActive(void) { return g_bar.active; }
uint16_t TBar_GetPosition(void) { return g_bar.current; }
uint16_t TBar_GetRemaining(void) { return g_bar.remaining; }
void TBar_ResetForTests(void) { g_bar = TBarState{}; }
