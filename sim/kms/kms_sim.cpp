/*
 * Plays the part of a kernel display driver in user space. A client opens the card, creates or
 * imports memfd-backed buffers, wraps them in framebuffers with addFB2, and shows one through
 * setCrtc, setPlane, or a pageFlip that handleEvent completes. The display state holds ids, not
 * pointers: plane_fb_ or crtc_fb_ names a framebuffer, which names a buffer handle, and the chain
 * is looked up again for each picture. That state is guarded by mutex_, which is not recursive, so
 * validFd, log and screenLocked expect it held and must not lock it. While a descriptor is open, a
 * background thread serves dump requests through writePng.
 */
#include "kms_sim.h"

#include <drm_fourcc.h>
#include <fcntl.h>
#include <png.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "systick.h"

// Before C++17 the in-class initializer is only a declaration, and passing the array to copyArray
// needs this definition to link.
constexpr uint32_t KmsSim::kPlanes[3];

namespace {

// Copies with malloc because the free methods release these arrays with std::free. T must be
// trivially copyable. An empty input gives null, which std::free accepts.
template <typename T>
T* copyArray(const T* data, size_t n) {
  if (n == 0) return nullptr;
  T* out = static_cast<T*>(std::malloc(sizeof(T) * n));
  std::memcpy(out, data, sizeof(T) * n);
  return out;
}

// libpng reports errors by longjmp: nothing here changes after the setjmp.
bool writeRows(png_structp png, png_infop info, FILE* f, const KmsScreen& shot) {
  // A libpng error in a later call lands here a second time with a nonzero value. The structs and
  // the file belong to writePng, which releases them either way.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, f);
  // Level 1 favours speed over file size.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, shot.width, shot.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < shot.height; ++y)
    png_write_row(png, const_cast<uint8_t*>(shot.rgb.data()) + size_t(y) * shot.width * 3);
  png_write_end(png, nullptr);
  return true;
}

// The conversion overshoots for strong colours: Y 235 with V 240 gives red (65262 + 45808 + 128)
// >> 8 = 434, which must become 255 and not wrap to 178.
uint8_t clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// Works in integers scaled by 256; the + 128 before each >> 8 rounds to nearest. Y 235 with
// neutral chroma gives (298 * 219 + 128) >> 8 = 255, and Y 16 gives 0. The output rows are packed,
// while pitch steps the rows of both input planes.
void kms_nv12_to_rgb(const uint8_t* luma, const uint8_t* chroma, uint32_t pitch, uint32_t width, uint32_t height,
                     uint8_t* rgb) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* yrow = luma + size_t(y) * pitch;
    // Two luma rows share one chroma row: rows 6 and 7 both read chroma row 3.
    const uint8_t* crow = chroma + size_t(y / 2) * pitch;
    uint8_t* out = rgb + size_t(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      const int c = 298 * (yrow[x] - 16);
      // Clearing the low bit finds the U byte of the pair, with V right after it: pixels 4 and 5
      // both use bytes 4 and 5.
      const int u = crow[x & ~1u] - 128, v = crow[(x & ~1u) + 1] - 128;
      out[3 * x] = clamp8((c + 409 * v + 128) >> 8);
      out[3 * x + 1] = clamp8((c - 100 * u - 208 * v + 128) >> 8);
      out[3 * x + 2] = clamp8((c + 516 * u + 128) >> 8);
    }
  }
}

KmsSim::KmsSim() { modes_ = {mode(1920, 1080, 60), mode(1920, 1080, 50), mode(1280, 720, 60)}; }

// The flag must fall before the join, or the watcher would loop on and the join never return. The
// join must come before the unmapping, because a dump in progress reads the buffers' bytes.
KmsSim::~KmsSim() {
  watching_ = false;
  if (watcher_.joinable()) watcher_.join();
  for (auto& d : dumbs_) {
    ::munmap(d.second.bytes, d.second.size);
    ::close(d.second.memfd);
  }
  for (auto& f : fds_) ::close(f.first);
}

