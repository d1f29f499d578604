// The USB Audio Class gadget: the device as a USB sound card of a host
// computer (the kernel's UAC1 function, card "UAC1Gadget"). The host's start
// and stop of each direction arrive as "u_audio" uevents; a monitor thread
// opens and closes the gadget's PCMs to match, a feeder writes the programme
// PCM to the host, and the host's sound is captured (and dropped without a
// capture callback).
#pragma once
#include <cstdint>
#include <mutex>

#include "alsa_pcm.h"

// Lines of level info are printed while the level is above 2, errors while
// it is 0 or more.
extern int uac_app_log_level;

struct _UACAudioConfig {
  int32_t samplerate = 48000;
  float volume = 1.0f;
  int32_t mute = 0;
  int32_t ppm = 0;
};

// Index 0: host to device (the host plays), 1: device to host (the host records).
struct _UACControl {
  std::mutex mutex[2];
  _UACAudioConfig config[2];
};
extern _UACControl* gUAControl;

enum UACConfigCmd : int {  // any other value is reported, so the type holds every int
  UAC_SET_SAMPLE_RATE = 1,
  UAC_SET_VOLUME = 2,
  UAC_SET_MUTE = 3,
};

// Start and stop (the engine's audio start and stop).
void uac_process_api_init(pcm_data_callback_t capture_callback);
void uac_process_api_uninit(void);
bool uac_process_api_is_running(void);  // the run flag the gadget's threads loop on
// Programme PCM toward the host: kept (1) only while the host records and the
// gadget's playback is open, else dropped (0).
int uac_process_api_push_pcm_data_to_playback_vector(const unsigned char* data, unsigned int n);
unsigned int uac_process_api_pop_pcm_data_from_playback_vector(unsigned char* buffer, unsigned int n);
unsigned int uac_process_api_get_playback_vector_pcm_data_length(void);
void uac_process_api_clear_playback_vector_pcm_data(void);
// The host's sound is captured only while this is set (a USB speaker is present).
void uac_process_api_enable_record_pcm(bool on);
bool uac_process_api_is_enabled_record_pcm(void);
// USB2 mode: uevents are read only while it is set.
void usb2_set(bool on);
bool usb2_get(void);

// Direction 0 sets start-record, 1 start-play: 0, or -1 without the control
// record or for a direction of 2 or more.
int uac_start(int direction);
void uac_stop(int direction);
bool uac_is_start_play(void);
bool uac_is_start_record(void);
void uac_set_start_play(bool on);
void uac_set_start_record(bool on);
// Commands 1-3 are accepted and change nothing; -1 for a null record, else 0.
int uac_set_parameter(_UACControl* control, int direction, _UACAudioConfig* config, UACConfigCmd cmd);
int uac_control_create(void);  // 0, or -1 when it cannot be made
void uac_control_destory(void);
// Stored into the control record, applied to nothing.
void uac_set_sample_rate(int direction, int rate);
void uac_set_volume(int direction, int percent);
void uac_set_mute(int direction, int mute);
void uac_set_ppm(int direction, int ppm);
void audio_set_samplerate(int direction, int rate);
void audio_set_volume(int direction, int percent);
void audio_set_mute(int direction, int mute);
void audio_set_ppm(int direction, int ppm);

// Opens the gadget's capture PCM on card N: null when it does not open.
_audio_dev_obj_t* uac_record_init(int card, pcm_data_callback_t capture_callback);
void uac_record_uninit(_audio_dev_obj_t* obj);
// True when both are given and text begins with prefix.
bool compare(const char* text, const char* prefix);
// The card number of "UAC1Gadget" in "/proc/asound/cards", or -1.
int uac_find_card(void);

// One parsed uevent: each text empty when the message lacks the field.
struct _uevent {
  const char* action = "";
  const char* devpath = "";
  const char* subsystem = "";
  const char* usb_state = "";
  const char* stream_direction = "";
  const char* stream_state = "";
};
// Parses a message of length bytes whose fields are NUL-separated (the
// message ends with two NULs); the texts point into the message.
void uac_parse_uevent(const char* message, int length, _uevent* event);
void audio_event(const _uevent* event);

// Thread bodies.
void uac_dev_monitor(void);
void uac_playback_feed_process(void);
void event_monitor_thread(void);
