// Audio-follow-video: the level watch and the view choice.
#include "vfa.h"

#include <cstdio>

#include "audio_mixer.h"
#include "channels.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "views.h"

namespace {

constexpr int kChannels = 11;
// Audio channel to the FPGA page whose level register it reads.
constexpr uint8_t kChannelPage[kChannels] = {1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7};
constexpr uint32_t kTakeGapMs = 10;

// kWaiting, kOneActive and kSeveralActive take samples; the two select states act once on the next
// step, and kHold pauses sampling after a switch.
enum State { kStart, kWaiting, kOneActive, kSeveralActive, kSelectInput, kSelectCommon, kHold };

struct Active {
  int input;
  uint8_t level;
};

State g_state = kStart;
uint32_t g_tick = 0;
// Nominal time: each sample adds kVfaStepMs, however late it ran.
uint32_t g_accumulatedMs = 0;
int g_activeCount = 0;  // of the last sample
long g_oneActiveCount = 0;
Active g_active[kVfaInputs];  // of the last sample that found any (not cleared)
int g_currentView = -1;

UserSetting& user() { return *GetUserSetting(); }

bool inputOk(int input) { return input >= 0 && input < kVfaInputs; }

// Lists the active inputs in ascending order, so g_active[0] is the lowest-numbered one. A silent
// sample leaves the old entries for kSelectInput to use.
void sample() {
  g_tick = GetSysTick();
  g_accumulatedMs += kVfaStepMs;
  g_activeCount = 0;
  for (int i = 0; i < kVfaInputs; ++i) {
    uint8_t level = 0;
    if (Vfa_InputActive(i, &level)) g_active[g_activeCount++] = Active{i, level};
  }
  if (g_activeCount == 0) return;
  printf("vfa valid_ch_count=%d\r\n", g_activeCount);
  for (int k = 0; k < g_activeCount; ++k)
    printf("valid_input[%d]=[%d],audio_db=%d\r\n", k, g_active[k].input, g_active[k].level);
}

// Starts a new window. Plain assignments to g_state elsewhere keep the running time and count.
void enter(State state) {
  g_state = state;
  g_oneActiveCount = 0;
  g_accumulatedMs = 0;
}

void select(int view) {
  // The view is already on: no reload, no take and no hold, sampling just resumes.
  if (view == g_currentView) {
    g_state = kWaiting;
    return;
  }
  g_currentView = view;
  Vfa_SelectView(view);
  g_state = kHold;
}

void waiting() {
  sample();
  if (g_activeCount == 1) return enter(kOneActive);
  if (g_activeCount >= 2) return enter(kSeveralActive);
  // Only silence gets this far, as any active input has left through enter, which clears the time.
  if (g_accumulatedMs < Vfa_GetTime(1)) return;
  printf("switch VFA_SILENCE_VIEW view=%d,curview=%d\r\n", user().vfaSilenceView, g_currentView);
  g_accumulatedMs = 0;
  if (user().vfaSilenceSwitchOn && user().vfaSilenceView != g_currentView) {
    g_currentView = user().vfaSilenceView;
    Vfa_SelectView(g_currentView);
  }
}

void oneActive() {
  sample();
  if (g_activeCount >= 2) {
    // The window keeps running across this change, so an input count wavering between one and two
    // cannot put off the decision.
    g_state = kSeveralActive;
    return;
  }
  if (g_activeCount == 1) ++g_oneActiveCount;
  // With 300 ms and 30 ms steps the tenth sample decides; one active sample among them is enough.
  if (g_accumulatedMs < Vfa_GetTime(0)) return;
  printf("state 2 afv valid_count=%ld\r\n", g_oneActiveCount);
  // The argument is evaluated before enter clears the count.
  enter(g_oneActiveCount == 0 ? kWaiting : kSelectInput);
}

void severalActive() {
  sample();
  if (g_activeCount < 2) {
    g_state = kOneActive;
    return;
  }
  if (g_accumulatedMs < Vfa_GetTime(0)) return;
  printf("state 3 afv valid_count=%d\r\n", g_activeCount);
  enter(kSelectCommon);
}

}  // namespace