// Builds the totals, blanking included, from which the pixel clock in kHz follows. 1920x1080 at 60
// gives 2200 * 1125 * 60 / 1000 = 148500; at 50 the wider 2640 total gives the same clock. Sizes
// without a case of their own get fixed blanking: 640x480 becomes 800 by 525.
drmModeModeInfo KmsSim::mode(uint32_t width, uint32_t height, uint32_t refresh) {
  drmModeModeInfo m{};
  const bool hd = width == 1920, fifty = refresh == 50;
  m.hdisplay = uint16_t(width);
  m.vdisplay = uint16_t(height);
  m.htotal = uint16_t(hd ? (fifty ? 2640 : 2200) : width == 1280 ? (fifty ? 1980 : 1650) : width + 160);
  m.vtotal = uint16_t(hd ? 1125 : height == 720 ? 750 : height + 45);
  // The sync pulses sit at the same distance past the active area for every size: a width of 1920
  // gives 2008 to 2052.
  m.hsync_start = uint16_t(width + 88);
  m.hsync_end = uint16_t(width + 132);
  m.vsync_start = uint16_t(height + 4);
  m.vsync_end = uint16_t(height + 9);
  m.vrefresh = refresh;
  m.clock = uint32_t(uint64_t(m.htotal) * m.vtotal * refresh / 1000);
  m.type = DRM_MODE_TYPE_DRIVER;
  m.flags = DRM_MODE_FLAG_PHSYNC | DRM_MODE_FLAG_PVSYNC;
  std::snprintf(m.name, sizeof m.name, "%ux%u", width, height);
  return m;
}

void KmsSim::setModes(const std::vector<drmModeModeInfo>& modes) {
  std::lock_guard<std::mutex> lock(mutex_);
  modes_ = modes;
}

// Seen at the next getConnector call; no event is logged and the picture on screen stays as it is.
void KmsSim::setConnected(bool connected) {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = connected;
}

std::vector<KmsEvent> KmsSim::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

void KmsSim::clearEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

// An unknown property also reads as 0, so 0 does not prove that the property exists.
uint64_t KmsSim::propertyValue(uint32_t prop) {
  std::lock_guard<std::mutex> lock(mutex_);
  return prop == kOutputFormatProp ? props_[0] : prop == kDpmsProp ? props_[1] : 0;
}

int KmsSim::openDescriptors() {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(fds_.size());
}

// Buffers imported through primeFDToHandle count too, as they share the map with created ones.
size_t KmsSim::dumbBuffers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return dumbs_.size();
}

// Sets errno for the callers that return -1 or null; those that return a negative errno value
// supply -EBADF themselves.
bool KmsSim::validFd(int fd) {
  if (fds_.count(fd)) return true;
  errno = EBADF;
  return false;
}

// Stamping the time here, under the lock, keeps the log in time order. A full log drops its older
// half at once, so the cost of shifting is paid once per 32768 events and not on each one.
void KmsSim::log(KmsEvent event) {
  event.us = systick_monotonic_us();
  // A card that runs for hours keeps its recent history only.
  if (events_.size() >= kLoggedEvents) events_.erase(events_.begin(), events_.begin() + kLoggedEvents / 2);
  events_.push_back(event);
}

// Anything stat can reach counts, and a null path is simply absent. Touches no shared state, so it
// needs no lock.
bool KmsSim::exists(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0;
}

