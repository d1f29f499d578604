// Takes (the preset channel brought to the programme output with a mix or a
// wipe, waiting for the FPGA, then the channel records exchanged or copied)
// and the manual T-bar. Main-loop thread only; a take blocks the caller for
// the whole transition.
#pragma once
#include <cstdint>

constexpr int kEffectCut = 4;  // takes in 1 ms; on the T-bar jumps to the end
constexpr int kEffectMix = 5;
constexpr int kTBarEnd = 1024;

int Take_Execute(int type);      // 0 take, 1 re-apply the preset, 3 take in 1 ms; 1 for these, else 0
int Take_ExecuteFast(int type);  // the same with a 5 ms transition
int TakePreviewToProgram(int type);
void Preset_Apply(int withMedia);
void Preset_Relay(void);
int checkFpgaLayerStable(void);
void Take_PrepareRouting(void);
void Take_RestoreRouting(void);
void Take_ProgramEffect(void);
void Take_Run(void);
void Channel_AfterTake(void);
void Channel_SwapPresetProgram(void);
void Channel_CopyPresetToProgram(void);

// Step computations. Shape of the output size by an effect; `position` for
// the T-bar position (effect 13 unshaped, effect 15 radius + 10).
void Take_EffectShape(int effect, uint32_t* w, uint32_t* h, bool position);
uint32_t Take_MixStep(uint32_t time_ms, uint32_t rate);  // clamped to 1-1023
uint32_t Take_OutputRate(void);                          // of the output format, at least 1

// The T-bar.
int SetManualTakeStart(void);
void SetManualAlpha(int value);
void TBar_Exit(void);
uint16_t TBar_GetValue(void);  // the target
bool TBar_IsActive(void);
int TBar_Task(void);  // every main-loop pass; 1 while it moved or was not due
void TBar_Start(int position);
void TBar_SetTarget(int value);
void TBar_SetWipeSteps(uint32_t distance);
void TBar_ApplyPosition(int position);
void TBar_Finish(void);
uint16_t TBar_GetPosition(void);   // the last position written
uint16_t TBar_GetRemaining(void);  // ms of the ramp left
void TBar_ResetForTests(void);
