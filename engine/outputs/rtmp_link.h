// One destination of the RTMP pusher: a URL slot's connection on a thread of
// its own ("rtmp_link"). The thread connects (and reconnects), and sends the
// units the pusher hands it; whatever it waits for (a name lookup, a server
// that never answers or stops reading) holds up only this destination.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "flv_tags.h"
#include "platform_thread.h"
#include "rising_stamp.h"
#include "rtmp_packetiser.h"

struct _AVData;

// The longest SPS or PPS the pusher caches for its streams (re-sent with every
// key frame); a longer one is skipped.
constexpr uint32_t kRtmpMaxParamSet = 100;

// One unit as the pusher hands it to every stream: classified once, shared by
// the streams' threads and freed by the last one.
struct RtmpJob {
  _AVData* unit = nullptr;  // owned
  bool audio = false;
  bool key = false;              // a key frame by its first NAL unit
  bool with_param_sets = false;  // the first NAL unit is an SEI or an SPS
  bool idr = false;              // holds an IDR slice anywhere
  uint32_t payload = 0;          // where the IDR slice's start code begins
  // The parameter cache as this key frame left it (key frames with
  // parameter sets only).
  std::shared_ptr<const _RTMPMetadata> meta;
  ~RtmpJob();
};
using RtmpJobPtr = std::shared_ptr<const RtmpJob>;

// The stamps of a stream's AAC frames from its elapsed time: 1024 samples at
// 48 kHz a frame, counted from the first frame, and put back on the elapsed
// time when the count falls more than a second behind it or runs ahead of it.
struct RtmpAudioTiming {
  uint32_t base = 0, frames = 0, current = 0;
  uint32_t next(uint32_t elapsed);
};

// Pauses between attempts on a URL that cannot be connected: 3 s after the
// first failure, doubling up to 30 s.
uint32_t rtmp_link_retry_pause_ms(int failures);

class RtmpLink {
 public:
  // Called on the link's thread when its stream opens (true) or closes.
  using StateCallback = void (*)(int slot, const std::string& url, bool streaming);

  RtmpLink(int slot, StateCallback on_state);
  ~RtmpLink();
  RtmpLink(const RtmpLink&) = delete;
  RtmpLink& operator=(const RtmpLink&) = delete;

  // The URL to serve; "" closes the connection. A URL other than the one
  // served drops the connection and tries the new one at once.
  void serve(const std::string& url);
  bool streaming() const { return streaming_.load(std::memory_order_acquire); }
  // Queues a unit while streaming; when the queue is full its oldest unit
  // goes, so a slow server loses units rather than delaying the others.
  void post(const RtmpJobPtr& job);

 private:
  struct Stream;
  void run();
  void attempts();
  // Waits for a URL to serve and its retry time; false when stopping.
  bool nextAttempt(std::string* url, uint64_t* generation, bool* quiet);
  void stream(_rtmp_pusher_obj_t* conn, uint64_t generation);
  bool current(uint64_t generation) const;
  void sendVideo(Stream& s, const RtmpJob& job);
  void sendAudio(Stream& s, const RtmpJob& job);

  static constexpr size_t kOutbox = 16;

  const int slot_;
  const StateCallback on_state_;
  RtmpCanceller canceller_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool finished_ = false;  // the thread has closed everything
  std::string url_;
  uint64_t generation_ = 0;  // bumps with every change of url_
  int failures_ = 0;         // failed attempts on url_ in a row
  uint64_t retry_at_ms_ = 0;
  std::vector<RtmpJobPtr> outbox_;  // a ring of kOutbox
  size_t head_ = 0, queued_ = 0;
  std::atomic<bool> streaming_{false};
  Zarkeno::PlatformThread thread_;
};
