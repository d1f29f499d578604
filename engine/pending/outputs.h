// Entry points of the recorder and the USB video gadget that the engine
// API and its start-up call. Until a module lands, outputs.cpp holds a weak
// stand-in for each with the module's idle result.
#pragma once

// USB video gadget: init and uninit return 0.
int uvc_gadget_ctrl_init(void);
int uvc_gadget_ctrl_uninit(void);
int uvc_gethv(void);
void uvc_sethv(int value);

// Recording: start gives the recording's handle, NULL when refused.
void* kovavesk_start_record_media_file(int width, int height, int fps, int audio_channels, int sample_rate);
void kovavesk_stop_record_media_file(void);
bool kovavesk_is_recording_media_file(void);
bool kovavesk_record_media_file_is_flv_or_mp4(void);  // true: FLV
void kovavesk_record_media_file_set_record_flv_or_mp4(bool flv);

// USB disks as recording sees them.
bool kovavesk_udisk_is_exist_udisk(void);
const char* kovavesk_udisk_ctrl_get_mnt_path(void);  // first present disk, NULL when none
bool kovavesk_udisk_is_no_enough_space(void);
bool kovavesk_udisk_is_read_only(void);  // true when no disk is present
