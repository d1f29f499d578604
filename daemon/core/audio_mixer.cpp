// The audio mixer's settings: channels, buses, ports, gain presets, knobs.
#include "audio_mixer.h"

#include <cstdio>

#include "audio_board.h"
#include "fpga_link.h"
#include "fpga_regs.h"
#include "settings.h"
#include "timer.h"

namespace {

constexpr int kChannelRecords = 12;  // 9 channels, then the spare volume bytes
constexpr int kSpareVolumes = 3;
constexpr int kAudioBytes = 3;
constexpr int kGainPresets = 5;
constexpr int kFirstMicChannel = 6;
constexpr uint32_t kMaxMicGain = 31;
constexpr int kSamplesPerMs = 48;
constexpr int kEchoTaps = 6;
constexpr int kEchoTapStepSamples = 240;  // 5 ms between taps
// One gain for each tap, falling so that later repeats are quieter; the order must match the tap
// index used in Audio_SetEchoDelay.
constexpr uint32_t kEchoGains[kEchoTaps] = {153, 128, 102, 76, 51, 25};
constexpr int kLevelPages = 11;
constexpr int kHiddenLevelPage = 5;
constexpr uint16_t kKnobFullScale = 1024;
// Knob 1-10 to channel; knob 4 takes channel 3 or 4 by the selector, 9 and
// 10 are the levels of buses 0 and 1.
constexpr uint8_t kKnobChannels[10] = {0, 1, 2, 3, 6, 7, 8, 5, 9, 10};
constexpr uint8_t kKnob4 = 4;

// Kept in memory only, not in a settings record, so it starts at 0 until the panel or a command
// sets it.
uint8_t g_knob4Select = 0;

// The setters edit the view through this reference; the user record sees nothing until
// AudioSetting_CopyViewToUser runs.
AudioBlock& audio() { return GetViewSetting()->audio; }

int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

void armCopy() { Timer_Start(AudioSetting_CopyViewToUser, kAudioCopyDelayMs); }

void writeFactor(int page, uint32_t value) {
  FPGA_WriteReg(FpgaAddr(page, P_AUDIO_GAIN), value);
  printf("--%s--output=0x%x,Volume=%d\r\n", "Audio_SetChannelFactor", unsigned(page * 256), int(value));
}

// The gain preset in use: an index a damaged record holds above 4 would
// reach past the five presets, so it reads as preset 0.
uint8_t gainIndexOf(const AudioChannel& ch) { return ch.gainIndex < kGainPresets ? ch.gainIndex : 0; }

}  // namespace

// Multiplies before dividing to keep the precision, and truncates: 100 gives 256, 50 gives 128, 33
// gives 84. A channel that is off gives 0 whatever its volume.
uint32_t Audio_ChannelFactor(uint8_t volume, uint8_t on) { return uint32_t(volume) * (on ? 1 : 0) * 256 / 100; }

uint32_t Audio_BusFactor(uint16_t level, uint8_t on) {
  const uint32_t x = uint32_t(level) * (on ? 1 : 0);
  // The unsigned subtraction is reached only above 50, so it cannot wrap. For example, 75 gives
  // 128 + 64 = 192 and 100 gives 256.
  return x <= 50 ? x * 128 / 50 : 128 + (x - 50) * 128 / 50;
}

void Audio_SetChannelFactor(uint8_t channel) {
  if (channel >= kAudioChannels) return;
  const AudioChannel& ch = audio().channel[channel];
  writeFactor(channel + 1, Audio_ChannelFactor(ch.volume, ch.on));
}

void Audio_SetBusFactor(uint8_t bus) {
  if (bus >= kAudioBuses) return;
  const AudioOutput& out = audio().output[bus];
  writeFactor(bus + 10, Audio_BusFactor(out.level, out.on));
}

void Audio_SetVolume(uint8_t channel, uint16_t volume) {
  // Clamped while still 16 bits wide: 300 becomes 100, whereas narrowing it to a byte first would
  // give 44.
  const uint16_t v = volume > kAudioMaxVolume ? kAudioMaxVolume : volume;
  if (channel < kAudioChannels) {
    audio().channel[channel].volume = uint8_t(v);
    Audio_SetChannelFactor(channel);
  } else if (channel < kAudioChannels + kAudioBuses) {
    // Indexes 9-11 address the buses, so 10 sets the level of bus 1 and not the volume byte in
    // channel record 10, which belongs to Audio_SetSpareVolume.
    audio().output[channel - kAudioChannels].level = v;
    Audio_SetBusFactor(uint8_t(channel - kAudioChannels));
  } else {
    return;
  }
  armCopy();
}

