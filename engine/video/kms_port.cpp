/*
 * Forwards display (DRM/KMS) calls to libdrm and the kernel behind an interface that can be
 * exchanged as a whole. Callers ask kms_port() for the port: one installed with kms_use_port comes
 * first, then, in simulator builds with DEVICE_SIM set, the simulated board, and otherwise the
 * Linux one. The choice is made anew on every call, so a reference taken earlier stays with its
 * old port.
 */
#include "kms_port.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#if KV_SIMULATORS
#include "kms_sim.h"
#endif

namespace {

// Holds no state and passes results and errors on unchanged. The libdrm getters return null on
// failure; what they do return belongs to the caller and goes back through the matching free
// method.
class LinuxKms : public KmsPort {
 public:
  bool exists(const char* path) override {
    struct stat st;
    return ::stat(path, &st) == 0;
  }
  // The leading :: reaches the system call; a plain open would be looked up in this class first.
  // O_CLOEXEC keeps the card from leaking into programs started later.
  int open(const char* path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
  int close(int fd) override { return ::close(fd); }

  drmModeResPtr getResources(int fd) override { return drmModeGetResources(fd); }
  void freeResources(drmModeResPtr res) override { drmModeFreeResources(res); }
  drmModeConnectorPtr getConnector(int fd, uint32_t id) override { return drmModeGetConnector(fd, id); }
  void freeConnector(drmModeConnectorPtr connector) override { drmModeFreeConnector(connector); }
  drmModeEncoderPtr getEncoder(int fd, uint32_t id) override { return drmModeGetEncoder(fd, id); }
  void freeEncoder(drmModeEncoderPtr encoder) override { drmModeFreeEncoder(encoder); }
  drmModePlaneResPtr getPlaneResources(int fd) override { return drmModeGetPlaneResources(fd); }
  void freePlaneResources(drmModePlaneResPtr res) override { drmModeFreePlaneResources(res); }
  drmModePlanePtr getPlane(int fd, uint32_t id) override { return drmModeGetPlane(fd, id); }
  void freePlane(drmModePlanePtr plane) override { drmModeFreePlane(plane); }
  drmModeObjectPropertiesPtr objectGetProperties(int fd, uint32_t object, uint32_t type) override {
    return drmModeObjectGetProperties(fd, object, type);
  }
  void freeObjectProperties(drmModeObjectPropertiesPtr props) override { drmModeFreeObjectProperties(props); }
  drmModePropertyPtr getProperty(int fd, uint32_t id) override { return drmModeGetProperty(fd, id); }
  void freeProperty(drmModePropertyPtr prop) override { drmModeFreeProperty(prop); }
  int objectSetProperty(int fd, uint32_t object, uint32_t type, uint32_t prop, uint64_t value) override {
    return drmModeObjectSetProperty(fd, object, type, prop, value);
  }

  // The request works both ways: the kernel fills in handle, pitch and size. mapDumb then yields
  // the offset that mmap needs, so the order is create, map, mmap.
  int createDumb(int fd, drm_mode_create_dumb* req) override { return drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, req); }
  int mapDumb(int fd, drm_mode_map_dumb* req) override { return drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, req); }
  int destroyDumb(int fd, uint32_t handle) override {
    drm_mode_destroy_dumb req{};
    req.handle = handle;
    return drmIoctl(fd, DRM_IOCTL_MODE_DESTROY_DUMB, &req);
  }
  // Failure is MAP_FAILED, not null. The mapping is shared, so that writes reach the buffer
  // itself.
  void* mmap(size_t length, int fd, off_t offset) override {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  }
  int munmap(void* address, size_t length) override { return ::munmap(address, length); }
  // On success prime_fd is a new descriptor, which the caller has to close.
  int primeHandleToFD(int fd, uint32_t handle, uint32_t flags, int* prime_fd) override {
    return drmPrimeHandleToFD(fd, handle, flags, prime_fd);
  }
  int primeFDToHandle(int fd, int prime_fd, uint32_t* handle) override {
    return drmPrimeFDToHandle(fd, prime_fd, handle);
  }

  int addFB2(int fd, uint32_t width, uint32_t height, uint32_t format, const uint32_t handles[4],
             const uint32_t pitches[4], const uint32_t offsets[4], uint32_t* fb_id, uint32_t flags) override {
    return drmModeAddFB2(fd, width, height, format, handles, pitches, offsets, fb_id, flags);
  }
  int rmFB(int fd, uint32_t fb_id) override { return drmModeRmFB(fd, fb_id); }
  int setCrtc(int fd, uint32_t crtc, uint32_t fb_id, uint32_t x, uint32_t y, uint32_t* connectors, int count,
              drmModeModeInfoPtr mode) override {
    return drmModeSetCrtc(fd, crtc, fb_id, x, y, connectors, count, mode);
  }
  // The src values are 16.16 fixed point and the crtc values whole pixels; nothing is scaled here,
  // so a source width of 1920 must arrive as 1920 << 16 = 125,829,120.
  int setPlane(int fd, uint32_t plane, uint32_t crtc, uint32_t fb_id, uint32_t flags, int32_t crtc_x, int32_t crtc_y,
               uint32_t crtc_w, uint32_t crtc_h, uint32_t src_x, uint32_t src_y, uint32_t src_w,
               uint32_t src_h) override {
    return drmModeSetPlane(fd, plane, crtc, fb_id, flags, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h);
  }
  // Returns before the flip has happened. If flags ask for an event, handleEvent later hands
  // user_data to the callback, so what it points to must live until then.
  int pageFlip(int fd, uint32_t crtc, uint32_t fb_id, uint32_t flags, void* user_data) override {
    return drmModePageFlip(fd, crtc, fb_id, flags, user_data);
  }
  int handleEvent(int fd, drmEventContextPtr context) override { return drmHandleEvent(fd, context); }
};

// Null means that no port is installed. The pointer is not owned, so the installer keeps the port
// alive while it may be in use.
std::atomic<KmsPort*> g_installed{nullptr};

}  // namespace

KmsPort& KmsPort_Linux() {
  static LinuxKms port;
  return port;
}

KmsPort& kms_port() {
  // The acquire pairs with the release in kms_use_port, so a port set up by another thread is seen
  // complete.
  if (KmsPort* port = g_installed.load(std::memory_order_acquire)) return *port;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM")) return KmsSim_Board();
#endif
  return KmsPort_Linux();
}

// Null brings back the default choice.
void kms_use_port(KmsPort* port) { g_installed.store(port, std::memory_order_release); }