int KmsSim::open(const char* path) {
  if (!exists(path)) {
    errno = ENOENT;
    return -1;
  }
  // A real descriptor, so that it is unique and poll-able; it carries nothing.
  const int fd = memfd_create("kms-card", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  // The path is kept because the watcher derives its request and picture names from it.
  fds_[fd] = path;
  log({KmsEvent::Open, 0});
  // exchange returns the previous value, so an open that finds the watcher already running starts
  // no second one. The running thread reads the paths afresh on each pass and picks up the new
  // node by itself.
  if (!watching_.exchange(true)) {
    if (watcher_.joinable()) watcher_.join();
    watcher_ = std::thread([this] { watchDumps(); });
  }
  return fd;
}

// Buffers outlive the last close; destroyDumb or the destructor frees them. The last close also
// waits for the watcher, which may be in its 20 ms sleep or in the middle of a dump.
int KmsSim::close(int fd) {
  std::thread stopping;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!validFd(fd)) return -1;
    fds_.erase(fd);
    ::close(fd);
    log({KmsEvent::Close, 0});
    if (fds_.empty()) {
      watching_ = false;
      // Moving the thread out leaves watcher_ empty, so a later open can assign to it; assigning
      // over a joinable std::thread ends the process.
      stopping = std::move(watcher_);
    }
  }
  // Joined only after the lock is released: the watcher takes mutex_ on each pass, and waiting for
  // it with the lock held would deadlock.
  if (stopping.joinable()) stopping.join();
  return 0;
}

// Copies the paths under the lock and does the file work without it, since writePng locks mutex_
// again through screen. A node opened twice is listed twice; the second visit finds the request
// already gone.
void KmsSim::watchDumps() {
  pthread_setname_np(pthread_self(), "kms_sim");  // not the opening thread's name
  while (watching_) {
    std::vector<std::string> nodes;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& f : fds_) nodes.push_back(f.second);
    }
    for (const std::string& node : nodes) {
      const std::string request = node + ".dump";
      if (!exists(request.c_str())) continue;
      const std::string png = node + ".png", part = node + ".png.part";
      // Renaming replaces the old picture in one step, so a reader never meets a half-written PNG.
      if (writePng(part)) std::rename(part.c_str(), png.c_str());
      // Removed last, so a requester that sees the request vanish can read the finished picture.
      // It also goes when nothing could be written, and an earlier PNG then stays in place.
      std::remove(request.c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the device's own time, not the program's
  }
}

// Call with mutex_ held. A plane that is up hides the CRTC's framebuffer completely; if the
// plane's picture cannot be shown, the result is false and not the CRTC's picture. On false, out
// is left untouched.
bool KmsSim::screenLocked(KmsScreen* out) {
  const bool plane = plane_fb_ != 0;
  const uint32_t fb_id = plane ? plane_fb_ : crtc_fb_;
  auto fb = fbs_.find(fb_id);
  if (fb == fbs_.end()) return false;
  auto dumb = dumbs_.find(fb->second.handle);
  if (dumb == dumbs_.end() || fb->second.format != DRM_FORMAT_NV12) return false;
  // A framebuffer may be smaller than the mode: 1280x720 under a 1920x1080 mode yields a 1280x720
  // picture, not reads past its rows.
  const uint32_t w = std::min(plane ? plane_src_w_ : crtc_w_, fb->second.width);
  const uint32_t h = std::min(plane ? plane_src_h_ : crtc_h_, fb->second.height);
  if (w == 0 || h == 0) return false;
  out->width = w;
  out->height = h;
  out->rgb.assign(size_t(w) * h * 3, 0);
  const uint8_t* base = dumb->second.bytes;
  kms_nv12_to_rgb(base, base + fb->second.offset1, fb->second.pitch0, w, h, out->rgb.data());
  return true;
}

