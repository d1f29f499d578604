#include "uvc_ctrl.h"

#include <linux/netlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "avlog.h"
#include "devroot.h"
#include "fourcc.h"
#include "kms_port.h"
#include "systick.h"
#include "uevent_socket.h"
#include "uvc_encode.h"
#include "uvc_gadget.h"
#include "uvc_port.h"

namespace {

constexpr unsigned kPlugPortId = 319;
constexpr size_t kGreetingBytes = 144;
constexpr size_t kPlugRecvBytes = 528;
constexpr int kPlugRecvTimeoutMs = 200;  // so a stop does not wait for the driver
constexpr const char* kDrmNode = "/dev/dri/card0";

// The writers of a buffer against its teardown: a writer counts itself in
// before it looks at the open flag, the teardown clears the flag before it
// looks at the count (both sequentially consistent), so either the writer
// sees the buffer closed or the teardown waits until it has left. A writer
// stays in for one picture's copy.
class WriterGate {
 public:
  void open() { open_ = true; }
  bool enter() {
    ++writers_;
    if (open_) return true;
    --writers_;
    return false;
  }
  void leave() { --writers_; }
  // Refuses new writers and waits for those inside.
  void close() {
    open_ = false;
    while (writers_ != 0) systick_delayUs(100);
  }

