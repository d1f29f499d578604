// FLV file writer for recordings: writes the FLV header as it creates the
// file, waits for the first access unit with the parameter sets, then writes
// an "onMetaData" script tag and the AVC and AAC sequence headers, followed
// by one tag per picture and per AAC frame. Closing fills in "duration" and
// "filesize". Pictures are stored as the AVC form demands (every NAL unit
// behind its length); tags with an IDR slice are key frames. Each tag reaches
// the file in one write, and a write that fails is cut off again, so the file
// always ends after a whole tag.
#pragma once
#include <cstdint>

struct RecordFlvWriter;

// Creates the file, which must be new, and writes its FLV header; null when
// the name is taken (a file is never truncated, a link never written
// through), the file cannot be made or the header cannot be written (a full
// or gone disk), and then no file it created is left.
RecordFlvWriter* record_flv_start(const char* path, int fps, int width, int height, int has_audio, int sample_rate,
                                  int channels, int sample_size);
// One H.264 access unit (Annex B) with its stamp in milliseconds: 0 when
// written or held (nothing is written before the parameter sets; a unit
// without a slice waits for the next picture), -1 when the write failed.
int record_flv_packet_video(RecordFlvWriter* writer, const uint8_t* data, int size, uint32_t stamp);
// One raw AAC frame: its size when written, 0 when refused (no header yet,
// empty), -1 when the write failed.
int record_flv_packet_audio(RecordFlvWriter* writer, const uint8_t* data, int size, uint32_t stamp);
// Takes the parameter sets from an Annex-B header (SPS and PPS) and writes
// the file's header part once: 0; -1 for no data, a size of 0 or less, or a
// failed write.
int record_flv_packet_video_head(RecordFlvWriter* writer, const uint8_t* data, int size);
// Fills in duration and file size, syncs, closes and frees the writer. A
// file it created whose writes failed before any frame reached it holds no
// recording: it is removed instead.
void record_flv_trailer(RecordFlvWriter* writer);

// Milliseconds since the writer was created (monotonic clock); 0 for null.
uint32_t record_flv_GetTimestamp(RecordFlvWriter* writer);
void record_flv_get_params(RecordFlvWriter* writer, const char** name, int* fps, int* width, int* height,
                           int* sample_rate, int* channels);
// A running figure for display: payload + 32 bytes per frame tag.
uint32_t record_flv_get_currnet_fileSize(RecordFlvWriter* writer);
// The roll-over test on the file's allocated bytes (record_file_size.h).
bool record_flv_file_size_is_too_larger(RecordFlvWriter* writer);

// The 2-byte AAC-LC AudioSpecificConfig for a rate and channel count; rates
// outside the table take frequency index 4.
uint16_t record_flv_aac_config(int sample_rate, int channels);
