// The audio mixer's buses: which bus each output type listens to, the mix
// masks with the HDMI inputs that follow the layers, the full apply, the
// power-on set-up and the poll task.
#include <cstdio>

#include "audio_board.h"
#include "audio_mixer.h"
#include "bluetooth.h"
#include "board_link.h"
#include "fpga_link.h"
#include "fpga_regs.h"
#include "layers.h"
#include "settings.h"
#include "systick.h"
#include "timer.h"

namespace {

constexpr int kHdmiChannels = 4;
constexpr uint16_t kHdmiMixBits = 0x000F;
constexpr uint16_t kMixMask = 0x03FF;  // ten sources a bus
constexpr int kMixBitsPerBus = 10;
constexpr int kPresetBus = 0, kProgrammeBus = 1, kOwnBus = 2;
constexpr int kMonitorType = 2;
// Bit position of each output type's 2-bit bus selector in G_AUDIO_BUS.
constexpr uint8_t kSelectorShift[kAudioOutputTypes] = {2, 0, 8, 10, 4, 6};

enum class PollState { Start, WaitStart, Running };
PollState g_pollState = PollState::Start;
uint32_t g_pollTick = 0;
bool g_updateWanted = false;

AudioBlock& audio() { return GetViewSetting()->audio; }

void armCopy() { Timer_Start(AudioSetting_CopyViewToUser, kAudioCopyDelayMs); }

void writeSelector(uint8_t type) {
  FPGA_SetField(kPageGlobal, FpgaField{G_AUDIO_BUS, kSelectorShift[type], 2}, Audio_BusOf(type));
}

void writeMixField(int bus, uint16_t mask) {
  FPGA_SetField(kPageGlobal, FpgaField{G_AUDIO_MIX, uint8_t(kMixBitsPerBus * bus), kMixBitsPerBus}, mask & kMixMask);
}

// Buses 0 and 1 are programmed through their own output types, which always
// listen to them. Bus 2 is heard through the monitor type only while the
// monitor selects it; otherwise its mask goes into its own field alone, so
// that it never lands in the field of the bus the monitor listens to.
void reprogramBus(uint8_t bus) {
  if (bus != kOwnBus || Audio_BusOf(kMonitorType) == kOwnBus) return Audio_ProgramBus(bus, Audio_GetBusMask(bus));
  writeMixField(kOwnBus, Audio_GetBusMask(kOwnBus));
}

void applyPorts() {
  for (uint8_t port = 0; port < kAudioPorts; ++port) Audio_SetPortSource(port, audio().outputSource[port]);
  for (uint8_t port = 0; port < kAudioPorts; ++port) Audio_SetAudioDelay(port, audio().channel[port].delayMs);
}

// Whether input i is on layer 0 or 1 of a bus's side, and that layer is on.
bool inputShown(int bus, uint8_t input) {
  for (int layer = 0; layer < 2; ++layer) {
    const bool programme = bus == kProgrammeBus;
    const uint8_t source = programme ? PgmLayer_GetSource(layer) : PstLayer_GetSource(layer);
    const uint8_t on = programme ? PgmLayer_IsOn(layer) : PstLayer_IsOn(layer);
    if (on && source == input) return true;
  }
  return false;
}

}  // namespace

uint8_t Audio_BusOf(uint8_t type) {
  switch (type) {
    case 1:
    case 3:
    case 5:
      return kProgrammeBus;
    case kMonitorType: {
      const uint8_t select = GetUserSetting()->monitorSelect;
      return select == kOwnBus ? kOwnBus : select == kProgrammeBus ? kProgrammeBus : kPresetBus;
    }
    default:
      return kPresetBus;
  }
}

uint16_t Audio_GetBusMask(uint8_t bus) {
  if (bus >= kAudioBuses) return 0;
  const AudioBlock& a = audio();
  uint16_t mask = a.output[bus].mixMask;
  const uint8_t hdmiOn = a.outByte[bus];
  printf("Audio_Mix[%d]=0x%x_%d,hdmi_on_off=%d\r\n", bus, mask, mask, hdmiOn);
  if (bus == kPresetBus || bus == kProgrammeBus) {
    for (uint8_t i = 0; i < kHdmiChannels; ++i) {
      if (!a.channel[i].hdmiEmbed) continue;
      if (inputShown(bus, i))
        mask = uint16_t(mask | 1u << i);
      else
        mask = uint16_t(mask & ~(1u << i));
    }
  }
  if (!hdmiOn) mask = uint16_t(mask & ~kHdmiMixBits);
  printf("Audio_GetOutputSource[%d]=0x%x_%d\r\n", bus, mask, mask);
  return mask;
}

