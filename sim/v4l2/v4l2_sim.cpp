/*
 * Simulates V4L2 capture nodes in user space, offering stat, open, close, select, mmap, munmap and
 * ioctl calls that answer with -1 and errno as the kernel does. An open descriptor is a real
 * eventfd whose count tracks the filled buffers, so an ordinary select on it works. Buffers cycle
 * from the application through a queued list, are painted by a producer thread or copied in by
 * feed, and return through a filled list. Nodes, handles and their lists are shared under one
 * mutex, which the producer drops while painting. A capture session sets a format, requests
 * buffers, maps and queues them, then turns streaming on.
 */
#include "v4l2_sim.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "devroot.h"
#include "systick.h"

namespace {

// A node's event log is capped here; once it is full, record drops the oldest entry for each new
// one.
constexpr size_t kEventLimit = 10000;
constexpr uint32_t kMaxBuffers = 32;

bool multiplanar(uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }

// Bytes a line and a frame take in a format; compressed formats get room
// for a worst-case frame.
void frameLayout(uint32_t fourcc, uint32_t w, uint32_t h, uint32_t* bytesperline, uint32_t* sizeimage) {
  switch (fourcc) {
    // For planar 4:2:0 the line length covers the luma plane alone, while the size covers both:
    // 1920x1080 gives 1920 bytes a line and 3110400 bytes a frame.
    case V4L2_PIX_FMT_NV12:
      *bytesperline = w;
      *sizeimage = w * h * 3 / 2;
      return;
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
      *bytesperline = w * 3;
      *sizeimage = w * h * 3;
      return;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
      *bytesperline = w * 2;
      *sizeimage = w * h * 2;
      return;
    // No fixed line length exists here, so it is reported as 0. The floor of 4096 bytes takes
    // effect for tiny frames: 32x32 would otherwise get 2048.
    default:
      *bytesperline = 0;
      *sizeimage = std::max<uint32_t>(w * h * 2, 4096);
  }
}

// A V4L2 interval is seconds per frame, so the rate is the fraction turned over: 1/30 gives 30. A
// zero numerator yields 0 instead of a division by zero, and callers treat 0 as no usable rate.
double fpsOf(const v4l2_fract& f) { return f.numerator ? double(f.denominator) / f.numerator : 0; }

// The cores the process was given, as it was loaded (before any thread of
// the program pinned itself).
const cpu_set_t kProcessCores = [] {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // If the mask cannot be read, every core is allowed, so the producer's later affinity call still
  // has a usable set.
  if (sched_getaffinity(0, sizeof cores, &cores) != 0)
    for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &cores);
  return cores;
}();

// Rounds up to whole pages because mmap offsets must be page multiples. With 4096-byte pages, 5000
// becomes 8192 and 4096 stays 4096.
size_t pageRound(size_t n) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

}  // namespace

// Turns a rate into seconds per frame. Rates within 1e-6 of a whole number become 1/n; others use
// the 1001 numerator of broadcast rates, so 29.97 * 1001 = 29999.97 rounds to 1001/30000.
v4l2_fract sim_interval(double fps) {
  const double whole = std::round(fps);
  if (std::fabs(fps - whole) < 1e-6) return v4l2_fract{1, uint32_t(whole)};
  return v4l2_fract{1001, uint32_t(std::round(fps * 1001))};  // 59.94 -> 1001/60000
}

// State belonging to a device node and shared by the descriptors open on it: its configuration,
// injected faults, event log and counters. Guarded by mu_.
struct V4l2Sim::Node {
  SimNodeConfig config;
  SimFaults faults;
  bool paced = true;
  std::deque<SimEvent> events;
  uint64_t filled = 0;
  int open = 0;
};

// State of one open descriptor. It is held by shared_ptr because the producer thread keeps its own
// reference while it runs; the fields are guarded by mu_.
struct V4l2Sim::Handle {
  int fd = -1;  // the eventfd: one count per filled buffer waiting
  // Not owned: the node lives in nodes_.
  Node* node = nullptr;
  uint32_t type = 0;  // buffer type of the current format
  uint32_t fourcc = 0, width = 0, height = 0, bytesperline = 0, sizeimage = 0;
  v4l2_fract interval{0, 0};
  // Buffers: one memfd, each buffer at a page-aligned stride.
  int memfd = -1;
  uint8_t* memory = nullptr;
  size_t stride = 0;
  uint32_t count = 0;
  // True from the moment a buffer is queued until it is dequeued or the stream stops, so it also
  // covers buffers being painted or waiting in filled.
  std::vector<bool> queued_flag;
  // Indices in arrival order. A buffer being painted is in neither list, since the producer takes
  // it off queued first and adds it to filled when done.
  std::deque<int> queued, filled;
  struct Filled {
    uint32_t bytesused = 0;
    uint32_t sequence = 0;
    timeval stamp{};
  };
  std::vector<Filled> info;
  bool streaming = false;
  // Counts frame slots since the stream started, including those dropped for want of a buffer, and
  // restarts at 0 in streamOn.
  uint64_t sequence = 0;
  std::thread producer;
  std::condition_variable wake;
};

