// The 27 exports that keep an older interface linkable: each returns its
// fixed result whatever the engine's state and changes nothing.
#include "castkit_api.h"

// Answers each call with a constant or an empty body, and leaves the parameters unnamed because
// nothing reads them. The constants differ: setting a crop gives -1, setting an RTMP address or
// starting a push gives 1, and the other int results are 0. A 1 from here therefore does not mean
// that anything was stored or started.
int castkit_video_dev_set_crop(int, _image_rect) { return -1; }

int castkit_set_rtmppush_url(int, char*) { return 1; }
// Null rather than an empty string, so callers must test it before reading.
char* castkit_get_rtmppush_url(int) { return nullptr; }
int castkit_set_rtmppush_params(int, int, int, int, int, int) { return 0; }
// Writes through none of its five pointers: the caller's variables keep whatever they held before.
void castkit_get_rtmppush_params(int, int*, int*, int*, int*, int*) {}
int castkit_start_rtmppush_params(int, bool) { return 1; }

void castkit_ndi_tx_ctrl_push_set_Discovery_Servers_ndi(bool, std::string) {}
void castkit_ndi_tx_ctrl_push_set_Gourp_Name_ndi(bool, std::string) {}
void castkit_ndi_tx_ctrl_push_set_Multicast_ndi(bool, int, std::string, std::string) {}
void castkit_ndi_tx_ctrl_push_set_sub_ndi(bool) {}

bool castkit_uvc_gadget_is_connect() { return false; }
int castkit_get_uvc_gadget_video_width() { return 0; }
int castkit_get_uvc_gadget_video_height() { return 0; }

bool castkit_dp_is_connect() { return false; }

// The buffer is left untouched, so with 0 returned its contents are not samples.
int castkit_pop_pcm_data(int, unsigned char*, unsigned int) { return 0; }
int castkit_audio_dev_is_connected(int) { return 0; }
int castkit_audio_dev_pcm_data_length(int) { return 0; }
void castkit_audio_dev_start_capture(int, bool) {}
int castkit_audio_mixer_pcm_data_length() { return 0; }
int castkit_pop_audio_mixer_pcm_data(unsigned char*, unsigned int) { return 0; }

void castkit_srt_server_start(int, int, int, int, int, bool) {}
void castkit_srt_server_stop() {}
bool castkit_srt_server_working() { return false; }
void castkit_srt_client_start(std::string) {}
void castkit_srt_client_stop() {}
bool castkit_srt_client_working() { return false; }
void zarkeno_reset_pip_second_image_rect() {}
