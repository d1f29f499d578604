// The settings records of controld: the live records every module reads and
// writes in place, their files under "/usr/sddata/", defaults and views.
// Main-loop thread only.
#pragma once
#include <cstdint>

#include "settings_records.h"

// Live records (created by Settings_Init, never freed).
UserSetting* GetUserSetting();
ViewSetting* GetViewSetting();  // rebuilds the live view from UserSetting first when it is not valid
ViewSetting* GetViewFileBuffer();
AudioBoardSetting* GetAudioBoardSetting();
UserPref* GetUserPref();
DevInfo* GetDevInfo();
uint16_t GetOutputWidth();
uint16_t GetOutputHeight();

// Start-up: allocate the records, then load UserPref, DevInfo, slot 0 and the
// audio-board setting, resetting what is missing or damaged.
void Settings_Init();
void Settings_Alloc();
// Tests only: zero every record as at process start.
void Settings_ResetForTests();

int UserPref_Load();
int UserPref_Save();
void UserPref_SetDefaults();
void UserPref_Init();
uint8_t UserPref_GetPrefByte4();
void UserPref_SetPrefByte4(uint8_t value);  // stores and saves

int DevInfo_Load();
int DevInfo_Save();
void DevInfo_SetDefaults();
void DevInfo_Init();

int AudioBoardSetting_Load();
int AudioBoardSetting_Save();
int AudioBoardSetting_Store();
void AudioBoardSetting_Reset();
void AudioBoardSetting_Init();

int UserSetting_LoadSlot(int n);
int UserSetting_SaveSlot(int n);
void UserSetting_Init(int n);
int UserSetting_Save(int n);  // saves, then refreshes the autosave copy
void UserSetting_SetDefaults();
UserSetting* UserSetting_GetCopy();  // the autosave comparison copy

// Saves of UserPref, slot 0 and the audio-board setting that failed (disk
// full, read-only folder) stay pending: the periodic service calls the retry,
// which writes each such record again at most every 2000 ms until it succeeds.
// The failure is printed once per episode, the recovery once.
bool Settings_HasFailedSave();
void Settings_RetryFailedSaves();

// Default fillers; each refuses an index outside its range.
void UserSetting_SetInputTiming(int i, uint8_t format);   // i 0..15
void UserSetting_SetOutputTiming(int i, uint8_t format);  // i 0..4
void InputCfg_SetDefaults(int i);                         // i 0..4
void InputCfg_SetAdjustDefaults(int i);                   // i 0..4
void PgmLayer_SetDefaults(int i);                         // i 0..3
void InputAux_SetDefaults(int i);                         // i 0..4
void Audio_SetDefaults();
void Vfa_SetDefaults();
void MvLabel_SetDefaults();

// The view part of UserSetting and the live view.
void UserSetting_BuildViewPart();
void ViewSetting_FromUser();
void View_StoreToUser();
void AudioSetting_CopyViewToUser();
void Overlay_StoreToUser();

// View files "view%d.sav", n = 0..35, through the view file buffer.
constexpr int kViewCount = 36;
bool _LoadViewSetting_help(int n);
bool ViewSetting_Load(int n);
int ViewSetting_Save(int n);
void ViewSetting_MakeEmpty();
void ViewSetting_DeleteAll();
int ViewSetting_IsEmpty(int n);
uint8_t ViewSetting_GetUsedMask(int k);

// The factory test's scratch file "test_0.txt".
int TestFile_Write(const void* buffer, uint32_t length);
int TestFile_Read(void* buffer, uint32_t length);
int TestFile_WriteAt(const void* buffer, uint32_t offset, uint32_t length);