// Looks at the plane alone, with no fallback to the CRTC. Framebuffer ids start at 1000, so a
// plane_fb_ of 0 finds nothing and gives false.
bool KmsSim::planePicture(std::vector<uint8_t>* nv12, uint32_t* width, uint32_t* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto fb = fbs_.find(plane_fb_);
  if (fb == fbs_.end() || fb->second.format != DRM_FORMAT_NV12) return false;
  auto dumb = dumbs_.find(fb->second.handle);
  if (dumb == dumbs_.end()) return false;
  const uint32_t w = plane_src_w_, h = plane_src_h_;
  // Full-size luma plus half as many chroma bytes: 1920x1080 takes 3110400.
  nv12->resize(size_t(w) * h * 3 / 2);
  uint8_t* out = nv12->data();
  const uint8_t* base = dumb->second.bytes;
  // Copying row by row drops the padding: a 1366-wide picture may have a pitch of 1408, but out
  // advances by 1366.
  for (uint32_t r = 0; r < h; ++r, out += w) std::memcpy(out, base + size_t(r) * fb->second.pitch0, w);
  for (uint32_t r = 0; r < h / 2; ++r, out += w)
    std::memcpy(out, base + fb->second.offset1 + size_t(r) * fb->second.pitch1, w);
  *width = w;
  *height = h;
  return true;
}

bool KmsSim::screen(KmsScreen* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  return screenLocked(out);
}

