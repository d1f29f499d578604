// Engine API: the HDMI output, media and audio files, still pictures, the web
// page overlay and delayed replay, forwarded to their modules.
#include <cstring>

#include "audio_file_player.h"
#include "castkit_api.h"
#include "delayed_playback.h"
#include "hdmitx_audio.h"
#include "hdmitx_display.h"
#include "html_overlay.h"
#include "media_file_ctrl.h"
#include "still_pictures.h"

namespace {

constexpr size_t kPathBufferBytes = 10240;

// A player reads the path it was started with for as long as it plays, from
// the export's own buffer. A new path therefore goes into the other buffer,
// which becomes the current one only when the player accepts it: a refused
// start never touches the path a running player still reads.
class PathBuffers {
 public:
  // The spare buffer holding path, or NULL when path does not fit.
  char* stage(const char* path) {
    const size_t length = strnlen(path, kPathBufferBytes);
    if (length >= kPathBufferBytes) return nullptr;
    char* spare = buffers_[1 - current_];
    memset(spare, 0, kPathBufferBytes);
    memcpy(spare, path, length);
    return spare;
  }
  void accept() { current_ = 1 - current_; }

 private:
  char buffers_[2][kPathBufferBytes] = {};
  int current_ = 0;
};

PathBuffers g_media_path;
PathBuffers g_audio_path;

}  // namespace

bool castkit_hdmiout_is_connect() { return kovavesk_hdmitx_is_connect(); }

int castkit_start_play_media_file(char* path) {
  if (!path) return 0;
  char* staged = g_media_path.stage(path);
  if (!staged) return 0;
  const int result = kovavesk_meida_file_ctrl_play_start(staged);
  if (result == 1) g_media_path.accept();
  return result;
}

void castkit_stop_play_media_file() { kovavesk_media_file_ctrl_play_stop(); }

bool castkit_media_file_is_playing() { return kovavesk_media_file_is_playing(); }

bool castkit_pause_play_media_file(bool pause) { return kovavesk_media_file_ctrl_pause_play(pause); }

int castkit_set_pos_play_media_file(int seconds) { return kovavesk_media_file_ctrl_set_pos_play(seconds); }

int castkit_get_media_file_play_pos() { return kovavesk_media_file_ctrl_get_play_pos(); }

int castkit_set_media_file_play_volume(int index) { return kovavesk_media_file_set_play_volume(index); }

int castkit_get_media_file_play_volume() { return kovavesk_media_file_get_play_volume(); }

bool castkit_start_play_audio_file(char* path) {
  if (!path) return false;
  char* staged = g_audio_path.stage(path);
  if (!staged) return false;
  // The HDMI mixer takes whole blocks, so the old file's last samples would
  // wait on channel 0 and sound ahead of the new one: stop, then empty it.
  castkit_stop_play_audio_file();
  if (audio_file_ctrl_play_start(staged) == 1) g_audio_path.accept();
  return true;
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

int castkit_picture_display_start(char* path) { return kovavesk_picture_display_start(path); }

void castkit_picture_display_stop() { kovavesk_picture_display_stop(); }

int castkit_get_picture_raw_data(char* path, unsigned char* buffer, int capacity, int* width, int* height, int fourcc) {
  return kovavesk_picture_get_raw_data(path, buffer, capacity, width, height, fourcc);
}

void castkit_picture_get_width_height(int* width, int* height) { kovavesk_picture_get_width_height(width, height); }

int castkit_start_html_overlay(char* url) { return html_overlay_start(url); }

void castkit_stop_html_overlay() { html_overlay_stop(); }

int castkit_delayed_playback_enabled(bool on) { return delayed_playback_enabled(on); }

int castkit_delayed_playback_start(bool on) { return delayed_playback_start(on); }

bool castkit_delayed_playback_is_enabled() { return delayed_playback_is_enabled(); }

bool castkit_delayed_playback_is_starting() { return delayed_playback_is_starting(); }

int castkit_delay_playback_get_seconds() { return delay_playback_get_seconds(); }

int castkit_delay_playback_set_seconds(int seconds) { return delay_playback_set_seconds(seconds); }

int castkit_delay_playback_set_display_recution_of_speed(int reduction) {
  return delay_playback_set_display_recution_of_speed(reduction);
}

int castkit_delay_playback_get_display_recution_of_speed() { return delay_playback_get_display_recution_of_speed(); }
