// Weak stand-ins for entry points that other modules define; see core.h.
#include "pending/core.h"

#include "core/cmd_groups.h"
#include "core/cmd_reply.h"
#include "core/settings.h"

KV_PENDING uint8_t AudioEffect_GetBoardVersion(void) { return 0; }

KV_PENDING void Audio_PowerOnSetup(void) {}
KV_PENDING void Audio_PollTask(void) {}
// The getters answer from the live view's audio block, as the mixer does, so
// that the key LEDs follow what a command wrote there.
KV_PENDING uint8_t Audio_GetBusHdmi(uint8_t bus) { return bus < 3 ? GetViewSetting()->audio.outByte[bus] : 0; }
KV_PENDING uint8_t Audio_GetOn(uint8_t channel) {
  const AudioBlock& audio = GetViewSetting()->audio;
  if (channel < 9) return audio.channel[channel].on;
  return channel < 12 ? audio.output[channel - 9].on : 0;
}

KV_PENDING void Vfa_Task(void) {}
KV_PENDING void Vfa_SetCurrentView(int) {}
