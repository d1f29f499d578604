// Operations of the audio mixer, the audio effect board, the Bluetooth module
// and audio-follow-video that the command groups call. Until those modules
// land, the weak stand-ins in audio.cpp do nothing (getters answer 0); the
// real definitions win at link time. Audio_GetOn, Audio_GetBusHdmi,
// Audio_SetChannelsFlag and Bt_FactoryReset have their stand-ins in core.cpp,
// video.cpp and settings.cpp.
#pragma once
#include <cstdint>

// Audio mixer: channels 0-8 (9-11 the levels and on flags of buses 0-2),
// buses 0-2, HDMI channels 0-3, ports 0-1, gain channels 6-8, spare volumes
// and bytes 0-2, level pages 1-11.
void Audio_SetVolume(uint8_t channel, uint16_t volume);
uint16_t Audio_GetVolume(uint8_t channel);
void Audio_SetOn(uint8_t channel, uint8_t flag);
uint8_t Audio_GetOn(uint8_t channel);
void Audio_SetBusMix(uint8_t bus, uint16_t mask);
uint16_t Audio_GetBusMix(uint8_t bus);
void Audio_SetBusHdmi(uint8_t bus, uint8_t flag);
uint8_t Audio_GetBusHdmi(uint8_t bus);
void Audio_SetHdmiEmbed(uint8_t channel, uint8_t flag);
uint8_t Audio_GetHdmiEmbed(uint8_t channel);
void Audio_SetMonitorSelect(uint8_t select);
uint8_t Audio_GetMonitorSelect(void);
void Audio_SetPortSource(uint8_t port, uint8_t source);
uint8_t Audio_GetPortSource(uint8_t port);
void Audio_SetAudioDelay(uint8_t port, int32_t ms);
int32_t Audio_GetAudioDelay(uint8_t port);
void Audio_SetEchoDelay(uint8_t port, int32_t ms);
int32_t Audio_GetEchoDelay(uint8_t port);
void Audio_SetGainIndex(uint8_t channel, uint8_t index);
uint8_t Audio_GetGainIndex(uint8_t channel);
void Audio_SetGainPreset(uint8_t channel, uint32_t value);
uint32_t Audio_GetGainPreset(uint8_t channel);
void Audio_SetSpareVolume(uint8_t index, uint8_t value);
uint8_t Audio_GetSpareVolume(uint8_t index);
void Audio_SetByte(uint8_t index, uint8_t value);
uint8_t Audio_GetByte(uint8_t index);
void Audio_SetChannelsFlag(int flag);
uint32_t Audio_GetLevel(int page);
void Audio_SetKnob4Select(uint8_t bit);
uint8_t Audio_GetKnob4Select(void);
void Audio_ApplyAll(void);

// Audio effect board: microphones 0-1, effect stages 0-4 of channels 0-2.
void AudioEffect_Sync(void);
int AudioEffect_ReadSetting(int stage, int channel, uint8_t* out);
int AudioEffect_GetSetting(int stage, int channel, uint8_t* out);
int AudioEffect_DiffSetting(int stage, int channel, const uint8_t* data, int length);
void AudioBoard_SetMicFlag1(uint8_t mic, uint8_t value);
uint8_t AudioBoard_GetMicFlag1(uint8_t mic);
void AudioBoard_SetMicFlag4(uint8_t mic, uint8_t value);
uint8_t AudioBoard_GetMicFlag4(uint8_t mic);
void AudioBoard_SetMicGain(uint8_t mic, uint16_t gain);
uint16_t AudioBoard_GetMicGain(uint8_t mic);
void AudioBoard_SetFlag8(uint8_t value);
uint8_t AudioBoard_GetFlag8(void);
void AudioBoard_SetLevelA(uint8_t mic, uint16_t value);
uint16_t AudioBoard_GetLevelA(uint8_t mic);
void AudioBoard_SetLevelB(uint8_t mic, uint16_t value);
uint16_t AudioBoard_GetLevelB(uint8_t mic);
void AudioBoard_SetLevels(uint8_t mic, uint32_t value);
uint32_t AudioBoard_GetLevels(uint8_t mic);
uint8_t AudioBoard_ReadMainSwitch(void);
void AudioFpga_SetReg(uint16_t reg, uint8_t value);
uint8_t AudioFpga_GetReg(uint16_t reg);

// Bluetooth module.
void Bt_SetPower(uint8_t on);
uint8_t Bt_GetPower(void);
int Bt_SetName(const char* name);  // -1 when refused
void Bt_GetName(char* out);        // out holds 32 bytes
void Bt_Pair(uint8_t on);
void Bt_Reboot(void);
void Bt_SendDisconnect(void);
void Bt_FactoryReset();
uint8_t Bt_GetA2dpState(void);
void Bt_EnsureI2sConfig(void);
void Bt_PollState(void);

// Audio-follow-video: notifies, loads and takes view v.
void Vfa_SelectView(int view);
