/*
 * Records PCM blocks sent to the HDMI output as 16-bit samples with their channel, and answers the
 * pause and file-playing queries from flags in the same shared state, each access to that state
 * being made under its mutex.
 */
#include <cstring>

#include "audio_file_player.h"
#include "hdmitx_audio.h"
#include "ndi_output_doubles.h"

using ndi_doubles::state;

// ---- HDMI output audio and the audio-file player's state ----

void kovavesk_hdmitx_audio_out_put_pcm_data(int channel, unsigned char* data, int length) {
  ndi_doubles::AudioPut put;
  put.channel = channel;
  put.samples.resize(size_t(length) / 2);
  std::memcpy(put.samples.data(), data, put.samples.size() * 2);
  std::lock_guard<std::mutex> lock(state().mutex);
  state().puts.push_back(std::move(put));
}

bool kovavesk_hdmitx_audio_get_pause_display(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().pause_display;
}

bool kovavesk_audio_file_is_playing(void) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().file_playing;
}
