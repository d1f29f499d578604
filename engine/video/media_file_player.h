// The media file player: a decode thread demuxes a file with FFmpeg, turns
// its H.264 video into Annex-B units and its audio into 48 kHz S16 stereo,
// and hands both to a callback, running at most about one second ahead of
// real time (paced by the audio). The controller (media_file_ctrl) feeds the
// units to the hardware decoder and the HDMI output, the PCM to HDMI output
// audio channel 1.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

struct media_file_information {
  char path[1024];
  uint32_t format;
  char format_name[20];
  double duration;  // seconds
  char video_codec_name[32];
  uint32_t video_codec_id, video_bit_rate, video_width, video_height;
  double video_frame_rate;  // doubled for an interlaced file
  uint32_t interlaced;
  uint32_t video_size, audio_channels, audio_bit_rate, audio_size, audio_sample_rate;
  char audio_codec_name[32];
  uint32_t audio_codec_id;
  uint8_t loop;
  std::atomic<uint8_t> stop;
  std::atomic<uint8_t> pause;
  std::atomic<int32_t> seek_target;  // seconds; -1 none
  std::atomic<int32_t> position;     // seconds of the last video unit handed on; -1 none
  double audio_time_base, video_time_base;
  // Read by nothing; set by media_file_read_*_wait and the demuxer.
  std::atomic<uint8_t> read_video_wait, read_audio_wait;
};

// One call carries either a video unit (PCM arguments 0) or a PCM block
// (video arguments 0). Stamps in microseconds.
typedef int (*media_file_callback_t)(unsigned long* record, unsigned char* video, int video_length, int frame_type,
                                     int interlaced, uint64_t video_stamp, unsigned char* pcm, int pcm_length,
                                     uint64_t audio_stamp);

// Fills info from the file: 1 when it has H.264 video and audio, else -1.
int media_file_read_information_from_file(char* path, media_file_information* info);
// Plays the file to its end or a stop request. The record lives in *record
// while it plays (a media_file_information*), and is freed and *record set
// to 0 at the end under media_file_record_lock(), so that a caller holding
// that lock never meets a freed record. 1 played, -1 not played.
int media_file_open(unsigned long* record, char* path, media_file_callback_t callback, bool decode_audio);
std::mutex& media_file_record_lock(void);

// Record operations; each does nothing (or returns 0) for a null record.
void media_file_play_stop(media_file_information* info);
void media_file_set_pause_play(media_file_information* info, bool pause);
bool media_file_get_pause_play(media_file_information* info);
void media_file_set_play_pos(media_file_information* info, int seconds);
int media_file_get_play_pos(media_file_information* info);
bool media_file_is_playing(media_file_information* info);
double media_file_fps(media_file_information* info);
void media_file_set_loop_play(media_file_information* info, bool loop);
int media_file_get_play_total_duration(media_file_information* info);
void media_file_read_video_wait(media_file_information* info);
void media_file_read_audio_wait(media_file_information* info);

// Stamp of a time-stamp value in microseconds, exact for any time base.
uint64_t media_file_stamp_us(int64_t ts, int tb_num, int tb_den);
