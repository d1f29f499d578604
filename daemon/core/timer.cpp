#include "timer.h"

#include <cstdio>

#include "systick.h"

namespace {

constexpr int kSlots = 32;

struct Slot {
  TimerCallback callback;  // null: free
  uint32_t start;
  uint32_t delay;
};

// Main-loop thread only: no lock.
Slot g_slots[kSlots];

}  // namespace

int Timer_Start(TimerCallback callback, uint32_t delay_ms) {
  if (!callback) return 0;
  int free_slot = -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].callback == callback) {
      g_slots[i].start = GetSysTick();
      g_slots[i].delay = delay_ms;
      return 1;
    }
    if (!g_slots[i].callback && free_slot < 0) free_slot = i;
  }
  if (free_slot < 0) {
    // A dropped call is a lost action (an output never re-enabled, a file never
    // closed): say so, once per refusal.
    printf("Timer_Start: table full, call dropped\r\n");
    return 0;
  }
  g_slots[free_slot] = {callback, GetSysTick(), delay_ms};
  return 1;
}

int Timer_Stop(TimerCallback callback) {
  for (Slot& slot : g_slots) {
    if (callback && slot.callback == callback) {
      slot.callback = nullptr;
      return 1;
    }
  }
  return 0;
}

void Timer_Task(void) {
  for (Slot& slot : g_slots) {
    if (slot.callback && isSysTickTimeout(slot.start, slot.delay)) {
      // Freed before the call, so the callback may re-arm itself.
      TimerCallback callback = slot.callback;
      slot.callback = nullptr;
      callback();
    }
  }
}
