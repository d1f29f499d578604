// Programme audio: the card "rockchiprk356_1" is captured continuously (48 kHz
// stereo S16_LE), each 4096-byte block is encoded to one raw AAC-LC frame and
// handed to RTMP, the recorder and the NDI sender, and the raw blocks go to
// the USB speaker and the USB Audio Class gadget. Also the start and stop of
// the whole audio engine.
#pragma once
#include <cstdint>
#include <cstdio>

#include "alsa_pcm.h"

constexpr int kPgmAudioBlock = 4096;  // 1024 frames, one AAC frame's input

// Engine start and stop. init returns what the USB speaker's start returns.
int kovavesk_audio_ctrl_init_all(void);
void kovavesk_audio_ctrl_uninit_all(void);

// "/tmp/pgm_audio_pcm_file": emptied at every engine start; the encode thread
// appends each block while the dump gate is set.
extern FILE* g_kovavesk_pgm_dump_file;

// Opened ("wb+") by the programme capture's start when not open, closed by its
// stop; nothing is written into it.
extern FILE* g_kovavesk_pgm_pcm_file;

// Looks for the card (three searches, a sleep after each) and starts the
// detect thread: 1 when found, 0 when the programme audio stays off.
int kovavesk_pgm_audio_ctrl_init(void);
// Stops the detect thread (waking it from any wait) and waits for it; the
// thread closes the card on its way out.
void kovavesk_pgm_audio_ctrl_uninit(void);
// The number at the start of the first line of "/proc/asound/cards" holding
// "rockchiprk356_1", or -1.
int kovavesk_pgm_audio_find_dev(void);
int kovavesk_pgm_audio_pcm_data_length(void);
int kovavesk_pgm_audio_pop_pcm_data(unsigned char* buffer, int n);
// The encode thread's wait for a whole block: returns once the capture has
// queued one, the wait is ended, or ms have passed.
void kovavesk_pgm_audio_wait_for_block(uint32_t ms);
void kovavesk_pgm_audio_end_block_wait(void);
// The dump gate: set while "/tmp/write_pgm_data" exists.
bool kovavesk_audio_wirte_pcm_to_file(void);
bool kovavesk_audio_is_wirte_pcm_to_file(void);

// Thread bodies and the capture callback.
int32_t kovavesk_pgm_audio_pcm_callback(unsigned char* data, int32_t n);
void kovavesk_pgm_audio_detect_process(_audio_dev_obj_t* obj);
void kovavesk_pgm_audio_encode_process(void);

// Encode-thread control (used by the engine start and stop).
void kovavesk_pgm_audio_encode_start(void);
void kovavesk_pgm_audio_encode_stop(void);
