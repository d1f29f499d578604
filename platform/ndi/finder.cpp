// Finder: listens on the discovery group, asks every sender to announce
// itself at once, and keeps the sources heard in the last 3.5 seconds.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "net.h"
#include "runtime.h"

namespace ndi_rt {
namespace {

constexpr int64_t kForgetAfterMs = 3500;

// A steady clock, so that setting the system time neither expires sources nor keeps them alive.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The socket joins the group before the query goes out, so answers that come before the thread
// runs wait in the socket's buffer. The thread uses a plain pointer, which holds because the
// destructor joins it.
std::unique_ptr<Finder> Finder::create() {
  std::unique_ptr<Finder> f(new Finder());
  f->fd_ = openAnnounceSocket();
  if (f->fd_ < 0) return nullptr;
  Announce query;
  query.kind = AnnounceKind::kQuery;
  sendToGroup(f->fd_, encodeAnnounce(query));
  f->listener_ = std::thread([p = f.get()] { p->listenLoop(); });
  return f;
}

Finder::~Finder() {
  // The loop sees stop_ after at most about one 100 ms poll; the socket is closed only once the
  // thread has ended.
  stop_ = true;
  if (listener_.joinable()) listener_.join();
  if (fd_ >= 0) close(fd_);
}

void Finder::listenLoop() {
  uint8_t buf[kAnnounceMaxSize];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, 100);
    std::lock_guard<std::mutex> lock(mutex_);
    bool changed = false;
    const int64_t now = nowMs();
    // Drains everything queued; the non-blocking socket makes recv fail when it is empty, which
    // ends the loop.
    for (;;) {
      const ssize_t k = recv(fd_, buf, sizeof buf, 0);
      if (k < 0) break;
      Announce a;
      if (!parseAnnounce(buf, size_t(k), &a) || a.kind == AnnounceKind::kQuery) continue;
      auto it = entries_.find(a.id);
      if (a.kind == AnnounceKind::kGoodbye) {
        if (it != entries_.end()) {
          entries_.erase(it);
          changed = true;
        }
        continue;
      }
      if (it == entries_.end()) {
        // The order number is given at first hearing and kept through updates; a source that was
        // dropped and returns goes to the end.
        entries_[a.id] = Entry{a.name, a.url, next_order_++, now};
        changed = true;
      } else {
        // A plain repeat only renews seen_ms and wakes nobody.
        if (it->second.name != a.name || it->second.url != a.url) changed = true;
        it->second.name = a.name;
        it->second.url = a.url;
        it->second.seen_ms = now;
      }
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
      // Last heard at 10000, a source survives at 13500 and goes at 13501.
      if (now - it->second.seen_ms > kForgetAfterMs) {
        it = entries_.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
    if (changed) {
      ++generation_;
      cv_.notify_all();
    }
  }
}

bool Finder::waitForChange(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once if the list changed since currentSources last ran, so a change between the two
  // calls is not missed.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return generation_ != taken_generation_; });
}

const NDIlib_source_t* Finder::currentSources(uint32_t* count) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const Entry*> order;
  for (const auto& [id, e] : entries_) order.push_back(&e);
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  auto snap = std::make_unique<Snapshot>();
  // Reserving keeps the strings in place, as sources holds pointers into them.
  snap->names.reserve(order.size());
  snap->urls.reserve(order.size());
  for (const Entry* e : order) {
    snap->names.push_back(e->name);
    snap->urls.push_back(e->url);
  }
  for (size_t i = 0; i < order.size(); ++i) snap->sources.push_back({snap->names[i].c_str(), snap->urls[i].c_str()});
  taken_generation_ = generation_;
  if (count) *count = uint32_t(snap->sources.size());
  const NDIlib_source_t* list = snap->sources.empty() ? nullptr : snap->sources.data();
  // Every snapshot is kept, so lists handed out earlier stay valid; memory grows with each call.
  snapshots_.push_back(std::move(snap));
  return list;
}

}  // namespace ndi_rt