// The pixels are copied under the lock inside screen, and the slow encoding runs without it, so
// KMS calls do not wait for a dump.
bool KmsSim::writePng(const std::string& path) {
  KmsScreen shot;
  if (!screen(&shot)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png && info && writeRows(png, info, f, shot);
  // Accepts null structs, so the failed-creation paths need no branch of their own.
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even after an encoding error. Its result counts
  // because buffered data may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// calloc leaves the fields not set here at zero, so the framebuffer list reads as empty. The
// caller owns the result and returns it to freeResources.
drmModeResPtr KmsSim::getResources(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  auto* res = static_cast<drmModeResPtr>(std::calloc(1, sizeof(drmModeRes)));
  // Local copies give copyArray something to point at; taking the address of the class constants
  // would need out-of-class definitions before C++17.
  const uint32_t crtc = kCrtc, conn = kConnector, enc = kEncoder;
  res->count_crtcs = 1;
  res->crtcs = copyArray(&crtc, 1);
  res->count_connectors = 1;
  res->connectors = copyArray(&conn, 1);
  res->count_encoders = 1;
  res->encoders = copyArray(&enc, 1);
  res->max_width = 4096;
  res->max_height = 4096;
  return res;
}

void KmsSim::freeResources(drmModeResPtr res) {
  if (!res) return;
  std::free(res->fbs);
  std::free(res->crtcs);
  std::free(res->connectors);
  std::free(res->encoders);
  std::free(res);
}

drmModeConnectorPtr KmsSim::getConnector(int fd, uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  if (id != kConnector) {
    errno = ENOENT;
    return nullptr;
  }
  auto* c = static_cast<drmModeConnectorPtr>(std::calloc(1, sizeof(drmModeConnector)));
  c->connector_id = kConnector;
  c->encoder_id = kEncoder;
  c->connector_type = DRM_MODE_CONNECTOR_HDMIA;
  c->connector_type_id = 1;
  c->connection = connected_ ? DRM_MODE_CONNECTED : DRM_MODE_DISCONNECTED;
  // A disconnected connector keeps the zero count and null list from calloc; the stored modes
  // return on reconnection.
  if (connected_) {
    c->count_modes = int(modes_.size());
    c->modes = copyArray(modes_.data(), modes_.size());
  }
  // The ids must stay in the order of props_, output format then DPMS, because clients pair
  // props[i] with prop_values[i]. objectGetProperties, objectSetProperty and propertyValue rely on
  // the same order.
  const uint32_t props[2] = {kOutputFormatProp, kDpmsProp};
  c->count_props = 2;
  c->props = copyArray(props, 2);
  c->prop_values = copyArray(props_, 2);
  const uint32_t enc = kEncoder;
  c->count_encoders = 1;
  c->encoders = copyArray(&enc, 1);
  return c;
}

void KmsSim::freeConnector(drmModeConnectorPtr c) {
  if (!c) return;
  std::free(c->modes);
  std::free(c->props);
  std::free(c->prop_values);
  std::free(c->encoders);
  std::free(c);
}

// Reports the CRTC as attached even before any setCrtc.
drmModeEncoderPtr KmsSim::getEncoder(int fd, uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  if (id != kEncoder) {
    errno = ENOENT;
    return nullptr;
  }
  auto* e = static_cast<drmModeEncoderPtr>(std::calloc(1, sizeof(drmModeEncoder)));
  e->encoder_id = kEncoder;
  e->encoder_type = DRM_MODE_ENCODER_TMDS;
  e->crtc_id = kCrtc;
  // A bit mask over the CRTC list of getResources: bit 0 is its single entry.
  e->possible_crtcs = 1;
  return e;
}

void KmsSim::freeEncoder(drmModeEncoderPtr encoder) { std::free(encoder); }

drmModePlaneResPtr KmsSim::getPlaneResources(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  auto* res = static_cast<drmModePlaneResPtr>(std::calloc(1, sizeof(drmModePlaneRes)));
  res->count_planes = 3;
  res->planes = copyArray(kPlanes, 3);
  return res;
}

void KmsSim::freePlaneResources(drmModePlaneResPtr res) {
  if (!res) return;
  std::free(res->planes);
  std::free(res);
}

drmModePlanePtr KmsSim::getPlane(int fd, uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  int index = -1;
  for (int i = 0; i < 3; ++i)
    if (kPlanes[i] == id) index = i;
  if (index < 0) {
    errno = ENOENT;
    return nullptr;
  }
  auto* p = static_cast<drmModePlanePtr>(std::calloc(1, sizeof(drmModePlane)));
  const uint32_t video[3] = {DRM_FORMAT_NV12, DRM_FORMAT_NV16, DRM_FORMAT_XRGB8888};
  const uint32_t rgb[2] = {DRM_FORMAT_XRGB8888, DRM_FORMAT_ARGB8888};
  p->plane_id = id;
  p->count_formats = index == 0 ? 3 : 2;
  p->formats = index == 0 ? copyArray(video, 3) : copyArray(rgb, 2);
  p->possible_crtcs = 1;
  // Only the first plane can be set by setPlane, so the others always report no CRTC and no
  // framebuffer.
  if (index == 0) {
    p->crtc_id = plane_fb_ ? kCrtc : 0;
    p->fb_id = plane_fb_;
  }
  return p;
}

void KmsSim::freePlane(drmModePlanePtr plane) {
  if (!plane) return;
  std::free(plane->formats);
  std::free(plane);
}

// Any object but the connector gets an empty list and not an error, and that result must be freed
// as well.
drmModeObjectPropertiesPtr KmsSim::objectGetProperties(int fd, uint32_t object, uint32_t type) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  auto* p = static_cast<drmModeObjectPropertiesPtr>(std::calloc(1, sizeof(drmModeObjectProperties)));
  if (object == kConnector && type == DRM_MODE_OBJECT_CONNECTOR) {
    const uint32_t props[2] = {kOutputFormatProp, kDpmsProp};
    p->count_props = 2;
    p->props = copyArray(props, 2);
    p->prop_values = copyArray(props_, 2);
  }
  return p;
}

void KmsSim::freeObjectProperties(drmModeObjectPropertiesPtr props) {
  if (!props) return;
  std::free(props->props);
  std::free(props->prop_values);
  std::free(props);
}

drmModePropertyPtr KmsSim::getProperty(int fd, uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return nullptr;
  if (id != kOutputFormatProp && id != kDpmsProp) {
    errno = ENOENT;
    return nullptr;
  }
  auto* p = static_cast<drmModePropertyPtr>(std::calloc(1, sizeof(drmModePropertyRes)));
  p->prop_id = id;
  p->flags = DRM_MODE_PROP_RANGE;
  std::snprintf(p->name, sizeof p->name, "%s", id == kOutputFormatProp ? "hdmi_output_format" : "DPMS");
  // For a range property the two values are its minimum and maximum.
  const uint64_t range[2] = {0, 3};
  p->count_values = 2;
  p->values = copyArray(range, 2);
  return p;
}

void KmsSim::freeProperty(drmModePropertyPtr prop) {
  if (!prop) return;
  std::free(prop->values);
  std::free(prop);
}

// Stores and logs the value; the rendered picture does not depend on it.
int KmsSim::objectSetProperty(int fd, uint32_t object, uint32_t type, uint32_t prop, uint64_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  if (object != kConnector || type != DRM_MODE_OBJECT_CONNECTOR || (prop != kOutputFormatProp && prop != kDpmsProp))
    return -EINVAL;
  props_[prop == kOutputFormatProp ? 0 : 1] = value;
  KmsEvent e{KmsEvent::SetProperty, 0};
  // The event's object is the property id, not the connector's.
  e.object = prop;
  e.value = value;
  log(e);
  return 0;
}

int KmsSim::createDumb(int fd, drm_mode_create_dumb* req) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -1;
  // As the kernel: any shape whose size fits (a staging buffer is one row of
  // megabytes), not the display's mode limits.
  if (!req || req->width == 0 || req->height == 0 || req->bpp == 0 ||
      uint64_t(req->width) * req->bpp / 8 * req->height > (uint64_t(1) << 28)) {
    errno = EINVAL;
    return -1;
  }
  Dumb d;
  // Rounds bits up to bytes, then bytes up to a multiple of 64: 1366 pixels at 8 bpp give 1408,
  // while 1920 stays 1920. The size check above bounds width * bpp to about 2^31, so the 32-bit
  // product cannot wrap.
  d.pitch = ((req->width * req->bpp + 7) / 8 + 63) & ~63u;
  d.size = uint64_t(d.pitch) * req->height;
  d.memfd = memfd_create("kms-dumb", MFD_CLOEXEC);
  if (d.memfd < 0 || ftruncate(d.memfd, off_t(d.size)) != 0) {
    if (d.memfd >= 0) ::close(d.memfd);
    errno = ENOMEM;
    return -1;
  }
  // A shared mapping, so what a client writes through its own mapping of the memfd shows up here
  // without a copy.
  void* bytes = ::mmap(nullptr, d.size, PROT_READ | PROT_WRITE, MAP_SHARED, d.memfd, 0);
  if (bytes == MAP_FAILED) {
    ::close(d.memfd);
    errno = ENOMEM;
    return -1;
  }
  d.bytes = static_cast<uint8_t*>(bytes);
  // Handles count up from 1 and are not recycled, so a stale handle does not silently name a newer
  // buffer.
  req->handle = next_handle_++;
  req->pitch = d.pitch;
  req->size = d.size;
  dumbs_[req->handle] = d;
  return 0;
}

