// The ALSA endpoint layer every PCM path of the engine is built on: one record
// per endpoint ("hw:N,0"), a capture side whose reading thread hands each
// period to a data callback, a playback side that writes whole periods and
// repairs underruns, capture objects with a locked byte vector, and device
// listings and probes for diagnostics.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine_thread.h"

typedef struct _snd_pcm snd_pcm_t;
typedef struct _snd_async_handler snd_async_handler_t;

// Receives every block a capture thread reads (runs on that thread).
typedef int32_t (*pcm_data_callback_t)(unsigned char* data, int32_t length);

// One PCM endpoint. The owner fills name, rate, channels, capture, format and
// (capture) data_callback before opening; the layer fills the rest.
struct pcm_dev_info_t {
  int32_t card = 0;    // from the listings; the open path does not read it
  char name[16] = {};  // "hw:%d,0"
  char description[2048] = {};
  uint8_t mixer = 0;
  uint32_t rate = 0;
  int32_t channels = 0;
  uint8_t capture = 0;  // 1 capture, 0 playback
  snd_pcm_t* handle = nullptr;
  std::atomic<int32_t> error{0};  // 1 once the capture thread stopped on a read error
  uint64_t period_frames = 0;
  uint64_t buffer_frames = 0;
  int32_t format = 0;  // ALSA code: 2 S16_LE, 32 S24_3LE, ...
  uint64_t period_bytes = 0;
  uint64_t buffer_bytes = 0;
  uint64_t bits_per_sample = 0;  // physical width
  uint64_t bits_per_frame = 0;
  uint64_t period_time = 0;  // capture: microseconds asked for
  pcm_data_callback_t data_callback = nullptr;
  EngineThread capture_thread;
  std::atomic<uint8_t> running{0};
};

// Bytes appended at the back, taken from the front. The mutex lives as long
// as the vector, so no operation can meet a destroyed lock.
struct _SndDevPcmVector {
  std::mutex mutex;
  std::vector<unsigned char> bytes;
  size_t head = 0;  // bytes before head were already taken
};

struct _audio_dev_obj_t {
  pcm_dev_info_t dev;
  _SndDevPcmVector vector;
};

struct _pcm_dev_list_info {
  pcm_dev_info_t entries[3];
  int32_t count = 0;
};

// Pushes are refused while more than this many bytes are held.
constexpr unsigned int kPcmVectorLimit = 0x63FFF;

// Capture.
bool pcm_record_init(pcm_dev_info_t* dev);
void pcm_record_start_caputure(pcm_dev_info_t* dev, bool run);
void pcm_record_uninit(pcm_dev_info_t* dev);
int pcm_record_get_errno(pcm_dev_info_t* dev);
bool set_snd_pcm_params(pcm_dev_info_t* dev);
void record_thread_process(pcm_dev_info_t* dev);

// Playback.
bool pcm_playback_init(pcm_dev_info_t* dev);
bool pcm_playback_set_snd_params(pcm_dev_info_t* dev);
// Bytes to frames (bytes x 8 / bits per frame), then pcm_playback_write_pcm_data.
int pcm_playback_play_pcm_data(pcm_dev_info_t* dev, const unsigned char* data, int bytes);
// Frames written; 1 when an underrun was repaired during the call; -1 on
// failure (no handle, a would-block or short write, any other error). Fewer
// frames than a period are padded with silence to one period in the layer's
// own buffer; the caller's block is only read.
int pcm_playback_write_pcm_data(pcm_dev_info_t* dev, const unsigned char* data, int frames);
void pcm_playback_uninit(pcm_dev_info_t* dev);
int pcm_playback_get_errno(pcm_dev_info_t* dev);

// Capture objects.
int audio_dev_init(_audio_dev_obj_t* obj);
void audio_dev_uninit(_audio_dev_obj_t* obj);
int audio_dev_get_dev_errno(_audio_dev_obj_t* obj);
int audio_dev_push_pcm_data_to_vector(_audio_dev_obj_t* obj, const unsigned char* data, unsigned int n);
unsigned int audio_dev_pop_pcm_data_from_vector(_audio_dev_obj_t* obj, unsigned char* buffer, unsigned int n);
unsigned int audio_dev_get_vector_pcm_data_length(_audio_dev_obj_t* obj);
void audio_dev_clear_vector_pcm_data(_audio_dev_obj_t* obj);

// The vector.
void audiovector_init(_SndDevPcmVector* vector);
void audiovector_uninit(_SndDevPcmVector* vector);
void audiovector_push(_SndDevPcmVector* vector, const unsigned char* data, unsigned int n);
unsigned int audiovector_pop(_SndDevPcmVector* vector, unsigned char* buffer, unsigned int n);
unsigned int audiovector_size(_SndDevPcmVector* vector);
void audiovector_clear(_SndDevPcmVector* vector);

// Listings and probes (diagnostics; the running engine calls none of them).
void usb_audio_device_list(_pcm_dev_list_info* list);
void snd_pcm_usb_audio_device_list(void);
_pcm_dev_list_info* snd_pcm_get_uac_dev_list_info(void);
// 0 after logging the device's configuration space, -1 when it cannot be opened.
int scan_capture_cards(const char* name);
int uac_dev_probe_capture_card_params(pcm_dev_info_t* dev);
void audio_probe_all_pcm_devices(void);
void audio_probe_playback_devices(void);
void audio_probe_capture_devices(void);
// The capture loop as an asynchronous handler (nothing installs it).
void pcm_asyncHandlerCallback(snd_async_handler_t* handler);