V4l2Sim::V4l2Sim() = default;

// The descriptors are copied out first because close takes mu_ itself and erases from handles_,
// which would deadlock or break the iteration if it were called inside the loop. Closing also
// joins any running producer before the members go away.
V4l2Sim::~V4l2Sim() {
  std::vector<int> fds;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& h : handles_) fds.push_back(h.first);
  }
  for (int fd : fds) close(fd);
}

void V4l2Sim::addNode(const SimNodeConfig& config) {
  std::lock_guard<std::mutex> lock(mu_);
  auto node = std::make_unique<Node>();
  node->config = config;
  nodes_[config.node] = std::move(node);
}

void V4l2Sim::setFaults(const std::string& name, const SimFaults& faults) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Node* n = findNode(name)) n->faults = faults;
}

// The wake-up lets a producer that is waiting in one mode notice the change at once and move to
// the other.
void V4l2Sim::setPaced(const std::string& name, bool paced) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Node* n = findNode(name)) n->paced = paced;
  for (auto& h : handles_) h.second->wake.notify_all();
}

// Returns a copy taken under the lock, so the caller can walk it while the node keeps recording.
// An unknown name gives an empty list.
std::vector<SimEvent> V4l2Sim::events(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  Node* n = findNode(name);
  return n ? std::vector<SimEvent>(n->events.begin(), n->events.end()) : std::vector<SimEvent>();
}

void V4l2Sim::clearEvents(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Node* n = findNode(name)) n->events.clear();
}

int V4l2Sim::openDescriptors(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  Node* n = findNode(name);
  return n ? n->open : 0;
}

uint64_t V4l2Sim::framesFilled(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  Node* n = findNode(name);
  return n ? n->filled : 0;
}

// A node answers to its own path and to that path under the device root.
V4l2Sim::Node* V4l2Sim::findNode(const std::string& path) {
  for (auto& n : nodes_)
    if (path == n.first || path == device_path(n.first)) return n.second.get();
  return nullptr;
}

// Callers hold mu_. The returned shared_ptr keeps the handle alive even after close erases its
// entry.
std::shared_ptr<V4l2Sim::Handle> V4l2Sim::handleOf(int fd) {
  auto it = handles_.find(fd);
  return it == handles_.end() ? nullptr : it->second;
}

// Stamps the tick here, so callers fill in the other fields alone. Must run with mu_ held, which
// also keeps the log in the order of the calls.
void V4l2Sim::record(Node& node, SimEvent event) {
  event.tick = systick_getTick();
  if (node.events.size() >= kEventLimit) node.events.pop_front();
  node.events.push_back(event);
}

int V4l2Sim::fail(int err) {
  errno = err;
  return -1;
}

int V4l2Sim::stat(const char* path, struct stat* st) {
  std::lock_guard<std::mutex> lock(mu_);
  Node* n = path ? findNode(path) : nullptr;
  // Recorded before the missing fault is checked, so probes of a configured node show in the log
  // even while it pretends to be absent.
  if (n) record(*n, SimEvent{SimEvent::Stat, 0});
  if (!n || n->faults.missing) return fail(ENOENT);
  memset(st, 0, sizeof *st);
  if (n->faults.regular_file) {
    st->st_mode = S_IFREG | 0644;
    st->st_size = 4096;
  } else {
    st->st_mode = S_IFCHR | 0660;
    st->st_rdev = makedev(81, 0);
  }
  return 0;
}

