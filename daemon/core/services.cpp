// The periodic services of the main loop and the autosave.
#include "services.h"

#include <cstring>

#include "audio_board.h"
#include "audio_mixer.h"
#include "fan.h"
#include "input_signal.h"
#include "key_leds.h"
#include "hdmichip/gsv.h"
#include "core/views.h"
#include "power.h"
#include "settings.h"
#include "systick.h"
#include "vfa.h"

namespace {

constexpr uint32_t kStartDelayMs = 15000;
constexpr size_t kCompareFrom = 4;  // the head magic word is not compared

enum class Phase { WaitPower, WaitStart, Running };
Phase g_phase = Phase::WaitPower;
uint32_t g_tick = 0;  // the start of the 15 s delay, then the last check

}  // namespace

void Service_Task(void) {
  Input_CheckSignalChange();
  AutoSave_Task();
  Audio_PollTask();
  KeyLed_SyncTask();
  Fan_Task();
  Clock_Task();
  Vfa_Task();
}

bool AutoSave_CompareAndCopy(const uint8_t* live, uint8_t* copy, size_t n) {
  // Copying the whole record when any byte differs leaves the copy exactly as
  // copying only the differing bytes would, at the cost of two library calls.
  if (std::memcmp(live, copy, n) == 0) return false;
  std::memcpy(copy, live, n);
  return true;
}

void AutoSave_Task(void) {
  // A save that failed earlier (a full disk, a read-only folder) is written
  // again until it succeeds, whether or not autosave is on.
  Settings_RetryFailedSaves();
  const uint16_t interval = GetUserPref()->autosaveIntervalMs;
  if (interval == 0) return;
  const bool on = Power_IsOn();
  switch (g_phase) {
    case Phase::WaitPower:
      if (on) {
        g_tick = GetSysTick();
        g_phase = Phase::WaitStart;
      }
      return;
    case Phase::WaitStart:
      if (!on) {
        g_phase = Phase::WaitPower;
      } else if (isSysTickTimeout(g_tick, kStartDelayMs)) {
        g_tick = GetSysTick();
        g_phase = Phase::Running;
      }
      return;
    case Phase::Running:
      break;
  }
  if (!on) {
    g_phase = Phase::WaitPower;
    return;
  }
  if (PanelKey_IsQuiet()) return;
  if (!isSysTickTimeout(g_tick, interval)) return;
  const uint8_t* live = reinterpret_cast<const uint8_t*>(GetUserSetting());
  uint8_t* copy = reinterpret_cast<uint8_t*>(UserSetting_GetCopy());
  if (AutoSave_CompareAndCopy(live + kCompareFrom, copy + kCompareFrom, sizeof(UserSetting) - kCompareFrom))
    UserSetting_Save(0);
  g_tick = GetSysTick();
  if (AudioBoard_IsChanged()) {
    AudioBoard_SetChanged(0);
    AudioBoardSetting_Store();
  }
}

void Services_ResetForTests(void) {
  g_phase = Phase::WaitPower;
  g_tick = 0;
}
