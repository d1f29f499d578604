// Weak stand-ins for the audio operations of audio.h not yet built; the real
// definitions replace them at link time.
#include "pending/audio.h"

KV_PENDING void Audio_SetVolume(uint8_t, uint16_t) {}
KV_PENDING uint16_t Audio_GetVolume(uint8_t) { return 0; }
KV_PENDING void Audio_SetOn(uint8_t, uint8_t) {}
KV_PENDING void Audio_SetBusMix(uint8_t, uint16_t) {}
KV_PENDING uint16_t Audio_GetBusMix(uint8_t) { return 0; }
KV_PENDING void Audio_SetBusHdmi(uint8_t, uint8_t) {}
KV_PENDING void Audio_SetHdmiEmbed(uint8_t, uint8_t) {}
KV_PENDING uint8_t Audio_GetHdmiEmbed(uint8_t) { return 0; }
KV_PENDING void Audio_SetMonitorSelect(uint8_t) {}
KV_PENDING uint8_t Audio_GetMonitorSelect(void) { return 0; }
KV_PENDING void Audio_SetPortSource(uint8_t, uint8_t) {}
KV_PENDING uint8_t Audio_GetPortSource(uint8_t) { return 0; }
KV_PENDING void Audio_SetAudioDelay(uint8_t, int32_t) {}
KV_PENDING int32_t Audio_GetAudioDelay(uint8_t) { return 0; }
KV_PENDING void Audio_SetEchoDelay(uint8_t, int32_t) {}
KV_PENDING int32_t Audio_GetEchoDelay(uint8_t) { return 0; }
KV_PENDING void Audio_SetGainIndex(uint8_t, uint8_t) {}
KV_PENDING uint8_t Audio_GetGainIndex(uint8_t) { return 0; }
KV_PENDING void Audio_SetGainPreset(uint8_t, uint32_t) {}
KV_PENDING uint32_t Audio_GetGainPreset(uint8_t) { return 0; }
KV_PENDING void Audio_SetSpareVolume(uint8_t, uint8_t) {}
KV_PENDING uint8_t Audio_GetSpareVolume(uint8_t) { return 0; }
KV_PENDING void Audio_SetByte(uint8_t, uint8_t) {}
KV_PENDING uint8_t Audio_GetByte(uint8_t) { return 0; }
KV_PENDING uint32_t Audio_GetLevel(int) { return 0; }
KV_PENDING void Audio_SetKnob4Select(uint8_t) {}
KV_PENDING uint8_t Audio_GetKnob4Select(void) { return 0; }
KV_PENDING void Audio_ApplyAll(void) {}

KV_PENDING void AudioEffect_Sync(void) {}
// Answers 0 without writing to the buffer, which keeps what the caller had in it.
// AudioEffect_GetSetting does the same.
KV_PENDING int AudioEffect_ReadSetting(int, int, uint8_t*) { return 0; }
KV_PENDING int AudioEffect_GetSetting(int, int, uint8_t*) { return 0; }
// The data is not looked at, so the answer is 0 for any content and length.
KV_PENDING int AudioEffect_DiffSetting(int, int, const uint8_t*, int) { return 0; }
KV_PENDING void AudioBoard_SetMicFlag1(uint8_t, uint8_t) {}
KV_PENDING uint8_t AudioBoard_GetMicFlag1(uint8_t) { return 0; }
KV_PENDING void AudioBoard_SetMicFlag4(uint8_t, uint8_t) {}
KV_PENDING uint8_t AudioBoard_GetMicFlag4(uint8_t) { return 0; }
KV_PENDING void AudioBoard_SetMicGain(uint8_t, uint16_t) {}
KV_PENDING uint16_t AudioBoard_GetMicGain(uint8_t) { return 0; }
KV_PENDING void AudioBoard_SetFlag8(uint8_t) {}
KV_PENDING uint8_t AudioBoard_GetFlag8(void) { return 0; }
KV_PENDING void AudioBoard_SetLevelA(uint8_t, uint16_t) {}
KV_PENDING uint16_t AudioBoard_GetLevelA(uint8_t) { return 0; }
KV_PENDING void AudioBoard_SetLevelB(uint8_t, uint16_t) {}
KV_PENDING uint16_t AudioBoard_GetLevelB(uint8_t) { return 0; }
KV_PENDING void AudioBoard_SetLevels(uint8_t, uint32_t) {}
KV_PENDING uint32_t AudioBoard_GetLevels(uint8_t) { return 0; }
KV_PENDING uint8_t AudioBoard_ReadMainSwitch(void) { return 0; }
KV_PENDING void AudioFpga_SetReg(uint16_t, uint8_t) {}
KV_PENDING uint8_t AudioFpga_GetReg(uint16_t) { return 0; }

KV_PENDING void Bt_SetPower(uint8_t) {}
KV_PENDING uint8_t Bt_GetPower(void) { return 0; }
// Reports refusal, so a caller that checks the result does not take the name as stored.
KV_PENDING int Bt_SetName(const char*) { return -1; }
// Writes the terminator so that the caller gets a valid empty string and not an uninitialised
// buffer. The pointer must not be null.
KV_PENDING void Bt_GetName(char* out) { out[0] = '\0'; }
KV_PENDING void Bt_Pair(uint8_t) {}
KV_PENDING void Bt_Reboot(void) {}
KV_PENDING void Bt_SendDisconnect(void) {}
KV_PENDING uint8_t Bt_GetA2dpState(void) { return 0; }
KV_PENDING void Bt_EnsureI2sConfig(void) {}
KV_PENDING void Bt_PollState(void) {}

// The view number is dropped: nothing is notified or loaded.
KV_PENDING void Vfa_SelectView(int) {}