int V4l2Sim::open(const char* path, int flags) {
  std::lock_guard<std::mutex> lock(mu_);
  Node* n = path ? findNode(path) : nullptr;
  if (!n || n->faults.missing) return fail(ENOENT);
  if ((flags & O_ACCMODE) != O_RDWR) return fail(EACCES);
  // Semaphore mode makes each read take exactly one count, matching one dequeued buffer.
  // Non-blocking mode lets streamOff drain the counter until a read fails instead of hanging.
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
  if (fd < 0) return -1;
  auto h = std::make_shared<Handle>();
  h->fd = fd;
  h->node = n;
  const SimNodeConfig& s = n->config;
  // A node that offers both buffer types starts in single-planar; setting a format of the other
  // type switches the handle over.
  h->type = s.single_plane ? V4L2_BUF_TYPE_VIDEO_CAPTURE : V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  // A fresh descriptor already has a format, the first listed one at its first size, so getFormat
  // and requestBuffers work without a prior set.
  if (!s.formats.empty() && !s.formats[0].sizes.empty()) {
    h->fourcc = s.formats[0].fourcc;
    h->width = s.formats[0].sizes[0].first;
    h->height = s.formats[0].sizes[0].second;
    frameLayout(h->fourcc, h->width, h->height, &h->bytesperline, &h->sizeimage);
    h->interval = s.formats[0].intervals.empty() ? v4l2_fract{1, 30} : s.formats[0].intervals[0];
  }
  handles_[fd] = h;
  ++n->open;
  record(*n, SimEvent{SimEvent::Open, 0});
  return fd;
}

// Stops the stream before releasing buffers, because the producer writes into that memory and
// streamOff joins it. The log therefore shows StreamOff ahead of Close when a stream was running.
int V4l2Sim::close(int fd) {
  std::unique_lock<std::mutex> lock(mu_);
  std::shared_ptr<Handle> h = handleOf(fd);
  if (!h) return fail(EBADF);
  streamOff(lock, *h, nullptr);
  freeBuffers(*h);
  // The entry goes before the descriptor number is released, and mu_ is held throughout, so an
  // open that is handed the same number cannot collide with the old handle.
  handles_.erase(fd);
  --h->node->open;
  record(*h->node, SimEvent{SimEvent::Close, 0});
  ::close(fd);
  return 0;
}

// Descriptors are real eventfds, so the system call can wait on them directly. The lock is not
// taken, since a waiting select would otherwise stop the producer from filling a buffer.
int V4l2Sim::select(int nfds, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout) {
  return ::select(nfds, read, write, except, timeout);
}

void* V4l2Sim::mmap(size_t length, int prot, int flags, int fd, off_t offset) {
  std::lock_guard<std::mutex> lock(mu_);
  std::shared_ptr<Handle> h = handleOf(fd);
  if (!h) {
    errno = EBADF;
    return MAP_FAILED;
  }
  // The offset must be one that queryBuffer handed out, a multiple of the stride below count, and
  // the length must stay within that buffer. With a stride of 8192, offset 16384 is buffer 2. The
  // stride is tested for zero before it is used as a divisor.
  const bool inside = h->memfd >= 0 && offset >= 0 && h->stride && size_t(offset) % h->stride == 0 &&
                      size_t(offset) / h->stride < h->count && length <= h->stride;
  if (!inside || h->node->faults.mmap_fails) {
    // A bad offset or length reports EINVAL even when the mapping fault is set; the fault shows as
    // ENOMEM on otherwise valid requests.
    errno = inside ? ENOMEM : EINVAL;
    return MAP_FAILED;
  }
  // Maps the same memfd that h->memory maps, so with a shared mapping the application sees what
  // the producer paints without a copy.
  void* p = ::mmap(nullptr, length, prot, flags, h->memfd, offset);
  if (p != MAP_FAILED) record(*h->node, SimEvent{SimEvent::Map, 0});
  return p;
}

int V4l2Sim::munmap(void* address, size_t length) { return ::munmap(address, length); }

int V4l2Sim::ioctl(int fd, unsigned long request, void* arg) {
  // A unique_lock rather than a lock_guard, because streamOff has to release it while joining the
  // producer.
  std::unique_lock<std::mutex> lock(mu_);
  std::shared_ptr<Handle> h = handleOf(fd);
  if (!h) return fail(EBADF);
  if (!arg) return fail(EFAULT);
  Handle& hd = *h;
  switch (request) {
    case VIDIOC_QUERYCAP:
      return queryCap(hd, static_cast<v4l2_capability*>(arg));
    case VIDIOC_ENUM_FMT:
      return enumFormat(hd, static_cast<v4l2_fmtdesc*>(arg));
    case VIDIOC_ENUM_FRAMESIZES:
      return enumSizes(hd, static_cast<v4l2_frmsizeenum*>(arg));
    case VIDIOC_ENUM_FRAMEINTERVALS:
      return enumIntervals(hd, static_cast<v4l2_frmivalenum*>(arg));
    case VIDIOC_G_FMT:
      return getFormat(hd, static_cast<v4l2_format*>(arg));
    case VIDIOC_S_FMT:
      return format(hd, static_cast<v4l2_format*>(arg), true);
    case VIDIOC_TRY_FMT:
      return format(hd, static_cast<v4l2_format*>(arg), false);
    case VIDIOC_G_PARM:
      return parm(hd, static_cast<v4l2_streamparm*>(arg), false);
    case VIDIOC_S_PARM:
      return parm(hd, static_cast<v4l2_streamparm*>(arg), true);
    case VIDIOC_REQBUFS:
      return requestBuffers(hd, static_cast<v4l2_requestbuffers*>(arg));
    case VIDIOC_QUERYBUF:
      return queryBuffer(hd, static_cast<v4l2_buffer*>(arg));
    case VIDIOC_QBUF:
      return queueBuffer(hd, static_cast<v4l2_buffer*>(arg));
    case VIDIOC_DQBUF:
      return dequeueBuffer(hd, static_cast<v4l2_buffer*>(arg));
    case VIDIOC_STREAMON:
      return streamOn(lock, hd, static_cast<const uint32_t*>(arg));
    case VIDIOC_STREAMOFF:
      return streamOff(lock, hd, static_cast<const uint32_t*>(arg));
    default:
      return fail(ENOTTY);
  }
}

