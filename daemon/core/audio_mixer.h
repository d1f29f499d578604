// The audio mixer of the FPGA: nine input channels (pages 1-9), three buses
// (pages 10-12) with their mix masks, the bus selectors of the six audio
// output types, the sources, delays and echoes of the two audio ports. Every
// setting lives in the live view's AudioBlock and is written to the registers
// from there; setters that a user changes arm the copy into UserSetting 200 ms
// later. Indexes outside a table are ignored (getters answer 0, a port's
// source 255). Main-loop thread only.
#pragma once
#include <cstdint>

constexpr int kAudioChannels = 9;
constexpr int kAudioBuses = 3;
constexpr int kAudioPorts = 2;
constexpr int kAudioOutputTypes = 6;
constexpr int kAudioMaxVolume = 100;
constexpr int kAudioMaxDelayMs = 340;
constexpr int kAudioMaxEchoMs = 1340;  // the last of the six taps still fits its 16 bits
constexpr uint32_t kAudioCopyDelayMs = 200;
constexpr uint32_t kAudioStartMs = 15000;  // buses silent until the first full update
constexpr uint32_t kAudioUpdateMs = 100;   // the poll task's update interval
constexpr uint8_t kAudioNoSource = 255;    // the source of a port that does not exist

// Register values.
uint32_t Audio_ChannelFactor(uint8_t volume, uint8_t on);  // 0-256
uint32_t Audio_BusFactor(uint16_t level, uint8_t on);      // 0-256, 50 -> 128
uint8_t Audio_BusOf(uint8_t type);                         // the bus output type t listens to
uint16_t Audio_GetBusMask(uint8_t bus);                    // mixMask with the HDMI inputs of its side
void Audio_ProgramBus(uint8_t type, uint16_t mask);        // selector of t, mask of its bus
void Audio_SetChannelFactor(uint8_t channel);              // the channel's factor into its page
void Audio_SetBusFactor(uint8_t bus);

// Channels 0-8; 9-11 are the levels and on flags of buses 0-2.
void Audio_SetVolume(uint8_t channel, uint16_t volume);  // clamped to 100
uint16_t Audio_GetVolume(uint8_t channel);
void Audio_SetOn(uint8_t channel, uint8_t flag);  // bit 0
uint8_t Audio_GetOn(uint8_t channel);
void Audio_ToggleBusOn(uint8_t bus);

// Buses 0-2.
void Audio_SetBusMix(uint8_t bus, uint16_t mask);  // then everything is applied again
uint16_t Audio_GetBusMix(uint8_t bus);             // bus mod 3
void Audio_ToggleMixBit(uint8_t bus, uint8_t bit);
void Audio_SetBusHdmi(uint8_t bus, uint8_t flag);  // sets or clears mix bits 0-3 too
uint8_t Audio_GetBusHdmi(uint8_t bus);
void Audio_ToggleBusHdmi(uint8_t bus);

// HDMI channels 0-3: their embedded audio follows the layers of each bus's
// side; takes effect at the poll task's next update.
void Audio_SetHdmiEmbed(uint8_t channel, uint8_t flag);
uint8_t Audio_GetHdmiEmbed(uint8_t channel);

// The bus the monitor output (type 2) listens to: 0, 1, or 2 (its own).
void Audio_SetMonitorSelect(uint8_t select);
uint8_t Audio_GetMonitorSelect(void);

// Ports 0-1: source 0-8, delay 0-340 ms, echo delay 1-1340 ms (0 or less: off).
void Audio_SetPortSource(uint8_t port, uint8_t source);
uint8_t Audio_GetPortSource(uint8_t port);
void Audio_SetAudioDelay(uint8_t port, int32_t ms);
int32_t Audio_GetAudioDelay(uint8_t port);
void Audio_SetEchoDelay(uint8_t port, int32_t ms);
int32_t Audio_GetEchoDelay(uint8_t port);

// Microphone gain presets of the effect board's channels 6-8: the index in use
// (0-4) and the preset it selects; channels 6 and 7 send it to the board.
void Audio_SetGainIndex(uint8_t channel, uint8_t index);
uint8_t Audio_GetGainIndex(uint8_t channel);  // a stored index above 4 reads 0
void Audio_SetGainPreset(uint8_t channel, uint32_t value);
uint32_t Audio_GetGainPreset(uint8_t channel);

// The volume bytes of channel records 9-11, stored only (i 0-2).
void Audio_SetSpareVolume(uint8_t index, uint8_t value);
uint8_t Audio_GetSpareVolume(uint8_t index);
// audioByte[0-2] of UserSetting.
void Audio_SetByte(uint8_t index, uint8_t value);
uint8_t Audio_GetByte(uint8_t index);

// Multiview level displays of pages 1-11 (page 5 never shown).
void Audio_SetChannelsFlag(int flag);
uint32_t Audio_GetLevel(int page);  // P_AUDIO_LEVEL: levels in bits 0-7 and 16-23

// Front-panel knobs 1-10 (ADC 0-1023) and the knob-4 selector (0 channel 3,
// 1 channel 4).
void Audio_SetKnob(uint8_t knob, uint16_t adc);
void Audio_SetKnob4Select(uint8_t bit);
uint8_t Audio_GetKnob4Select(void);

// Everything into the registers again, the bus masks following the layers.
void Audio_ApplyAll(void);
// The buses of output types 0 and 1 again, after a layer change.
void Audio_ReapplyLayerBuses(void);
// Asks the poll task for a full update at its next interval.
void Audio_RequestUpdate(void);
// Power-on: buses silent, channel factors, the Bluetooth module, the panel's
// key and knob state, ports, the effect board's microphone gains.
void Audio_PowerOnSetup(void);
// Periodic: 15 s after start the effect board's sync and the first full
// update, then a full update every 100 ms while one was requested.
void Audio_PollTask(void);
void Audio_ResetForTests(void);
