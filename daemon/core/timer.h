// The deferred-call table: ask for a function to be called once, N ms later,
// from the main loop. A callback is its own key and holds at most one slot.
#pragma once
#include <cstdint>

typedef void (*TimerCallback)(void);

int Timer_Start(TimerCallback callback, uint32_t delay_ms);
int Timer_Stop(TimerCallback callback);
void Timer_Task(void);