int V4l2Sim::queryCap(Handle& h, v4l2_capability* cap) {
  const SimNodeConfig& s = h.node->config;
  memset(cap, 0, sizeof *cap);
  snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "%s", s.driver.c_str());
  snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "%s", s.card.c_str());
  snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info, "platform:%s", s.node.c_str());
  cap->version = (6u << 16) | (1u << 8);
  uint32_t caps = 0;
  if (s.single_plane) caps |= V4L2_CAP_VIDEO_CAPTURE;
  if (s.multi_plane) caps |= V4L2_CAP_VIDEO_CAPTURE_MPLANE;
  if (!h.node->faults.no_streaming) caps |= V4L2_CAP_STREAMING;
  cap->device_caps = caps;
  cap->capabilities = caps | V4L2_CAP_DEVICE_CAPS;
  return 0;
}

int V4l2Sim::enumFormat(Handle& h, v4l2_fmtdesc* desc) {
  const SimNodeConfig& s = h.node->config;
  const bool type_ok = (desc->type == V4L2_BUF_TYPE_VIDEO_CAPTURE && s.single_plane) ||
                       (desc->type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE && s.multi_plane);
  // Callers enumerate by raising the index until EINVAL, so running past the list is the normal
  // end of the loop and not a failure.
  if (!type_ok || desc->index >= s.formats.size()) return fail(EINVAL);
  const uint32_t fourcc = s.formats[desc->index].fourcc;
  // The structure is both input and output, so the index and type are saved before it is cleared.
  const uint32_t index = desc->index, type = desc->type;
  memset(desc, 0, sizeof *desc);
  desc->index = index;
  desc->type = type;
  desc->pixelformat = fourcc;
  snprintf(reinterpret_cast<char*>(desc->description), sizeof desc->description, "%c%c%c%c", char(fourcc),
           char(fourcc >> 8), char(fourcc >> 16), char(fourcc >> 24));
  return 0;
}

int V4l2Sim::enumSizes(Handle& h, v4l2_frmsizeenum* e) {
  for (const SimFormat& f : h.node->config.formats) {
    if (f.fourcc != e->pixel_format) continue;
    // The first entry with this pixel format decides; an index beyond its sizes ends the
    // enumeration with EINVAL.
    if (e->index >= f.sizes.size()) break;
    e->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    e->discrete.width = f.sizes[e->index].first;
    e->discrete.height = f.sizes[e->index].second;
    return 0;
  }
  return fail(EINVAL);
}

int V4l2Sim::enumIntervals(Handle& h, v4l2_frmivalenum* e) {
  for (const SimFormat& f : h.node->config.formats) {
    if (f.fourcc != e->pixel_format) continue;
    const bool size_ok = std::any_of(f.sizes.begin(), f.sizes.end(), [&](const std::pair<uint32_t, uint32_t>& s) {
      return s.first == e->width && s.second == e->height;
    });
    // Intervals are listed per pixel format and not per size, but the size asked about must still
    // be one the format lists.
    if (!size_ok || e->index >= f.intervals.size()) break;
    e->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    e->discrete = f.intervals[e->index];
    return 0;
  }
  return fail(EINVAL);
}

