// Sender: a control thread accepts receivers and announces the source; each
// receiver has a writer thread (its queue of whole messages) and a reader
// thread (hello and PTZ commands).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "net.h"
#include "runtime.h"

namespace ndi_rt {
namespace {

constexpr int kAnnounceEveryMs = 1000;
// 16 * 1048576 = 16777216 bytes, applied to each receiver separately.
constexpr size_t kPeerQueueLimit = 16u << 20;

using Clock = std::chrono::steady_clock;

}  // namespace

// One and a half seconds give 15000000 units. The value can repeat or step back with the system
// clock; nextTimestamp() is what keeps message times rising.
int64_t wallClock100ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

// Shared by its writer and reader, the control thread and callers of broadcast(). The mutex guards
// the queue and the flags; fd is closed only once both threads are joined.
struct Sender::Peer {
  int fd = -1;
  std::thread writer;
  std::thread reader;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<SharedBytes> queue;
  size_t queued_bytes = 0;
  bool closed = false;
  bool skip_to_key = true;  // a receiver starts at a key frame
  bool ptz_offered = false;
  Clock::time_point ptz_due;
  bool ptz_pending = false;

  // Shutdown unblocks a recv or a write in progress, and the notify wakes a writer waiting on an
  // empty queue. Either peer thread or the destructor may call it, and repeated calls do no harm.
  void close() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!closed) {
      closed = true;
      shutdown(fd, SHUT_RDWR);
    }
    cv.notify_all();
  }
};

Sender::Sender(const SenderOptions& options) : options_(options) {}

std::unique_ptr<Sender> Sender::create(const SenderOptions& options) {
  std::unique_ptr<Sender> s(new Sender(options));
  // Without random bytes the clock supplies the id.
  if (getrandom(&s->id_, sizeof s->id_, 0) != ssize_t(sizeof s->id_)) s->id_ = uint64_t(wallClock100ns());
  s->listen_fd_ = listenLoopback(&s->port_);
  s->announce_fd_ = openAnnounceSocket();
  s->wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->listen_fd_ < 0 || s->announce_fd_ < 0 || s->wake_fd_ < 0) return nullptr;  // the destructor closes
  s->url_ = "127.0.0.1:" + std::to_string(s->port_);
  s->announce(AnnounceKind::kAnnounce);
  s->control_ = std::thread([p = s.get()] {
    pthread_setname_np(pthread_self(), "ndi_send_ctl");
    p->controlLoop();
  });
  return s;
}

void Sender::wake() {
  uint64_t one = 1;
  if (wake_fd_ >= 0) (void)write(wake_fd_, &one, sizeof one);
}

// The control thread ends first, so no receiver is added or reaped from here on and no
// announcement follows the goodbye. wake_fd_ is closed last because ending peer threads still call
// wake().
Sender::~Sender() {
  stop_ = true;
  wake();
  if (control_.joinable()) control_.join();
  if (announce_fd_ >= 0) announce(AnnounceKind::kGoodbye);
  std::vector<std::shared_ptr<Peer>> peers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out of the list so the joins run without mutex_, which a reader may need to deliver a
    // PTZ command.
    peers.swap(peers_);
  }
  for (auto& p : peers) {
    p->close();
    if (p->writer.joinable()) p->writer.join();
    if (p->reader.joinable()) p->reader.join();
    ::close(p->fd);
  }
  for (int fd : {listen_fd_, announce_fd_, wake_fd_})
    if (fd >= 0) ::close(fd);
}

void Sender::announce(AnnounceKind kind) {
  Announce a;
  a.kind = kind;
  a.id = id_;
  a.port = port_;
  a.ptz = options_.ptz;
  a.name = options_.name;
  a.url = options_.url_text.empty() ? url_ : options_.url_text;
  a.groups = options_.groups;
  sendToGroup(announce_fd_, encodeAnnounce(a));
}

void Sender::controlLoop() {
  auto next_announce = Clock::now() + std::chrono::milliseconds(kAnnounceEveryMs);
  while (!stop_) {
    const int wait_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(next_announce - Clock::now()).count());
    pollfd fds[3] = {{listen_fd_, POLLIN, 0}, {announce_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // An overdue announcement gives a wait of zero; a negative value would make poll wait without
    // limit.
    const int n = poll(fds, 3, wait_ms > 0 ? wait_ms : 0);
    if (stop_) break;
    if (n > 0 && (fds[0].revents & POLLIN)) {
      // Takes one connection a pass; others waiting make the next poll return at once.
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) startPeer(fd);
    }
    if (n > 0 && (fds[2].revents & POLLIN)) {
      // Reading resets the counter; otherwise poll would keep reporting it ready and the loop
      // would spin.
      uint64_t count;
      (void)read(wake_fd_, &count, sizeof count);
    }
    if (n > 0 && (fds[1].revents & POLLIN)) {
      uint8_t buf[kAnnounceMaxSize];
      bool asked = false;
      // Empties the non-blocking socket, so several waiting queries get one answer.
      for (;;) {
        const ssize_t k = recv(announce_fd_, buf, sizeof buf, 0);
        if (k < 0) break;
        Announce a;
        if (parseAnnounce(buf, size_t(k), &a) && a.kind == AnnounceKind::kQuery) asked = true;
      }
      if (asked) announce(AnnounceKind::kAnnounce);
    }
    if (Clock::now() >= next_announce) {
      announce(AnnounceKind::kAnnounce);
      next_announce = Clock::now() + std::chrono::milliseconds(kAnnounceEveryMs);
    }
    reapClosedPeers();
  }
}

