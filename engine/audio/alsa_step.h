// Setting up a PCM's hardware parameters, shared by the capture and playback
// sides. One step: a failing ALSA call prints which step failed and makes the
// set-up function return false.
#pragma once
#include <alsa/asoundlib.h>

#include <cstdio>

#include "alsa_pcm.h"

#define ALSA_STEP(call, what)      \
  do {                             \
    if ((call) < 0) {              \
      printf(" Error %s\n", what); \
      return false;                \
    }                              \
  } while (0)

// Once snd_pcm_hw_params took: the period and buffer the device granted, and
// the sizes they make, into the record. False (printed) when the two are
// equal: there would be no room to refill while a period plays.
inline bool take_granted_sizes(pcm_dev_info_t* dev, snd_pcm_hw_params_t* hw) {
  snd_pcm_uframes_t period = 0, buffer = 0;
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  if (period == buffer) {
    printf(" Can't use period equal to buffer size (%lu == %lu)\n", static_cast<unsigned long>(period),
           static_cast<unsigned long>(buffer));
    return false;
  }
  dev->period_frames = period;
  dev->buffer_frames = buffer;
  dev->bits_per_sample = unsigned(snd_pcm_format_physical_width(snd_pcm_format_t(dev->format)));
  dev->bits_per_frame = dev->bits_per_sample * unsigned(dev->channels);
  dev->period_bytes = period * dev->bits_per_frame / 8;
  dev->buffer_bytes = buffer * dev->bits_per_frame / 8;
  printf("%s: period_frames %llu, buffer_frames %llu, bits_per_sample %llu, bits_per_frame %llu\n", dev->name,
         static_cast<unsigned long long>(period), static_cast<unsigned long long>(buffer),
         static_cast<unsigned long long>(dev->bits_per_sample), static_cast<unsigned long long>(dev->bits_per_frame));
  return true;
}
