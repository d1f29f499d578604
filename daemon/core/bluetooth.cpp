// The Bluetooth audio module's AT commands on serial port 2.
#include "bluetooth.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings.h"
#include "systick.h"
#include "timer.h"
#include "uart.h"

namespace {

constexpr int kAnswerMax = 1024;
constexpr int kAttempts = 2;

// One command buffer for every line; Uart_WriteLine appends CR LF in place.
char g_command[96];
char g_answer[kAnswerMax + 1];
uint8_t g_a2dpState = 0;

void sendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sendLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(g_command, sizeof g_command - 2, format, args);
  va_end(args);
  Uart_WriteLine(g_command);
}

// Sends a query and reads what came 10 ms later, asking once more when
// nothing did. The answer is in g_answer (empty without one).
const char* query(const char* command) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Uart_FlushBt(2);
    sendLine("%s", command);
    systick_delayMs(kBtAnswerWaitMs);
    const int n = Uart_ReadBt(reinterpret_cast<uint8_t*>(g_answer), kAnswerMax);
    g_answer[n > 0 ? n : 0] = '\0';
    if (n > 0) break;
  }
  return g_answer;
}

// The text after token in the last answer, or nullptr.
const char* after(const char* token) {
  const char* at = std::strstr(g_answer, token);
  return at ? at + std::strlen(token) : nullptr;
}

bool nameAllowed(const char* name) {
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// At most kBtNameMax characters of name into out (kBtNameMax + 1 bytes),
// zero-filled after them.
void copyName(char* out, const char* name) {
  std::memset(out, 0, kBtNameMax + 1);
  std::memcpy(out, name, strnlen(name, kBtNameMax));
}

static_assert(sizeof UserSetting::btName == kBtNameMax + 1, "the stored name and its end");
void storeName(const char* name) { copyName(GetUserSetting()->btName, name); }

void sendName(int flag) {
  const char* name = GetUserSetting()->btName;
  if (flag)
    sendLine("%s%s-,%d", "AT+NAME=", name, flag);
  else
    sendLine("%s%s,%d", "AT+NAME=", name, flag);
}

// The deferred half of a switch-off: whatever the wanted state is by then.
void sendPowerState(void) { sendLine("AT+BTEN=%d", GetUserSetting()->btPowerOn ? 1 : 0); }

}  // namespace

int Bt_ReadI2sConfig(void) {
  query("AT+I2SCFG");
  const char* value = after("+I2SCFG=");
  if (!value) return -1;
  const int config = std::atoi(value);
  printf("read audio bt i2s config=%d\r\n", config);
  return config;
}

void Bt_EnsureI2sConfig(void) {
  if (Bt_ReadI2sConfig() == kBtI2sConfig) return;
  sendLine("AT+I2SCFG=%d", kBtI2sConfig);
  systick_delayMs(kBtStepMs);
  Bt_Reboot();
}

int Bt_ReadName(char* out) {
  out[0] = '\0';
  query("AT+NAME");
  const char* name = after("+NAME=");
  if (!name) return 0;
  Uart_CopyText(out, name, kBtReadNameMax);
  out[kBtReadNameMax] = '\0';
  printf("read audio bt name=%s\r\n", out);
  return int(std::strlen(out));
}

int Bt_CompareName(const char* name) {
  char module[kBtReadNameMax + 1];
  Bt_ReadName(module);
  const int result = std::strcmp(module, name) != 0;
  printf("compare bt name buf=%s,usr=%s,result=%d\r\n", module, name, result);
  return result;
}

void Bt_PowerOn(void) {
  UserSetting* u = GetUserSetting();
  Bt_EnsureI2sConfig();
  systick_delayMs(kBtStepMs);
  if (Bt_CompareName(u->btName) != 0) {
    printf("power on set bt name=%s\r\n", u->btName);
    Bt_SetName(u->btName);
  }
  Bt_SetPower(u->btPowerOn != 0);
  Timer_Start(Bt_PollState, kBtStatePollDelayMs);
}

void Bt_SetPower(uint8_t on) {
  GetUserSetting()->btPowerOn = on;
  if (on) {
    Timer_Stop(sendPowerState);
    sendLine("AT+BTEN=1");
  } else {
    Bt_SendDisconnect();
    Timer_Start(sendPowerState, kBtPowerOffDelayMs);
  }
}

uint8_t Bt_GetPower(void) { return GetUserSetting()->btPowerOn; }

int Bt_SetName(const char* name) {
  if (!nameAllowed(name)) {
    printf("bt name refused: control character\r\n");
    return -1;
  }
  // The stored name may be the argument itself.
  char copy[kBtNameMax + 1];
  copyName(copy, name);
  storeName(copy);
  sendName(0);
  return 0;
}

void Bt_GetName(char* out) {
  const char* stored = GetUserSetting()->btName;
  printf("get Bt name=%s\r\n", stored);
  if (stored[0] != '\0') {
    copyName(out, stored);
  } else {
    Bt_ReadName(out);
  }
}

void Bt_Pair(uint8_t on) {
  Bt_SendDisconnect();
  systick_delayMs(kBtStepMs);
  sendLine("AT+PAIR=%d", on ? 1 : 0);
}

void Bt_Reboot(void) { sendLine("AT+REBOOT"); }

void Bt_SendDisconnect(void) { sendLine("AT+DSCA"); }

void Bt_FactoryReset() {
  sendLine("AT+RESTORE");
  systick_delayMs(kBtStepMs);
  Bt_EnsureI2sConfig();
  sendName(1);
  systick_delayMs(kBtRestoreNameMs);
  char name[kBtReadNameMax + 1];
  // A module that does not answer must not leave the device without a name
  // (an empty one would be sent at the next power-on).
  if (Bt_ReadName(name) > 0)
    storeName(name);
  else
    printf("bt module did not answer, name kept: %s\r\n", GetUserSetting()->btName);
}

void Bt_PollState(void) {
  query("AT+STAT");
  const char* state = after("+STAT=");
  if (!state) return;
  printf("BT STATE=%s\r\n", state);
  int n[kBtStateNumbers];
  if (std::sscanf(state, "%d,%d,%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7]) !=
      kBtStateNumbers)
    return;
  printf("+STAT=%d,%d,%d,%d,%d,%d,%d,%d", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
  Bt_SetA2dpState(uint8_t(n[4]));
}

void Bt_SetA2dpState(uint8_t state) {
  g_a2dpState = state;
  printf("BT A2DPSTAT=%d\r\n", state);
}

uint8_t Bt_GetA2dpState(void) { return g_a2dpState; }

void Bt_ResetForTests(void) {
  g_a2dpState = 0;
  Timer_Stop(sendPowerState);
  Timer_Stop(Bt_PollState);
}