void Audio_ProgramBus(uint8_t type, uint16_t mask) {
  if (type >= kAudioOutputTypes) return;
  const uint8_t bus = Audio_BusOf(type);
  const uint32_t selectors = FPGA_ReadReg(FpgaAddr(kPageGlobal, G_AUDIO_BUS));
  printf("--%s--output111=%04x,Mix=0x%x_%d\r\n", "Audio_MixChannels", unsigned(selectors), mask, mask);
  writeSelector(type);
  writeMixField(bus, mask);
  printf("--%s--output222=%04x,Mix=0x%x_%d\r\n", "Audio_MixChannels",
         unsigned(FPGA_ReadReg(FpgaAddr(kPageGlobal, G_AUDIO_BUS))), mask & kMixMask, mask & kMixMask);
}

void Audio_SetBusMix(uint8_t bus, uint16_t mask) {
  if (bus >= kAudioBuses) return;
  audio().output[bus].mixMask = mask;
  Audio_ApplyAll();
}

uint16_t Audio_GetBusMix(uint8_t bus) { return audio().output[bus % kAudioBuses].mixMask; }

void Audio_ToggleMixBit(uint8_t bus, uint8_t bit) {
  if (bus >= kAudioBuses || bit >= 16) return;
  audio().output[bus].mixMask ^= uint16_t(1u << bit);
  reprogramBus(bus);
  armCopy();
}

void Audio_SetBusHdmi(uint8_t bus, uint8_t flag) {
  if (bus >= kAudioBuses) return;
  AudioBlock& a = audio();
  a.outByte[bus] = flag ? 1 : 0;
  if (flag)
    a.output[bus].mixMask |= kHdmiMixBits;
  else
    a.output[bus].mixMask &= uint16_t(~kHdmiMixBits);
  reprogramBus(bus);
  armCopy();
}

uint8_t Audio_GetBusHdmi(uint8_t bus) { return bus < kAudioBuses ? audio().outByte[bus] : 0; }

void Audio_ToggleBusHdmi(uint8_t bus) {
  if (bus < kAudioBuses) Audio_SetBusHdmi(bus, Audio_GetBusHdmi(bus) ? 0 : 1);
}

void Audio_SetMonitorSelect(uint8_t select) {
  GetUserSetting()->monitorSelect = select;
  printf("GetUserSetting()->MonitorSelect = %d \r\n", select);
  writeSelector(kMonitorType);
  if (select == kOwnBus) {
    Audio_ProgramBus(kMonitorType, Audio_GetBusMask(kOwnBus));
    Audio_SetBusFactor(kOwnBus);
  }
}

uint8_t Audio_GetMonitorSelect(void) { return GetUserSetting()->monitorSelect; }

void Audio_ApplyAll(void) {
  const uint16_t preset = Audio_GetBusMask(kPresetBus);
  const uint16_t programme = Audio_GetBusMask(kProgrammeBus);
  Audio_SetMonitorSelect(GetUserSetting()->monitorSelect);
  Audio_ProgramBus(0, preset);
  Audio_ProgramBus(1, programme);
  Audio_SetBusFactor(kPresetBus);
  Audio_SetBusFactor(kProgrammeBus);
  applyPorts();
}

void Audio_ReapplyLayerBuses(void) {
  Audio_ProgramBus(0, Audio_GetBusMask(kPresetBus));
  Audio_ProgramBus(1, Audio_GetBusMask(kProgrammeBus));
}

void Audio_RequestUpdate(void) { g_updateWanted = true; }

void Audio_PowerOnSetup(void) {
  for (uint8_t type = 0; type < kAudioOutputTypes; ++type) writeSelector(type);
  // Every bus starts silent; the poll task's first full update brings them
  // their masks and levels.
  for (uint8_t type = 0; type < kAudioBuses; ++type) {
    Audio_ProgramBus(type, 0);
    FPGA_WriteReg(FpgaAddr(type + 10, P_AUDIO_GAIN), 0);
  }
  for (uint8_t channel = 0; channel < kAudioChannels; ++channel) Audio_SetChannelFactor(channel);
  Bt_PowerOn();
  Board_SendCmd(0, 0x22, 0, 0, 0, 0);  // the panel reports its keys and knobs
  applyPorts();
  for (uint8_t channel = 6; channel < kAudioChannels; ++channel)
    Audio_SetGainPreset(channel, Audio_GetGainPreset(channel));
}

void Audio_PollTask(void) {
  switch (g_pollState) {
    case PollState::Start:
      g_pollTick = GetSysTick();
      g_pollState = PollState::WaitStart;
      return;
    case PollState::WaitStart:
      if (!isSysTickTimeout(g_pollTick, kAudioStartMs)) return;
      AudioEffect_Sync();
      g_pollTick = GetSysTick();
      g_updateWanted = true;
      g_pollState = PollState::Running;
      return;
    case PollState::Running:
      if (!isSysTickTimeout(g_pollTick, kAudioUpdateMs)) return;
      g_pollTick = GetSysTick();
      if (!g_updateWanted) return;
      g_updateWanted = false;
      Audio_ApplyAll();
      AudioSetting_CopyViewToUser();
      return;
  }
}

void Audio_ResetForTests(void) {
  g_pollState = PollState::Start;
  g_pollTick = 0;
  g_updateWanted = false;
  Audio_SetKnob4Select(0);
}
