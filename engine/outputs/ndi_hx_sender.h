// The NDI HX sender: publishes the encoded programme on the network as an
// NDI source without re-encoding. Producers (the encoder's fan-out, the
// programme audio) only queue; the thread "ndi_pusher" owns the NDI sender
// and sends video, and an audio thread it starts sends the AAC frames.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "avqueue.h"

struct _NDI_HX_TX_Struct_t {
  char name[126];  // at most 125 characters
  uint16_t width;
  uint16_t height;
  float fps;
  int reserved;
  int channels;
  int sample_rate;
  int samples_per_frame;
  pthread_t video_thread;
  std::atomic<uint8_t> running;      // the NDI sender exists; pushes are taken
  std::atomic<uint8_t> initialised;  // init ran; cleared by uninit
  _AVQueue video_queue;              // depth 120: two seconds of programme
  _AVQueue audio_queue;              // depth 10
};

// 0 when the sender starts, 1 (nothing changed) while it is initialised. A
// null name becomes "KOVA " and the IPv4 address of "eth0", waiting up to ten
// seconds for one.
int ndi_hx_tx_ctrl_init(const char* name, unsigned short width, unsigned short height, float fps, int unused,
                        int audio_channels, unsigned sample_rate, unsigned samples_per_frame);
// Stops the sender in any phase, even before its thread is running, and
// leaves it ready for the next init.
void ndi_hx_tx_ctrl_uninit(void);
bool ndi_hx_tx_ctrl_is_enable(void);
// While the sender runs: a copy of the access unit (or AAC frame) is queued;
// a full queue drops its oldest. Otherwise nothing happens.
void ndi_hx_tx_ctrl_push_video_data(const uint8_t* unit, uint32_t size, uint16_t width, uint16_t height,
                                    uint64_t timestamp);
void ndi_hx_tx_ctrl_push_audio_data(const uint8_t* frame, uint32_t size);

// Set when the video thread starts; nothing in the engine reads it.
bool ndi_hx_tx_crtl_video_is_need_idr_frame(void);
void ndi_hx_tx_crtl_video_clear_need_idr_frame(void);

// The sender's name as it was set up (for the log and tests).
const char* ndi_hx_tx_ctrl_get_name(void);
