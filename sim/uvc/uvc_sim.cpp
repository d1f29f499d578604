/*
 * Simulates a UVC gadget's video node and its plug-event socket, with a host program at the other
 * end of a Unix socket. The accept thread reads host messages and queues them as events; the
 * program under test collects these through wait and ioctl, and its answers and frames go back
 * through toHost. mutex_ guards the node's state and host_write_ the client socket. Where both are
 * needed mutex_ is taken first, so code holding host_write_ must not ask for mutex_. Methods
 * ending in Locked expect mutex_ to be held.
 */
#include "uvc_sim.h"

#include <linux/videodev2.h>
// After videodev2.h: the UVC event codes build on V4L2_EVENT_PRIVATE_START.
#include <linux/usb/g_uvc.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "devroot.h"

namespace {

constexpr uint32_t kMaxBuffers = 4;
constexpr unsigned kBufferShift = 24;  // a buffer's map offset: index << 24
// Bounds what a host's length field can make serve allocate.
constexpr uint32_t kMaxMessage = 1 << 20;

// The lowest byte is the first character: 0x47504A4D gives MJPG.
std::string fcc_text(uint32_t fcc) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(fcc >> (8 * i));
  return s;
}

// True only when all n bytes arrived; a host that closes halfway counts as failure. Reads
// interrupted by a signal are repeated.
bool read_all(int fd, void* data, size_t n) {
  auto* p = static_cast<uint8_t*>(data);
  while (n) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

bool write_all(int fd, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n) {
    // MSG_NOSIGNAL turns a vanished host into an error here instead of a SIGPIPE that would end
    // the process.
    const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

// The node number of "<root>/dev/video<N>" when its sysfs name names a gadget.
int gadget_node(const char* path) {
  const char* base = strrchr(path, '/');
  int n = -1;
  if (!base || sscanf(base, "/video%d", &n) != 1 || n < 0) return -1;
  char name[80];
  snprintf(name, sizeof name, "/sys/class/video4linux/video%d/name", n);
  FILE* f = fopen(device_path(name).c_str(), "r");
  if (!f) return -1;
  char line[128] = {};
  const bool ok = fgets(line, sizeof line, f) && (strstr(line, "usb") || strstr(line, "gadget"));
  fclose(f);
  return ok ? n : -1;
}

}  // namespace

UvcSim::UvcSim() = default;

UvcSim::~UvcSim() {
  // The accept thread uses the members of this object, so it has to be joined before they go.
  stopListening();
  if (kernel_fd_ >= 0) ::close(kernel_fd_);
}

bool UvcSim::listen() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Calling it again while listening changes nothing, so there is one accept thread at most.
  if (listen_fd_ >= 0) return true;
  socket_path_ = device_path("/dev/uvc_host");
  const size_t slash = socket_path_.rfind('/');
  if (slash != std::string::npos) mkdir(socket_path_.substr(0, slash).c_str(), 0755);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its closing zero byte as well.
  if (socket_path_.size() >= sizeof addr.sun_path) return false;
  memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(socket_path_.c_str());
  // bind refuses a path that already exists, hence the unlink before it. A directory that could
  // not be made shows up here as a failure too.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return false;
  }
  // Both fields are set before the thread starts, since acceptLoop reads them.
  listen_fd_ = fd;
  stop_ = false;
  accept_thread_ = std::thread([this] { acceptLoop(); });
  return true;
}

// Shutting down the listener wakes accept4, and shutting down the client wakes a read in serve.
// The join happens with neither lock held, because the thread takes both on its way out. The
// listener is closed only after the join, so the thread cannot accept on a descriptor number that
// has been reused.
void UvcSim::stopListening() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (listen_fd_ < 0) return;
    stop_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);
  }
  {
    std::lock_guard<std::mutex> w(host_write_);
    if (client_fd_ >= 0) ::shutdown(client_fd_, SHUT_RDWR);
  }
  if (accept_thread_.joinable()) accept_thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  ::close(listen_fd_);
  listen_fd_ = -1;
  ::unlink(socket_path_.c_str());
}

