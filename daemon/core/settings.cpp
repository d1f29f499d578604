// Live settings records, their load-check-reset at start-up and their saves.
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file.h"
#include "audio_board.h"
#include "systick.h"

namespace {

UserSetting* g_user = nullptr;
UserSetting* g_userCopy = nullptr;  // what the autosave last wrote
ViewSetting* g_liveView = nullptr;
ViewSetting* g_viewBuffer = nullptr;
AudioBoardSetting* g_audioBoard = nullptr;
UserPref g_pref;
DevInfo g_devInfo;

// A record whose last write failed: the failure is printed once, and the
// periodic retry writes it again until it reaches the disk.
struct SaveState {
  bool failing = false;
};
SaveState g_prefSave, g_userSave, g_boardSave;
uint32_t g_lastRetry = 0;
constexpr uint32_t kRetryMs = 2000;

int saveTracked(SaveState& state, const char* name, const void* data, uint32_t size) {
  const int ok = File_Save(name, data, size, !state.failing);
  if (ok && state.failing) std::printf("write file %s ok again\r\n", name);
  state.failing = !ok;
  if (!ok) g_lastRetry = GetSysTick();
  return ok;
}

template <typename T>
void allocZeroed(T*& record) {
  if (!record) record = static_cast<T*>(std::calloc(1, sizeof(T)));
}

void slotName(int n, char* out, size_t size) { std::snprintf(out, size, "save%d.sav", n); }

bool userMagicOk(const UserSetting* u) { return u->headMagic == kHeadMagic && u->tailMagic == kTailMagic; }
bool boardMagicOk(const AudioBoardSetting* a) { return a->headMagic == kHeadMagic && a->tailMagic == kTailMagic; }

}  // namespace

UserSetting* GetUserSetting() { return g_user; }
ViewSetting* GetViewFileBuffer() { return g_viewBuffer; }
AudioBoardSetting* GetAudioBoardSetting() { return g_audioBoard; }
UserPref* GetUserPref() { return &g_pref; }
DevInfo* GetDevInfo() { return &g_devInfo; }
uint16_t GetOutputWidth() { return g_user->outputTiming[0].hActive; }
uint16_t GetOutputHeight() { return g_user->outputTiming[0].vActive; }

ViewSetting* GetViewSetting() {
  if (g_liveView->validity != kViewValid) ViewSetting_FromUser();
  return g_liveView;
}

void Settings_Alloc() {
  allocZeroed(g_viewBuffer);
  allocZeroed(g_userCopy);
  allocZeroed(g_liveView);
  allocZeroed(g_user);
  allocZeroed(g_audioBoard);
}

void Settings_ResetForTests() {
  Settings_Alloc();
  std::memset(g_viewBuffer, 0, sizeof *g_viewBuffer);
  std::memset(g_userCopy, 0, sizeof *g_userCopy);
  std::memset(g_liveView, 0, sizeof *g_liveView);
  std::memset(g_user, 0, sizeof *g_user);
  std::memset(g_audioBoard, 0, sizeof *g_audioBoard);
  std::memset(&g_pref, 0, sizeof g_pref);
  std::memset(&g_devInfo, 0, sizeof g_devInfo);
  g_prefSave = g_userSave = g_boardSave = SaveState{};
  g_lastRetry = 0;
}

void Settings_Init() {
  Settings_Alloc();
  UserPref_Init();
  DevInfo_Init();
  UserSetting_Init(0);
  AudioBoardSetting_Init();
}

// --- UserPref ---------------------------------------------------------------

int UserPref_Load() { return File_Load("UserPref.sav", &g_pref, sizeof g_pref); }
int UserPref_Save() { return saveTracked(g_prefSave, "UserPref.sav", &g_pref, sizeof g_pref); }

void UserPref_Init() {
  // Only the id guards this record: a cut-off file with a good id would leave
  // the address settings and the autosave interval at zero.
  const bool whole = UserPref_Load() == int(sizeof g_pref);
  if (whole && g_pref.id == kUserPrefId) return;
  std::printf("UserPref ID = 0x%x\r\n", (unsigned)g_pref.id);
  UserPref_SetDefaults();
  std::printf("reset userPref\r\n");
  UserPref_Save();
}

uint8_t UserPref_GetPrefByte4() { return g_pref.prefByte4; }

void UserPref_SetPrefByte4(uint8_t value) {
  g_pref.prefByte4 = value;
  UserPref_Save();
}

// --- DevInfo ----------------------------------------------------------------

int DevInfo_Load() { return File_Load("DevInfo.sav", &g_devInfo, sizeof g_devInfo); }
int DevInfo_Save() { return File_Save("DevInfo.sav", &g_devInfo, sizeof g_devInfo); }