int V4l2Sim::getFormat(Handle& h, v4l2_format* f) {
  const SimNodeConfig& s = h.node->config;
  if ((f->type == V4L2_BUF_TYPE_VIDEO_CAPTURE && !s.single_plane) ||
      (f->type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE && !s.multi_plane) ||
      (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE && f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE))
    return fail(EINVAL);
  const uint32_t type = f->type;
  memset(&f->fmt, 0, sizeof f->fmt);
  if (multiplanar(type)) {
    v4l2_pix_format_mplane& mp = f->fmt.pix_mp;
    mp.width = h.width;
    mp.height = h.height;
    mp.pixelformat = h.fourcc;
    mp.field = V4L2_FIELD_NONE;
    mp.num_planes = 1;
    mp.plane_fmt[0].bytesperline = h.bytesperline;
    mp.plane_fmt[0].sizeimage = h.sizeimage;
  } else {
    v4l2_pix_format& p = f->fmt.pix;
    p.width = h.width;
    p.height = h.height;
    p.pixelformat = h.fourcc;
    p.field = V4L2_FIELD_NONE;
    p.bytesperline = h.bytesperline;
    p.sizeimage = h.sizeimage;
  }
  return 0;
}

// The driver keeps to its lists: an unknown pixel format becomes the first
// one, a size off the list the nearest listed size.
int V4l2Sim::format(Handle& h, v4l2_format* f, bool apply) {
  const SimNodeConfig& s = h.node->config;
  const bool mp = multiplanar(f->type);
  if ((f->type == V4L2_BUF_TYPE_VIDEO_CAPTURE && !s.single_plane) || (mp && !s.multi_plane) ||
      (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE && !mp) || s.formats.empty())
    return fail(EINVAL);
  // Allocated buffers were sized for the current format, so it stays fixed until they are freed by
  // a request for 0 buffers. Trying a format remains possible.
  if (apply && h.count) return fail(EBUSY);
  const uint32_t want_fourcc = mp ? f->fmt.pix_mp.pixelformat : f->fmt.pix.pixelformat;
  const uint32_t want_w = mp ? f->fmt.pix_mp.width : f->fmt.pix.width;
  const uint32_t want_h = mp ? f->fmt.pix_mp.height : f->fmt.pix.height;
  const SimFormat* chosen = &s.formats[0];
  for (const SimFormat& sf : s.formats)
    if (sf.fourcc == want_fourcc) chosen = &sf;
  if (chosen->sizes.empty()) return fail(EINVAL);
  std::pair<uint32_t, uint32_t> best = chosen->sizes[0];
  int64_t best_distance = INT64_MAX;
  for (const auto& size : chosen->sizes) {
    // Distance is the sum of the width and height differences, widened to signed 64 bits so that a
    // smaller listed size does not wrap. Asking for 1300x700, 1280x720 scores 20 + 20 = 40 and
    // 1920x1080 scores 620 + 380 = 1000, so the former wins. On a tie the earlier entry stays.
    const int64_t d = std::llabs(int64_t(size.first) - want_w) + std::llabs(int64_t(size.second) - want_h);
    if (d < best_distance) {
      best_distance = d;
      best = size;
    }
  }
  uint32_t bytesperline, sizeimage;
  frameLayout(chosen->fourcc, best.first, best.second, &bytesperline, &sizeimage);
  const uint32_t type = f->type;
  memset(&f->fmt, 0, sizeof f->fmt);
  if (mp) {
    v4l2_pix_format_mplane& m = f->fmt.pix_mp;
    m.width = best.first;
    m.height = best.second;
    m.pixelformat = chosen->fourcc;
    m.field = V4L2_FIELD_NONE;
    m.num_planes = 1;
    m.plane_fmt[0].bytesperline = bytesperline;
    m.plane_fmt[0].sizeimage = sizeimage;
  } else {
    v4l2_pix_format& p = f->fmt.pix;
    p.width = best.first;
    p.height = best.second;
    p.pixelformat = chosen->fourcc;
    p.field = V4L2_FIELD_NONE;
    p.bytesperline = bytesperline;
    p.sizeimage = sizeimage;
  }
  if (!apply) return 0;
  h.type = type;
  h.fourcc = chosen->fourcc;
  h.width = best.first;
  h.height = best.second;
  h.bytesperline = bytesperline;
  h.sizeimage = sizeimage;
  // The current interval survives if the new format lists the same fraction, compared term by
  // term, so 2/60 does not match 1/30. Otherwise the first listed interval is used, or 1/30 if
  // there is none.
  if (std::none_of(chosen->intervals.begin(), chosen->intervals.end(), [&](const v4l2_fract& i) {
        return i.numerator == h.interval.numerator && i.denominator == h.interval.denominator;
      }))
    h.interval = chosen->intervals.empty() ? v4l2_fract{1, 30} : chosen->intervals[0];
  SimEvent e{SimEvent::SetFormat, 0};
  e.type = type;
  e.fourcc = h.fourcc;
  e.width = h.width;
  e.height = h.height;
  record(*h.node, e);
  return 0;
}

