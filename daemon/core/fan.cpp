// Fan control from the processor temperature.
#include "fan.h"

#include <cstdio>

#include "devroot.h"
#include "power.h"
#include "settings.h"
#include "systick.h"

namespace {

constexpr uint32_t kTaskMs = 3000;
constexpr int kRampStep = 10;
constexpr int kFilterDegrees = 2;  // a change must exceed this to count
constexpr int kNoReadingLevel = 100;

struct TableEntry {
  int above;  // degrees
  int level;  // percent
};
constexpr TableEntry kTable[] = {{71, 100}, {68, 95}, {65, 88}, {62, 80}, {59, 72}, {56, 64}, {53, 58},
                                 {50, 54},  {46, 50}, {43, 46}, {40, 42}, {36, 35}, {30, 30}};

uint8_t g_level[2] = {0, 0};  // the percent last written, per fan index
int g_target = 0;
int g_filtered = 0;
bool g_haveReading = false;  // a temperature was read since start-up
uint32_t g_lastReading = 0;  // the last good reading, as Fan_ReadTemperature gives it
bool g_readFailing = false;
uint32_t g_lastTask = 0;
bool g_ran = false;

int levelOf(int degrees) {
  for (const TableEntry& e : kTable)
    if (e.above < degrees) return e.level;
  return kTable[sizeof kTable / sizeof kTable[0] - 1].level;
}

void writePwm(int value) {
  FILE* f = std::fopen(device_path(kFanPwmFile).c_str(), "w");
  if (!f) return;  // the fan keeps its last value; the next task writes again
  std::fprintf(f, "%d\n", value);
  std::fclose(f);
}

// Whole degrees of a new reading; false when the file gives none.
bool readMilliDegrees(int* milli) {
  FILE* f = std::fopen(device_path(kThermalFile).c_str(), "r");
  if (!f) return false;
  const bool ok = std::fscanf(f, "%d", milli) == 1;
  std::fclose(f);
  return ok;
}

// The level the temperature asks for. Without any reading the fan runs at
// full speed: a sensor that cannot be read must not leave it slow.
int automaticLevel() {
  const uint32_t reading = Fan_ReadTemperature();
  if (!g_haveReading) return kNoReadingLevel;
  const int degrees = int16_t(reading & 0xFFFF);
  if (degrees - g_filtered > kFilterDegrees || g_filtered - degrees > kFilterDegrees) g_filtered = degrees;
  return levelOf(g_filtered);
}

}  // namespace

void Fan_SetLevel(uint8_t fan, int percent) {
  if (fan > 1) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  writePwm((100 - percent) * 255 / 100);
  g_level[fan] = uint8_t(percent);
}

uint8_t Fan_GetLevel(uint8_t fan) { return fan > 1 ? 0 : g_level[fan]; }

void Fan_Off(void) { Fan_SetLevel(0, 0); }

void Fan_Start(int percent) {
  if (percent == g_target) return;
  g_target = percent;
  Fan_SetLevel(0, g_target);
}

uint8_t Fan_StepToPercent(uint8_t step) {
  static const uint8_t kPercent[5] = {0, 40, 60, 80, 100};
  return step > 4 ? 40 : kPercent[step];
}

uint8_t Fan_PercentToStep(uint8_t percent) {
  if (percent > 80) return 4;
  if (percent > 60) return 3;
  if (percent > 40) return 2;
  if (percent > 0) return 1;
  return 0;
}

uint32_t Fan_ReadTemperature(void) {
  int milli = 0;
  if (!readMilliDegrees(&milli)) {
    if (!g_readFailing) printf("Fan_ReadTemperature: %s cannot be read, keeping the last reading\r\n", kThermalFile);
    g_readFailing = true;
    return g_lastReading;
  }
  g_readFailing = false;
  g_haveReading = true;
  const int whole = milli / 1000, tenths = (milli % 1000) / 100;
  g_lastReading = uint32_t(uint16_t(whole)) | uint32_t(uint16_t(tenths)) << 16;
  return g_lastReading;
}

void Fan_Task(void) {
  if (g_ran && !isSysTickTimeout(g_lastTask, kTaskMs)) return;
  g_ran = true;
  g_lastTask = GetSysTick();
  if (!Power_IsOn()) {
    Fan_SetLevel(0, 0);
    return;
  }
  const UserSetting* u = GetUserSetting();
  if (u->fanMode) {
    if (u->fanLevel == g_level[0]) return;
    g_target = u->fanLevel;
    Fan_SetLevel(0, g_target);
    return;
  }
  const UserPref* pref = GetUserPref();
  const int wanted = pref->fanAuto ? automaticLevel() : Fan_StepToPercent(pref->fanStep);
  if (g_target < wanted) {
    g_target = g_target + kRampStep < wanted ? g_target + kRampStep : wanted;
  } else {
    if (wanted == g_level[0]) return;
    g_target = wanted;
  }
  Fan_SetLevel(0, g_target);
}

void Fan_ResetForTests(void) {
  g_level[0] = g_level[1] = 0;
  g_target = g_filtered = 0;
  g_haveReading = g_readFailing = g_ran = false;
  g_lastReading = 0;
  g_lastTask = 0;
}
