// The simulated HDMI output: a DRM card with connector 152 (HDMI-A), encoder
// 71, CRTC 85 and three planes, answering the KMS calls with libdrm's own
// structures. Its mode list and connection are settable; the connector has a
// "hdmi_output_format" property. Dumb buffers live in memfd memory, so a
// mapping and a PRIME export reach the same bytes. Every mode set, plane set,
// flip and property write lands in a timed log.
//
// The card opens only while its node exists (a plain file under the device
// root). While it is open, a request file "<node>.dump" makes it write the
// frame on screen (the plane's source rectangle, NV12 to RGB, BT.601 limited
// range) to "<node>.png" within 100 ms and remove the request.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kms_port.h"

struct KmsEvent {
  enum Kind { Open, Close, SetCrtc, SetPlane, PageFlip, SetProperty, AddFB, RmFB };
  Kind kind;
  uint64_t us;          // monotonic microseconds of the time seam
  uint32_t object = 0;  // CRTC, plane or object of a property
  uint32_t fb = 0;
  uint32_t dst_w = 0, dst_h = 0;  // SetPlane: destination; SetCrtc: the mode
  uint32_t src_w = 0, src_h = 0;  // SetPlane: source in whole pixels
  uint64_t value = 0;             // SetProperty: the value; SetCrtc: the mode's refresh
};

// A frame as the display shows it.
struct KmsScreen {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

class KmsSim : public KmsPort {
 public:
  static constexpr uint32_t kConnector = 152, kEncoder = 71, kCrtc = 85;
  static constexpr uint32_t kPlanes[3] = {57, 63, 69};  // the first offers NV12
  static constexpr uint32_t kOutputFormatProp = 300, kDpmsProp = 301;

  KmsSim();
  ~KmsSim() override;
  KmsSim(const KmsSim&) = delete;
  KmsSim& operator=(const KmsSim&) = delete;

  // A mode as a monitor lists it (CEA timings for the usual sizes).
  static drmModeModeInfo mode(uint32_t width, uint32_t height, uint32_t refresh);
  void setModes(const std::vector<drmModeModeInfo>& modes);  // default: 1080p60, 1080p50, 720p60
  void setConnected(bool connected);

  // What happened, oldest first; the newest 65536 events at most.
  std::vector<KmsEvent> events();
  void clearEvents();
  uint64_t propertyValue(uint32_t prop);
  int openDescriptors();
  size_t dumbBuffers();
  // The frame on screen; false when nothing is shown.
  bool screen(KmsScreen* out);
  // The NV12 bytes the plane scans out (its source rectangle, chroma after
  // luma, no padding); false when the plane shows no NV12 framebuffer.
  bool planePicture(std::vector<uint8_t>* nv12, uint32_t* width, uint32_t* height);
  bool writePng(const std::string& path);

  bool exists(const char* path) override;
  int open(const char* path) override;
  int close(int fd) override;
  drmModeResPtr getResources(int fd) override;
  void freeResources(drmModeResPtr res) override;
  drmModeConnectorPtr getConnector(int fd, uint32_t id) override;
  void freeConnector(drmModeConnectorPtr connector) override;
  drmModeEncoderPtr getEncoder(int fd, uint32_t id) override;
  void freeEncoder(drmModeEncoderPtr encoder) override;
  drmModePlaneResPtr getPlaneResources(int fd) override;
  void freePlaneResources(drmModePlaneResPtr res) override;
  drmModePlanePtr getPlane(int fd, uint32_t id) override;
  void freePlane(drmModePlanePtr plane) override;
  drmModeObjectPropertiesPtr objectGetProperties(int fd, uint32_t object, uint32_t type) override;
  void freeObjectProperties(drmModeObjectPropertiesPtr props) override;
  drmModePropertyPtr getProperty(int fd, uint32_t id) override;
  void freeProperty(drmModePropertyPtr prop) override;
  int objectSetProperty(int fd, uint32_t object, uint32_t type, uint32_t prop, uint64_t value) override;
  int createDumb(int fd, drm_mode_create_dumb* req) override;
  int mapDumb(int fd, drm_mode_map_dumb* req) override;
  int destroyDumb(int fd, uint32_t handle) override;
  void* mmap(size_t length, int fd, off_t offset) override;
  int munmap(void* address, size_t length) override;
  int primeHandleToFD(int fd, uint32_t handle, uint32_t flags, int* prime_fd) override;
  int primeFDToHandle(int fd, int prime_fd, uint32_t* handle) override;
  int addFB2(int fd, uint32_t width, uint32_t height, uint32_t format, const uint32_t handles[4],
             const uint32_t pitches[4], const uint32_t offsets[4], uint32_t* fb_id, uint32_t flags) override;
  int rmFB(int fd, uint32_t fb_id) override;
  int setCrtc(int fd, uint32_t crtc, uint32_t fb_id, uint32_t x, uint32_t y, uint32_t* connectors, int count,
              drmModeModeInfoPtr mode) override;
  int setPlane(int fd, uint32_t plane, uint32_t crtc, uint32_t fb_id, uint32_t flags, int32_t crtc_x, int32_t crtc_y,
               uint32_t crtc_w, uint32_t crtc_h, uint32_t src_x, uint32_t src_y, uint32_t src_w,
               uint32_t src_h) override;
  int pageFlip(int fd, uint32_t crtc, uint32_t fb_id, uint32_t flags, void* user_data) override;
  int handleEvent(int fd, drmEventContextPtr context) override;

 private:
  struct Dumb {
    int memfd = -1;
    uint8_t* bytes = nullptr;  // the simulator's own mapping
    uint64_t size = 0;
    uint32_t pitch = 0;
  };
  struct Framebuffer {
    uint32_t width, height, format, handle, pitch0, pitch1, offset1;
  };
  bool validFd(int fd);      // under mutex_
  void log(KmsEvent event);  // under mutex_
  bool screenLocked(KmsScreen* out);
  void watchDumps();

  std::mutex mutex_;
  std::vector<drmModeModeInfo> modes_;
  bool connected_ = true;
  std::map<int, std::string> fds_;  // open descriptor -> node path
  std::map<uint32_t, Dumb> dumbs_;
  uint32_t next_handle_ = 1;
  std::map<uint32_t, Framebuffer> fbs_;
  uint32_t next_fb_ = 1000;
  uint64_t props_[2] = {0, 0};
  uint32_t crtc_fb_ = 0, crtc_w_ = 0, crtc_h_ = 0;
  uint32_t plane_fb_ = 0, plane_src_w_ = 0, plane_src_h_ = 0;
  std::vector<std::pair<uint32_t, void*>> pending_flips_;
  static constexpr size_t kLoggedEvents = 1 << 16;  // the log keeps at most this many, the newest
  std::vector<KmsEvent> events_;
  std::atomic<bool> watching_{false};
  std::thread watcher_;
};

// The simulated board's card, used under DEVICE_SIM.
KmsSim& KmsSim_Board();

// BT.601 limited-range NV12 (luma rows at pitch, chroma from chroma) to RGB24.
void kms_nv12_to_rgb(const uint8_t* luma, const uint8_t* chroma, uint32_t pitch, uint32_t width, uint32_t height,
                     uint8_t* rgb);