// Rates: the nearest listed interval of the current format is taken.
int V4l2Sim::parm(Handle& h, v4l2_streamparm* p, bool set) {
  if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE && p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE) return fail(EINVAL);
  if (set) {
    const v4l2_fract asked = p->parm.capture.timeperframe;
    // Logs the interval as asked, before it is adjusted, so the log shows the request and the
    // reply shows the result.
    SimEvent e{SimEvent::SetRate, 0};
    e.interval = asked;
    record(*h.node, e);
    const double want = fpsOf(asked);
    for (const SimFormat& f : h.node->config.formats) {
      if (f.fourcc != h.fourcc) continue;
      double best = -1;
      for (const v4l2_fract& i : f.intervals) {
        // Nearness is judged in frames per second, not in seconds. Asking for 1/25 with 1/30 and
        // 1/15 listed compares 5 with 10 and takes 1/30. A zero numerator counts as 0 fps and so
        // picks the slowest listed rate; with no intervals listed the current one stays.
        const double d = std::fabs(fpsOf(i) - want);
        if (best < 0 || d < best) {
          best = d;
          h.interval = i;
        }
      }
    }
  }
  memset(&p->parm, 0, sizeof p->parm);
  p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
  p->parm.capture.timeperframe = h.interval;
  return 0;
}

// Works on a handle without buffers too, and leaves it in that state. The unmap must come before
// stride and count are reset, as they give its length. Application mappings of the memfd are
// separate and stay until munmap.
void V4l2Sim::freeBuffers(Handle& h) {
  if (h.memory) ::munmap(h.memory, h.stride * h.count);
  if (h.memfd >= 0) ::close(h.memfd);
  h.memory = nullptr;
  h.memfd = -1;
  h.count = 0;
  h.stride = 0;
  h.queued_flag.clear();
  h.info.clear();
  h.queued.clear();
  h.filled.clear();
}