bool Vfa_InputActive(int input, uint8_t* level) {
  if (!inputOk(input) || !Vfa_IsInputEnabled(input)) return false;
  // A channel beyond the page map names no level register: never active.
  const uint8_t channel = Vfa_GetInputChannel(input);
  if (channel >= kChannels) return false;
  const uint32_t word = Audio_GetLevel(kChannelPage[channel]);
  // Example: word 0x00280014 holds 20 and 40, so the level is 20; a threshold of 30 makes the
  // input active, one of 20 does not.
  const uint8_t a = uint8_t(word), b = uint8_t(word >> 16);
  *level = a < b ? a : b;
  return *level < Vfa_GetInputThreshold(input);
}

void Vfa_Task(void) {
  if (!user().vfaOn) return;
  // The sampling states share one 30 ms pace; the others do their own timing or act at once.
  if (g_state == kWaiting || g_state == kOneActive || g_state == kSeveralActive) {
    if (!isSysTickTimeout(g_tick, kVfaStepMs)) return;
  }
  switch (g_state) {
    case kStart:
      // g_tick is still 0 here, so the delay counts from tick 0; switching the function on later
      // than that starts without a wait.
      if (!isSysTickTimeout(g_tick, kVfaStartMs)) return;
      g_state = kWaiting;
      g_tick = GetSysTick();
      return;
    case kWaiting:
      return waiting();
    case kOneActive:
      return oneActive();
    case kSeveralActive:
      return severalActive();
    case kSelectInput:
      // The last sample may have been silent; g_active[0] still names the input heard before it.
      select(Vfa_GetInputView(g_active[0].input));
      g_tick = GetSysTick();
      return;
    case kSelectCommon:
      if (user().vfaCommonSwitchOn) {
        printf("55555 switch common view=%d,cur_vie%d\r\n", user().vfaCommonView, g_currentView);
        select(user().vfaCommonView);
      } else {
        g_state = kWaiting;
      }
      g_tick = GetSysTick();
      return;
    case kHold:
      if (!isSysTickTimeout(g_tick, Vfa_GetTime(1))) return;
      g_tick = GetSysTick();
      g_state = kWaiting;
      g_accumulatedMs = 0;
      return;
  }
}

void Vfa_SetCurrentView(int view) { g_currentView = view; }
int Vfa_GetCurrentView(void) { return g_currentView; }

void Vfa_SelectView(int view) {
  SendCmdToLocal(3, 0x68, 25, View_GetLast(), uint8_t(view), 1);
  // View_Load rather than View_LoadFromCommand, which would set g_currentView to -1 and make
  // select() load the same view again each time.
  View_Load(view);
  Take_ExecuteFast(1);
  systick_delayMs(kTakeGapMs);
  Take_ExecuteFast(0);
}

uint32_t Vfa_GetTime(int index) { return index >= 0 && index < 3 ? user().vfaTime[index] : 0; }
uint8_t Vfa_GetCommonView(void) { return user().vfaCommonView; }
void Vfa_SetCommonView(uint8_t view) { user().vfaCommonView = view; }
uint8_t Vfa_GetInputChannel(int input) { return inputOk(input) ? user().vfaInput[input].channel : 0; }
uint8_t Vfa_GetInputThreshold(int input) { return inputOk(input) ? user().vfaInput[input].threshold : 0; }
uint8_t Vfa_GetInputView(int input) { return inputOk(input) ? user().vfaInput[input].view : 0; }
uint8_t Vfa_IsInputEnabled(int input) { return inputOk(input) ? user().vfaInput[input].enabled : 0; }

void Vfa_ResetForTests(void) {
  g_state = kStart;
  g_tick = 0;
  g_accumulatedMs = 0;
  g_activeCount = 0;
  g_oneActiveCount = 0;
  g_currentView = -1;
  for (Active& a : g_active) a = Active{0, 0};
}