// Serves one host at a time: the next is accepted only when serve returns, and waits in the listen
// queue until then.
void UvcSim::acceptLoop() {
  pthread_setname_np(pthread_self(), "uvc_sim");  // not the opening thread's name
  for (;;) {
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      if (errno != EINTR && errno != ECONNABORTED) return;
      continue;
    }
    // A host that stops reading is dropped rather than stalling the node.
    timeval tv{1, 0};
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    {
      std::lock_guard<std::mutex> w(host_write_);
      client_fd_ = client;
    }
    serve(client);
    {
      // Cleared before the close, so toHost cannot write to a number that already belongs to
      // another file.
      std::lock_guard<std::mutex> w(host_write_);
      client_fd_ = -1;
    }
    ::close(client);
  }
}

// A message is one type byte, a little-endian 32-bit length and that many bytes. An S message thus
// starts with S, 8, 0, 0, 0 and its 8 bytes follow. Returning ends the connection; that is the
// answer to a length above the limit too, as the stream can't be followed past it.
void UvcSim::serve(int client) {
  for (;;) {
    uint8_t head[5];
    if (!read_all(client, head, sizeof head)) return;
    const uint32_t length = uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16 |
                            uint32_t(head[4]) << 24;
    if (length > kMaxMessage) return;
    std::vector<uint8_t> payload(length);
    if (length && !read_all(client, payload.data(), length)) return;
    hostMessage(char(head[0]), payload);
  }
}

// Without a host the message is dropped, so the node works unattended. The lock is held over
// header and body so that messages of two threads do not mix. After a failed send the stream may
// end inside a message; the shutdown makes serve's read fail, and acceptLoop then closes the
// client.
void UvcSim::toHost(char type, const void* data, uint32_t length) {
  std::lock_guard<std::mutex> w(host_write_);
  if (client_fd_ < 0) return;
  uint8_t head[5] = {uint8_t(type), uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                     uint8_t(length >> 24)};
  if (!write_all(client_fd_, head, sizeof head) || (length && !write_all(client_fd_, data, length)))
    ::shutdown(client_fd_, SHUT_RDWR);
}

// Turns a host message into an event for DQEVENT. A setup or data message of a wrong size, or one
// sent while the node is closed, is answered with T at once; stream on and off are dropped
// silently when no node is open.
void UvcSim::hostMessage(char type, const std::vector<uint8_t>& payload) {
  std::unique_lock<std::mutex> lock(mutex_);
  Event ev{};
  switch (type) {
    case 'S': {
      if (payload.size() != 8 || node_fd_ < 0) {
        lock.unlock();
        toHost('T', nullptr, 0);
        return;
      }
      ev.type = UVC_EVENT_SETUP;
      memcpy(ev.data, payload.data(), 8);
      // Bytes 6 and 7 of a setup packet are its wLength, low byte first: 0x1A, 0x00 is 26.
      // UVCIOC_SEND_RESPONSE cuts its answer to this.
      last_wlength_ = uint16_t(payload[6] | payload[7] << 8);
      break;
    }
    case 'D': {
      // 60 bytes is all that the data array of uvc_request_data holds.
      if (payload.size() > 60 || node_fd_ < 0) {
        lock.unlock();
        toHost('T', nullptr, 0);
        return;
      }
      ev.type = UVC_EVENT_DATA;
      uvc_request_data d{};
      d.length = int32_t(payload.size());
      if (!payload.empty()) memcpy(d.data, payload.data(), payload.size());
      memcpy(ev.data, &d, sizeof d);
      break;
    }
    case 'N':
      ev.type = UVC_EVENT_STREAMON;
      break;
    case 'F':
      ev.type = UVC_EVENT_STREAMOFF;
      break;
    case 'P':
    case 'U':
      // sendPlugWord takes mutex_ itself, and the mutex is not recursive.
      lock.unlock();
      sendPlugWord(type == 'P' ? 1 : 0);
      return;
    default:
      return;
  }
  if (node_fd_ < 0) return;
  events_.push_back(ev);
  cv_.notify_all();
}

// Finishes a data stage the program took with DQEVENT but did not answer. ioctl and wait call it,
// so going on to another request or waiting counts as acceptance and the host gets an empty R.
void UvcSim::flushDataAnswerLocked() {
  if (!data_pending_) return;
  data_pending_ = false;
  toHost('R', nullptr, 0);
}

