// Power state, the power-on sequence and set-up, the factory reset and the
// board versions.
#include "power.h"

#include <cstdio>

#include "colour_stage.h"
#include "devroot.h"
#include "fan.h"
#include "hdmichip/gsv.h"
#include "key_leds.h"
#include "main_loop.h"
#include "multiview.h"
#include "out_format.h"
#include "outputs.h"
#include "audio_mixer.h"
#include "picture_layers.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "views.h"

namespace {

bool g_powered = false;
// Keeps Power_OnFor from measuring against a g_onTime left by an earlier power-on.
bool g_onTimeSet = false;  // the power-on time is valid
uint32_t g_onTime = 0;
int g_mainBoardVersion = 0;
int g_audioBoardVersion = 0;

void Power_OnSequence(void) {
  Fan_Start(0);
  ClockGen_Init(0);
  PowerOnSetup();
  // Never more than one monitor thread polls the chips: a later power-on
  // replaces the one an earlier one started.
  if (HdmiMonitor_IsRunning())
    HdmiMonitor_Restart();
  else
    HdmiMonitor_Start();
  // Taken at the end of the sequence, so the delays inside PowerOnSetup do not count towards
  // Power_OnFor.
  g_onTime = GetSysTick();
  g_onTimeSet = true;
}

// One character of a GPIO value file, or 0 when it cannot be opened.
bool readGpioDigit(const char* path, const char* name, char* digit) {
  FILE* f = std::fopen(device_path(path).c_str(), "r");
  if (!f) {
    printf("%s fail\r\n", name);
    return false;
  }
  // Kept as an int so that EOF stays distinct from a character. An empty file fails without a
  // message and leaves *digit untouched.
  const int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF) return false;
  *digit = char(c);
  return true;
}

}  // namespace

// g_powered is set only after the sequence, so Power_IsOn still answers false to code that runs
// during it.
void Power_On(void) {
  if (g_powered) return;
  g_onTimeSet = false;
  Power_OnSequence();
  g_powered = true;
  printf("Power ON %d\r\n", int(GetSysTick()));
}

int Power_Off(void) {
  if (!g_powered) return 0;
  g_powered = false;
  g_onTimeSet = false;
  printf("Power OFF\r\n");
  return 1;
}

bool Power_IsOn(void) { return g_powered; }

bool Power_OnFor(uint32_t ms) { return g_powered && g_onTimeSet && isSysTickTimeout(g_onTime, ms); }

void Power_ResetForTests(void) {
  g_powered = false;
  g_onTimeSet = false;
  g_onTime = 0;
  g_mainBoardVersion = g_audioBoardVersion = 0;
}

// Also runs on a device that is already on, so its steps must bear repeating. The delays add up to
// 1000 + 5 * 100 = 1500 ms.
void PowerOnSetup(void) {
  printf("PowerOnSetup\r\n");
  View_RefreshEmptyCache();
  KeyLeds_LoadAndSend();
  ColourStage_Init(0);
  Audio_PowerOnSetup();
  UserSetting* u = GetUserSetting();
  // Outputs 0 and 1 take their layers from the stored settings; 2 and 3 get fixed ones.
  Output1_SetLayer(u->output1Layer);
  Output0_SetLayer(u->output0Layer);
  Output3_SetLayer(2);
  Output2_SetLayer(1);
  OutFmt_Apply(0, u->outputTiming[0].formatIndex);
  systick_delayMs(1000);
  Media_ResetAll();
  // The take warm-up brings both banks of the mixer into the stored state.
  for (int type : {1, 0, 1, 0, 1}) {
    Take_ExecuteFast(type);
    systick_delayMs(100);
  }
  Multiview_Reset();
  ColourStage_Init(1);
}

// The order matters: the defaults go in first, so the format set here is the default one, and the
// flag is set before the save. PowerOnSetup comes last to apply the new values, and is called
// directly because Power_On returns at once on a powered device.
void FactoryReset(void) {
  UserPref_SetDefaults();
  UserPref_Save();
  UserSetting_SetDefaults();
  UserSetting* u = GetUserSetting();
  u->afterFactoryReset = 1;
  ViewSetting_DeleteAll();
  OutFmt_Set(u->outputTiming[0].formatIndex);
  UserSetting_Save(0);
  AudioBoardSetting_Reset();
  PowerOnSetup();
}

void checkBoardVersion(void) {
  char digit;
  if (!readGpioDigit("/sys/class/gpio/gpio40/value", "checkBoardVersion", &digit)) return;
  printf("checkBoardVersion value =%c\r\n", digit);
  // Turns the character into its number: '1' gives 1. After a failed read this is not reached and
  // the version keeps its value, 0 at start.
  SetMainBoardVersion(digit - '0');
}

void checkAudioBoardVersion(void) {
  char digit;
  if (!readGpioDigit("/sys/class/gpio/gpio39/value", "checkAudioBoardVersion", &digit)) return;
  printf("checkAudioBoardVersion value =%c\r\n", digit);
  SetAudioBoardVersion(digit - '0');
}

void SetMainBoardVersion(int version) {
  g_mainBoardVersion = version;
  printf("SetMainBoardVersion: %d\r\n", version);
}

void SetAudioBoardVersion(int version) {
  g_audioBoardVersion = version;
  printf("SetAudioBoardVersion: %d\r\n", version);
}

int GetMainBoardVersion(void) { return g_mainBoardVersion; }
int GetAudioBoardVersion(void) { return g_audioBoardVersion; }

void HdmiIn_RestartRxPort4(void) { Gsv_RestartRxPort(4); }
