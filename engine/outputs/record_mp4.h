// MP4 file writer for recordings, on our MP4 library (platform/mp4): creates
// the file and the AAC track at once, adds the H.264 track and its parameter
// sets from the first access unit that carries them, then writes every
// picture as one sample (each NAL unit behind its length) and every AAC
// frame as one sample. Durations come from the millisecond stamps the
// recorder puts on the units. The file is fragmented: cut short, it plays up
// to about its last second.
#pragma once
#include <cstdint>

struct RecordMp4Writer;

// null when the file or its audio track cannot be made (no file is left
// then; a disk that cannot take the file's first bytes counts as one where
// it cannot be made). no_track: while set, a unit with both SPS and PPS does
// not create the video track.
RecordMp4Writer* record_mp4_mp4v2_init(const char* path, int fps, int width, int height, int sample_rate, int channels,
                                       int no_track);
// 1 when handled (written, taken as parameter sets, or passed over), -1 when
// refused (a slice before the parameter sets) or the write failed, 0 for a
// null writer or data or a negative size.
int record_mp4_mp4v2_packet_video(RecordMp4Writer* writer, const uint8_t* data, int size, uint64_t stamp);
// 1 when written or passed over (before the first picture), -1 without audio
// track or when the write failed, 0 for null input or a size of 0 or less.
int record_mp4_mp4v2_packet_audio(RecordMp4Writer* writer, const uint8_t* data, int size, uint64_t stamp);
// Closes the file (durations and index filled in, synced) and frees the
// writer; a file whose writes failed before any sample reached it is removed.
void record_mp4_mp4v2_wirte_trailer(RecordMp4Writer* writer);

// The roll-over test on the file's allocated bytes (record_file_size.h).
bool record_mp4_file_size_is_too_larger(RecordMp4Writer* writer);
// A running figure for display: parameter sets and samples handed over.
uint32_t record_mp4_mp4v2_get_currnet_fileSize(RecordMp4Writer* writer);
void record_mp4_mpv42_get_params(RecordMp4Writer* writer, const char** name, int* fps, int* width, int* height,
                                 int* sample_rate, int* channels);
void record_mp4_mp4v2_change_video_params(RecordMp4Writer* writer, int fps, int width, int height);
// Milliseconds of the monotonic clock: stamps that a clock set back cannot disturb.
uint64_t record_mp4_get_timestamp(void);