std::vector<std::string> UvcSim::log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void UvcSim::clearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

// Applies to later QBUF and STREAMON calls. Switching it off does not complete buffers that are
// already queued.
void UvcSim::holdBuffers(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  hold_ = hold;
}

bool UvcSim::greetingOk() {
  std::lock_guard<std::mutex> lock(mutex_);
  return greeting_ok_;
}

std::vector<uint8_t> UvcSim::greeting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return greeting_;
}

bool UvcSim::plugBound() {
  std::lock_guard<std::mutex> lock(mutex_);
  return plug_bound_;
}

// Sends a netlink-shaped message of 20 bytes: a 16-byte header, then the word in host byte order.
// Nothing is sent before plugBind has succeeded.
void UvcSim::sendPlugWord(uint32_t word) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (kernel_fd_ < 0 || !plug_bound_) return;
  uint8_t msg[20] = {};
  msg[0] = sizeof msg;  // nlmsg_len; type, flags, sequence and port id 0
  memcpy(msg + 16, &word, 4);
  (void)::send(kernel_fd_, msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void UvcSim::sendPlugEmpty() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The pair keeps datagram boundaries, so plugRecv sees this as a result of 0. Unlike the plug
  // word it does not need a bound socket.
  if (kernel_fd_ >= 0) (void)::send(kernel_fd_, nullptr, 0, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void UvcSim::setSendResult(ssize_t result) {
  std::lock_guard<std::mutex> lock(mutex_);
  send_result_ = result;
}

bool UvcSim::nodeOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return node_fd_ >= 0;
}

int UvcSim::mappedBuffers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mapped_;
}

int UvcSim::open(const char* path) {
  if (gadget_node(path) < 0) {
    errno = ENOENT;
    return -1;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (node_fd_ >= 0) {
    errno = EBUSY;
    return -1;
  }
  // The eventfd only supplies a real descriptor number that nothing else in the process has;
  // readiness is told through wait.
  node_fd_ = eventfd(0, EFD_CLOEXEC);
  events_.clear();
  streaming_ = false;
  log_.push_back("OPEN");
  return node_fd_;
}

int UvcSim::close(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd != node_fd_ || fd < 0) {
    errno = EBADF;
    return -1;
  }
  ::close(fd);
  node_fd_ = -1;
  streaming_ = false;
  // Pointers from mmap lead into these vectors and end here. mapped_ is left alone, so
  // mappedBuffers still tells of mappings that were not undone.
  buffers_.clear();
  queued_.clear();
  done_.clear();
  events_.clear();
  log_.push_back("CLOSE");
  return 0;
}

void UvcSim::completeLocked(uint32_t index) {
  if (index >= buffers_.size()) return;
  done_.push_back(index);
}