 private:
  std::atomic<bool> open_{false};
  std::atomic<int> writers_{0};
};

uvc_frame_fifo g_fifo;
unsigned char* g_fifo_data[UVC_FRAME_FIFO_SLOTS] = {};
WriterGate g_fifo_gate;                    // open from the FIFO's init to the stop
std::atomic<bool> g_fifo_reserved{false};  // a _v1_start slot not yet ended

// Staging buffer. The encoder's thread copies H.264 units into it while an
// unplug or a stop may unmap it, hence its own gate (open while mapped).
WriterGate g_staging_gate;
int g_drm_fd = -1;
uint32_t g_drm_handle = 0;
int g_dmabuf_fd = -1;
unsigned char* g_staging = nullptr;

std::atomic<uint32_t> g_frame_counter{0};
std::atomic<bool> g_ctrl_run{false};
std::atomic<bool> g_drain_run{false};
std::atomic<bool> g_plug{false};
std::atomic<bool> g_plug_run{false};
std::atomic<bool> g_plug_thread_running{false};
std::atomic<uint32_t> g_rebuilds{0};
pthread_t g_ctrl_thread, g_plug_thread, g_drain_thread;
bool g_ctrl_started = false, g_plug_started = false, g_drain_started = false;
bool g_device_up = false;

std::atomic<int> g_hv{1};
std::atomic<uint32_t> g_frame_code{0};

void fill_slots(_video_buf_fifo_v3* ring, void*) {
  for (int i = 0; i < UVC_FRAME_FIFO_SLOTS; ++i) {
    ring->slot[i].data = g_fifo_data[i];
    ring->slot[i].capacity = g_fifo_data[i] ? UVC_FRAME_FIFO_SLOT_BYTES : 0;
  }
}

bool committed(int* width, int* height, uint32_t* fourcc) {
  int fps = 0;
  uvc_gadget_get_width_height_fps_format(width, height, &fps, fourcc);
  return uvc_gadget_is_streamon();
}

template <typename F>
int retry(F request) {
  int ret;
  do {
    ret = request();
  } while (ret != 0 && (errno == EINTR || errno == EAGAIN));
  return ret;
}

// ---- threads ----

void* drain_thread(void*) {
  prctl(PR_SET_NAME, "uvc_drain");
  while (g_drain_run) {
    zark_uvc_ctrl_process_buffer_with_fifo();
    systick_delayMs(5);
  }
  return nullptr;
}

void stop_plug_thread() {
  if (!g_plug_started) return;
  g_plug_run = false;
  pthread_join(g_plug_thread, nullptr);
  g_plug_started = false;
  g_plug = false;
}

// The plug channel of the USB gadget driver: the word after the netlink
// header says whether a host is attached. A failure ends this thread only
// (the engine lives in the operator program).
void* plug_thread(void*) {
  prctl(PR_SET_NAME, "uvc_netlink");
  g_plug_thread_running = true;
  UvcPort& port = uvc_port();
  const int fd = port.plugSocket();
  if (fd < 0) {
    perror("create socket error");
    g_plug_thread_running = false;
    return nullptr;
  }
  if (port.plugBind(fd, kPlugPortId) < 0) {
    perror("bind() error");
    port.plugClose(fd);
    g_plug_thread_running = false;
    return nullptr;
  }
  timeval tv{0, kPlugRecvTimeoutMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  auto* greeting = static_cast<unsigned char*>(calloc(1, kGreetingBytes));
  nlmsghdr head{};
  head.nlmsg_len = kGreetingBytes;
  head.nlmsg_pid = kPlugPortId;
  memcpy(greeting, &head, sizeof head);
  memcpy(greeting + sizeof head, "hello netlink!!", 15);
  avPrintf("send kernel:%s\n", reinterpret_cast<char*>(greeting + sizeof head));
  bool failed = false;
  if (port.plugSend(fd, greeting, kGreetingBytes) == 0) {
    perror("sendto error");
    failed = true;
  }
  unsigned char message[kPlugRecvBytes] = {};
  while (!failed && g_plug_run) {
    const ssize_t n = port.plugRecv(fd, message, sizeof message);
    if (n == 0) {
      perror("recv form kernel error");
      break;
    }
    if (n < 0) continue;  // time-out or a failed receive: the flag stays as it was
    if (size_t(n) < sizeof(nlmsghdr) + 4) continue;
    uint32_t word = 0;
    memcpy(&word, message + sizeof(nlmsghdr), 4);
    g_plug = word == 1;
  }
  port.plugClose(fd);
  free(greeting);
  g_plug_thread_running = false;
  return nullptr;
}

// Refuses new pushes and waits for the one in progress before the slots go.
void close_fifo() {
  g_fifo_gate.close();
  video_buf_fifo_uninit(&g_fifo);
}

void* ctrl_thread(void*) {
  prctl(PR_SET_NAME, "uvc_ctrl");
  video_buf_fifo_init(&g_fifo);
  g_fifo_gate.open();
  zark_uvc_ctrl_device_init();
  bool plugged_before = false;
  while (g_ctrl_run) {
    const bool plugged = g_plug;
    if (plugged_before && !plugged && g_ctrl_run) {
      zark_uvc_ctrl_device_uninit();
      ++g_rebuilds;
      zark_uvc_ctrl_device_init();
    }
    plugged_before = plugged;
    systick_delayMs(200);
  }
  // The device layer goes first: its drain and node threads use the FIFO.
  zark_uvc_ctrl_device_uninit();
  close_fifo();
  return nullptr;
}

// Only the MJPEG encoder reads the staging buffer (through its descriptor);
// the bridge copies an H.264 unit, or a whole YUYV picture of the committed
// size, straight from where it is. A shorter YUYV picture goes through the
// staging buffer, which the bridge may read to the picture's full size.
void copy_to_staging_and_hand_over(const unsigned char* data, uint32_t length, uint32_t fourcc, int width, int height) {
  if (length > UVC_STAGING_BYTES || !g_staging_gate.enter()) return;
  const bool in_place =
      fourcc == FOURCC_H264 || (fourcc == FOURCC_YUYV && uint64_t(length) >= uint64_t(width) * uint64_t(height) * 2);
  if (!in_place) memcpy(g_staging, data, length);
  uint32_t counter = ++g_frame_counter;
  // The bridge reads the counter while it runs; a copy keeps it stable.
  uvc_read_camera_buffer(in_place ? const_cast<unsigned char*>(data) : g_staging, g_dmabuf_fd, length, &counter, 4);
  g_staging_gate.leave();
}

}  // namespace

// ---- frame FIFO ----

int video_buf_fifo_init(uvc_frame_fifo* fifo) {
  if (!fifo) return -1;
  for (auto& data : g_fifo_data)
    if (!data) data = static_cast<unsigned char*>(malloc(UVC_FRAME_FIFO_SLOT_BYTES));
  return video_buf_fifo_v3_init(&fifo->ring, UVC_FRAME_FIFO_SLOTS, nullptr, fill_slots);
}

int video_buf_fifo_uninit(uvc_frame_fifo* fifo) {
  if (!fifo) return -1;
  video_buf_fifo_v3_uninit(&fifo->ring);
  for (auto& data : g_fifo_data) {
    free(data);
    data = nullptr;
  }
  return 1;
}

int video_buf_fifo_push(uvc_frame_fifo* fifo, const unsigned char* data, int length, int width, int height,
                        uint32_t fourcc) {
  if (!fifo) return -1;
  return video_buf_fifo_v3_push(&fifo->ring, data, length, width, height, fourcc, false);
}

unsigned char* video_buf_fifo_push_start(uvc_frame_fifo* fifo, int length, int width, int height, uint32_t fourcc) {
  if (!fifo) return nullptr;
  unsigned char* data = nullptr;
  if (video_buf_fifo_v3_push_start_v2(&fifo->ring, &data, length, width, height, fourcc) < 0) return nullptr;
  return data;
}

void video_buf_fifo_push_end(uvc_frame_fifo* fifo) {
  if (fifo) video_buf_fifo_v3_push_end(&fifo->ring);
}

_video_buf_fifo_v3_slot* video_buf_fifo_get_cur_buf(uvc_frame_fifo* fifo) {
  return fifo ? video_buf_fifo_v3_get_cur_buf(&fifo->ring) : nullptr;
}

int video_buf_fifo_pop_start(uvc_frame_fifo* fifo) { return fifo ? video_buf_fifo_v3_pop_start(&fifo->ring) : -1; }

void video_buf_fifo_pop_end(uvc_frame_fifo* fifo) {
  if (fifo) video_buf_fifo_v3_pop_end(&fifo->ring);
}

// ---- staging buffer ----

int drm_open(void) {
  KmsPort& port = kms_port();
  const std::string path = device_path(kDrmNode);
  const int fd = port.open(path.c_str());
  if (fd < 0) avPrintf("open %s failed!\n", path.c_str());
  return fd;
}

int drm_alloc(int fd, size_t size, size_t alignment, uint32_t* handle, uint32_t flags) {
  if (!handle) return -EINVAL;
  drm_mode_create_dumb req{};
  req.height = 1;
  req.width = uint32_t((size + alignment - 1) / alignment * alignment);
  req.bpp = 8;
  req.flags = flags;
  const int ret = retry([&] { return kms_port().createDumb(fd, &req); });
  if (ret == 0) *handle = req.handle;
  return ret;
}

int drm_handle_to_fd(int fd, uint32_t handle, int* out_fd, uint32_t flags) {
  if (!out_fd) return -EINVAL;
  const int ret = retry([&] { return kms_port().primeHandleToFD(fd, handle, flags, out_fd); });
  if (ret == 0 && *out_fd < 0) {
    avPrintf("map ioctl returned negative fd\n");
    return -EINVAL;
  }
  return ret;
}

void* drm_map_buffer(int fd, uint32_t handle, size_t size) {
  drm_mode_map_dumb req{};
  req.handle = handle;
  if (retry([&] { return kms_port().mapDumb(fd, &req); }) != 0) {
    avPrintf("map_dumb failed: %s\n", strerror(errno));
    return nullptr;
  }
  void* p = kms_port().mmap(size, fd, off_t(req.offset));
  if (p == MAP_FAILED || !p) {
    avPrintf("mmap failed: %s\n", strerror(errno));
    return nullptr;
  }
  return p;
}

void drm_unmap_buffer(void* address, size_t size) {
  if (address) kms_port().munmap(address, size);
}

void drm_free(int fd, uint32_t handle) { kms_port().destroyDumb(fd, handle); }

void drm_close(int fd) {
  if (fd >= 0) kms_port().close(fd);
}

// ---- device layer ----

int zark_uvc_ctrl_device_init(void) {
  g_drain_run = true;
  g_drain_started = pthread_create(&g_drain_thread, nullptr, drain_thread, nullptr) == 0;
  g_device_up = true;
  g_drm_fd = drm_open();
  if (g_drm_fd < 0) return -1;
  if (drm_alloc(g_drm_fd, UVC_STAGING_BYTES, 16, &g_drm_handle, 0) != 0) return -1;
  if (drm_handle_to_fd(g_drm_fd, g_drm_handle, &g_dmabuf_fd, 0) != 0) return -1;
  void* p = drm_map_buffer(g_drm_fd, g_drm_handle, UVC_STAGING_BYTES);
  if (!p) {
    avPrintf("drm map buffer fail.\n");
    return -1;
  }
  g_staging = static_cast<unsigned char*>(p);
  g_staging_gate.open();
  avPrintf("==wyl %s,%d ------\n", __func__, __LINE__);
  uvc_control_run(1);
  return 1;
}

void zark_uvc_ctrl_device_uninit(void) {
  if (!g_device_up) return;
  avPrintf("==wyl %s,%d ------\n", __func__, __LINE__);
  g_drain_run = false;
  // No hand-over from here on, so the counter restarts at 0 for the rebuilt
  // layer and the buffer can go.
  g_staging_gate.close();
  uevent_strat_monitor(false);
  if (g_drain_started) pthread_join(g_drain_thread, nullptr);
  g_drain_started = false;
  g_frame_counter = 0;
  uvc_control_join(1);
  drm_unmap_buffer(g_staging, UVC_STAGING_BYTES);
  g_staging = nullptr;
  if (g_drm_fd >= 0) {
    if (g_dmabuf_fd >= 0) close(g_dmabuf_fd);
    g_dmabuf_fd = -1;
    drm_free(g_drm_fd, g_drm_handle);
    drm_close(g_drm_fd);
    g_drm_fd = -1;
  }
  g_device_up = false;
  avPrintf("==wyl %s,%d ------\n", __func__, __LINE__);
}

void zark_uvc_ctrl_process_buffer_with_fifo(void) {
  if (video_buf_fifo_pop_start(&g_fifo) < 0) return;
  _video_buf_fifo_v3_slot* slot = video_buf_fifo_get_cur_buf(&g_fifo);
  int width = 0, height = 0;
  uint32_t fourcc = 0;
  committed(&width, &height, &fourcc);
  if (slot && slot->data && (slot->fourcc == FOURCC_YUYV || slot->fourcc == FOURCC_NV12) && int(slot->width) == width &&
      int(slot->height) == height)
    copy_to_staging_and_hand_over(slot->data, slot->length, fourcc, width, height);
  video_buf_fifo_pop_end(&g_fifo);
}

uint32_t zark_uvc_frame_counter(void) { return g_frame_counter; }
uint32_t zark_uvc_rebuild_count(void) { return g_rebuilds; }
bool zark_uvc_plug_thread_running(void) { return g_plug_thread_running; }

// ---- exported operations ----

int uvc_gadget_ctrl_init(void) {
  if (g_ctrl_started) return 0;
  g_ctrl_run = true;
  g_plug_run = true;
  g_plug_started = pthread_create(&g_plug_thread, nullptr, plug_thread, nullptr) == 0;
  g_ctrl_started = pthread_create(&g_ctrl_thread, nullptr, ctrl_thread, nullptr) == 0;
  return 0;
}

int uvc_gadget_ctrl_uninit(void) {
  if (!g_ctrl_started) {
    stop_plug_thread();
    return 0;
  }
  g_ctrl_run = false;
  uvc_control_stop_waiting();  // a discovery still waiting for a node
  pthread_join(g_ctrl_thread, nullptr);
  g_ctrl_started = false;
  stop_plug_thread();
  return 0;
}

bool uvc_gadget_ctrl_is_plugin(void) { return g_plug; }

void uvc_gadget_ctrl_get_video_width_height_fps_format(int* width, int* height, int* fps, uint32_t* fourcc) {
  uvc_gadget_get_width_height_fps_format(width, height, fps, fourcc);
}

void uvc_gadget_ctrl_copy_to_uvc_buffer(unsigned char* data, int width, int height, int length, uint32_t) {
  int w = 0, h = 0;
  uint32_t fourcc = 0;
  if (!committed(&w, &h, &fourcc) || !data || length <= 0) return;
  if (width != w || height != h) return;  // another size: dropped
  if (int64_t(length) > int64_t(w) * h * 2) {
    // The bridge refuses it with its message; nothing is copied.
    uvc_read_camera_buffer(nullptr, -1, uint32_t(length), nullptr, 0);
    return;
  }
  copy_to_staging_and_hand_over(data, uint32_t(length), fourcc, w, h);
}

unsigned char* uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(unsigned char** out, int size, int width, int height,
                                                                   uint32_t fourcc) {
  // The programme capture takes the slot through *out as well.
  unsigned char* slot = nullptr;
  if (g_fifo_gate.enter()) {
    if (uvc_gadget_is_streamon() || g_drain_run) slot = video_buf_fifo_push_start(&g_fifo, size, width, height, fourcc);
    if (slot)
      g_fifo_reserved = true;  // held until _v1_end
    else
      g_fifo_gate.leave();
  }
  if (out) *out = slot;
  return slot;
}

void uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end(void) {
  if (!g_fifo_reserved.exchange(false)) return;  // nothing reserved
  video_buf_fifo_push_end(&g_fifo);
  g_fifo_gate.leave();
}

int uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo(unsigned char* data, int length, int width, int height, int fourcc) {
  int w = 0, h = 0;
  uint32_t committed_fourcc = 0;
  if (!committed(&w, &h, &committed_fourcc)) return 0;
  if (width != w || height != h) return 1;
  if (!g_fifo_gate.enter()) return -1;
  const int slot = video_buf_fifo_push(&g_fifo, data, length, width, height, uint32_t(fourcc));
  g_fifo_gate.leave();
  return slot;
}

int uvc_gethv(void) { return g_hv; }
void uvc_sethv(int value) { g_hv = value; }
void uvc_setframe(uint32_t code) { g_frame_code = code; }
int uvc_getframe(void) { return int(g_frame_code.load()); }

// ---- second plug detector ----

namespace {
std::atomic<bool> g_detect_run{false};
std::atomic<bool> g_detect_connected{false};
pthread_t g_detect_thread;
bool g_detect_started = false;

void* detect_thread(void*) {
  const int fd = uevent_socket_create();
  if (fd < 0) return nullptr;
  int size = 65536;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
  if (uevent_socket_bind(fd) < 0) {
    uevent_socket_close(fd);
    return nullptr;
  }
  avPrintf("device_fd = %d\n", fd);
  char buf[4097];
  while (g_detect_run) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      const ssize_t n = recv(fd, buf, 4096, 0);
      if (n > 0 && n < 4096) {
        buf[n] = 0;
        const char* action = "";
        const char* state = nullptr;
        for (ssize_t i = 0; i < n; i += ssize_t(strlen(buf + i)) + 1) {
          if (!strncmp(buf + i, "ACTION=", 7)) action = buf + i + 7;
          if (!strncmp(buf + i, "USB_STATE=", 10)) state = buf + i + 10;
        }
        if (state && (!strcmp(state, "CONFIGURED") || !strcmp(state, "DISCONNECTED"))) {
          avPrintf("event { action:%s,usb:%s}\n", action, state);
          g_detect_connected = !strcmp(state, "CONFIGURED");
        }
      }
    }
    systick_delayMs(100);
  }
  uevent_socket_close(fd);
  return nullptr;
}
}  // namespace

void uvc_gadget_detect_thread_process_init(void) {
  if (g_detect_started) return;
  g_detect_run = true;
  g_detect_started = pthread_create(&g_detect_thread, nullptr, detect_thread, nullptr) == 0;
}

void uvc_gadget_detect_thread_process_uninit(void) {
  g_detect_run = false;
  if (g_detect_started) pthread_join(g_detect_thread, nullptr);
  g_detect_started = false;
}

bool uvc_gadget_video_dev_is_connect(void) { return g_detect_run && g_detect_connected; }
