// Audio files made by ffmpeg at test time (once per process, in a temporary
// folder removed at exit), ffmpeg's own decode of them as the reference, and
// the comparison of two PCM streams.
#pragma once
#include <string>

// "chirp.mp3"  4 s, 44.1 kHz mono MP3 of a rising tone
// "mid.mp3"    20 s of the same kind; "long.mp3" 60 s
// "mono.wav"   1 s, 48 kHz mono S16 WAV of 1 kHz (no channel layout in the file)
// "aac.m4a"    3 s, 48 kHz stereo AAC-LC in MP4
// "tone.wav"   1.5 s, 48 kHz stereo S16 WAV of 440 Hz
// "video.mp4"  1 s of video, no audio
// "jump.mkv"   FLAC whose time stamps jump by an hour after 0.5 s
std::string audio_fixture(const std::string& name);

// 1 s of a 1 kHz tone at half scale as raw interleaved S16_LE (ffmpeg's
// aevalsrc), every channel alike: a simulated card loops it seamlessly.
std::string audio_tone_raw(int rate, int channels, int hz = 1000);

// `ffmpeg -i path -ar 48000 -ac 2 -f s16le -`: 48 kHz stereo S16.
std::string ffmpeg_reference_pcm(const std::string& path);

// Signal-to-noise ratio (dB) of ours against the reference over their
// overlap, the edges left out, at the best shift of up to max_shift frames
// (stereo S16). *shift receives that shift.
double aligned_snr_db(const std::string& reference, const std::string& ours, int max_shift, int* shift);
