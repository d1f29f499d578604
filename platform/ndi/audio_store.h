// The audio side of a receiver: compressed AAC is decoded to planar float,
// everything is brought to the rate the frame-sync is asked for and waits,
// per channel, until a capture takes it. At most half a second waits; older
// samples make room.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "ndi/ndi_runtime.h"
#include "wire.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace ndi_rt {

class AudioStore {
 public:
  AudioStore() = default;
  ~AudioStore();
  AudioStore(const AudioStore&) = delete;
  AudioStore& operator=(const AudioStore&) = delete;

  // An audio message off the wire: AAC (255) or planar float; others are ignored.
  void push(const MediaMsg& m);
  // Planar float, stride_floats floats from one channel to the next.
  void pushPlanar(const float* planar, int channels, int samples, int stride_floats, int rate, int64_t timestamp,
                  int64_t timecode);
  // Fills frame with samples per channel at rate (data from new[]), silence
  // when fewer wait, nothing (null data) before the first audio.
  void capture(NDIlib_audio_frame_v3_t* frame, int rate, int samples);
  static void release(NDIlib_audio_frame_v3_t* frame);
  // Forgets what waits (a new connection).
  void reset();
  int waitingSamples();

 private:
  void decodeAac(const MediaMsg& m);
  void append(const float* const* planes, int channels, int samples, int rate);
  void closeDecoder();

  std::mutex mutex_;
  bool seen_ = false;
  int channels_ = 0;
  int out_rate_ = 48000;
  std::vector<std::vector<float>> fifo_;  // per channel
  size_t head_ = 0;                       // samples already taken from the front
  int64_t timestamp_ = 0;
  int64_t timecode_ = 0;
  // AAC decoder and its configuration bytes
  AVCodecContext* aac_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::vector<uint8_t> aac_config_;
  std::vector<uint8_t> padded_;
  // rate converter
  SwrContext* swr_ = nullptr;
  int swr_in_rate_ = 0;
  int swr_out_rate_ = 0;
  int swr_channels_ = 0;
  std::vector<std::vector<float>> converted_;
};

}  // namespace ndi_rt
