// The KMS calls the HDMI output makes, one-for-one with libdrm's, with
// libdrm's own structures. The Linux port calls libdrm on the card; the
// simulated display (sim/kms) answers with the same structures. Objects a
// get call returns are freed with the port's matching free call. Results and
// errors as libdrm gives them (negative or -1 with errno, null).
#pragma once
#include <sys/types.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cstddef>
#include <cstdint>

class KmsPort {
 public:
  virtual ~KmsPort() = default;
  virtual bool exists(const char* path) = 0;
  virtual int open(const char* path) = 0;  // read-write, close-on-exec
  virtual int close(int fd) = 0;

  virtual drmModeResPtr getResources(int fd) = 0;
  virtual void freeResources(drmModeResPtr res) = 0;
  virtual drmModeConnectorPtr getConnector(int fd, uint32_t id) = 0;
  virtual void freeConnector(drmModeConnectorPtr connector) = 0;
  virtual drmModeEncoderPtr getEncoder(int fd, uint32_t id) = 0;
  virtual void freeEncoder(drmModeEncoderPtr encoder) = 0;
  virtual drmModePlaneResPtr getPlaneResources(int fd) = 0;
  virtual void freePlaneResources(drmModePlaneResPtr res) = 0;
  virtual drmModePlanePtr getPlane(int fd, uint32_t id) = 0;
  virtual void freePlane(drmModePlanePtr plane) = 0;
  virtual drmModeObjectPropertiesPtr objectGetProperties(int fd, uint32_t object, uint32_t type) = 0;
  virtual void freeObjectProperties(drmModeObjectPropertiesPtr props) = 0;
  virtual drmModePropertyPtr getProperty(int fd, uint32_t id) = 0;
  virtual void freeProperty(drmModePropertyPtr prop) = 0;
  virtual int objectSetProperty(int fd, uint32_t object, uint32_t type, uint32_t prop, uint64_t value) = 0;

  // Dumb buffers: DRM_IOCTL_MODE_CREATE_DUMB, _MAP_DUMB, _DESTROY_DUMB.
  virtual int createDumb(int fd, drm_mode_create_dumb* req) = 0;
  virtual int mapDumb(int fd, drm_mode_map_dumb* req) = 0;
  virtual int destroyDumb(int fd, uint32_t handle) = 0;
  // Maps the buffer at the offset mapDumb gave, shared read-write.
  virtual void* mmap(size_t length, int fd, off_t offset) = 0;
  virtual int munmap(void* address, size_t length) = 0;
  virtual int primeHandleToFD(int fd, uint32_t handle, uint32_t flags, int* prime_fd) = 0;
  // Imports a buffer another device made (a codec's picture) by its
  // descriptor; the handle is closed with destroyDumb.
  virtual int primeFDToHandle(int fd, int prime_fd, uint32_t* handle) = 0;

  virtual int addFB2(int fd, uint32_t width, uint32_t height, uint32_t format, const uint32_t handles[4],
                     const uint32_t pitches[4], const uint32_t offsets[4], uint32_t* fb_id, uint32_t flags) = 0;
  virtual int rmFB(int fd, uint32_t fb_id) = 0;
  virtual int setCrtc(int fd, uint32_t crtc, uint32_t fb_id, uint32_t x, uint32_t y, uint32_t* connectors, int count,
                      drmModeModeInfoPtr mode) = 0;
  virtual int setPlane(int fd, uint32_t plane, uint32_t crtc, uint32_t fb_id, uint32_t flags, int32_t crtc_x,
                       int32_t crtc_y, uint32_t crtc_w, uint32_t crtc_h, uint32_t src_x, uint32_t src_y, uint32_t src_w,
                       uint32_t src_h) = 0;
  virtual int pageFlip(int fd, uint32_t crtc, uint32_t fb_id, uint32_t flags, void* user_data) = 0;
  virtual int handleEvent(int fd, drmEventContextPtr context) = 0;
};

// The port on the kernel's DRM card.
KmsPort& KmsPort_Linux();
// The port the HDMI output uses: the one a test installed, else the simulated
// display when DEVICE_SIM is set, else the kernel.
KmsPort& kms_port();
// Installs a port for tests; nullptr goes back to the choice by environment.
void kms_use_port(KmsPort* port);
