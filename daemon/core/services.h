// The main loop's periodic services: the fixed list of tasks run once per
// idle pass, the autosave of the settings records and the two count-up clocks
// of the multiview (0 recording, icon "REC"; 1 streaming, icon "ON AIR").
// Main-loop thread only.
#pragma once
#include <cstddef>
#include <cstdint>

void Service_Task(void);

// The user record saved when it differs from the autosave copy, at the
// UserPref interval (0: never), not within 15 s of power-on or 2 s of a panel
// event.
void AutoSave_Task(void);
// Copies live into copy (n bytes) where they differ; true when any did.
bool AutoSave_CompareAndCopy(const uint8_t* live, uint8_t* copy, size_t n);

// Run states: 0 stopped, 1 running, 2 and 18 blinking.
void Clock_SetState0(uint8_t state);
void Clock_SetState1(uint8_t state);
uint8_t GetTimerState0(void);
uint8_t GetTimerState1(void);
int Clock_GetValue0(int part);  // 0 hours, 1 minutes, 2 seconds, else 0
int Clock_GetValue1(int part);
// Steps both clocks on a 1000 ms grid from 5 s after power-on; a pass that
// comes late catches up the seconds it missed.
void Clock_Task(void);
// At start, before power-on: the clocks as a controld that ran before left
// them (the file on the RAM disk); the running ones count on from their
// first step the time since (Clock_Task).
void Clock_Restore(void);

void Services_ResetForTests(void);
void Clock_ResetForTests(void);
