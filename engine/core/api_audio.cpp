// Engine API: USB speaker, USB microphones and the USB Audio Class gadget's
// USB2 mode, forwarded to the audio engine.
#include "castkit_api.h"
#include "engine_gate.h"
#include "uac_gadget.h"
#include "usb_mic.h"
#include "usb_speaker.h"

// Passes the audio calls on to the speaker, microphone and gadget modules. Switching a path on
// needs a start gate that passes, and the gate object lives until the function returns, so it
// spans the forwarded call. Switching off skips the gate and so works even when starts are
// refused. The enable calls return nothing, so a refusal is not reported to the caller.
void castkit_usb_audio_playback_enable(bool on) {
  if (!on) {
    kovavesk_usb_audio_playback_enable(false);
    return;
  }
  EngineStartGate start("castkit_usb_audio_playback_enable");
  if (start.passed()) kovavesk_usb_audio_playback_enable(true);
}

bool castkit_usb_audio_playback_is_enable() { return kovavesk_usb_audio_playback_is_enable(); }

void castkit_usb_audio_record_enable(bool on) {
  if (!on) {
    kovavesk_usb_audio_record_enable(false);
    return;
  }
  EngineStartGate start("castkit_usb_audio_record_enable");
  if (start.passed()) kovavesk_usb_audio_record_enable(true);
}

bool castkit_usb_audio_record_is_enable() { return kovavesk_usb_audio_record_is_enable(); }

int castkit_usb_audio_record_set_volume(int index) { return kovavesk_usb_audio_record_set_volume(index); }

int castkit_usb_audio_record_get_play_volume() { return kovavesk_usb_audio_record_get_play_volume(); }

const char* castkit_get_usb_record_dev_usbid() { return usb_audio_record_get_usbid(0); }

void zarkeno_usb2_set(bool on) { usb2_set(on); }