void DevInfo_SetDefaults() {
  g_devInfo.id = kDevInfoId;
  g_devInfo.version = kDevInfoVersion;
  g_devInfo.byte8 = 0;
}

// The defaults stay in memory only: the file is not written back.
void DevInfo_Init() {
  DevInfo_Load();
  if (g_devInfo.id == kDevInfoId && g_devInfo.version == kDevInfoVersion) return;
  systick_delayMs(30);
  std::printf("Device ID = 0x%x\r\n", (unsigned)g_devInfo.id);
  DevInfo_SetDefaults();
  std::printf("reset Device info\r\n");
}

// --- AudioBoardSetting --------------------------------------------------------

int AudioBoardSetting_Load() { return File_Load("AudioBoardSetting.sav", g_audioBoard, sizeof *g_audioBoard); }

int AudioBoardSetting_Save() {
  int ok = saveTracked(g_boardSave, "AudioBoardSetting.sav", g_audioBoard, sizeof *g_audioBoard);
  // The autosave cleared the changed mark before calling; a failed write must
  // leave it set so that the next pass tries again.
  if (!ok) AudioBoard_SetChanged(1);
  return ok;
}

int AudioBoardSetting_Store() { return AudioBoardSetting_Save(); }

void AudioBoardSetting_Reset() {
  g_audioBoard->headMagic = kHeadMagic;
  g_audioBoard->tailMagic = kTailMagic;
  ResetAudioBoardSetting();
  AudioBoardSetting_Save();
}

void AudioBoardSetting_Init() {
  AudioBoardSetting_Load();
  if (boardMagicOk(g_audioBoard)) return;
  AudioBoardSetting_Load();
  if (boardMagicOk(g_audioBoard)) return;
  std::printf("reset audio board setting save\r\n");
  AudioBoardSetting_Reset();
}

// --- UserSetting --------------------------------------------------------------

int UserSetting_LoadSlot(int n) {
  char name[32];
  slotName(n, name, sizeof name);
  return File_Load(name, g_user, sizeof *g_user);
}

int UserSetting_SaveSlot(int n) {
  char name[32];
  slotName(n, name, sizeof name);
  if (n != 0) return File_Save(name, g_user, sizeof *g_user);
  return saveTracked(g_userSave, name, g_user, sizeof *g_user);
}

int UserSetting_Save(int n) {
  int ok = UserSetting_SaveSlot(n);
  std::memcpy(g_userCopy, g_user, sizeof *g_user);
  // The autosave compares the live record with this copy from byte 4 on; after
  // a failed write the copy must differ so that the next pass writes again.
  if (!ok) g_userCopy->tailMagic = ~g_user->tailMagic;
  return ok;
}

void UserSetting_Init(int n) {
  UserSetting_LoadSlot(n);
  if (!userMagicOk(g_user)) {
    UserSetting_LoadSlot(n);
    if (!userMagicOk(g_user)) {
      char name[32];
      slotName(n, name, sizeof name);
      std::printf("reset user save\r\n");
      UserSetting_SetDefaults();
      std::printf("save %s\n", name);
      UserSetting_SaveSlot(n);
    }
  }
  std::memcpy(g_userCopy, g_user, sizeof *g_user);
}

bool Settings_HasFailedSave() { return g_prefSave.failing || g_userSave.failing || g_boardSave.failing; }

void Settings_RetryFailedSaves() {
  if (!Settings_HasFailedSave() || !isSysTickTimeout(g_lastRetry, kRetryMs)) return;
  g_lastRetry = GetSysTick();
  if (g_prefSave.failing) UserPref_Save();
  if (g_userSave.failing) UserSetting_Save(0);
  if (g_boardSave.failing) AudioBoardSetting_Save();
}

UserSetting* UserSetting_GetCopy() {
  if (g_userCopy->headMagic != kHeadMagic) std::memcpy(g_userCopy, g_user, sizeof *g_user);
  return g_userCopy;
}

// --- Views between the live view and UserSetting -------------------------------

void ViewSetting_FromUser() {
  std::memcpy(g_liveView, &g_user->view, sizeof *g_liveView);
  g_liveView->validity = kViewValid;
}

void View_StoreToUser() { std::memcpy(&g_user->view, g_liveView, sizeof g_user->view); }

void AudioSetting_CopyViewToUser() { std::memcpy(&g_user->view.audio, &g_liveView->audio, sizeof(AudioBlock)); }

void Overlay_StoreToUser() { std::memcpy(&g_user->view.pstOverlay, &g_liveView->pstOverlay, sizeof(OverlayBlock)); }
