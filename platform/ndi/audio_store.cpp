/*
 * Turns incoming AAC or planar float audio into one float queue per channel, at the rate the
 * consumer last asked for, and hands it out in blocks of the size asked. Both push paths end in
 * append, which resamples where the rates differ and trims old samples. capture reads from the
 * front by moving head_, and the rate it is given decides what append converts to from then on.
 * Producer and consumer share all of this under mutex_, which decodeAac and append expect to be
 * held already.
 */
#include "audio_store.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace ndi_rt {

// Takes no lock, so no other thread may still be using the store.
AudioStore::~AudioStore() {
  closeDecoder();
  swr_free(&swr_);
}

// Works on a half-opened decoder too: the FFmpeg free calls accept null and reset each pointer,
// and a null aac_ makes decodeAac open afresh.
void AudioStore::closeDecoder() {
  avcodec_free_context(&aac_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  aac_config_.clear();
}

void AudioStore::push(const MediaMsg& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  // These are the times of the newest message, not of the oldest waiting sample; capture hands
  // them out unchanged.
  timestamp_ = m.timestamp;
  timecode_ = m.timecode;
  if (m.fourcc == NDIlib_FourCC_AAC) {
    decodeAac(m);
  } else if (m.fourcc == NDIlib_FourCC_FLTp && m.channels > 0 && m.samples > 0 && m.sample_rate > 0) {
    // The stride comes in bytes. Two channels of 1024 samples with a stride of 4096 give 1024
    // floats and need 8192 bytes of data; the product is taken in 64 bits so that it cannot wrap.
    const int stride = m.channel_stride / 4;
    if (stride < m.samples || uint64_t(stride) * 4 * uint64_t(m.channels) > m.data_size) return;
    std::vector<const float*> planes(size_t(m.channels));
    for (int c = 0; c < m.channels; ++c) planes[size_t(c)] = reinterpret_cast<const float*>(m.data) + size_t(c) * size_t(stride);
    // The body is byte-aligned: copy when a plane is not float-aligned.
    std::vector<float> aligned;
    if (reinterpret_cast<uintptr_t>(m.data) % alignof(float) != 0) {
      aligned.resize(size_t(stride) * size_t(m.channels));
      std::memcpy(aligned.data(), m.data, aligned.size() * 4);
      for (int c = 0; c < m.channels; ++c) planes[size_t(c)] = aligned.data() + size_t(c) * size_t(stride);
    }
    append(planes.data(), m.channels, m.samples, m.sample_rate);
  }
}

// The stride is not checked here: the caller must supply at least samples readable floats at each
// channel's offset.
void AudioStore::pushPlanar(const float* planar, int channels, int samples, int stride_floats, int rate,
                            int64_t timestamp, int64_t timecode) {
  if (!planar || channels <= 0 || samples <= 0 || rate <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  timestamp_ = timestamp;
  timecode_ = timecode;
  // The static_cast matters: planes(size_t(channels)) would declare a function instead of a
  // vector.
  std::vector<const float*> planes(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c) planes[size_t(c)] = planar + size_t(c) * size_t(stride_floats);
  append(planes.data(), channels, samples, rate);
}

// The decoder lives on from message to message because AAC frames build on earlier ones; only
// changed configuration bytes reopen it. A failed open leaves aac_ null, so the next message tries
// again.
void AudioStore::decodeAac(const MediaMsg& m) {
  if (!m.data || m.data_size == 0) return;
  const std::vector<uint8_t> config(m.extra, m.extra + m.extra_size);
  if (aac_ && config != aac_config_) closeDecoder();
  if (!aac_) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec) return;
    aac_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!aac_ || !packet_ || !frame_) return closeDecoder();
    if (!config.empty()) {
      // The context frees extradata itself, so it must come from FFmpeg's allocator, with the
      // zeroed padding that decoders may read past the end.
      aac_->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!aac_->extradata) return closeDecoder();
      std::memcpy(aac_->extradata, config.data(), config.size());
      aac_->extradata_size = int(config.size());
    }
    if (avcodec_open2(aac_, codec, nullptr) < 0) return closeDecoder();
    aac_config_ = config;
  }
  // The packet needs the same padding, which the message body does not promise.
  padded_.assign(m.data, m.data + m.data_size);
  padded_.resize(m.data_size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  packet_->data = padded_.data();
  packet_->size = int(m.data_size);
  if (avcodec_send_packet(aac_, packet_) < 0) return;
  // One packet may yield no frame, one or several; draining them all leaves the decoder ready for
  // the next packet.
  while (avcodec_receive_frame(aac_, frame_) == 0) {
    if (frame_->format == AV_SAMPLE_FMT_FLTP && frame_->ch_layout.nb_channels > 0) {
      std::vector<const float*> planes(size_t(frame_->ch_layout.nb_channels));
      for (size_t c = 0; c < planes.size(); ++c) planes[c] = reinterpret_cast<const float*>(frame_->extended_data[c]);
      append(planes.data(), frame_->ch_layout.nb_channels, frame_->nb_samples, frame_->sample_rate);
    }
    av_frame_unref(frame_);
  }
}