int UvcSim::ioctl(int fd, unsigned long request, void* arg) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd != node_fd_ || fd < 0) {
    errno = EBADF;
    return -1;
  }
  // Must come before DQEVENT sets data_pending_ again, so that each data stage gets its answer
  // before the next event is taken.
  if (request != UVCIOC_SEND_RESPONSE) flushDataAnswerLocked();
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* cap = static_cast<v4l2_capability*>(arg);
      memset(cap, 0, sizeof *cap);
      snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "g_uvc");
      snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "sim uvc gadget");
      snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info, "gadget.0");
      cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
      return 0;
    }
    case VIDIOC_SUBSCRIBE_EVENT:
      return 0;
    case VIDIOC_DQEVENT: {
      if (events_.empty()) {
        errno = ENOENT;
        return -1;
      }
      auto* ev = static_cast<v4l2_event*>(arg);
      memset(ev, 0, sizeof *ev);
      ev->type = events_.front().type;
      memcpy(ev->u.data, events_.front().data, sizeof ev->u.data);
      events_.pop_front();
      // Remembers that the next response closes a data stage and is not the answer to a setup
      // request.
      data_pending_ = ev->type == UVC_EVENT_DATA;
      return 0;
    }
    case UVCIOC_SEND_RESPONSE: {
      const auto* a = static_cast<const uvc_request_data*>(arg);
      const bool data_stage = data_pending_;
      data_pending_ = false;
      // A negative length is the program's way to stall the request.
      if (a->length < 0) {
        toHost('T', nullptr, 0);
      } else if (data_stage) {
        toHost('R', nullptr, 0);
      } else {
        // An answer is cut to the array and to what the host asked for: a length of 100 with a
        // wLength of 26 goes to 60, then 26.
        uint32_t n = uint32_t(a->length);
        if (n > 60) n = 60;
        if (n > last_wlength_) n = last_wlength_;
        toHost('R', a->data, n);
      }
      return 0;
    }
    case VIDIOC_S_FMT: {
      const auto* f = static_cast<const v4l2_format*>(arg);
      fmt_w_ = f->fmt.pix.width;
      fmt_h_ = f->fmt.pix.height;
      fmt_fcc_ = f->fmt.pix.pixelformat;
      fmt_size_ = f->fmt.pix.sizeimage;
      log_.push_back("S_FMT " + fcc_text(fmt_fcc_) + " " + std::to_string(fmt_w_) + "x" + std::to_string(fmt_h_));
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* rb = static_cast<v4l2_requestbuffers*>(arg);
      log_.push_back("REQBUFS " + std::to_string(rb->count));
      if (streaming_) {
        errno = EBUSY;
        return -1;
      }
      // A new request drops the old buffers and whatever was mapped from them; a count of 0 stops
      // at that.
      buffers_.clear();
      queued_.clear();
      done_.clear();
      if (rb->count == 0) return 0;
      rb->count = rb->count > kMaxBuffers ? kMaxBuffers : rb->count;
      // Without a sizeimage from S_FMT, two bytes per pixel are assumed: 640 x 360 gives 460800.
      const uint32_t size = fmt_size_ ? fmt_size_ : fmt_w_ * fmt_h_ * 2;
      if (!size) {
        errno = EINVAL;
        return -1;
      }
      buffers_.assign(rb->count, std::vector<uint8_t>(size));
      used_.assign(rb->count, 0);
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      auto* b = static_cast<v4l2_buffer*>(arg);
      if (b->index >= buffers_.size()) {
        errno = EINVAL;
        return -1;
      }
      b->length = uint32_t(buffers_[b->index].size());
      // The offset is a token that mmap decodes, not a position in memory: index 2 gives
      // 0x2000000.
      b->m.offset = b->index << kBufferShift;
      return 0;
    }
    case VIDIOC_QBUF: {
      auto* b = static_cast<v4l2_buffer*>(arg);
      if (b->index >= buffers_.size()) {
        errno = EINVAL;
        return -1;
      }
      log_.push_back("QBUF " + std::to_string(b->index));
      // As the kernel's video-buffer core does for an output buffer: 0 bytes
      // used means the whole buffer.
      used_[b->index] = b->bytesused ? b->bytesused : uint32_t(buffers_[b->index].size());
      // Before STREAMON the buffer only waits in queued_, and so it does under hold_. Otherwise
      // the frame goes out and the buffer is done within this call, ready for DQBUF.
      if (!streaming_) {
        queued_.push_back(b->index);
        return 0;
      }
      if (hold_) {
        queued_.push_back(b->index);
        return 0;
      }
      // A bytesused beyond the buffer sends an empty frame instead of reading past its end.
      const uint32_t used = used_[b->index] > buffers_[b->index].size() ? 0 : used_[b->index];
      toHost('V', buffers_[b->index].data(), used);
      completeLocked(b->index);
      cv_.notify_all();
      return 0;
    }
    case VIDIOC_DQBUF: {
      // Never blocks: with nothing done it reports EAGAIN, and wait is the place to sleep.
      if (done_.empty()) {
        errno = EAGAIN;
        return -1;
      }
      auto* b = static_cast<v4l2_buffer*>(arg);
      b->index = done_.front();
      b->bytesused = used_[b->index];
      b->length = uint32_t(buffers_[b->index].size());
      done_.pop_front();
      return 0;
    }
    case VIDIOC_STREAMON:
      log_.push_back("STREAMON");
      if (buffers_.empty()) {
        errno = EINVAL;
        return -1;
      }
      streaming_ = true;
      // Buffers queued before the stream started are taken back empty.
      if (!hold_) {
        for (uint32_t i : queued_) completeLocked(i);
        queued_.clear();
      }
      cv_.notify_all();
      return 0;
    case VIDIOC_STREAMOFF:
      log_.push_back("STREAMOFF");
      streaming_ = false;
      // Queued and finished buffers are both forgotten, but the memory and its mappings stay until
      // REQBUFS or close.
      queued_.clear();
      done_.clear();
      return 0;
    default:
      errno = ENOTTY;
      return -1;
  }
}

