#include "rtmp_link.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "avlog.h"
#include "avqueue.h"
#include "systick.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kFirstRetryMs = 3000;
constexpr uint32_t kLongestRetryMs = 30000;
constexpr int kOrderlyCloseMs = 500;

// Ingest services that take their parameter sets and frames in Annex-B form
// (start codes instead of lengths). A URL containing one of these host texts
// is sent that way; every other server gets the standard AVC form.
const char* const kAnnexBIngestHosts[] = {"annexb-ingest-a.", "annexb-ingest-b."};

bool isAnnexBIngest(const char* url) {
  for (const char* host : kAnnexBIngestHosts)
    if (strstr(url, host)) return true;
  return false;
}

uint64_t nowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

uint32_t streamNow() { return uint32_t(system_time_millis()); }

}  // namespace

RtmpJob::~RtmpJob() { avqueue_freeAvData(unit); }

uint32_t RtmpAudioTiming::next(uint32_t elapsed) {
  if (base == 0) {
    base = current = elapsed;
  } else {
    current = base + frames * 1024 / 48;
    // More than a second behind the elapsed time, or ahead of it at all.
    if (uint32_t(elapsed - current) > 1000) {
      base = current = elapsed;
      frames = 0;
    }
  }
  ++frames;
  return current;
}

uint32_t rtmp_link_retry_pause_ms(int failures) {
  uint32_t pause = kFirstRetryMs;
  for (int i = 1; i < failures && pause < kLongestRetryMs; ++i) pause *= 2;
  return pause < kLongestRetryMs ? pause : kLongestRetryMs;
}

// What one open stream knows: whether it has had its headers, its failed
// sends in a row, and the origins and last values of its stamps.
struct RtmpLink::Stream {
  _rtmp_pusher_obj_t* conn;
  bool annexb;
  bool need_metadata = true;
  int errors = 0;
  uint32_t audio_start, video_start;  // monotonic: a clock set back cannot make them jump
  RtmpAudioTiming audio_timing;
  RisingStamp audio_stamp, video_stamp;

  explicit Stream(_rtmp_pusher_obj_t* c)
      : conn(c), annexb(isAnnexBIngest(c->url)), audio_start(streamNow()), video_start(audio_start) {}
  void count(int result) { errors = result > 0 ? 0 : errors + 1; }
  // Two failed sends in a row end the stream.
  bool failing() const { return errors > 1; }
};

RtmpLink::RtmpLink(int slot, StateCallback on_state) : slot_(slot), on_state_(on_state), outbox_(kOutbox) {
  char name[16];
  snprintf(name, sizeof name, "rtmp_link%d", slot);
  thread_ = Zarkeno::PlatformThread::spawn([this] { run(); }, name);
}

RtmpLink::~RtmpLink() {
  {
    // An open stream is given a moment to close in order; a connect, or a
    // send to a server that stopped reading, is cut short.
    std::unique_lock<std::mutex> lock(mu_);
    stop_ = true;
    wake_.notify_all();
    wake_.wait_for(lock, std::chrono::milliseconds(kOrderlyCloseMs), [this] { return finished_; });
  }
  canceller_.cancel();
  thread_.stop();
}

void RtmpLink::serve(const std::string& url) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (url == url_) return;
    url_ = url;
    ++generation_;
    failures_ = 0;
    retry_at_ms_ = 0;
    // A connect in progress is cut short; an open stream is closed in order
    // by its own thread.
    if (!streaming()) canceller_.cancel();
  }
  wake_.notify_all();
}

void RtmpLink::post(const RtmpJobPtr& job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!streaming()) return;
    if (queued_ == kOutbox) {
      outbox_[head_].reset();
      head_ = (head_ + 1) % kOutbox;
      --queued_;
    }
    outbox_[(head_ + queued_) % kOutbox] = job;
    ++queued_;
  }
  wake_.notify_all();
}

bool RtmpLink::current(uint64_t generation) const {
  std::lock_guard<std::mutex> lock(mu_);
  return !stop_ && generation == generation_;
}

bool RtmpLink::nextAttempt(std::string* url, uint64_t* generation, bool* quiet) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (stop_) return false;
    const uint64_t now = nowMs();
    if (!url_.empty() && now >= retry_at_ms_) break;
    if (url_.empty())
      wake_.wait(lock);
    else
      wake_.wait_for(lock, std::chrono::milliseconds(retry_at_ms_ - now));
  }
  *url = url_;
  *generation = generation_;
  *quiet = failures_ > 0;
  // Armed under the lock: a serve() from here on cuts this attempt short.
  canceller_.rearm();
  return true;
}

void RtmpLink::run() {
  attempts();
  std::lock_guard<std::mutex> lock(mu_);
  finished_ = true;
  wake_.notify_all();
}