// Under the lock.
void AudioStore::append(const float* const* planes, int channels, int samples, int rate) {
  // A new channel count drops what waits: the queues must stay equally long, as fifo_[0] stands
  // for all of them when samples are counted.
  if (channels != channels_ || !seen_) {
    fifo_.assign(size_t(channels), {});
    head_ = 0;
    channels_ = channels;
  }
  seen_ = true;
  const float* const* in = planes;
  int count = samples;
  if (rate != out_rate_) {
    // The converter holds samples back between calls, so it is kept until a rate or the channel
    // count changes; rebuilding it for each block would break the sound at the joins.
    if (!swr_ || swr_in_rate_ != rate || swr_out_rate_ != out_rate_ || swr_channels_ != channels) {
      swr_free(&swr_);
      AVChannelLayout layout;
      av_channel_layout_default(&layout, channels);
      if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLTP, out_rate_, &layout, AV_SAMPLE_FMT_FLTP, rate, 0,
                              nullptr) < 0 ||
          swr_init(swr_) < 0) {
        swr_free(&swr_);
        return;
      }
      swr_in_rate_ = rate;
      swr_out_rate_ = out_rate_;
      swr_channels_ = channels;
    }
    // An upper bound that includes samples held back earlier: 1024 samples from 44100 to 48000
    // make about 1115.
    const int room = swr_get_out_samples(swr_, samples);
    converted_.resize(size_t(channels));
    std::vector<uint8_t*> out(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
      converted_[size_t(c)].resize(size_t(std::max(room, 1)));
      out[size_t(c)] = reinterpret_cast<uint8_t*>(converted_[size_t(c)].data());
    }
    count = swr_convert(swr_, out.data(), room, reinterpret_cast<const uint8_t**>(const_cast<const float**>(planes)),
                        samples);
    if (count <= 0) return;
    std::vector<const float*> conv(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) conv[size_t(c)] = converted_[size_t(c)].data();
    for (int c = 0; c < channels; ++c) fifo_[size_t(c)].insert(fifo_[size_t(c)].end(), conv[size_t(c)], conv[size_t(c)] + count);
  } else {
    for (int c = 0; c < channels; ++c) fifo_[size_t(c)].insert(fifo_[size_t(c)].end(), in[c], in[c] + count);
  }
  // Keep at most half a second: a consumer that stopped asking must not make
  // the sound lag behind when it asks again.
  const size_t waiting = fifo_[0].size() - head_;
  // At 48000 the limit is 24000: with 25000 waiting, head_ skips the oldest 1000.
  const size_t limit = size_t(out_rate_ / 2);
  if (waiting > limit) head_ += waiting - limit;
  // Erasing at the front moves everything behind it, so taken samples pile up to 65536 before they
  // are really removed.
  if (head_ > 65536) {
    for (auto& ch : fifo_) ch.erase(ch.begin(), ch.begin() + long(head_));
    head_ = 0;
  }
}

// Clearing the frame first means each early return leaves null data, which release accepts.
void AudioStore::capture(NDIlib_audio_frame_v3_t* frame, int rate, int samples) {
  std::memset(frame, 0, sizeof *frame);
  std::lock_guard<std::mutex> lock(mutex_);
  if (rate > 0 && rate != out_rate_) {
    // What waits is at the old rate: start afresh at the new one.
    out_rate_ = rate;
    for (auto& ch : fifo_) ch.clear();
    head_ = 0;
  }
  if (!seen_ || samples <= 0 || channels_ <= 0) return;
  const size_t waiting = fifo_[0].size() - head_;
  float* data = new float[size_t(samples) * size_t(channels_)]();
  // All or nothing: with 1000 waiting and 1024 asked for, the block stays silent and the 1000
  // remain for a later call.
  if (waiting >= size_t(samples)) {
    for (int c = 0; c < channels_; ++c)
      std::memcpy(data + size_t(c) * size_t(samples), fifo_[size_t(c)].data() + head_, size_t(samples) * 4);
    head_ += size_t(samples);
  }
  frame->sample_rate = out_rate_;
  frame->channels = channels_;
  frame->samples = samples;
  frame->timecode = timecode_;
  frame->fourcc = NDIlib_FourCC_FLTp;
  frame->data = reinterpret_cast<uint8_t*>(data);
  frame->channel_stride = samples * 4;
  frame->data_size = samples * 4 * channels_;
  frame->timestamp = timestamp_;
}

void AudioStore::release(NDIlib_audio_frame_v3_t* frame) {
  if (!frame) return;
  // Must match the new float[] in capture, hence the cast back; the null set afterwards makes a
  // second release harmless.
  delete[] reinterpret_cast<float*>(frame->data);
  frame->data = nullptr;
}

// Keeps seen_, the channel count and the decoder, so a capture after a reset gives silence rather
// than null data once audio has been heard.
void AudioStore::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& ch : fifo_) ch.clear();
  head_ = 0;
}

int AudioStore::waitingSamples() {
  std::lock_guard<std::mutex> lock(mutex_);
  return fifo_.empty() ? 0 : int(fifo_[0].size() - head_);
}

}  // namespace ndi_rt
