// Sample work shared by the audio paths: volume by index through a fixed
// gain table, mixers of 16-bit streams and the hand-written converters the
// USB microphones need (32 kHz to 48 kHz, mono to stereo, packed 24-bit to
// 16-bit). All samples are interleaved, 16-bit ones little-endian.
#pragma once
#include <cstdint>
#include <cstdio>

// Sample format of the volume operations: only signed 16-bit little-endian.
enum AV_PCM_FORMAT { AV_PCM_FORMAT_S16LE = 0x3001 };

constexpr int kAudioVolumeMax = 37;    // indexes 0-37; 0 mutes
constexpr int kAudioVolumeUnity = 24;  // 0 dB; 2 dB a step

// Scales length / 2 samples in place by the index's gain, truncating toward
// zero and saturating; an index outside 0-37 is taken as the nearer end.
// The format is not examined. Returns 1.
int audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT format, unsigned char* pcm, int length, int volume);
// The global index (24 at start): set ignores indexes outside 0-37 and
// returns the index after the call.
int audio_volume_ctrl_set_volume(int index);
int audio_volume_ctrl_get_volume(void);
// Scales with the global index; -1 for a format other than S16LE, else 1.
int audio_volume_ctrl_cal_pcm(AV_PCM_FORMAT format, unsigned char* pcm, int length);

// Anti-clip mixers: per sample the inputs are summed and scaled by a gain that
// starts at 1.0 each call, drops to keep a clipped sum in range and creeps
// back by 1/32 of its distance to 1.0 per sample. length is in bytes; the
// result is the number of samples mixed.
int audio_mixer_multi_dev_pcm_v2(const unsigned char* const* inputs, int count, int length, unsigned char* output);
int audio_mixer_2_dev_pcm_v2(const unsigned char* a, const unsigned char* b, int length, unsigned char* output);

// Weighted mixers (format codes 2 and 4 only, else 0): as many frames as the
// longest input, missing data counts as silence; no saturation (a result keeps
// its low 16 bits). Stop at output_bytes; return the bytes written.
int audio_mixer_multi_dev_pcm(int count, int channels, int format, const unsigned char* const* inputs,
                              const int* frames, const float* weights, unsigned char* output, int output_bytes);
int audio_mixer_2_dev_pcm(int channels, int format, const unsigned char* a, int a_frames, float weight_a,
                          const unsigned char* b, int b_frames, float weight_b, unsigned char* output,
                          int output_bytes);

// 32000 -> 48000 Hz only (any other pair: 0, nothing written); output bytes.
int Resample_s16(const unsigned char* input, unsigned char* output, int input_rate, int output_rate, int input_bytes,
                 int channels);
// Two input frames give three: f0, (f0 + f1) / 2, f1, f2, ... The output
// holds input_bytes * 3 / 2 rounded up to a frame. Null input: 0.
int Resample_S16_32k_to_48k(const unsigned char* input, unsigned char* output, int input_bytes, int channels);
// Every sample written twice; returns 2 * input_bytes.
int Resample_1_to_2channel(const unsigned char* input, unsigned char* output, int input_bytes);
// Each 3-byte sample becomes its upper two bytes; input_bytes / 3 samples.
int audio_resameple_s24_3le_2_s16_le(const unsigned char* input, int input_bytes, unsigned char* output);

// Creates the file with a 44-byte PCM WAV header for a data size of
// a x channels x rate x b bytes (16-bit samples) and leaves it open; null
// (with a line on standard error) when it cannot be created or the size does
// not fit the header.
FILE* create_wav_file(const char* path, int a, int channels, int rate, int b);