void RtmpLink::attempts() {
  std::string url;
  uint64_t generation = 0;
  bool quiet = false;
  while (nextAttempt(&url, &generation, &quiet)) {
    _rtmp_pusher_obj_t* conn = rtmp_pusher_connect_create(url.c_str(), &canceller_, quiet);
    if (conn && current(generation)) {
      stream(conn, generation);
      continue;
    }
    if (conn) {
      canceller_.detach();
      rtmp_pusher_concect_release(conn);
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (generation != generation_) continue;  // a new URL is tried at once
    // One line when the URL starts failing; the retries are silent.
    if (failures_++ == 0)
      avPrintf("==wyl rtmp slot %d, url:%s cannot be connected, trying again every %u to %u s\n", slot_, url.c_str(),
               kFirstRetryMs / 1000, kLongestRetryMs / 1000);
    retry_at_ms_ = nowMs() + rtmp_link_retry_pause_ms(failures_);
  }
}

void RtmpLink::stream(_rtmp_pusher_obj_t* conn, uint64_t generation) {
  Stream s(conn);
  {
    std::lock_guard<std::mutex> lock(mu_);
    failures_ = 0;
    head_ = queued_ = 0;
    streaming_.store(true, std::memory_order_release);
  }
  on_state_(slot_, conn->url, true);
  for (;;) {
    RtmpJobPtr job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      wake_.wait(lock, [&] { return stop_ || generation != generation_ || queued_ > 0; });
      if (stop_ || generation != generation_) break;
      job = std::move(outbox_[head_]);
      head_ = (head_ + 1) % kOutbox;
      --queued_;
    }
    if (job->audio)
      sendAudio(s, *job);
    else
      sendVideo(s, *job);
    if (s.failing()) {
      avPrintf("==wyl %s,%d,%derr:,%d,url:%s,, need to reconnect---\n", __func__, slot_, s.errors, s.errors, conn->url);
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    streaming_.store(false, std::memory_order_release);
    for (; queued_ > 0; --queued_, head_ = (head_ + 1) % kOutbox) outbox_[head_].reset();
  }
  on_state_(slot_, conn->url, false);
  canceller_.detach();
  rtmp_pusher_concect_release(conn);
}

void RtmpLink::sendVideo(Stream& s, const RtmpJob& job) {
  const uint8_t* d = job.unit->data;
  const uint32_t size = job.unit->size;
  // A new stream starts with a key frame that carries the parameter sets:
  // the metadata and both sequence headers go first, then that frame.
  const bool starts = s.need_metadata;
  if (starts) {
    if (!job.with_param_sets) return;
    if (rtmp_pusher_send_metadata(s.conn, job.meta.get()) != 1) {
      ++s.errors;
      return;
    }
    s.need_metadata = false;
    s.errors = 0;
  }
  const uint32_t t = uint32_t(s.video_stamp.next(streamNow() - s.video_start));
  if (!starts && job.with_param_sets && d[0] == 0 && job.meta) {
    const _RTMPMetadata& m = *job.meta;
    if (s.annexb) {
      uint8_t sps[kRtmpMaxParamSet + 4] = {0, 0, 0, 1}, pps[kRtmpMaxParamSet + 4] = {0, 0, 0, 1};
      memcpy(sps + 4, m.Sps, m.nSpsLen);
      memcpy(pps + 4, m.Pps, m.nPpsLen);
      s.count(rtmp_pusher_send_pps_sps(s.conn, pps, m.nPpsLen + 4, sps, m.nSpsLen + 4, t));
    } else {
      s.count(rtmp_pusher_send_pps_sps(s.conn, m.Pps, m.nPpsLen, m.Sps, m.nSpsLen, t));
    }
  }
  if (s.annexb) {
    s.count(rtmp_pusher_send_H26x_packet(s.conn, job.key, d, size, t));
  } else if (job.key) {
    if (size <= 50) return;
    // Every NAL unit from the IDR slice on, each behind its own length (the
    // parameter sets went in the sequence header).
    s.count(rtmp_pusher_send_H26x_packet(s.conn, true, d + job.payload, size - job.payload, t, true));
  } else if (size > 4) {
    s.count(rtmp_pusher_send_H26x_packet(s.conn, job.idr, d, size, t, true));
  }
}

void RtmpLink::sendAudio(Stream& s, const RtmpJob& job) {
  if (s.need_metadata) return;
  const uint32_t t = uint32_t(s.audio_stamp.next(s.audio_timing.next(streamNow() - s.audio_start)));
  s.count(rtmp_pusher_send_AAC_packet(s.conn, job.unit->data, job.unit->size, t));
}
