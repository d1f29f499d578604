// The exported API of libcastkit: the only way the operator program and the
// UI-process library drive the engine. Plain functions without a handle;
// each module keeps its state in its own file. Most exports forward to one
// engine module; 27 are stubs with fixed results that keep an older
// interface linkable. Nothing here checks that the engine was started: an
// export called before castkit_init acts on its module's load-time state, and
// what it starts is stopped at exit all the same. A start (castkit_init and
// every export that starts or switches on a source, an output or a search)
// does nothing but print a line while castkit_uninit runs and from the
// engine's stop at exit on, and then gives the result of a refusal
// (engine_gate.h).
#pragma once
#include <string>

#include "image_rect.h"
#include "ndi_sources.h"
#include "udisk_ctrl.h"

// Life cycle (engine_start.cpp).
// Reads the hardware version from GPIO 40 and prints both versions on every
// call; the first call (and the first after castkit_uninit) then starts the
// engine: crash and SIGPIPE handlers, USB-disk monitor, log gate, modules.
void castkit_init();
// Stops the modules and the base threads; nothing unless started.
void castkit_uninit();
const char* castkit_version();  // static text, not to be freed

// Operator-screen previews (api_video.cpp). A copying pop writes a whole
// frame (up to 1920x1080x3 bytes) into the caller's buffer and returns its
// length, 0 when the ring is empty.
int castkit_qt_display_pop_one_channel_pvw_image(int channel, char* buffer, int* width, int* height, int* fourcc);
int castkit_qt_display_pop_pgm_image(char* buffer, int* width, int* height, int* fourcc);
int castkit_qt_display_pop_pst_image(char* buffer, int* width, int* height, int* fourcc);
int castkit_qt_display_pop_all_pvw_image(char* buffer, int* width, int* height, int* fourcc);
// Zero-copy: *data points into the ring slot until the matching _end; -1 when empty.
int castkit_qt_display_pop_all_pvw_image_start(char** data, int* width, int* height, int* fourcc);
void castkit_qt_display_pop_all_pvw_image_end();
// 0 nothing, 1 preset/programme windows and thumbnails, 2 the whole multiview.
void castkit_qt_display_set_mode_crop_pvw_image(int mode);
int castkit_qt_display_get_mode_crop_pvw_image();
void castkit_enable_save_pvw_to_jpeg_file(bool on);
bool castkit_is_enable_pvw_to_jpeg();

// Capture devices: 0 the multiview capture, any other value the programme
// capture. Stopping creates "/tmp/will_reboot_flag", which keeps the capture
// threads' devices closed until a start removes it. Both return 1.
int castkit_video_dev_stop_capture(int device);
int castkit_video_dev_start_capture(int device);
int castkit_video_dev_set_crop(int device, _image_rect rect);

// Encoder parameters. There is one encoder: the channel is ignored; kind and
// reserved are not stored and read back as 0.
void castkit_set_h26x_encoder_params(int channel, int kind, int kbps, int width, int height, int fps, int gop,
                                     int rotation, int reserved);
void castkit_get_h26x_encoder_params(int channel, int* kind, int* kbps, int* width, int* height, int* fps, int* gop,
                                     int* rotation, int* reserved);

// Recording and USB disks (api_outputs.cpp).
int castkit_start_record(int width, int height, int fps, int audio_channels, int sample_rate);  // 0 refused
void castkit_stop_record();
bool castkit_is_recording();
bool castkit_record_media_file_is_flv_or_mp4();  // true: FLV
void castkit_set_record_flv_or_mp4(bool flv);
bool castkit_is_exist_udisk();
const char* castkit_get_udisk_path();         // first present disk, NULL when none
_udisk_msg* castkit_get_udisk_msg(int slot);  // NULL outside 0-2
bool castkit_udisk_is_read_only();
bool castkit_is_no_enough_space();

// RTMP streaming. URLs reach the engine through its URL file, so the URL and
// parameter setters are stubs.
void castkit_enable_rtmp_pusher(bool on);
bool castkit_rtmp_pusher_is_enabled();
int castkit_get_rtmp_connect_status(const char* url);  // 0 disabled or NULL, 1 not connected, 2 connected
void castkit_get_rtmp_connect_status_v2(const char* url1, int* state1, const char* url2, int* state2, const char* url3,
                                        int* state3, const char* url4, int* state4);
int castkit_get_rtmp_1s_average_Bps();
int castkit_set_rtmppush_url(int index, char* url);
char* castkit_get_rtmppush_url(int index);
int castkit_set_rtmppush_params(int index, int p1, int p2, int p3, int p4, int p5);
void castkit_get_rtmppush_params(int index, int* p1, int* p2, int* p3, int* p4, int* p5);
int castkit_start_rtmppush_params(int index, bool on);