void Sender::startPeer(int fd) {
  auto peer = std::make_shared<Peer>();
  peer->fd = fd;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // With a delay of 500 ms the first information says no PTZ, and peerWriter() sends a second one
  // offering it when the time has come.
  SourceInfoMsg info{options_.ptz && options_.ptz_delay_ms == 0, options_.name};
  peer->ptz_offered = info.ptz;
  // Queued before the peer is listed, so the source information goes ahead of any frame. No lock
  // is needed while no other thread knows the peer.
  peer->queue.push_back(std::make_shared<const Bytes>(encodeSourceInfo(info)));
  if (options_.ptz && options_.ptz_delay_ms > 0) {
    peer->ptz_pending = true;
    peer->ptz_due = Clock::now() + std::chrono::milliseconds(options_.ptz_delay_ms);
  }
  // Listed before its writer starts: once the receiver has the source's
  // information, every frame sent after reaches it.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    peers_.push_back(peer);
  }
  peer->writer = std::thread([this, peer] {
    pthread_setname_np(pthread_self(), "ndi_send_out");
    peerWriter(peer);
  });
  peer->reader = std::thread([this, peer] {
    pthread_setname_np(pthread_self(), "ndi_send_in");
    peerReader(peer);
  });
}

void Sender::peerWriter(const std::shared_ptr<Peer>& peer) {
  std::unique_lock<std::mutex> lock(peer->mutex);
  while (!peer->closed) {
    if (peer->ptz_pending && Clock::now() >= peer->ptz_due) {
      peer->ptz_pending = false;
      peer->ptz_offered = true;
      peer->queue.push_back(std::make_shared<const Bytes>(encodeSourceInfo({true, options_.name})));
    }
    if (peer->queue.empty()) {
      // A pending PTZ offer limits the sleep; without one, only a new message or close() needs to
      // wake the writer.
      if (peer->ptz_pending)
        peer->cv.wait_until(lock, peer->ptz_due);
      else
        peer->cv.wait(lock);
      continue;
    }
    SharedBytes message = std::move(peer->queue.front());
    peer->queue.pop_front();
    peer->queued_bytes -= message->size();
    // Written without the lock, so a slow receiver blocks its own writer but not broadcast().
    lock.unlock();
    const bool ok = writeAll(peer->fd, message->data(), message->size());
    lock.lock();
    if (!ok) break;
  }
  lock.unlock();
  // The thread cannot join itself, so it marks the peer closed and wakes the control thread to
  // reap it.
  peer->close();
  wake();
}

// Reads until the connection ends. Messages other than PTZ, the hello among them, are taken off
// the stream and dropped.
void Sender::peerReader(const std::shared_ptr<Peer>& peer) {
  MessageAssembler in;
  for (;;) {
    const ssize_t k = recv(peer->fd, in.next(), in.want(), 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    if (!in.advance(size_t(k))) {
      if (in.failed()) break;
      continue;
    }
    MessageAssembler::Message m = in.take();
    PtzMsg ptz;
    if (m.type == MsgType::kPtz && decodePtz(m.body->data(), m.body->size(), &ptz)) {
      bool offered;
      {
        // Released before mutex_ is taken: broadcast() locks mutex_ first and the peer second, and
        // nesting them the other way here could deadlock.
        std::lock_guard<std::mutex> lock(peer->mutex);
        offered = peer->ptz_offered;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      // Called with mutex_ held, so the handler cannot be replaced while it runs, and it must not
      // call broadcast() or connections().
      if (offered && ptz_handler_) ptz_handler_(ptz);
    }
  }
  peer->close();
  wake();
}

// Closed peers are unlisted under the lock but joined after it, since a reader may be waiting for
// mutex_ to deliver its last command. The descriptor is closed once both threads are done with it.
void Sender::reapClosedPeers() {
  std::vector<std::shared_ptr<Peer>> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = peers_.begin(); it != peers_.end();) {
      bool closed;
      {
        std::lock_guard<std::mutex> peer_lock((*it)->mutex);
        closed = (*it)->closed;
      }
      if (closed) {
        gone.push_back(*it);
        it = peers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& p : gone) {
    if (p->writer.joinable()) p->writer.join();
    if (p->reader.joinable()) p->reader.join();
    ::close(p->fd);
  }
}

// Only queues, so the caller does not wait for the network. The receivers share one copy of the
// message.
void Sender::broadcast(const SharedBytes& message, bool video, bool key) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& p : peers_) {
    std::lock_guard<std::mutex> peer_lock(p->mutex);
    if (p->closed) continue;
    if (video && p->skip_to_key && !key) continue;
    if (p->queued_bytes + message->size() > kPeerQueueLimit) {
      // Later compressed frames build on the lost one, so video is held back until a key frame; a
      // lost audio message costs just itself.
      if (video) p->skip_to_key = true;
      continue;
    }
    // Comes after the limit check, so a key frame that was itself dropped does not end the wait.
    if (video && key) p->skip_to_key = false;
    p->queue.push_back(message);
    p->queued_bytes += message->size();
    p->cv.notify_one();
  }
}

int64_t Sender::nextTimestamp() {
  std::lock_guard<std::mutex> lock(time_mutex_);
  int64_t now = wallClock100ns();
  // If the last value was 1000 and the clock now reads 998, the result is 1001.
  if (now <= last_timestamp_) now = last_timestamp_ + 1;
  last_timestamp_ = now;
  return now;
}

void Sender::setPtzHandler(std::function<void(const PtzMsg&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  ptz_handler_ = std::move(handler);
}

int Sender::connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (auto& p : peers_) {
    std::lock_guard<std::mutex> peer_lock(p->mutex);
    // A closed peer can stay listed until the control thread reaps it, so it is not counted.
    if (!p->closed) ++n;
  }
  return n;
}

}  // namespace ndi_rt