int KmsSim::mapDumb(int fd, drm_mode_map_dumb* req) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -1;
  if (!req || !dumbs_.count(req->handle)) {
    errno = ENOENT;
    return -1;
  }
  // The handle travels in the upper 32 bits, where mmap takes it back out: handle 3 becomes
  // 0x300000000.
  req->offset = uint64_t(req->handle) << 32;  // a fake offset naming the buffer
  return 0;
}

// Client mappings and exported descriptors stay usable, as the memory lives until its last
// reference goes. Framebuffers on the buffer stay registered, but screen and planePicture return
// false once the handle is gone.
int KmsSim::destroyDumb(int fd, uint32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -1;
  auto it = dumbs_.find(handle);
  if (it == dumbs_.end()) {
    errno = ENOENT;
    return -1;
  }
  ::munmap(it->second.bytes, it->second.size);
  ::close(it->second.memfd);
  dumbs_.erase(it);
  return 0;
}

// Here fd only proves that the card is open; the buffer comes from the offset made by mapDumb. The
// mapping starts at the buffer's first byte and may be shorter than the buffer, but not longer.
void* KmsSim::mmap(size_t length, int fd, off_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return MAP_FAILED;
  auto it = dumbs_.find(uint32_t(uint64_t(offset) >> 32));
  if (it == dumbs_.end() || length > it->second.size) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, it->second.memfd, 0);
}

