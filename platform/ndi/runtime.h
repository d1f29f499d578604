// Inside the runtime: the sender, receiver and finder objects behind the C
// calls, also used by the scripted sources.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "announce.h"
#include "audio_store.h"
#include "ndi/ndi_runtime.h"
#include "wire.h"

namespace ndi_rt {

using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// 100 ns units of the wall clock, strictly increasing per caller's counter.
int64_t wallClock100ns();

struct SenderOptions {
  std::string name;
  std::string groups;
  bool ptz = false;
  int ptz_delay_ms = 0;  // PTZ is offered this long after a receiver connects
  std::string url_text;  // announced instead of the real address when set
};

class Sender {
 public:
  // null when the sockets cannot be set up
  static std::unique_ptr<Sender> create(const SenderOptions& options);
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // Queues one whole message for every connected receiver. A receiver that
  // falls too far behind loses media: audio and video alike, compressed video
  // then up to the next key frame.
  void broadcast(const SharedBytes& message, bool video, bool key);
  // A timestamp for the next message: the wall clock, never repeating.
  int64_t nextTimestamp();
  void setPtzHandler(std::function<void(const PtzMsg&)> handler);
  std::string url() const { return url_; }
  const std::string& name() const { return options_.name; }
  int connections() const;

 private:
  struct Peer;
  explicit Sender(const SenderOptions& options);
  void controlLoop();
  void announce(AnnounceKind kind);
  void startPeer(int fd);
  void peerWriter(const std::shared_ptr<Peer>& peer);
  void peerReader(const std::shared_ptr<Peer>& peer);
  void reapClosedPeers();
  void wake();

  SenderOptions options_;
  uint64_t id_ = 0;
  uint16_t port_ = 0;
  std::string url_;
  int listen_fd_ = -1;
  int announce_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread control_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::function<void(const PtzMsg&)> ptz_handler_;
  std::mutex time_mutex_;
  int64_t last_timestamp_ = 0;
};

class Receiver {
 public:
  Receiver(const NDIlib_recv_create_v3_t& settings, const char* config_json);
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  void connect(const NDIlib_source_t* source);
  NDIlib_frame_type_e waitStatusChange(uint32_t timeout_ms);
  bool ptzSupported();
  bool sendPtz(const PtzMsg& m);

  // Frame-sync side.
  struct VideoItem {
    std::shared_ptr<std::vector<uint8_t>> body;
    MediaMsg msg;
  };
  std::shared_ptr<VideoItem> nextVideo();  // the next frame, else the last one again (null before any)
  AudioStore& audio() { return audio_; }

 private:
  void ioLoop(std::string url, int generation);
  void handle(MessageAssembler::Message&& m);
  void closeSocket();

  NDIlib_recv_create_v3_t settings_{};
  std::string recv_name_;
  std::string config_;
  std::string url_;  // of the source connected to (connect's caller thread only)
  std::thread io_;
  std::atomic<int> generation_{0};
  std::mutex mutex_;  // everything below
  std::condition_variable cv_;
  int fd_ = -1;
  bool connected_ = false;
  bool ptz_ = false;
  bool status_pending_ = false;
  std::deque<std::shared_ptr<VideoItem>> video_queue_;
  std::shared_ptr<VideoItem> current_video_;
  bool skip_to_key_ = false;
  std::mutex write_mutex_;
  AudioStore audio_;
};

class Finder {
 public:
  static std::unique_ptr<Finder> create();
  ~Finder();
  Finder(const Finder&) = delete;
  Finder& operator=(const Finder&) = delete;

  bool waitForChange(uint32_t timeout_ms);
  const NDIlib_source_t* currentSources(uint32_t* count);

 private:
  struct Entry {
    std::string name;
    std::string url;
    uint64_t order;
    int64_t seen_ms;
  };
  struct Snapshot {
    std::vector<std::string> names, urls;
    std::vector<NDIlib_source_t> sources;
  };
  Finder() = default;
  void listenLoop();

  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread listener_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<uint64_t, Entry> entries_;
  uint64_t next_order_ = 0;
  uint64_t generation_ = 0;
  uint64_t taken_generation_ = 0;
  std::vector<std::unique_ptr<Snapshot>> snapshots_;
};

}  // namespace ndi_rt

// The C handles over the objects, for the scripted sources.
struct ndi_runtime_sender {
  std::unique_ptr<ndi_rt::Sender> sender;
};

namespace ndi_rt {
NDIlib_send_instance_t createSender(const SenderOptions& options);
}  // namespace ndi_rt
