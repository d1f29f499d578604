// The fan: PWM output and the processor temperature, both plain values in
// sysfs files. Every 3 s the fan task picks a level (a fixed override, a
// manual step or the temperature table); rising levels are approached in
// 10 % steps, falling ones applied at once; off while the device is off.
// Main-loop thread only.
#pragma once
#include <cstdint>

constexpr const char* kFanPwmFile = "/sys/class/hwmon/hwmon0/pwm1";
constexpr const char* kThermalFile = "/sys/class/thermal/thermal_zone0/temp";

// fan 0 or 1 (one output); percent clamped to 0-100, written as PWM
// (100 - percent) * 255 / 100.
void Fan_SetLevel(uint8_t fan, int percent);
uint8_t Fan_GetLevel(uint8_t fan);  // the percent last written; 0 above fan 1
void Fan_Off(void);
void Fan_Start(int percent);  // power-on: a new target is written at once
uint8_t Fan_StepToPercent(uint8_t step);
uint8_t Fan_PercentToStep(uint8_t percent);
// Whole degrees in the low 16 bits, tenths in the high 16 bits. A file that
// cannot be read keeps the last reading (0 before any).
uint32_t Fan_ReadTemperature(void);
void Fan_Task(void);
void Fan_ResetForTests(void);
