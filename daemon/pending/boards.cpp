// Stand-ins for entry points built elsewhere (see boards.h); the real
// definitions replace them at link time.
#include "pending/boards.h"

#include <cstdio>

#include "core/channels.h"

KV_PENDING void Audio_SetKnob(uint8_t, uint16_t) {}
KV_PENDING void Audio_ToggleMixBit(uint8_t, uint8_t) {}
KV_PENDING void Audio_ToggleBusOn(uint8_t) {}
KV_PENDING void Audio_ToggleBusHdmi(uint8_t) {}

// The notice is what the clients see of the switch; the audio board module
// also keeps the state.
KV_PENDING void AudioBoard_ReportMainSwitch(uint8_t sw) {
  SendCmdToLocal(1, 0x81, 3, 0, sw, 0);
  printf("report MIC power main sw =%d\r\n", sw);
}