// NDI. *list receives the engine's own table (not a copy), which the next
// discovery overwrites.
int castkit_ndi_find_source(_ndi_sources_t** list, unsigned* count, unsigned timeout_s);
int castkit_ndi_rx_ctrl_connect_source(char* name);  // 1 connected, 0 not in the found list
void castkit_ndi_rx_ctrl_disconnect_source();
// Starts the NDI HX sender at 1920x1080, 60 fps, stereo 48 kHz whatever the arguments.
void castkit_ndi_tx_ctrl_push_start(char* name, int p1, int p2, int p3, int p4, int p5, bool on);
void castkit_ndi_tx_ctrl_push_stop();
bool castkit_ndi_tx_ctrl_push_working();
void castkit_ndi_tx_ctrl_push_set_Discovery_Servers_ndi(bool on, std::string servers);
void castkit_ndi_tx_ctrl_push_set_Gourp_Name_ndi(bool on, std::string group);
void castkit_ndi_tx_ctrl_push_set_Multicast_ndi(bool on, int ttl, std::string subnet, std::string mask);
void castkit_ndi_tx_ctrl_push_set_sub_ndi(bool on);

// USB video gadget and USB camera.
bool castkit_uvc_gadget_is_connect();
int castkit_get_uvc_gadget_video_width();
int castkit_get_uvc_gadget_video_height();
int zarkeno_uvc_gethv();
void zarkeno_uvc_sethv(int value);
void castkit_uvc_camera_enable(bool on);
bool castkit_uvc_camera_is_enable();

// HDMI output (api_playback.cpp).
bool castkit_hdmiout_is_connect();
bool castkit_dp_is_connect();

// Media-file playback on the HDMI output. The path is copied into a buffer of
// the export's own that the player reads while the file plays; a path of
// 10240 bytes or more is refused (0).
int castkit_start_play_media_file(char* path);  // 0 NULL or too long, 1 playing, negative refused
void castkit_stop_play_media_file();
bool castkit_media_file_is_playing();
bool castkit_pause_play_media_file(bool pause);
int castkit_set_pos_play_media_file(int seconds);
int castkit_get_media_file_play_pos();
int castkit_set_media_file_play_volume(int index);  // 0-37; returns the current index
int castkit_get_media_file_play_volume();

// Audio-file playback; the path is kept as for media files.
// False for NULL, a path too long or one the player refuses (anything there
// but a regular file): the playing song goes on then. Otherwise the song
// stops and the file starts.
bool castkit_start_play_audio_file(char* path);
void castkit_stop_play_audio_file();
void castkit_pause_play_audio_file(bool pause);
bool castkit_is_pause_play_audio_file();
void castkit_set_pos_play_audio_file(int seconds);
int castkit_get_audio_file_play_pos();
int castkit_set_audio_file_play_volume(int index);
int castkit_get_audio_file_play_volume();

// Still pictures.
int castkit_picture_display_start(char* path);  // 1 showing, 0 not shown
void castkit_picture_display_stop();
int castkit_get_picture_raw_data(char* path, unsigned char* buffer, int capacity, int* width, int* height, int fourcc);
void castkit_picture_get_width_height(int* width, int* height);

// Web page overlay.
int castkit_start_html_overlay(char* url);
void castkit_stop_html_overlay();

// USB audio (api_audio.cpp).
void castkit_usb_audio_playback_enable(bool on);
bool castkit_usb_audio_playback_is_enable();
void castkit_usb_audio_record_enable(bool on);
bool castkit_usb_audio_record_is_enable();
int castkit_usb_audio_record_set_volume(int index);
int castkit_usb_audio_record_get_play_volume();
const char* castkit_get_usb_record_dev_usbid();
void zarkeno_usb2_set(bool on);

// Audio devices and mixer: stubs.
int castkit_pop_pcm_data(int device, unsigned char* buffer, unsigned int length);
int castkit_audio_dev_is_connected(int device);
int castkit_audio_dev_pcm_data_length(int device);
void castkit_audio_dev_start_capture(int device, bool on);
int castkit_audio_mixer_pcm_data_length();
int castkit_pop_audio_mixer_pcm_data(unsigned char* buffer, unsigned int length);

// Delayed replay (api_playback.cpp).
int castkit_delayed_playback_enabled(bool on);
int castkit_delayed_playback_start(bool on);
bool castkit_delayed_playback_is_enabled();
bool castkit_delayed_playback_is_starting();
int castkit_delay_playback_get_seconds();
int castkit_delay_playback_set_seconds(int seconds);
int castkit_delay_playback_set_display_recution_of_speed(int reduction);
int castkit_delay_playback_get_display_recution_of_speed();

// SRT and picture-in-picture: stubs.
void castkit_srt_server_start(int p1, int p2, int p3, int p4, int p5, bool on);
void castkit_srt_server_stop();
bool castkit_srt_server_working();
void castkit_srt_client_start(std::string url);
void castkit_srt_client_stop();
bool castkit_srt_client_working();
void zarkeno_reset_pip_second_image_rect();