int V4l2Sim::requestBuffers(Handle& h, v4l2_requestbuffers* r) {
  if (r->memory != V4L2_MEMORY_MMAP || r->type != h.type) return fail(EINVAL);
  if (h.node->faults.reqbufs_errno) return fail(h.node->faults.reqbufs_errno);
  if (h.streaming) return fail(EBUSY);
  // Old buffers go first, so a request for 0 is simply a release, and a later allocation failure
  // leaves the handle with no buffers.
  freeBuffers(h);
  if (r->count == 0) return 0;
  // The grant may differ from the request, and the caller must read it back from count: asking for
  // 40 yields 32. The fault value replaces the result outright and is not held to the limit.
  const uint32_t grant = h.node->faults.grant_buffers ? h.node->faults.grant_buffers : std::min(r->count, kMaxBuffers);
  const size_t stride = pageRound(h.sizeimage);
  const int memfd = memfd_create("v4l2-sim", MFD_CLOEXEC);
  if (memfd < 0) return -1;
  if (ftruncate(memfd, off_t(stride * grant)) != 0) {
    ::close(memfd);
    return fail(ENOMEM);
  }
  void* memory = ::mmap(nullptr, stride * grant, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
  if (memory == MAP_FAILED) {
    ::close(memfd);
    return fail(ENOMEM);
  }
  h.memfd = memfd;
  h.memory = static_cast<uint8_t*>(memory);
  h.stride = stride;
  h.count = grant;
  h.queued_flag.assign(grant, false);
  h.info.assign(grant, Handle::Filled{});
  r->count = grant;
  return 0;
}

int V4l2Sim::queryBuffer(Handle& h, v4l2_buffer* b) {
  if (b->type != h.type || b->index >= h.count) return fail(EINVAL);
  // Buffer i starts at i * stride; this is the offset mmap expects back.
  const uint32_t offset = uint32_t(b->index * h.stride);
  b->memory = V4L2_MEMORY_MMAP;
  b->flags = h.queued_flag[b->index] ? V4L2_BUF_FLAG_QUEUED : 0;
  if (multiplanar(b->type)) {
    // For multiplanar types length is the number of entries in the caller's planes array on input,
    // so at least one is needed before planes[0] is written.
    if (!b->m.planes || b->length < 1) return fail(EINVAL);
    b->length = 1;
    b->m.planes[0].length = h.sizeimage;
    b->m.planes[0].m.mem_offset = offset;
    b->m.planes[0].bytesused = 0;
  } else {
    b->length = h.sizeimage;
    b->m.offset = offset;
  }
  return 0;
}

int V4l2Sim::queueBuffer(Handle& h, v4l2_buffer* b) {
  // A buffer already queued, being painted or filled but not yet dequeued is refused, which keeps
  // an index from entering the lists twice. Queuing before streamOn is allowed.
  if (b->type != h.type || b->memory != V4L2_MEMORY_MMAP || b->index >= h.count || h.queued_flag[b->index])
    return fail(EINVAL);
  if (multiplanar(b->type) && (!b->m.planes || b->length < 1)) return fail(EINVAL);
  h.queued_flag[b->index] = true;
  h.queued.push_back(int(b->index));
  // An unpaced producer sleeps until a buffer is queued; a paced one rechecks its condition and
  // goes on waiting for its deadline.
  h.wake.notify_all();
  return 0;
}

int V4l2Sim::dequeueBuffer(Handle& h, v4l2_buffer* b) {
  if (b->type != h.type || b->memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
  if (multiplanar(b->type) && (!b->m.planes || b->length < 1)) return fail(EINVAL);
  if (!h.streaming) return fail(EINVAL);
  // Does not block: with nothing filled the caller gets EAGAIN and is expected to wait in select.
  if (h.filled.empty()) return fail(EAGAIN);
  if (h.node->faults.dqbuf_errno) return fail(h.node->faults.dqbuf_errno);
  const int index = h.filled.front();
  h.filled.pop_front();
  uint64_t one;
  // Takes one count off the eventfd to match the index just popped, so the descriptor stops being
  // readable once filled is empty.
  if (::read(h.fd, &one, sizeof one) != sizeof one) return fail(EIO);
  h.queued_flag[size_t(index)] = false;
  const Handle::Filled& f = h.info[size_t(index)];
  // The faults alter just what is reported: a used size 4096 bytes past the stride, or an index
  // beyond the last buffer. The flag cleared above belongs to the real buffer.
  const uint32_t used = h.node->faults.overlong ? uint32_t(h.stride) + 4096 : f.bytesused;
  b->index = h.node->faults.bad_index ? h.count + 1 : uint32_t(index);
  b->flags = V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
  b->field = V4L2_FIELD_NONE;
  b->sequence = f.sequence;
  b->timestamp = f.stamp;
  if (multiplanar(b->type)) {
    b->length = 1;
    b->m.planes[0].bytesused = used;
    b->m.planes[0].length = h.sizeimage;
    b->m.planes[0].m.mem_offset = uint32_t(size_t(index) * h.stride);
  } else {
    b->bytesused = used;
    b->length = h.sizeimage;
    b->m.offset = uint32_t(size_t(index) * h.stride);
  }
  return 0;
}

// Repeating the call on a running stream succeeds without effect. Buffers must have been
// requested, but none need be queued yet.
int V4l2Sim::streamOn(std::unique_lock<std::mutex>&, Handle& h, const uint32_t* type) {
  if (*type != h.type || h.count == 0) return fail(EINVAL);
  if (h.streaming) return 0;
  h.streaming = true;
  h.sequence = 0;
  record(*h.node, SimEvent{SimEvent::StreamOn, 0});
  // Without a source no thread starts and frames come through feed. The new thread waits for mu_
  // until this ioctl returns, and its shared_ptr keeps the handle alive while it runs.
  if (h.node->config.source) h.producer = std::thread(&V4l2Sim::produce, this, handleOf(h.fd));
  return 0;
}

// Called with the lock held and returns with it held, but releases it in between when there is a
// producer to join. close passes a null type to skip the type check.
int V4l2Sim::streamOff(std::unique_lock<std::mutex>& lock, Handle& h, const uint32_t* type) {
  if (type && *type != h.type) return fail(EINVAL);
  if (!h.streaming) return 0;
  // The flag is cleared before the wake-up because the producer's waits test it; the other way
  // round it could go back to sleep.
  h.streaming = false;
  h.wake.notify_all();
  if (h.producer.joinable()) {
    // The producer needs mu_ to see the flag and leave its loop, so joining with the lock held
    // would deadlock. A frame being painted at this point is finished but not delivered.
    std::thread producer = std::move(h.producer);
    lock.unlock();
    producer.join();
    lock.lock();
  }
  // Every buffer goes back to the application; the pending counts with them.
  uint64_t count;
  while (::read(h.fd, &count, sizeof count) == sizeof count) {
  }
  h.queued.clear();
  h.filled.clear();
  std::fill(h.queued_flag.begin(), h.queued_flag.end(), false);
  record(*h.node, SimEvent{SimEvent::StreamOff, 0});
  return 0;
}

// Called with mu_ held by both the producer and feed. The index joins filled before the eventfd is
// raised, and if the write fails it is taken back, so filled does not list a buffer the descriptor
// never announced.
void V4l2Sim::completeBuffer(Handle& h, int index, size_t used, uint64_t sequence) {
  Handle::Filled& f = h.info[size_t(index)];
  f.bytesused = uint32_t(used);
  f.sequence = uint32_t(sequence);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  f.stamp = timeval{now.tv_sec, now.tv_nsec / 1000};
  h.filled.push_back(index);
  ++h.node->filled;
  const uint64_t one = 1;
  if (::write(h.fd, &one, sizeof one) != sizeof one) h.filled.pop_back();
}

// One thread per streaming descriptor with a frame source: paints the oldest
// queued buffer once per frame interval (frames with no queued buffer are
// dropped, as a capture device drops them), outside the lock.
void V4l2Sim::produce(std::shared_ptr<Handle> hp) {
  // Named as the simulator's, not after the capture thread that started it,
  // so that a profile or a CPU count tells the two apart. And on the
  // process's cores, not on the core that thread may be pinned to: like the
  // hardware it stands for, the node delivers at its rate whatever the
  // program's threads keep busy.
  pthread_setname_np(pthread_self(), "v4l2_sim");
  pthread_setaffinity_np(pthread_self(), sizeof kProcessCores, &kProcessCores);
  Handle& h = *hp;
  using clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mu_);
  clock::time_point next = clock::now();
  while (h.streaming) {
    if (h.node->paced) {
      const double fps = fpsOf(h.interval);
      // Deadlines advance from the previous deadline and not from the present time, so small
      // delays do not add up. At 30 fps each step is about 33.3 ms; with no usable rate it is 0.1
      // s. The interval is read again every round, so a new rate applies from the next frame.
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(fps > 0 ? 1.0 / fps : 0.1));
      const clock::time_point now = clock::now();
      if (next < now - std::chrono::milliseconds(100)) next = now;  // no burst after a stall
      // Ends early if streaming stops or pacing is switched off; otherwise it runs to the
      // deadline, and queued buffers do not hurry it.
      h.wake.wait_until(lock, next, [&] { return !h.streaming || !h.node->paced; });
      if (!h.streaming) break;
      if (!h.node->paced) continue;
    } else {
      // Unpaced, a frame is produced as soon as a buffer is available, so waiting here takes the
      // place of dropping frames.
      h.wake.wait(lock,
                  [&] { return !h.streaming || h.node->paced || (!h.queued.empty() && !h.node->faults.no_frames); });
      if (!h.streaming) break;
      if (h.node->paced) {
        // Pacing was just switched on, so the schedule restarts from the present instead of from
        // an old deadline.
        next = clock::now();
        continue;
      }
    }
    // The number is used up even when the frame is then dropped, so the application sees a gap:
    // with no buffer queued for frame 5, frame 6 follows 4.
    const uint64_t sequence = h.sequence++;
    if (h.node->faults.no_frames || h.queued.empty()) continue;
    const int index = h.queued.front();
    h.queued.pop_front();
    uint8_t* data = h.memory + size_t(index) * h.stride;
    // Copied while the lock is held, because painting runs without it. The source is held by its
    // own shared_ptr for the same reason.
    const uint32_t fourcc = h.fourcc, width = h.width, height = h.height, capacity = h.sizeimage;
    std::shared_ptr<SimFrameSource> source = h.node->config.source;
    lock.unlock();
    const size_t used = source->paint(data, capacity, fourcc, width, height, sequence);
    lock.lock();
    // The stream may have stopped during painting; the buffer is then left to streamOff, which
    // hands everything back.
    if (!h.streaming) break;
    completeBuffer(h, index, std::min<size_t>(used, capacity), sequence);
  }
}

// Delivers one frame by hand to the streaming descriptors of a node that has no source, and
// returns how many took it. The count is 0 for an unknown node, one with a source or one with
// frames turned off.
int V4l2Sim::feed(const std::string& name, const void* data, size_t length) {
  std::lock_guard<std::mutex> lock(mu_);
  Node* n = findNode(name);
  if (!n || n->config.source || n->faults.no_frames) return 0;
  int took = 0;
  for (auto& entry : handles_) {
    Handle& h = *entry.second;
    // Descriptors with no queued buffer are passed over and their sequence does not advance,
    // unlike in the producer, so a frame missed here leaves no gap.
    if (h.node != n || !h.streaming || h.queued.empty()) continue;
    const int index = h.queued.front();
    h.queued.pop_front();
    // Data longer than the format's frame size is cut to fit the buffer; shorter data is reported
    // at its own length.
    const size_t used = std::min<size_t>(length, h.sizeimage);
    memcpy(h.memory + size_t(index) * h.stride, data, used);
    completeBuffer(h, index, used, h.sequence++);
    ++took;
  }
  return took;
}
