// A recorder writes one file from the encoded programme: producers queue
// copies of H.264 access units and AAC frames with a millisecond stamp, and
// the recorder's writer thread hands them one by one to the FLV or MP4
// writer. The format is the engine-wide choice at the time the recorder
// starts and stays fixed for its file.
#pragma once
#include <cstdint>

struct _RecordCtrl;

// A running recorder, or null when the writer cannot be created (nothing is
// left behind then). last: reserved, callers pass 0.
_RecordCtrl* record_ctrl_start_record(const char* path, int width, int height, int fps, int audio_channels,
                                      int sample_rate, int last);
// Stops the writer thread after it has written what was queued (for at most
// about a second), finishes the file and frees the recorder; null is ignored.
void record_ctrl_stop_record(_RecordCtrl* recorder);
int record_ctrl_is_recording(_RecordCtrl* recorder);

// Queue a copy while the recorder runs (the oldest unit goes when a queue is
// full): 1, or 0 for a null recorder.
int record_ctrl_packet_video(_RecordCtrl* recorder, const uint8_t* data, uint32_t size);
int record_ctrl_packet_audio(_RecordCtrl* recorder, const uint8_t* data, uint32_t size);

// Consecutive failed writes (reset by every good one); 0 for null.
uint32_t record_ctrl_get_errno(_RecordCtrl* recorder);
// What the file's writes last failed with (an errno, ENOSPC for a full disk),
// kept for the file's life: a writer that buffers reports a good write after
// a failed one. 0 while none failed, and for null.
int record_ctrl_get_write_error(_RecordCtrl* recorder);
// 1 with the three filled in while the recorder runs, else 0.
int record_ctrl_get_video_width_height_fps(_RecordCtrl* recorder, int* width, int* height, int* fps);
// Each non-null out from the writer (the name is the writer's copy): 1, or 0 for null.
int record_ctrl_get_params(_RecordCtrl* recorder, const char** name, int* fps, int* width, int* height,
                           int* sample_rate, int* channels);
const char* record_ctrl_get_record_file_name(_RecordCtrl* recorder);
uint32_t record_ctrl_get_currnet_fileSize(_RecordCtrl* recorder);
// The file has grown too large for a FAT32 disk (record_file_size.h).
bool record_ctrl_record_file_is_too_larger(_RecordCtrl* recorder);

// The engine-wide format for the next recorder: true FLV, false MP4 (at load).
bool record_ctrl_is_flv_or_mp4(void);
void record_ctrl_set_record_flv_or_mp4(bool flv);