void* UvcSim::mmap(size_t length, int fd, off_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t index = size_t(offset) >> kBufferShift;
  if (fd != node_fd_ || index >= buffers_.size() || length > buffers_[index].size()) {
    errno = EINVAL;
    return reinterpret_cast<void*>(-1);
  }
  ++mapped_;
  return buffers_[index].data();
}

int UvcSim::munmap(void*, size_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only counts; the memory belongs to buffers_.
  if (mapped_ > 0) --mapped_;
  return 0;
}

int UvcSim::wait(int fd, int timeout_ms, bool* event, bool* writable) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (fd != node_fd_ || fd < 0) {
    errno = EBADF;
    return -1;
  }
  flushDataAnswerLocked();
  // A node that isn't streaming counts as writable, so the wait returns at once then. While it
  // sleeps mutex_ is released, which lets the accept thread queue events. On a timeout the result
  // is 0 and event and writable are not set.
  auto ready = [&] { return !events_.empty() || !streaming_ || !done_.empty(); };
  if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) return 0;
  *event = !events_.empty();
  *writable = !streaming_ || !done_.empty();
  return 1;
}

// The caller gets one end of the pair and the sim keeps the other as the kernel's side. A second
// call closes the former kernel end and forgets the binding and the greeting, so plugBind is
// needed again.
int UvcSim::plugSocket() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (kernel_fd_ >= 0) ::close(kernel_fd_);
  plug_fd_ = fds[0];
  kernel_fd_ = fds[1];
  plug_bound_ = false;
  greeting_ok_ = false;
  greeting_.clear();
  return fds[0];
}

int UvcSim::plugBind(int fd, unsigned port_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd != plug_fd_) {
    errno = EBADF;
    return -1;
  }
  // Port id 319 is the only one accepted; another fails as if it were taken.
  plug_bound_ = port_id == 319;
  if (!plug_bound_) {
    errno = EADDRINUSE;
    return -1;
  }
  return 0;
}

ssize_t UvcSim::plugSend(int fd, const void* data, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd != plug_fd_ || !plug_bound_) {
    errno = EBADF;
    return -1;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  greeting_.assign(p, p + length);
  uint32_t header[4];
  if (length == 144) memcpy(header, p, sizeof header);
  // The length is tested first, so header is read only after it was filled. A good greeting is 144
  // bytes: four 32-bit words 144, 0, 0, 319, then the text. It is recorded even if send_result_
  // makes the send fail.
  greeting_ok_ = length == 144 && header[0] == 144 && header[1] == 0 && header[2] == 0 && header[3] == 319 &&
                 memcmp(p + 16, "hello netlink!!", 15) == 0;
  // -2 stands for a normal send that reports the full length; another value is returned as it is.
  return send_result_ == -2 ? ssize_t(length) : send_result_;
}

// Works without mutex_, because a blocking recv that held it would keep sendPlugWord from ever
// sending.
ssize_t UvcSim::plugRecv(int fd, void* data, size_t length) { return ::recv(fd, data, length, 0); }

int UvcSim::plugClose(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A descriptor that a later plugSocket call replaced is just closed; the current pair stays up.
  if (fd == plug_fd_) {
    plug_fd_ = -1;
    plug_bound_ = false;
    if (kernel_fd_ >= 0) ::close(kernel_fd_);
    kernel_fd_ = -1;
  }
  return ::close(fd);
}

UvcSim& UvcSim_Board() {
  static UvcSim* sim = [] {
    auto* s = new UvcSim;  // lives as long as the process: node threads may still use it at exit
    // The result is not looked at: the node's requests work without a host as well.
    s->listen();
    return s;
  }();
  return *sim;
}
