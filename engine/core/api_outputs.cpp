// Engine API: recording and USB disks, RTMP streaming, NDI and the USB
// video gadget and camera, forwarded to their modules.
#include <cstdio>

#include "castkit_api.h"
#include "engine_gate.h"
#include "ndi_discovery.h"
#include "ndi_hx_sender.h"
#include "ndi_rx_output.h"
#include "outputs/uvc_ctrl.h"
#include "uvc_camera.h"
#include "recording_control.h"
#include "rtmp_pusher.h"

namespace {

// What the operator screens get from the NDI finder: the engine's own table.
_ndi_sources_t* g_ndi_list = nullptr;
// Handed to the finder by address together with the list. The export reports the finder's return
// value, not this variable.
unsigned g_ndi_count = 0;

}  // namespace

int castkit_start_record(int width, int height, int fps, int audio_channels, int sample_rate) {
  EngineStartGate start("castkit_start_record");
  // A refused gate skips the recorder, and a null from the recorder also gives 0, so the caller
  // cannot tell the two apart. The gate stays alive until the return and covers the start call.
  return start.passed() && kovavesk_start_record_media_file(width, height, fps, audio_channels, sample_rate) != nullptr;
}

// No gate on the way down: a recording can be ended even while starts are refused.
void castkit_stop_record() { kovavesk_stop_record_media_file(); }

bool castkit_is_recording() { return kovavesk_is_recording_media_file(); }

bool castkit_record_media_file_is_flv_or_mp4() { return kovavesk_record_media_file_is_flv_or_mp4(); }

void castkit_set_record_flv_or_mp4(bool flv) { kovavesk_record_media_file_set_record_flv_or_mp4(flv); }

bool castkit_is_exist_udisk() { return kovavesk_udisk_is_exist_udisk(); }

const char* castkit_get_udisk_path() { return kovavesk_udisk_ctrl_get_mnt_path(); }

_udisk_msg* castkit_get_udisk_msg(int slot) { return udisk_ctrl_get_udisk_msg(slot); }

bool castkit_udisk_is_read_only() { return kovavesk_udisk_is_read_only(); }

bool castkit_is_no_enough_space() { return kovavesk_udisk_is_no_enough_space(); }

void castkit_enable_rtmp_pusher(bool on) {
  // Off is handled before a gate is made, so a refusal can block only the switch to on.
  if (!on) {
    rtmp_pusher_ctrl_enable(false);
    return;
  }
  EngineStartGate start("castkit_enable_rtmp_pusher");
  if (start.passed()) rtmp_pusher_ctrl_enable(true);
}

bool castkit_rtmp_pusher_is_enabled() { return rtmp_pusher_ctrl_is_enable(); }

int castkit_get_rtmp_connect_status(const char* url) { return rtmp_pusher_ctrl_rtmp_connect_status(url); }

void castkit_get_rtmp_connect_status_v2(const char* url1, int* state1, const char* url2, int* state2, const char* url3,
                                        int* state3, const char* url4, int* state4) {
  rtmp_pusher_ctrl_get_rtmp_connect_status_v2(url1, state1, url2, state2, url3, state3, url4, state4);
}

int castkit_get_rtmp_1s_average_Bps() { return int(rtmp_pusher_ctrl_get_rtmp_1s_average_Bps()); }

int castkit_ndi_find_source(_ndi_sources_t** list, unsigned* count, unsigned timeout_s) {
  // The receive side's search keeps a finder running: refused, nothing is found.
  EngineStartGate start("castkit_ndi_find_source");
  const unsigned found = start.passed() ? mykova_vesk_ndi_find_source(&g_ndi_list, &g_ndi_count, timeout_s) : 0;
  // The receive side keeps its own list, which connecting looks names up in.
  if (found != 0) ndi_find_source(timeout_s, 300);
  // Both output pointers may be null. A refused search writes 0 here, the same as one that found
  // nothing.
  if (count) *count = found;
  // The table pointer can still be null after a refused first call, and the index is held below
  // both the found count and the table size, so the print never runs past the table.
  for (unsigned i = 0; g_ndi_list && i < found && i < unsigned(NDI_SOURCES_MAX); ++i)
    printf("g_ndi_sources_found[%u].name=%s\n", i, g_ndi_list[i].name);
  // This is the engine's own table, not a copy, and a later search works on the same pointer.
  // After a refused call it may still point at earlier results, so only the count tells how many
  // entries are valid.
  if (list) *list = g_ndi_list;
  // The same value on every path, refusal included: callers must judge the outcome by the count.
  return 0;
}

int castkit_ndi_rx_ctrl_connect_source(char* name) {
  EngineStartGate start("castkit_ndi_rx_ctrl_connect_source");
  // A refused gate gives 0 without the name being looked at; otherwise the receive side's own
  // result is returned.
  return start.passed() ? kovavesk_ndi_rx_ctrl_connect_source(name) : 0;
}

void castkit_ndi_rx_ctrl_disconnect_source() { kovavesk_ndi_rx_ctrl_disconnect_source(); }

// None of the seven arguments is read, so whatever size or rate a caller passes has no effect. A
// refusal is not reported either.
void castkit_ndi_tx_ctrl_push_start(char*, int, int, int, int, int, bool) {
  EngineStartGate start("castkit_ndi_tx_ctrl_push_start");
  if (!start.passed()) return;
  // The sender always runs in the programme's format: 1080p60, AAC stereo at 48 kHz.
  ndi_hx_tx_ctrl_init(nullptr, 1920, 1080, 60.0f, 0, 2, 48000, 1024);
}

void castkit_ndi_tx_ctrl_push_stop() { ndi_hx_tx_ctrl_uninit(); }

bool castkit_ndi_tx_ctrl_push_working() { return ndi_hx_tx_ctrl_is_enable(); }

int zarkeno_uvc_gethv() { return uvc_gethv(); }

void zarkeno_uvc_sethv(int value) { uvc_sethv(value); }

void castkit_uvc_camera_enable(bool on) {
  if (!on) {
    kovavesk_uvc_camera_enable(false);
    return;
  }
  EngineStartGate start("castkit_uvc_camera_enable");
  if (start.passed()) kovavesk_uvc_camera_enable(true);
}

bool castkit_uvc_camera_is_enable() { return kovavesk_uvc_camera_is_enable(); }