uint16_t Audio_GetVolume(uint8_t channel) {
  if (channel < kAudioChannels) return audio().channel[channel].volume;
  if (channel < kAudioChannels + kAudioBuses) return audio().output[channel - kAudioChannels].level;
  return 0;
}

// The volume or level is left alone, so switching on again restores the old loudness. No copy is
// armed here; a caller that wants the change kept must see to it, as Audio_ToggleBusOn does.
void Audio_SetOn(uint8_t channel, uint8_t flag) {
  if (channel < kAudioChannels) {
    audio().channel[channel].on = flag & 1;
    Audio_SetChannelFactor(channel);
  } else if (channel < kAudioChannels + kAudioBuses) {
    audio().output[channel - kAudioChannels].on = flag & 1;
    Audio_SetBusFactor(uint8_t(channel - kAudioChannels));
  }
}

uint8_t Audio_GetOn(uint8_t channel) {
  if (channel < kAudioChannels) return audio().channel[channel].on;
  if (channel < kAudioChannels + kAudioBuses) return audio().output[channel - kAudioChannels].on;
  return 0;
}

void Audio_ToggleBusOn(uint8_t bus) {
  if (bus >= kAudioBuses) return;
  Audio_SetOn(uint8_t(bus + kAudioChannels), audio().output[bus].on ? 0 : 1);
  armCopy();
}

void Audio_SetHdmiEmbed(uint8_t channel, uint8_t flag) {
  if (channel >= 4) return;
  audio().channel[channel].hdmiEmbed = flag;
  // The bus masks are not rebuilt here; the poll task does that in its next full update.
  Audio_RequestUpdate();
}

uint8_t Audio_GetHdmiEmbed(uint8_t channel) { return channel < 4 ? audio().channel[channel].hdmiEmbed : 0; }

void Audio_SetPortSource(uint8_t port, uint8_t source) {
  // A source above 8 is dropped whole, leaving the port on its earlier source.
  if (port >= kAudioPorts || source >= kAudioChannels) return;
  audio().outputSource[port] = source;
  FPGA_SetAudioRouting(port, source);
}

uint8_t Audio_GetPortSource(uint8_t port) { return port < kAudioPorts ? audio().outputSource[port] : kAudioNoSource; }

void Audio_SetAudioDelay(uint8_t port, int32_t ms) {
  if (port >= kAudioPorts) return;
  const int32_t delay = clamp(ms, 0, kAudioMaxDelayMs);
  // Port delays are stored in channel records 0 and 1, but they belong to the ports and not to
  // those input channels.
  audio().channel[port].delayMs = delay;
  if (delay > 0) {
    // The length is written before the delay is enabled, so it never starts with the previous
    // length. At the limit, 340 ms makes 16320 samples.
    FPGA_SetAudioDelay(port, uint32_t(delay * kSamplesPerMs));
    FPGA_SetAudioDelayEnable(port, true);
  } else {
    FPGA_SetAudioDelayEnable(port, false);  // clears the echo too
  }
  printf("--%s--port=0x%x,delya=%d ms,value=%d\r\n", "Audio_SetAudioDelay", port, int(delay),
         int(delay * kSamplesPerMs));
  armCopy();
}

int32_t Audio_GetAudioDelay(uint8_t port) { return port < kAudioPorts ? audio().channel[port].delayMs : 0; }

void Audio_SetEchoDelay(uint8_t port, int32_t ms) {
  if (port >= kAudioPorts) return;
  // Beyond 1340 ms the last tap would wrap its 16 bits into a short echo.
  const int32_t delay = ms > kAudioMaxEchoMs ? kAudioMaxEchoMs : ms;
  // Only the upper end is limited: a negative value is stored as given, read back as such, and
  // means off.
  audio().channel[port].delayExtra = delay;
  if (delay <= 0) {
    FPGA_SetAudioMixEnable(port, false);  // clears the delay too
    return;
  }
  FPGA_SetAudioMixEnable(port, true);
  const int page = FpgaAudioPortPage(port);
  for (int i = 0; i < kEchoTaps; ++i) {
    // Tap 5 at 1340 ms needs 5 * 240 + 1340 * 48 = 65520 samples, just under 65536. Raising the
    // tap count, the step or the limit has to keep this sum within 16 bits.
    const uint32_t samples = uint32_t(i * kEchoTapStepSamples + delay * kSamplesPerMs);
    FPGA_WriteReg(FpgaAddr(page, P_AUDIO_ECHO + i), kEchoGains[i] << 16 | (samples & 0xFFFF));
  }
}

