// The audio-file player: one decode thread opens a file FFmpeg can read,
// decodes its (last) audio stream to 48 kHz stereo S16_LE, paces the chunks to
// real time by their time stamps and hands each to a callback. The engine's
// callback applies the audio-file volume and queues the chunk on channel 0 of
// the HDMI output's mixer. One file plays at a time.
#pragma once
#include <atomic>
#include <cstdint>

typedef int (*audio_file_callback_t)(unsigned char* data, int length);

// One played file. Created before its decode thread starts and freed by that
// thread when it ends, under the module's lock, so a control call never meets
// a freed record.
struct _audio_file_player_t {
  std::atomic<uint8_t> stop{0};  // set to end playback; also set when it ended by itself
  std::atomic<uint8_t> pause{0};
  std::atomic<int32_t> seek_target{-1};  // seconds; -1 for none
  std::atomic<int32_t> position{-1};     // seconds of the last decoded chunk; -1 before the first
  audio_file_callback_t callback = nullptr;
  char path[2048] = {};
};

// Player.
void audio_file_ctrl_init(audio_file_callback_t callback);
void audio_file_ctrl_uninit(void);  // stops any playback
// -1 for a null path, one that names something other than a regular file
// (regular_file.h), or a file that does not open with an audio stream (none
// there, a path too long for the record, no container the device plays): the
// playing file goes on. Otherwise stops the playing file, calls on_replace
// (when given) once it has stopped, starts the new one, waits 100 ms and
// returns 1.
int audio_file_ctrl_play_start(char* path, void (*on_replace)(void) = nullptr);
// Stops the playing file and waits for its thread; 1 when there was one, else 0.
int audio_file_ctrl_play_stop(void);
bool audio_file_ctrl_is_playing(void);
void audio_file_ctrl_play_pause(bool pause);
bool audio_file_ctrl_play_is_pause(void);
int audio_file_ctrl_get_cur_play_pos(void);  // -1 while nothing plays
void audio_file_ctrl_set_play_pos(int seconds);

// The same on a given record (the caller keeps it alive).
void audio_file_play_stop(_audio_file_player_t* record);
void audio_file_play_pause(_audio_file_player_t* record, bool pause);
bool audio_file_play_is_pause(_audio_file_player_t* record);
void audio_file_set_play_pos(_audio_file_player_t* record, int seconds);
int audio_file_get_cur_play_pos(_audio_file_player_t* record);
bool audio_file_is_playing(_audio_file_player_t* record);
// A decode thread's body: creates the record, publishes it in *slot (under
// the module's lock), plays the file to its end or a stop, then frees the
// record and clears *slot. Returns 1 when the file played, 0 when it could not.
int audio_file_open(_audio_file_player_t** slot, const char* path, audio_file_callback_t callback);

// Engine glue.
void kovavesk_audio_file_ctrl_init(void);
void kovavesk_audio_file_ctrl_uninit(void);
int kovavesk_audio_file_ctrl_read_pcm_data_callback(unsigned char* data, int n);
int kovavesk_audio_file_set_play_volume(int index);
int kovavesk_audio_file_get_play_volume(void);
bool kovavesk_audio_file_is_playing(void);
