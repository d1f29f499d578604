/*
 * Offers the faacEnc calls on top of libavcodec's AAC encoder. faacEncOpen opens a codec with
 * default settings, and faacEncSetConfiguration replaces it with one built from the caller's.
 * faacEncEncode turns interleaved samples into one planar float frame, sends it, gathers finished
 * packets in a queue and returns at most one a call, so output can lag input and must be drained
 * at the end. The Encoder behind the handle has no lock; calls on one handle must not overlap.
 */
#include <cstring>
#include <deque>
#include <vector>

#include "faac.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int kFrameSamples = 1024;            // per channel, AAC-LC
constexpr unsigned kMaxFrameBitsPerCh = 6144;  // the format's limit for one channel

struct Encoder {
  faacEncConfiguration config{};
  unsigned long rate = 0;
  unsigned channels = 0;
  AVCodecContext* ctx = nullptr;  // opened by the first configuration or encode
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t next_pts = 0;
  bool draining = false;
  std::deque<std::vector<unsigned char>> ready;  // frames not yet handed out
};

faacEncConfiguration defaults() {
  faacEncConfiguration c{};
  c.version = FAAC_CFG_VERSION;
  c.mpegVersion = MPEG4;
  c.aacObjectType = LOW;
  c.allowMidside = 1;
  c.useLfe = 0;
  c.useTns = 0;
  c.bitRate = 64000;
  c.bandWidth = 0;
  c.quantqual = 100;
  c.outputFormat = FAAC_OUTPUT_RAW;
  c.inputFormat = FAAC_INPUT_16BIT;
  c.shortctl = SHORTCTL_NORMAL;
  return c;
}

bool honoured(const faacEncConfiguration& c) {
  return c.version == FAAC_CFG_VERSION && (c.mpegVersion == MPEG4 || c.mpegVersion == MPEG2) &&
         c.aacObjectType == LOW && c.outputFormat == FAAC_OUTPUT_RAW && c.shortctl == SHORTCTL_NORMAL &&
         c.inputFormat >= FAAC_INPUT_16BIT && c.inputFormat <= FAAC_INPUT_FLOAT && c.useLfe == 0;
}

// Works on a half-built encoder too, as the libav free calls accept null and reset the pointers.
// Queued frames are dropped and time starts again at 0.
void closeCodec(Encoder* e) {
  avcodec_free_context(&e->ctx);
  av_frame_free(&e->frame);
  av_packet_free(&e->packet);
  e->ready.clear();
  e->next_pts = 0;
  e->draining = false;
}

bool openCodec(Encoder* e) {
  closeCodec(e);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return false;
  e->ctx = avcodec_alloc_context3(codec);
  e->frame = av_frame_alloc();
  e->packet = av_packet_alloc();
  if (!e->ctx || !e->frame || !e->packet) {
    closeCodec(e);
    return false;
  }
  AVCodecContext* ctx = e->ctx;
  // The encoder's statistics at close and its warnings are not the caller's
  // business: two levels quieter (errors still show).
  ctx->log_level_offset = AV_LOG_ERROR;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->sample_rate = int(e->rate);
  av_channel_layout_default(&ctx->ch_layout, int(e->channels));
  ctx->profile = FF_PROFILE_AAC_LOW;
  if (e->config.bitRate > 0) {
    // bitRate is per channel, the codec's is for the whole stream: 64000 in stereo gives 128000.
    ctx->bit_rate = int64_t(e->config.bitRate) * e->channels;
  } else {
    // Quality mode: 100 is the encoder's default quality.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // FF_QP2LAMBDA is 118, so quantqual 100 gives 118 and 50 gives 59.
    ctx->global_quality = int(FF_QP2LAMBDA * e->config.quantqual / 100);
  }
  ctx->cutoff = int(e->config.bandWidth);
  // A plain LC encoder: the fast coder, joint stereo (mid/side and intensity)
  // only when allowed, no perceptual noise substitution.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "aac_coder", "fast", 0);
  av_dict_set(&options, "aac_ms", e->config.allowMidside ? "auto" : "0", 0);
  av_dict_set(&options, "aac_is", e->config.allowMidside ? "1" : "0", 0);
  av_dict_set(&options, "aac_pns", "0", 0);
  av_dict_set(&options, "aac_tns", e->config.useTns ? "1" : "0", 0);
  const int r = avcodec_open2(ctx, codec, &options);
  // avcodec_open2 leaves in the dictionary the options it did not recognise; one left over means
  // the settings were not all applied, which counts as failure.
  const bool all_taken = av_dict_count(options) == 0;
  av_dict_free(&options);
  // frame_size is known only after opening. send() fills frames of exactly kFrameSamples and
  // faacEncOpen reports that size to the caller, so no other can be used.
  if (r < 0 || !all_taken || ctx->frame_size != kFrameSamples) {
    closeCodec(e);
    return false;
  }
  return true;
}

// Returns sample i scaled to about -1..1. 16-bit samples lie two to each int32_t, hence the cast
// before indexing; float input uses the 16-bit range too, so 16384 gives 0.5 in both.
float sampleAt(const Encoder* e, const int32_t* buffer, size_t i) {
  switch (e->config.inputFormat) {
    case FAAC_INPUT_16BIT:
      return float(reinterpret_cast<const int16_t*>(buffer)[i]) / 32768.0f;
    case FAAC_INPUT_24BIT:
      return float(buffer[i]) / 8388608.0f;
    case FAAC_INPUT_32BIT:
      return float(double(buffer[i]) / 2147483648.0);
    default:
      return reinterpret_cast<const float*>(buffer)[i] / 32768.0f;
  }
}

