// Members of the analog input page: input types and levels of the audio
// board's three channels (6 MIC1, 7 MIC2, 8 LINE) and the microphone switches.
#include "audio_effects.h"
#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

constexpr int kTimeoutMs = 3000;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

}  // namespace

void CUiAudioSet_VESK_Desktop::getAnalogType(int channel) {
  call("getAnalogType", {channel});
  vesk().getAnalogType(kTimeoutMs, channel);
}

void CUiAudioSet_VESK_Desktop::setAnalogType(int channel, int type) {
  call("setAnalogType", {channel, type});
  vesk().setAnalogType(kTimeoutMs, channel, type);
}

void CUiAudioSet_VESK_Desktop::getAnalogDb(int channel) {
  call("getAnalogDb", {channel});
  vesk().getAnalogDb(kTimeoutMs, channel);
}

void CUiAudioSet_VESK_Desktop::setAnalogDb(int channel, int value) {
  call("setAnalogDb", {channel, value});
  vesk().setAnalogDb(kTimeoutMs, channel, value & 0xFF);
}

void CUiAudioSet_VESK_Desktop::setAudioMicPowerOnoff(int channel, int on) {
  call("setAudioMicPowerOnoff", {channel, on});
  vesk().setAudioMicPowerOnoff(kTimeoutMs, channel, on ? 1 : 0);
}

void CUiAudioSet_VESK_Desktop::setAudioMicCannonMode(int channel, int mode) {
  call("setAudioMicCannonMode", {channel, mode});
  vesk().setAudioMicCannonMode(kTimeoutMs, channel, mode);
}

void CUiAudioSet_VESK_Desktop::setAudioMicBiasPowerOnoff(int channel, int on) {
  call("setAudioMicBiasPowerOnoff", {channel, on});
  vesk().setAudioMicBiasPowerOnoff(kTimeoutMs, channel, on ? 1 : 0);
}

void panelcore::askAudioBoardVersion() {
  vesk().sendCmd(kTimeoutMs, 0x68, 0x03, 1, 0, 0);  // d0 not 0: the audio board
}

// The answer of the last question; the next page opening sees this one's.
int CUiSystemSet_VESK_Desktop::getDevVersionFromAudio() {
  panelcore::askAudioBoardVersion();
  return call("getDevVersionFromAudio", {}, panelcore::stored("audioBoardVersion", 0)).toInt();
}