int32_t Audio_GetEchoDelay(uint8_t port) { return port < kAudioPorts ? audio().channel[port].delayExtra : 0; }

void Audio_SetGainIndex(uint8_t channel, uint8_t index) {
  if (channel >= kAudioChannels) return;
  audio().channel[channel].gainIndex = index < kGainPresets ? index : 0;
  // Storing the newly selected preset onto itself is what sends its gain to the board. For
  // channels 0-5 the call returns at once, so only the index changes.
  Audio_SetGainPreset(channel, Audio_GetGainPreset(channel));
}

uint8_t Audio_GetGainIndex(uint8_t channel) {
  return channel < kAudioChannels ? gainIndexOf(audio().channel[channel]) : 0;
}

void Audio_SetGainPreset(uint8_t channel, uint32_t value) {
  if (channel < kFirstMicChannel || channel >= kAudioChannels) return;
  AudioChannel& ch = audio().channel[channel];
  ch.gainPreset[gainIndexOf(ch)] = value;
  // The record keeps the full value while the board gets at most 31. Channel 8 has no microphone
  // on the board, so its preset is only stored.
  if (channel < kFirstMicChannel + 2)
    AudioBoard_SetMicGain(uint8_t(channel - kFirstMicChannel), uint16_t(value > kMaxMicGain ? kMaxMicGain : value));
}

uint32_t Audio_GetGainPreset(uint8_t channel) {
  if (channel >= kAudioChannels) return 0;
  const AudioChannel& ch = audio().channel[channel];
  return ch.gainPreset[gainIndexOf(ch)];
}

void Audio_SetSpareVolume(uint8_t index, uint8_t value) {
  // Index 0 is record 9. No register is written and no copy is armed.
  if (index < kSpareVolumes) audio().channel[kChannelRecords - kSpareVolumes + index].volume = value;
}

uint8_t Audio_GetSpareVolume(uint8_t index) {
  return index < kSpareVolumes ? audio().channel[kChannelRecords - kSpareVolumes + index].volume : 0;
}

void Audio_SetByte(uint8_t index, uint8_t value) {
  // Written straight to the user record, so the copy from the view plays no part here.
  if (index < kAudioBytes) GetUserSetting()->audioByte[index] = value;
}

uint8_t Audio_GetByte(uint8_t index) { return index < kAudioBytes ? GetUserSetting()->audioByte[index] : 0; }

void Audio_SetChannelsFlag(int flag) {
  // Only the low byte counts, so a flag of 256 means off.
  const uint32_t on = (flag & 0xFF) != 0 ? 1 : 0;
  for (int page = 1; page <= kLevelPages; ++page) FPGA_WriteReg(FpgaAddr(page, P_AUDIO_FLAG), on);
  // Must come after the loop, which has just set this page along with the others.
  FPGA_WriteReg(FpgaAddr(kHiddenLevelPage, P_AUDIO_FLAG), 0);
}

uint32_t Audio_GetLevel(int page) {
  if (page < 0 || page >= kFpgaPages) return 0;
  return FPGA_ReadReg(FpgaAddr(page, P_AUDIO_LEVEL));
}

void Audio_SetKnob(uint8_t knob, uint16_t adc) {
  if (knob < 1 || knob > 10) return;
  const uint8_t channel = knob == kKnob4 ? uint8_t(3 + g_knob4Select) : kKnobChannels[knob - 1];
  // Scaled to 0-99: a reading of 512 gives 50 and 1023 gives 99. Audio_SetVolume clamps anything
  // larger, writes the factor and arms the copy.
  Audio_SetVolume(channel, uint16_t(uint32_t(adc) * 100 / kKnobFullScale));
}

// Moves no volume by itself; the channel now selected changes only with the next reading of knob
// 4.
void Audio_SetKnob4Select(uint8_t bit) { g_knob4Select = bit & 1; }
uint8_t Audio_GetKnob4Select(void) { return g_knob4Select; }
