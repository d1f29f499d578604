// Engine API: the HDMI output, media and audio files, still pictures, the web
// page overlay and delayed replay, forwarded to their modules.
#include <cstring>

#include "audio_file_player.h"
#include "castkit_api.h"
#include "delayed_playback.h"
#include "engine_gate.h"
#include "hdmitx_audio.h"
#include "hdmitx_display.h"
#include "html_overlay.h"
#include "media_file_ctrl.h"
#include "still_pictures.h"

namespace {

// The longest path the path-taking exports take, with its NUL. Each player
// copies the path it is started with, so a caller's buffer, and a start
// running at the same time on another thread, never reach a file that plays.
constexpr size_t kPathBufferBytes = 10240;

bool takesPath(const char* path) { return path && strnlen(path, kPathBufferBytes) < kPathBufferBytes; }

}  // namespace

bool castkit_hdmiout_is_connect() { return kovavesk_hdmitx_is_connect(); }

int castkit_start_play_media_file(char* path) {
  if (!takesPath(path)) return 0;
  EngineStartGate start("castkit_start_play_media_file");
  return start.passed() ? kovavesk_meida_file_ctrl_play_start(path) : -1;
}

void castkit_stop_play_media_file() { kovavesk_media_file_ctrl_play_stop(); }

bool castkit_media_file_is_playing() { return kovavesk_media_file_is_playing(); }

bool castkit_pause_play_media_file(bool pause) { return kovavesk_media_file_ctrl_pause_play(pause); }

int castkit_set_pos_play_media_file(int seconds) { return kovavesk_media_file_ctrl_set_pos_play(seconds); }

int castkit_get_media_file_play_pos() { return kovavesk_media_file_ctrl_get_play_pos(); }

int castkit_set_media_file_play_volume(int index) { return kovavesk_media_file_set_play_volume(index); }

int castkit_get_media_file_play_volume() { return kovavesk_media_file_get_play_volume(); }

bool castkit_start_play_audio_file(char* path) {
  if (!takesPath(path)) return false;
  EngineStartGate start("castkit_start_play_audio_file");
  if (!start.passed()) return false;
  // A file the player refuses leaves the playing song alone. One it takes
  // stops the song first; the HDMI mixer takes whole blocks, so the old
  // file's last samples would wait on channel 0 and sound ahead of the new
  // one: emptied once the old file has stopped.
  return audio_file_ctrl_play_start(path, [] { kovavesk_hdmitx_audio_clear_pcm_data(0); }) > 0;
}

void castkit_stop_play_audio_file() {
  audio_file_ctrl_play_stop();
  kovavesk_hdmitx_audio_clear_pcm_data(0);
}

void castkit_pause_play_audio_file(bool pause) { audio_file_ctrl_play_pause(pause); }

bool castkit_is_pause_play_audio_file() { return audio_file_ctrl_play_is_pause(); }

void castkit_set_pos_play_audio_file(int seconds) { audio_file_ctrl_set_play_pos(seconds); }

int castkit_get_audio_file_play_pos() { return audio_file_ctrl_get_cur_play_pos(); }

int castkit_set_audio_file_play_volume(int index) { return kovavesk_audio_file_set_play_volume(index); }

int castkit_get_audio_file_play_volume() { return kovavesk_audio_file_get_play_volume(); }

int castkit_picture_display_start(char* path) {
  EngineStartGate start("castkit_picture_display_start");
  return start.passed() ? kovavesk_picture_display_start(path) : 0;
}

void castkit_picture_display_stop() { kovavesk_picture_display_stop(); }

int castkit_get_picture_raw_data(char* path, unsigned char* buffer, int capacity, int* width, int* height, int fourcc) {
  return kovavesk_picture_get_raw_data(path, buffer, capacity, width, height, fourcc);
}

void castkit_picture_get_width_height(int* width, int* height) { kovavesk_picture_get_width_height(width, height); }

int castkit_start_html_overlay(char* url) {
  EngineStartGate start("castkit_start_html_overlay");
  return start.passed() ? html_overlay_start(url) : -1;
}

void castkit_stop_html_overlay() { html_overlay_stop(); }

int castkit_delayed_playback_enabled(bool on) {
  if (!on) return delayed_playback_enabled(false);
  EngineStartGate start("castkit_delayed_playback_enabled");
  return start.passed() ? delayed_playback_enabled(true) : -1;
}

int castkit_delayed_playback_start(bool on) {
  if (!on) return delayed_playback_start(false);
  EngineStartGate start("castkit_delayed_playback_start");
  return start.passed() ? delayed_playback_start(true) : -1;
}

bool castkit_delayed_playback_is_enabled() { return delayed_playback_is_enabled(); }

bool castkit_delayed_playback_is_starting() { return delayed_playback_is_starting(); }

int castkit_delay_playback_get_seconds() { return delay_playback_get_seconds(); }

int castkit_delay_playback_set_seconds(int seconds) { return delay_playback_set_seconds(seconds); }

int castkit_delay_playback_set_display_recution_of_speed(int reduction) {
  return delay_playback_set_display_recution_of_speed(reduction);
}

int castkit_delay_playback_get_display_recution_of_speed() { return delay_playback_get_display_recution_of_speed(); }
