// The Bluetooth audio module (an A2DP sink) on serial port 2, driven with AT
// command lines: its I2S configuration kept at 65, the device name of
// UserSetting, power, pairing, disconnect, reboot and factory restore, and its
// name and connection state read back. A query waits 10 ms for the answer and
// asks once more when nothing came. The port is polled on the main-loop
// thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kBtAnswerWaitMs = 10;
constexpr uint32_t kBtStepMs = 50;
constexpr uint32_t kBtRestoreNameMs = 100;
constexpr uint32_t kBtPowerOffDelayMs = 2000;
constexpr uint32_t kBtStatePollDelayMs = 3000;
constexpr int kBtI2sConfig = 65;
constexpr int kBtNameMax = 31;      // characters of the stored name
constexpr int kBtReadNameMax = 30;  // characters taken from the module's answer
constexpr int kBtStateNumbers = 8;

// Power-on: the I2S configuration, the stored name when the module's
// differs, the stored power state; the connection state 3 s later.
void Bt_PowerOn(void);
void Bt_EnsureI2sConfig(void);
int Bt_ReadI2sConfig(void);  // -1 without an answer
// 0 when the module's name equals name.
int Bt_CompareName(const char* name);

void Bt_SetPower(uint8_t on);  // off: disconnect now, switch off 2 s later
uint8_t Bt_GetPower(void);
// Stores the name (cut to 31 characters) and sends it. A name with a control
// character or DEL is refused (-1) and the stored name kept: such bytes would
// end the command line and start another.
int Bt_SetName(const char* name);
// The stored name, or the module's when none is stored; out holds 32 bytes.
void Bt_GetName(char* out);
int Bt_ReadName(char* out);  // the module's name (out: 31 bytes); its length, 0 without an answer
void Bt_Pair(uint8_t on);
void Bt_Reboot(void);
void Bt_SendDisconnect(void);
// Factory restore, then the I2S configuration and the stored name; the
// module's answer becomes the stored name (kept when it does not answer).
void Bt_FactoryReset();
// Reads the connection state; the fifth of its eight numbers is the A2DP state.
void Bt_PollState(void);
void Bt_SetA2dpState(uint8_t state);
uint8_t Bt_GetA2dpState(void);
void Bt_ResetForTests(void);