int KmsSim::munmap(void* address, size_t length) { return ::munmap(address, length); }

// Hands out a duplicate descriptor of the same memory, which the caller must close. The flags are
// ignored; close-on-exec is always set.
int KmsSim::primeHandleToFD(int fd, uint32_t handle, uint32_t, int* prime_fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  auto it = dumbs_.find(handle);
  if (it == dumbs_.end() || !prime_fd) return -ENOENT;
  *prime_fd = fcntl(it->second.memfd, F_DUPFD_CLOEXEC, 0);
  return *prime_fd < 0 ? -errno : 0;
}

// Every import makes a new handle, even for a buffer the card already holds, so each one needs its
// own destroyDumb. The size comes from fstat, and pitch stays 0 because addFB2 takes pitches from
// its caller.
int KmsSim::primeFDToHandle(int fd, int prime_fd, uint32_t* handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  struct stat st {};
  if (!handle || prime_fd < 0 || fstat(prime_fd, &st) != 0 || st.st_size <= 0) return -EINVAL;
  // The card keeps its own descriptor and mapping of the buffer, as the
  // kernel keeps its reference: the importer may close its descriptor.
  Dumb d;
  d.size = uint64_t(st.st_size);
  d.memfd = fcntl(prime_fd, F_DUPFD_CLOEXEC, 0);
  if (d.memfd < 0) return -errno;
  // Read-only is enough, since the simulator only reads pixels through its own mappings.
  void* bytes = ::mmap(nullptr, d.size, PROT_READ, MAP_SHARED, d.memfd, 0);
  if (bytes == MAP_FAILED) {
    ::close(d.memfd);
    return -ENOMEM;
  }
  d.bytes = static_cast<uint8_t*>(bytes);
  *handle = next_handle_++;
  dumbs_[*handle] = d;
  return 0;
}

int KmsSim::addFB2(int fd, uint32_t width, uint32_t height, uint32_t format, const uint32_t handles[4],
                   const uint32_t pitches[4], const uint32_t offsets[4], uint32_t* fb_id, uint32_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  auto it = dumbs_.find(handles[0]);
  if (it == dumbs_.end() || !fb_id || width == 0 || height == 0) return -EINVAL;
  // The planes must lie inside the buffer.
  const uint64_t luma_end = uint64_t(pitches[0]) * height;
  // For 1920x1080 with pitch 1920 and chroma at 2073600, the end is 2073600 + 1920 * 540 =
  // 3110400, which must not exceed the buffer size. Both planes are taken from the buffer in
  // handles[0].
  const uint64_t chroma_end = format == DRM_FORMAT_NV12 ? offsets[1] + uint64_t(pitches[1]) * (height / 2) : 0;
  if (luma_end > it->second.size || chroma_end > it->second.size) return -EINVAL;
  Framebuffer fb{width, height, format, handles[0], pitches[0], pitches[1], offsets[1]};
  *fb_id = next_fb_++;
  fbs_[*fb_id] = fb;
  KmsEvent e{KmsEvent::AddFB, 0};
  e.fb = *fb_id;
  log(e);
  return 0;
}

int KmsSim::rmFB(int fd, uint32_t fb_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  if (!fbs_.erase(fb_id)) return -ENOENT;
  // A removed framebuffer leaves the screen at once. If the plane showed it, the CRTC's
  // framebuffer becomes visible again.
  if (plane_fb_ == fb_id) plane_fb_ = 0;
  if (crtc_fb_ == fb_id) crtc_fb_ = 0;
  KmsEvent e{KmsEvent::RmFB, 0};
  e.fb = fb_id;
  log(e);
  return 0;
}

