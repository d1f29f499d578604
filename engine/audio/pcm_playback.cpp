// Playback side of the endpoint layer: whole periods, underruns repaired.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "alsa_pcm.h"
#include "alsa_step.h"

// Sets up the playback stream, taking the nearest rate, buffer and period the card offers. The
// granted rate stays in a local variable; dev->rate is not changed here.
bool pcm_playback_set_snd_params(pcm_dev_info_t* dev) {
  printf("dev_name: %s\n", dev->name);
  snd_pcm_t* h = dev->handle;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  const snd_pcm_format_t format = snd_pcm_format_t(dev->format);
  ALSA_STEP(snd_pcm_hw_params_any(h, hw), "snd_pcm_hw_params_any");
  ALSA_STEP(snd_pcm_hw_params_set_access(h, hw, SND_PCM_ACCESS_RW_INTERLEAVED), "snd_pcm_hw_params_set_access");
  ALSA_STEP(snd_pcm_hw_params_set_format(h, hw, format), "snd_pcm_hw_params_set_format");
  ALSA_STEP(snd_pcm_hw_params_set_channels(h, hw, unsigned(dev->channels)), "snd_pcm_hw_params_set_channels");
  unsigned rate = dev->rate;
  ALSA_STEP(snd_pcm_hw_params_set_rate_near(h, hw, &rate, nullptr), "snd_pcm_hw_params_set_rate_near");
  const int width = snd_pcm_format_physical_width(format);
  // For stereo S16 this gives 1024 * 2 * 16 / 8 = 4096, taken as frames: four periods of 1024. An
  // unknown format has a negative width and is counted as 16 bits.
  snd_pcm_uframes_t buffer = snd_pcm_uframes_t(1024) * unsigned(dev->channels) * unsigned(width > 0 ? width : 16) / 8;
  ALSA_STEP(snd_pcm_hw_params_set_buffer_size_near(h, hw, &buffer), "snd_pcm_hw_params_set_buffer_size_near");
  snd_pcm_uframes_t period = 1024;
  ALSA_STEP(snd_pcm_hw_params_set_period_size_near(h, hw, &period, nullptr), "snd_pcm_hw_params_set_period_size_near");
  ALSA_STEP(snd_pcm_hw_params(h, hw), "snd_pcm_hw_params");
  return take_granted_sizes(dev, hw);
}

bool pcm_playback_init(pcm_dev_info_t* dev) {
  if (!dev) return false;
  // Mode 0 opens the stream blocking, so a write waits for room in the buffer.
  if (snd_pcm_open(&dev->handle, dev->name, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    printf(" Error snd_pcm_open %s\n", dev->name);
    dev->handle = nullptr;
    return false;
  }
  if (!pcm_playback_set_snd_params(dev)) {
    pcm_playback_uninit(dev);
    return false;
  }
  return true;
}

int pcm_playback_play_pcm_data(pcm_dev_info_t* dev, const unsigned char* data, int bytes) {
  if (!dev || !dev->bits_per_frame || bytes < 0) return -1;
  // Multiplied in 64 bits, since bytes * 8 could overflow an int. At 32 bits a frame 4096 bytes
  // make 1024 frames; the bytes of an incomplete last frame are left out.
  return pcm_playback_write_pcm_data(dev, data, int(uint64_t(bytes) * 8 / dev->bits_per_frame));
}

// Returns the frames written, padding included, 1 if an underrun was repaired on the way, or -1.
// Zero frames, even with null data, plays one period of silence.
int pcm_playback_write_pcm_data(pcm_dev_info_t* dev, const unsigned char* data, int frames) {
  if (!dev || !dev->handle || frames < 0 || (!data && frames > 0)) return -1;
  const size_t frame_bytes = dev->bits_per_frame / 8;
  const unsigned char* src = data;
  snd_pcm_uframes_t left = snd_pcm_uframes_t(frames);
  // Only blocks below one period are padded; 1500 frames with a period of 1024 go out as they are.
  if (left < dev->period_frames) {
    // A short block goes out as one whole period, padded here: the caller's
    // buffer need hold only what it gave.
    thread_local std::vector<unsigned char> padded;
    padded.resize(dev->period_frames * frame_bytes);
    // With zero frames data may be null, which memcpy must not be given.
    if (left) memcpy(padded.data(), data, left * frame_bytes);
    // The length counts samples, not frames: 300 of 1024 stereo frames leave 724 * 2 = 1448.
    // Silence is written by format because in unsigned formats it is not zero.
    snd_pcm_format_set_silence(snd_pcm_format_t(dev->format), padded.data() + left * frame_bytes,
                               unsigned((dev->period_frames - left) * unsigned(dev->channels)));
    src = padded.data();
    left = dev->period_frames;
  }
  bool underrun = false;
  int written = 0;
  while (left > 0) {
    const snd_pcm_sframes_t r = snd_pcm_writei(dev->handle, src, left);
    if (r == -EAGAIN || (r >= 0 && snd_pcm_uframes_t(r) < left)) {
      printf("==wyl %s,%d %s, ret:%d   err EAGAIN\n", __func__, __LINE__, dev->name, int(r));
      printf("==wyl %s,%d %s, ret:%d  err EAGAIN\n", __func__, __LINE__, dev->name, int(r));
      return -1;
    }
    if (r == -EPIPE) {
      snd_pcm_prepare(dev->handle);
      printf("==wyl %s,%d  %s   Buffer Underrun  >> \n", __func__, __LINE__, dev->name);
      underrun = true;
      // src and left are unchanged, so the same frames are offered again to the prepared stream.
      continue;
    }
    if (r == -ESTRPIPE) {
      printf("<<<<<<<<<<<<<<< Need suspend >>>>>>>>>>>>>>>\n");
      // A card that cannot resume starts again from prepared.
      if (snd_pcm_resume(dev->handle) < 0) snd_pcm_prepare(dev->handle);
      continue;
    }
    if (r < 0) {
      printf("%s  Error snd_pcm_writei: %s\n", dev->name, snd_strerror(int(r)));
      return -1;
    }
    // Shorter writes have returned above, so r equals left here and the loop ends; further passes
    // come only from the two repairs.
    src += size_t(r) * frame_bytes;
    left -= snd_pcm_uframes_t(r);
    written += int(r);
  }
  // After a repair the 1 is a marker, not a frame count.
  return underrun ? 1 : written;
}

void pcm_playback_uninit(pcm_dev_info_t* dev) {
  if (!dev || !dev->handle) return;
  // Drop discards what is still queued rather than playing it out. No lock guards the handle, so
  // writes from other threads must have ended before this.
  snd_pcm_drop(dev->handle);
  snd_pcm_close(dev->handle);
  dev->handle = nullptr;
}

// Playback keeps no error flag; failures show in the return value of the write.
int pcm_playback_get_errno(pcm_dev_info_t*) { return 0; }
