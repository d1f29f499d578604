// Weak stand-ins for the recorder and the USB video gadget: nothing records
// and no disk is usable. The real definitions win at link time when their
// modules land.
#include "outputs.h"

KV_PENDING int uvc_gadget_ctrl_init(void) { return 0; }
KV_PENDING int uvc_gadget_ctrl_uninit(void) { return 0; }
KV_PENDING int uvc_gethv(void) { return 0; }
KV_PENDING void uvc_sethv(int) {}

KV_PENDING void* kovavesk_start_record_media_file(int, int, int, int, int) { return nullptr; }
KV_PENDING void kovavesk_stop_record_media_file(void) {}
KV_PENDING bool kovavesk_is_recording_media_file(void) { return false; }
KV_PENDING bool kovavesk_record_media_file_is_flv_or_mp4(void) { return false; }
KV_PENDING void kovavesk_record_media_file_set_record_flv_or_mp4(bool) {}

KV_PENDING bool kovavesk_udisk_is_exist_udisk(void) { return false; }
KV_PENDING const char* kovavesk_udisk_ctrl_get_mnt_path(void) { return nullptr; }
KV_PENDING bool kovavesk_udisk_is_no_enough_space(void) { return true; }
KV_PENDING bool kovavesk_udisk_is_read_only(void) { return true; }
