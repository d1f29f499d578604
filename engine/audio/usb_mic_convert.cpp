// A microphone's captured block to the engine's 48 kHz stereo S16_LE.
#include <alsa/asoundlib.h>

#include <cstring>

#include "audio_resample.h"
#include "audio_samples.h"
#include "usb_mic.h"

// Brings one captured block to 48 kHz stereo 16-bit, and tells beforehand whether a resampler is
// needed and which input format to create it for. Packed 24-bit samples are narrowed to 16-bit
// before anything else, so the resampler must be made for S16_LE then. Two 16-bit layouts have
// direct routes, and the rest goes through the converter.
bool usb_audio_record_needs_converter(int channels, int rate, int format) {
  // S24_3LE is 32 in ALSA's numbering, so at 48 kHz stereo it passes here without a converter:
  // narrowing alone finishes it.
  return channels != 2 || rate != 48000 || (format != SND_PCM_FORMAT_S16_LE && format < 16);
}

int usb_audio_record_converter_input_format(int format) {
  return format == SND_PCM_FORMAT_S24_3LE ? int(SND_PCM_FORMAT_S16_LE) : format;
}

int usb_audio_record_convert_block(_AudioResample_T* converter, int channels, int rate, int format,
                                   const unsigned char* data, int n, std::vector<unsigned char>* out) {
  if (!data || n <= 0 || channels <= 0 || rate <= 0) return 0;
  thread_local std::vector<unsigned char> unpacked;
  if (format == SND_PCM_FORMAT_S24_3LE) {
    unpacked.resize(size_t(n / 3) * 2);
    audio_resameple_s24_3le_2_s16_le(data, n, unpacked.data());
    // A trailing partial sample is dropped: 10 bytes hold 3 samples and become 6 bytes.
    n = n / 3 * 2;
    if (n <= 0) return 0;
    data = unpacked.data();
    format = SND_PCM_FORMAT_S16_LE;
  }
  const bool s16 = format == SND_PCM_FORMAT_S16_LE;
  if (!converter) {
    if (!s16 || channels != 2) return 0;  // only 48 kHz stereo 16-bit comes without one
    out->assign(data, data + n);
    return n;
  }
  if (s16 && channels == 2 && rate == 32000) {
    out->resize(size_t(n) * 3 / 2 + 4);
    return Resample_s16(data, out->data(), 32000, 48000, n, 2);
  }
  if (s16 && channels == 1 && rate == 48000) {
    out->resize(size_t(n) * 2);
    return Resample_1_to_2channel(data, out->data(), n);
  }
  const int frame_bytes = snd_pcm_format_physical_width(snd_pcm_format_t(format)) / 8 * channels;
  if (frame_bytes <= 0) return 0;
  const int64_t frames = n / frame_bytes;
  // Four bytes per output frame, with 256 frames to spare: 441 frames at 44100 Hz give (480 + 256)
  // * 4 = 2944.
  int capacity = int((frames * 48000 / rate + 256) * 4);
  out->resize(size_t(capacity));
  if (!audioresample_resample(converter, data, n, out->data(), &capacity)) return 0;
  return capacity;
}