// Needs a known framebuffer, a mode and exactly the one connector, so it cannot switch the CRTC
// off: framebuffer id 0 gives -EINVAL.
int KmsSim::setCrtc(int fd, uint32_t crtc, uint32_t fb_id, uint32_t, uint32_t, uint32_t* connectors, int count,
                    drmModeModeInfoPtr mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  if (crtc != kCrtc || !fbs_.count(fb_id) || !mode || count != 1 || !connectors || connectors[0] != kConnector)
    return -EINVAL;
  crtc_fb_ = fb_id;
  crtc_w_ = mode->hdisplay;
  crtc_h_ = mode->vdisplay;
  plane_fb_ = 0;  // a mode set takes the overlay plane down
  KmsEvent e{KmsEvent::SetCrtc, 0};
  e.object = crtc;
  e.fb = fb_id;
  e.dst_w = mode->hdisplay;
  e.dst_h = mode->vdisplay;
  e.value = mode->vrefresh;
  log(e);
  return 0;
}

// Accepts the first plane only. The destination size is logged but not applied, so screen shows
// the source unscaled, from the framebuffer's top left corner. An id of 0 is refused; setCrtc, a
// completed flip or rmFB takes the plane down.
int KmsSim::setPlane(int fd, uint32_t plane, uint32_t crtc, uint32_t fb_id, uint32_t, int32_t, int32_t, uint32_t crtc_w,
                     uint32_t crtc_h, uint32_t, uint32_t, uint32_t src_w, uint32_t src_h) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  auto fb = fbs_.find(fb_id);
  if (crtc != kCrtc || plane != kPlanes[0] || fb == fbs_.end()) return -EINVAL;
  // The source rectangle (16.16) must lie inside the framebuffer.
  if ((src_w >> 16) > fb->second.width || (src_h >> 16) > fb->second.height) return -ENOSPC;
  plane_fb_ = fb_id;
  // Drops the 16 fraction bits: 125829120 >> 16 is 1920.
  plane_src_w_ = src_w >> 16;
  plane_src_h_ = src_h >> 16;
  KmsEvent e{KmsEvent::SetPlane, 0};
  e.object = plane;
  e.fb = fb_id;
  e.dst_w = crtc_w;
  e.dst_h = crtc_h;
  e.src_w = plane_src_w_;
  e.src_h = plane_src_h_;
  log(e);
  return 0;
}

// Only queues the flip; the screen changes when handleEvent runs. One flip may wait at a time, and
// another before then gets -EBUSY.
int KmsSim::pageFlip(int fd, uint32_t crtc, uint32_t fb_id, uint32_t, void* user_data) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!validFd(fd)) return -EBADF;
  if (crtc != kCrtc || !fbs_.count(fb_id)) return -EINVAL;
  if (!pending_flips_.empty()) return -EBUSY;
  pending_flips_.emplace_back(fb_id, user_data);
  return 0;
}

int KmsSim::handleEvent(int fd, drmEventContextPtr context) {
  std::vector<std::pair<uint32_t, void*>> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!validFd(fd)) return -1;
    // Emptying the queue before the handlers run lets a handler queue the next flip without
    // meeting -EBUSY.
    done.swap(pending_flips_);
    for (auto& flip : done) {
      crtc_fb_ = flip.first;
      // The plane would otherwise keep hiding the framebuffer just flipped to.
      plane_fb_ = 0;
      KmsEvent e{KmsEvent::PageFlip, 0};
      e.object = kCrtc;
      e.fb = flip.first;
      log(e);
    }
  }
  // The handlers run after the lock is released, because a handler that calls back into the card
  // would deadlock on mutex_. The time is split for them: 12345678 us arrives as 12 s and 345678
  // us.
  const uint64_t us = systick_monotonic_us();
  for (auto& flip : done)
    if (context && context->version >= 2 && context->page_flip_handler)
      context->page_flip_handler(fd, 0, unsigned(us / 1000000), unsigned(us % 1000000), flip.second);
  return 0;
}

KmsSim& KmsSim_Board() {
  // The first call constructs it, and C++ makes that initialization thread-safe. It is never
  // deleted, so the destructor does not run for this card.
  static KmsSim* board = new KmsSim;  // lives as long as the process: threads may still use it at exit
  return *board;
}
