// Audio-follow-video: with it on, the audio levels of up to nine inputs
// select views. One input carrying sound for the confirm time (300 ms) loads
// and takes its view, several load the common view, none for the hold time
// (2000 ms) the silence view; a switch is followed by a hold. A small state
// machine stepped by the periodic services; its settings live in
// UserSetting. Main-loop thread only.
#pragma once
#include <cstdint>

constexpr int kVfaInputs = 9;
constexpr uint32_t kVfaStepMs = 30;
constexpr uint32_t kVfaStartMs = 25000;

void Vfa_Task(void);
// The view the task last selected; -1 after a view was loaded by command, so
// that the next decision loads its view even when it is the same.
void Vfa_SetCurrentView(int view);
int Vfa_GetCurrentView(void);
// Notifies the view change (0x68 sub 25 to both local ports), loads view v
// and takes it.
void Vfa_SelectView(int view);

// Settings.
uint32_t Vfa_GetTime(int index);  // 0 confirm, 1 silence and hold, 2 stored only
uint8_t Vfa_GetCommonView(void);
void Vfa_SetCommonView(uint8_t view);
uint8_t Vfa_GetInputChannel(int input);
uint8_t Vfa_GetInputThreshold(int input);
uint8_t Vfa_GetInputView(int input);
uint8_t Vfa_IsInputEnabled(int input);
// An input carries sound: enabled, on a channel 0-10, and its level (the
// smaller of the two in its page's level register) below its threshold.
bool Vfa_InputActive(int input, uint8_t* level);

void Vfa_ResetForTests(void);
