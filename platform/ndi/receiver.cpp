// Receiver: one I/O thread connects to the source's address, says hello,
// and files what comes: source information (a status change), video for the
// frame-sync, audio into the audio store. A lost connection is retried.
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "net.h"
#include "runtime.h"

namespace ndi_rt {
namespace {

constexpr int kConnectTimeoutMs = 500;
constexpr int kRetryMs = 200;
// Counts compressed frames: at 60 frames a second, 120 is a two-second backlog.
constexpr size_t kCompressedQueueLimit = 120;

}  // namespace

Receiver::Receiver(const NDIlib_recv_create_v3_t& settings, const char* config_json) {
  settings_ = settings;
  // The source's pointers belong to the caller, so they are cleared here; connect() below reads
  // them from the argument and copies the address.
  settings_.source = NDIlib_source_t{nullptr, nullptr};
  recv_name_ = settings.recv_name ? settings.recv_name : "";
  settings_.recv_name = nullptr;
  config_ = config_json ? config_json : "";
  // Comes last because the I/O thread it starts reads settings_ and recv_name_ for the hello.
  if (settings.source.url_address && *settings.source.url_address) connect(&settings.source);
}

// The generation is raised first, so the I/O thread leaves its loop instead of reconnecting once
// the shutdown ends its recv. The join can take as long as a connection attempt already under way.
Receiver::~Receiver() {
  ++generation_;
  closeSocket();
  cv_.notify_all();
  if (io_.joinable()) io_.join();
}

// Shuts down without closing: the I/O thread may still be in recv on this descriptor and closes it
// itself, so the number cannot be reused under it. Taking mutex_ after the generation was raised
// also means that a thread about to wait either sees the new generation or is already waiting when
// the notify comes.
void Receiver::closeSocket() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

// Switches sources by ending the old I/O thread before starting a new one. A null source or empty
// address just disconnects. The same address again changes nothing, since the running thread keeps
// retrying by itself.
void Receiver::connect(const NDIlib_source_t* source) {
  const std::string url = source && source->url_address ? source->url_address : "";
  if (!url.empty() && url == url_ && io_.joinable()) return;  // already on it
  url_ = url;
  const int generation = ++generation_;
  closeSocket();
  cv_.notify_all();
  if (io_.joinable()) io_.join();
  {
    // The old thread has been joined, so it can no longer file frames of the old source into the
    // state cleared here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected_) status_pending_ = true;
    connected_ = false;
    ptz_ = false;
    video_queue_.clear();
    current_video_.reset();
    skip_to_key_ = false;
  }
  audio_.reset();
  if (!url.empty())
    io_ = std::thread([this, url, generation] {
      pthread_setname_np(pthread_self(), "ndi_recv_io");
      ioLoop(url, generation);
    });
}

void Receiver::ioLoop(std::string url, int generation) {
  while (generation_ == generation) {
    const int fd = connectTo(url, kConnectTimeoutMs);
    if (fd >= 0) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        fd_ = fd;
      }
      // connect() or the destructor may have called closeSocket() before fd_ was set and found
      // nothing to shut down. Checking again after publishing fd catches that case; otherwise recv
      // below could block and hold up their join.
      if (generation_ != generation) shutdown(fd, SHUT_RDWR);
      HelloMsg hello{settings_.color_format, settings_.bandwidth, recv_name_};
      const Bytes bytes = encodeHello(hello);
      bool ok;
      {
        std::lock_guard<std::mutex> lock(write_mutex_);
        ok = writeAll(fd, bytes.data(), bytes.size());
      }
      // New for each connection, so half a message from a lost connection is not joined to the
      // next one.
      MessageAssembler in;
      while (ok) {
        const ssize_t k = recv(fd, in.next(), in.want(), 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        if (in.advance(size_t(k))) {
          handle(in.take());
        } else if (in.failed()) {
          break;
        }
      }
      // Same lock order as sendPtz(). Holding write_mutex_ means no PTZ write is in progress when
      // the descriptor is closed.
      std::lock_guard<std::mutex> write_lock(write_mutex_);
      std::lock_guard<std::mutex> lock(mutex_);
      fd_ = -1;
      ::close(fd);
      if (connected_) status_pending_ = true;
      connected_ = false;
      ptz_ = false;
      cv_.notify_all();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Reached after a failed attempt as well as after a lost connection; a new generation cuts the
    // pause short.
    cv_.wait_for(lock, std::chrono::milliseconds(kRetryMs), [&] { return generation_ != generation; });
  }
}

void Receiver::handle(MessageAssembler::Message&& m) {
  if (m.type == MsgType::kSourceInfo) {
    SourceInfoMsg info;
    if (!decodeSourceInfo(m.body->data(), m.body->size(), &info)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    connected_ = true;
    ptz_ = info.ptz;
    status_pending_ = true;
    cv_.notify_all();
    return;
  }
  if (m.type != MsgType::kVideo && m.type != MsgType::kAudio) return;
  auto item = std::make_shared<VideoItem>();
  if (!decodeMedia(m.type, m.body->data(), m.body->size(), &item->msg)) return;
  if (m.type == MsgType::kAudio) {
    audio_.push(item->msg);
    return;
  }
  // The item keeps the body, so whatever the decoded message refers to in it lives as long as the
  // item.
  item->body = std::move(m.body);
  const bool key = !item->msg.compressed || (item->msg.packet.flags & NDIlib_compressed_packet_flags_keyframe);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!item->msg.compressed) {
    // Pictures stand alone: only the newest matters.
    video_queue_.clear();
    video_queue_.push_back(std::move(item));
    return;
  }
  // Compressed frames depend on each other: none is skipped, except that a
  // reader too far behind starts again at the next key frame.
  if (skip_to_key_ && !key) return;
  skip_to_key_ = false;
  // With 120 frames waiting, a dependent frame is dropped and so are those after it until a key
  // frame. If the queue is still full when the key frame comes, the backlog goes and the key frame
  // stands alone; if the reader has drained it to 50, the key frame becomes the 51st.
  if (video_queue_.size() >= kCompressedQueueLimit) {
    if (!key) {
      skip_to_key_ = true;
      return;
    }
    video_queue_.clear();
  }
  video_queue_.push_back(std::move(item));
}

std::shared_ptr<Receiver::VideoItem> Receiver::nextVideo() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!video_queue_.empty()) {
    current_video_ = std::move(video_queue_.front());
    video_queue_.pop_front();
  }
  return current_video_;
}

// Changes are one flag, not a count: a loss and a reconnect between two calls are reported once.
NDIlib_frame_type_e Receiver::waitStatusChange(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return status_pending_; });
  if (!status_pending_) return NDIlib_frame_type_none;
  status_pending_ = false;
  return NDIlib_frame_type_status_change;
}

bool Receiver::ptzSupported() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_ && ptz_;
}

bool Receiver::sendPtz(const PtzMsg& m) {
  const Bytes bytes = encodePtz(m);
  // Held across the write so that two commands cannot mix their bytes and the I/O thread cannot
  // close fd meanwhile. mutex_ is released before writing, so a slow peer does not hold up
  // incoming frames.
  std::lock_guard<std::mutex> write_lock(write_mutex_);
  int fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected_ || !ptz_) return false;
    fd = fd_;
  }
  return fd >= 0 && writeAll(fd, bytes.data(), bytes.size());
}

}  // namespace ndi_rt