// Moves every frame the encoder has finished into the ready list.
bool collect(Encoder* e) {
  for (;;) {
    const int r = avcodec_receive_packet(e->ctx, e->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    e->ready.emplace_back(e->packet->data, e->packet->data + e->packet->size);
    av_packet_unref(e->packet);
  }
}

bool send(Encoder* e, const int32_t* buffer, unsigned samples) {
  AVFrame* f = e->frame;
  // The encoder may still hold a reference to the last frame's samples, so each call takes a fresh
  // buffer instead of writing over the old one.
  av_frame_unref(f);
  f->format = AV_SAMPLE_FMT_FLTP;
  f->sample_rate = int(e->rate);
  f->nb_samples = kFrameSamples;
  if (av_channel_layout_copy(&f->ch_layout, &e->ctx->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) return false;
  const unsigned frames = samples / e->channels;
  for (unsigned ch = 0; ch < e->channels; ++ch) {
    float* plane = reinterpret_cast<float*>(f->extended_data[ch]);
    // Input is interleaved: in stereo, n = 3 of channel 1 is sample 3 * 2 + 1 = 7.
    for (unsigned n = 0; n < frames; ++n) plane[n] = sampleAt(e, buffer, size_t(n) * e->channels + ch);
    // A short block is padded with silence to a whole frame.
    for (unsigned n = frames; n < unsigned(kFrameSamples); ++n) plane[n] = 0.0f;
  }
  f->pts = e->next_pts;
  e->next_pts += kFrameSamples;
  int r = avcodec_send_frame(e->ctx, f);
  // The encoder takes no input until its output is read; collect() empties it, then the same frame
  // is sent again.
  if (r == AVERROR(EAGAIN)) {
    if (!collect(e)) return false;
    r = avcodec_send_frame(e->ctx, f);
  }
  return r >= 0;
}

}  // namespace

faacEncHandle faacEncOpen(unsigned long sampleRate, unsigned int numChannels, unsigned long* inputSamples,
                          unsigned long* maxOutputBytes) {
  if (numChannels < 1 || numChannels > 8 || sampleRate < 7350 || sampleRate > 96000) return nullptr;
  auto* e = new Encoder;
  e->config = defaults();
  e->rate = sampleRate;
  e->channels = numChannels;
  if (!openCodec(e)) {  // the rate is checked by the encoder itself
    delete e;
    return nullptr;
  }
  if (inputSamples) *inputSamples = static_cast<unsigned long>(kFrameSamples) * numChannels;
  // 6144 bits are 768 bytes a channel, so stereo needs 1536; inputSamples is then 2048, counted
  // over both channels.
  if (maxOutputBytes) *maxOutputBytes = static_cast<unsigned long>(kMaxFrameBitsPerCh / 8) * numChannels;
  return e;
}

faacEncConfigurationPtr faacEncGetCurrentConfiguration(faacEncHandle handle) {
  return handle ? &static_cast<Encoder*>(handle)->config : nullptr;
}

// Reopens the codec, which drops queued frames and restarts the time, so call it before the first
// faacEncEncode.
int faacEncSetConfiguration(faacEncHandle handle, faacEncConfigurationPtr config) {
  if (!handle || !config) return 0;
  auto* e = static_cast<Encoder*>(handle);
  const faacEncConfiguration previous = e->config;
  if (!honoured(*config)) return 0;
  e->config = *config;
  if (!openCodec(e)) {
    e->config = previous;
    openCodec(e);
    return 0;
  }
  return 1;
}

// Returns the bytes written, 0 when no frame is finished yet, -1 on failure. samplesInput counts
// all channels, at most 2048 in stereo. At the end call it with 0 samples until it returns 0; each
// such call gives one frame.
int faacEncEncode(faacEncHandle handle, int32_t* inputBuffer, unsigned int samplesInput, unsigned char* outputBuffer,
                  unsigned int bufferSize) {
  auto* e = static_cast<Encoder*>(handle);
  if (!e || !e->ctx || !outputBuffer) return -1;
  if (samplesInput > kFrameSamples * e->channels) return -1;
  if (samplesInput > 0) {
    if (!inputBuffer || e->draining || !send(e, inputBuffer, samplesInput)) return -1;
  } else if (!e->draining) {
    // The null frame that starts draining is sent once; after it new samples are refused until the
    // codec is reopened.
    e->draining = true;
    if (avcodec_send_frame(e->ctx, nullptr) < 0) return -1;
  }
  if (!collect(e)) return -1;
  if (e->ready.empty()) return 0;
  std::vector<unsigned char> out = std::move(e->ready.front());
  e->ready.pop_front();
  if (out.size() > bufferSize) return -1;
  memcpy(outputBuffer, out.data(), out.size());
  return int(out.size());
}

int faacEncClose(faacEncHandle handle) {
  auto* e = static_cast<Encoder*>(handle);
  if (!e) return -1;
  closeCodec(e);
  delete e;
  return 0;
}
