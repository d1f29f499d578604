// Members of the audio mixer screen: volumes, mix masks, AFV, the output
// devices' switches, bar 4, the delay lines and the level meters.
#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

// Its place among the arguments varies: last in setAudioVolumn, setAudioMixChannel and
// setAudioOnOff, first in the other calls that take several.
constexpr int kTimeoutMs = 3000;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

}  // namespace

void CUiAudioSet_VESK_Desktop::setAudioVolumn(int channel, int value) {
  call("setAudioVolumn", {channel, value});
  // The call above records the value as asked; the switcher is sent the bounded one, so 130 goes
  // out as 100.
  vesk().setAudioVolumn(channel, qBound(0, value, 100), kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::setAudioMixChannel(int mix, int mask, int mask2) {
  call("setAudioMixChannel", {mix, mask, mask2});
  // Only the low eight bits of each mask are sent: 0x1FF goes out as 0xFF.
  vesk().setAudioMixChannel(mix, mask & 0xFF, mask2 & 0xFF, kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::setAFVOnoff(int channel, bool on) {
  call("setAFVOnoff", {channel, on});
  vesk().setAFVOnoff(kTimeoutMs, channel, on ? 1 : 0);
}

void CUiAudioSet_VESK_Desktop::setAudioOnOff(int channel, int on) {
  call("setAudioOnOff", {channel, on});
  vesk().setAudioOnOff(channel, on ? 1 : 0, kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::setAudioBarType(int type) {
  call("setAudioBarType", {type});
  vesk().setAudioBarType(kTimeoutMs, type ? 1 : 0);
}

void CUiAudioSet_VESK_Desktop::setAudioDelay(int line, int ms) {
  call("setAudioDelay", {line, ms});
  // Bounded to 0-300 ms, so 500 goes out as 300.
  vesk().setAudioDelay(kTimeoutMs, line, qBound(0, ms, 300));
}

void CUiAudioSet_VESK_Desktop::getAudioDelayChannel(int line) {
  call("getAudioDelayChannel", {line});
  vesk().getAudioDelayChannel(kTimeoutMs, line);
}

void CUiAudioSet_VESK_Desktop::setAudioDelayChannel(int line, int channel) {
  call("setAudioDelayChannel", {line, channel});
  vesk().setAudioDelayChannel(kTimeoutMs, line, channel);
}

void CUiAudioSet_VESK_Desktop::getVolumeActive() {
  call("getVolumeActive");
  vesk().getAudioActive(kTimeoutMs);
}

QVariantMap CUiAudioSet_VESK_Desktop::getSelPageAndType() {
  // Answered from the stored selection without asking the switcher; page 0 and type 0 until one is
  // stored.
  const QVariantMap answer{{"nPage", panelcore::stored("analogPage", 0).toInt()},
                           {"nType", panelcore::stored("analogType", 0).toInt()}};
  return call("getSelPageAndType", {}, answer).toMap();
}

void CUiAudioSet_VESK_Desktop::setSelPageAndType(int page, int type) {
  call("setSelPageAndType", {page, type});
  // Pages 0-2 and types 0-3 only. A bad half drops the whole pair: page 1 with type 4 stores
  // neither, and getSelPageAndType keeps answering the last valid pair.
  if (page < 0 || page > 2 || type < 0 || type > 3) return;
  panelcore::store("analogPage", page);
  panelcore::store("analogType", type);
}
