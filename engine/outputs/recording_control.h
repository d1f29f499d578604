// The engine's recording service: picks a USB disk, names the file, runs a
// recorder in the current format and feeds it the programme; a control
// thread checks every 2 s and moves the recording to another disk when its
// disk goes or fills up, rolls to a new file on the same disk when the file
// nears FAT32's 4 GiB or after repeated write failures, and ends the
// recording when no usable disk is left. It also switches the recording
// format (FLV retunes the programme encoder) and answers questions about the
// USB disks.
#pragma once
#include <cstdint>

struct _RecordCtrl;

// Starts a recording on the first usable disk: the recorder, or null when a
// recording runs already, no disk is usable or the recorder failed.
_RecordCtrl* kovavesk_start_record_media_file(int width, int height, int fps, int audio_channels, int sample_rate);
// Ends the recording (its last units written, the file finished); nothing when none runs.
void kovavesk_stop_record_media_file(void);
bool kovavesk_is_recording_media_file(void);

// Producers: queue a copy into the current recording; the size.
int kovavesk_record_media_file_packet_video(const uint8_t* data, uint32_t size);
int kovavesk_record_media_file_packet_audio(const uint8_t* data, uint32_t size);
// The recording's picture size and rate: 1, or 0 with nothing written when none runs.
int kovavesk_record_get_video_width_height_fps(int* width, int* height, int* fps);
// A copy of the path being written (the caller's thread keeps it until its
// next call), or null when no recording runs.
char* kovavesk_get_current_media_file_name(void);

// true: FLV. Switching to FLV from MP4 keeps the encoder's bit rate and GOP
// and sets 4096 kbit/s and GOP 10; switching back to MP4 restores those two.
bool kovavesk_record_media_file_is_flv_or_mp4(void);
void kovavesk_record_media_file_set_record_flv_or_mp4(bool flv);

// USB disks as recording sees them.
int kovavesk_record_select_udisk(void);  // first present, writable slot with space; -1 when none
bool kovavesk_udisk_is_exist_udisk(void);
bool kovavesk_udisk_is_no_enough_space(void);        // false as soon as a present disk has space
const char* kovavesk_udisk_ctrl_get_mnt_path(void);  // first present disk, null when none
bool kovavesk_udisk_is_read_only(void);              // the first present disk's flag; true with no disk

// Tests shorten the control thread's 2 s pass.
void kovavesk_record_set_check_period_ms(uint32_t ms);
