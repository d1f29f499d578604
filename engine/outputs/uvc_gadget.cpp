/*
 * Finds the UVC gadget's video nodes and runs the loop that serves one of them. uvc_control_run
 * starts a uevent monitor and a discovery thread and blocks until discovery has registered a node
 * or was stopped; uvc_control_join ends discovery and makes a new run possible. uvc_gadget_main is
 * the node loop: event_step answers the host's control requests and starts or stops the stream,
 * and buffer_step puts pictures into V4L2 buffers. The committed format is published in atomics
 * for other threads, while g_ctrl_mutex guards the discovery flags.
 */
#include "uvc_gadget.h"

#include <linux/videodev2.h>
// After videodev2.h: the UVC event codes build on V4L2_EVENT_PRIVATE_START.
#include <linux/usb/g_uvc.h>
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
#include "systick.h"
#include "uevent_socket.h"
#include "uvc_buffer.h"
#include "uvc_device.h"
#include "uvc_encode.h"
#include "uvc_port.h"
#include "uvc_video.h"

namespace {

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');
constexpr int kMaxNodes = 30;
constexpr const char* kStreamingIntfFile =
    "/sys/kernel/config/usb_gadget/rockchip/functions/uvc.gs6/streaming/bInterfaceNumber";

// Committed stream state: written by node threads, read anywhere.
std::atomic<uint8_t> g_streamon{0};
// Each value is atomic but the set is not, so a reader during a change can see old and new values
// mixed. g_streamon is set last on a start and cleared first on a stop.
std::atomic<uint32_t> g_fcc{0}, g_fps{0}, g_width{0}, g_height{0};
std::atomic<bool> g_recon{false};

// Discovery.
std::atomic<int> g_video_id[2] = {{-1}, {-1}};
std::atomic<int> g_streaming_intf{-1};
// Guards g_ctrl_run, g_added and g_discovery_done. g_ctrl_cond wakes the scan, g_added_cond wakes
// uvc_control_run.
pthread_mutex_t g_ctrl_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_ctrl_cond = PTHREAD_COND_INITIALIZER;
pthread_cond_t g_added_cond = PTHREAD_COND_INITIALIZER;
bool g_ctrl_run = true;
bool g_added = false;
bool g_discovery_done = false;
pthread_t g_discovery_thread;
bool g_discovery_started = false;
std::atomic<bool> g_video_added{false};
std::atomic<bool> g_monitor_run{false};
// The uevent monitor's thread while there is one to join (the control
// layer's thread starts and stops it).
pthread_t g_monitor_thread;
bool g_monitor_started = false;

const char* fcc_text(uint32_t fcc, char* out) {
  for (int i = 0; i < 4; ++i) out[i] = char(fcc >> (8 * i));
  out[4] = 0;
  return out;
}

void clear_committed() {
  g_streamon = 0;
  g_fcc = g_fps = g_width = g_height = 0;
}

bool name_qualifies(int n) {
  char path[80];
  snprintf(path, sizeof path, "/sys/class/video4linux/video%d/name", n);
  FILE* f = fopen(device_path(path).c_str(), "r");
  if (!f) return false;
  char line[128] = {};
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  return read && (strstr(line, "usb") || strstr(line, "gadget"));
}

// ---- the node loop ----

uint32_t payload_size(const uvc_device* dev) {
  // Compressed formats use the negotiated image size, YUYV two bytes per pixel (640x480 gives
  // 614400). 0 marks an unknown format and makes events_init skip its subscriptions.
  if (dev->req.fcc == FOURCC_MJPG || dev->req.fcc == FOURCC_H264) return dev->req.imgsize;
  if (dev->req.fcc == FOURCC_YUYV) return dev->req.width * dev->req.height * 2;
  return 0;
}

int xioctl(uvc_device* dev, unsigned long request, void* arg) { return uvc_port().ioctl(dev->fd, request, arg); }

void free_v4l2_buffers(uvc_device* dev) {
  UvcPort& port = uvc_port();
  // Entries that were not mapped have a null start and are passed over, so this also clears up
  // after a request_buffers that failed half way. The mappings go before the zero-count request
  // that asks the driver to free the buffers.
  for (uint32_t i = 0; i < dev->mem_count; ++i) {
    if (dev->mem[i].start && port.munmap(dev->mem[i].start, dev->mem[i].length) != 0) {
      avPrintf("UVC: munmap failed\n");
      break;
    }
  }
  free(dev->mem);
  dev->mem = nullptr;
  dev->mem_count = 0;
  v4l2_requestbuffers rb{};
  rb.count = 0;
  rb.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  rb.memory = V4L2_MEMORY_MMAP;
  xioctl(dev, VIDIOC_REQBUFS, &rb);
}

void stop_streaming(uvc_device* dev) {
  int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  // Streaming is switched off first so that the driver gives up the queued buffers before their
  // memory is unmapped. A failure is logged and the release goes on.
  if (xioctl(dev, VIDIOC_STREAMOFF, &type) < 0)
    avPrintf("UVC: VIDIOC_STREAMOFF failed: %s (%d).\n", strerror(errno), errno);
  else
    avPrintf("UVC: Stopping video stream.\n");
  free_v4l2_buffers(dev);
  dev->is_streaming = false;
  dev->first_buffer_queued = false;
  avPrintf("==wyl %s and now UVC streaming stop\n", __func__);
}

int request_buffers(uvc_device* dev) {
  v4l2_requestbuffers rb{};
  rb.count = dev->nbufs;
  rb.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  rb.memory = V4L2_MEMORY_MMAP;
  if (xioctl(dev, VIDIOC_REQBUFS, &rb) < 0) {
    avPrintf("UVC: Unable to allocate buffers: %s (%d).\n", strerror(errno), errno);
    return -1;
  }
  // The driver may change the count, and the granted number is the one used: 4 asked and 3 granted
  // maps 3. A single buffer is refused, as it could not be filled while being sent.
  if (rb.count == 0) return 0;
  if (rb.count == 1) {
    avPrintf("UVC: Insufficient buffer memory.\n");
    return -1;
  }
  dev->mem = static_cast<uvc_mapped_buffer*>(calloc(rb.count, sizeof(uvc_mapped_buffer)));
  if (!dev->mem) {
    avPrintf("UVC: Out of memory\n");
    return -1;
  }
  // Set before the mapping loop so that free_v4l2_buffers covers a partial result; calloc has left
  // the unmapped entries null.
  dev->mem_count = rb.count;
  for (uint32_t i = 0; i < rb.count; ++i) {
    v4l2_buffer& b = dev->mem[i].buf;
    b.index = i;
    b.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    b.memory = V4L2_MEMORY_MMAP;
    if (xioctl(dev, VIDIOC_QUERYBUF, &b) < 0) {
      avPrintf("UVC: VIDIOC_QUERYBUF failed for buf %d: %s (%d).\n", int(i), strerror(errno), errno);
      free_v4l2_buffers(dev);
      return -1;
    }
    void* p = uvc_port().mmap(b.length, dev->fd, b.m.offset);
    if (p == MAP_FAILED || !p) {
      avPrintf("UVC: Unable to map buffer %u: %s (%d).\n", i, strerror(errno), errno);
      dev->mem[i].start = nullptr;
      free_v4l2_buffers(dev);
      return -1;
    }
    dev->mem[i].start = p;
    dev->mem[i].length = b.length;
    avPrintf("UVC: Buffer %u mapped at address %p.\n", i, p);
  }
  avPrintf("UVC: %u buffers allocated.\n", rb.count);
  return 0;
}

}  // namespace

// Stream start: V4L2 buffers, queued empty, streaming on, encoder opened.
int uvc_handle_streamon_event(uvc_device* dev) {
  avPrintf("==wyl %s,%d ===\n", __func__, __LINE__);
  if (request_buffers(dev) < 0) return -1;
  for (uint32_t i = 0; i < dev->mem_count; ++i) {
    // Buffers are queued before VIDIOC_STREAMON; from then on buffer_step takes one back at a
    // time.
    v4l2_buffer b{};
    b.index = i;
    b.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    b.memory = V4L2_MEMORY_MMAP;
    if (xioctl(dev, VIDIOC_QBUF, &b) < 0) {
      avPrintf("UVC: VIDIOC_QBUF failed : %s (%d).\n", strerror(errno), errno);
      return -1;
    }
  }
  int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  if (xioctl(dev, VIDIOC_STREAMON, &type) < 0) {
    avPrintf("UVC: Unable to start streaming %s (%d).\n", strerror(errno), errno);
    return -1;
  }
  avPrintf("UVC: Starting video stream.\n");
  dev->first_buffer_queued = true;
  dev->is_streaming = true;
  // Published before the encoder is opened, because uvc_control_init calls the camera callback,
  // which may ask for the size and rate.
  g_fcc = dev->req.fcc;
  g_fps = dev->req.fps;
  g_width = dev->req.width;
  g_height = dev->req.height;
  g_streamon = 1;
  uvc_control_init(int(dev->req.width), int(dev->req.height), dev->req.fcc);
  return 0;
}

namespace {

// Carries out a commit: user size and format, picture buffers, V4L2 format
// and, in bulk mode, the stream start. 0, or -1 to stall the data stage.
int apply_commit(uvc_device* dev, const UvcCommit& c) {
  // Size and format are stored first because uvc_buffer_init is given nothing but the node id.
  uvc_set_user_resolution(c.width, c.height, dev->id);
  uvc_set_user_fcc(c.fourcc, dev->id);
  if (uvc_buffer_init(dev->id) != 0) return 0;
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  fmt.fmt.pix.width = c.width;
  fmt.fmt.pix.height = c.height;
  fmt.fmt.pix.pixelformat = c.fourcc;
  fmt.fmt.pix.field = V4L2_FIELD_NONE;
  // A compressed picture has no fixed size, so room is set per pixel: at 1280x720, 3686400 bytes
  // for MJPEG and 1843200 for H.264. YUYV leaves sizeimage at 0, its size following from width and
  // height.
  if (c.fourcc == FOURCC_MJPG)
    fmt.fmt.pix.sizeimage = c.width * c.height * 4;
  else if (c.fourcc == FOURCC_H264)
    fmt.fmt.pix.sizeimage = c.width * c.height * 2;
  char text[5];
  if (xioctl(dev, VIDIOC_S_FMT, &fmt) < 0) {
    avPrintf("UVC: Unable to set format %s (%d).\n", strerror(errno), errno);
    return -1;
  }
  avPrintf("UVC: Setting format to: %s %ux%u\n", fcc_text(c.fourcc, text), c.width, c.height);
  // In bulk mode the stream starts with the commit, and a failed start stalls the data stage;
  // otherwise UVC_EVENT_STREAMON starts it.
  if (dev->req.bulk) return uvc_handle_streamon_event(dev);
  return 0;
}

void send_response(uvc_device* dev, uvc_request_data* answer) {
  if (xioctl(dev, UVCIOC_SEND_RESPONSE, answer) < 0)
    avPrintf("UVCIOC_S_EVENT failed: %s (%d)\n", strerror(errno), errno);
}

void event_step(uvc_device* dev) {
  v4l2_event ev{};
  if (xioctl(dev, VIDIOC_DQEVENT, &ev) < 0) {
    avPrintf("VIDIOC_DQEVENT failed: %s (%d)\n", strerror(errno), errno);
    return;
  }
  uvc_event uev;
  memcpy(&uev, ev.u.data, sizeof uev);
  uvc_request_data answer;
  memset(&answer, 0, sizeof answer);
  // A negative length makes the driver stall the request, so this is the answer unless
  // uvc_events_process_setup replaces it.
  answer.length = -EL2HLT;
  char text[5];
  switch (ev.type) {
    case UVC_EVENT_SETUP:
      uvc_events_process_setup(&dev->req, &uev.req, &answer);
      send_response(dev, &answer);
      break;
    case UVC_EVENT_DATA: {
      UvcCommit commit{};
      int ret = uvc_events_process_data(&dev->req, &uev.data, uvc_video_get_uvc_process(dev->id), &commit);
      if (ret == 0 && commit.requested) ret = apply_commit(dev, commit);
      if (ret < 0) send_response(dev, &answer);
      break;
    }
    case UVC_EVENT_STREAMON:
      // In bulk mode apply_commit has already started the stream, so this event just publishes the
      // values again.
      if (!dev->req.bulk) uvc_handle_streamon_event(dev);
      g_fcc = dev->req.fcc;
      g_fps = dev->req.fps;
      g_width = dev->req.width;
      g_height = dev->req.height;
      g_streamon = 1;
      avPrintf("==wyl %s,%d -->UVC_EVENT_STREAMON,format:(%dx%d)@%s\n", __func__, __LINE__, int(dev->req.width),
               int(dev->req.height), fcc_text(dev->req.fcc, text));
      break;
    case UVC_EVENT_STREAMOFF:
      // The published state goes first, so other threads see the stream as off before its buffers
      // and encoder are torn down.
      clear_committed();
      avPrintf("==wyl %s,%d -->UVC_EVENT_STREAMOFF\n", __func__, __LINE__);
      if (dev->is_streaming) stop_streaming(dev);
      uvc_buffer_deinit(dev->id);
      uvc_control_exit();
      break;
    case UVC_EVENT_CONNECT:
      break;
    case UVC_EVENT_DISCONNECT:
      avPrintf("UVC: Possible USB shutdown requested from Host, seen via UVC_EVENT_DISCONNECT\n");
      break;
    default:
      send_response(dev, &answer);
      break;
  }
}

void buffer_step(uvc_device* dev) {
  if (!dev->is_streaming) {
    systick_delayMs(10);
    return;
  }
  // A buffer is taken back only for a picture: a late one is waited for (a
  // frame interval at a time, answering the host's events in between), never
  // replaced by an empty buffer, which the kernel would send at its whole
  // length with whatever bytes it held.
  const uint32_t fps = dev->req.fps ? dev->req.fps : 30;
  // A frame interval plus 5 ms: 1000 / 30 + 5 = 38 at 30 frames a second, which is also used when
  // the rate is 0.
  if (!uvc_user_picture_ready(dev->id, 1000 / fps + 5)) return;
  v4l2_buffer b{};
  b.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  b.memory = V4L2_MEMORY_MMAP;
  if (xioctl(dev, VIDIOC_DQBUF, &b) < 0) return;
  uvc_user_fill_buffer(dev, &b, dev->id);
  if (xioctl(dev, VIDIOC_QBUF, &b) < 0)
    avPrintf("%d: UVC: Unable to queue buffer: %s (%d).\n", dev->id, strerror(errno), errno);
}

uvc_device* open_node(int id) {
  char path[32];
  snprintf(path, sizeof path, "/dev/video%d", id);
  const std::string node = device_path(path);
  UvcPort& port = uvc_port();
  const int fd = port.open(node.c_str());
  if (fd < 0) {
    avPrintf("UVC: device open failed: %s (%d).\n", strerror(errno), errno);
    return nullptr;
  }
  v4l2_capability cap{};
  if (port.ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
    avPrintf("UVC: unable to query uvc device: %s (%d)\n", strerror(errno), errno);
    port.close(fd);
    return nullptr;
  }
  // Pictures leave through this node towards the host, so it must be an output device; a node that
  // can only capture is refused.
  if (!(cap.capabilities & V4L2_CAP_VIDEO_OUTPUT)) {
    avPrintf("UVC: %s is no video output device\n", node.c_str());
    port.close(fd);
    return nullptr;
  }
  avPrintf("uvc device is %s on bus %s\n", reinterpret_cast<char*>(cap.card), reinterpret_cast<char*>(cap.bus_info));
  avPrintf("uvc open succeeded, file descriptor = %d\n", fd);
  auto* dev = static_cast<uvc_device*>(calloc(1, sizeof(uvc_device)));
  if (!dev) {
    port.close(fd);
    return nullptr;
  }
  dev->id = id;
  dev->fd = fd;
  return dev;
}

void events_init(uvc_device* dev) {
  const uint32_t payload = payload_size(dev);
  if (!payload) return;
  uvc_fill_streaming_control(&dev->req, &dev->req.probe, 0, 0);
  uvc_fill_streaming_control(&dev->req, &dev->req.commit, 0, 0);
  if (dev->req.bulk) dev->req.probe.dwMaxPayloadTransferSize = dev->req.commit.dwMaxPayloadTransferSize = payload;
  for (uint32_t type : {UVC_EVENT_SETUP, UVC_EVENT_DATA, UVC_EVENT_STREAMON, UVC_EVENT_STREAMOFF}) {
    v4l2_event_subscription sub{};
    sub.type = type;
    xioctl(dev, VIDIOC_SUBSCRIBE_EVENT, &sub);
  }
}

}  // namespace

void uvc_gadget_main(int id) {
  avPrintf("==wyl %s,%d ************************\n", __func__, __LINE__);
  uvc_device* dev = open_node(id);
  if (!dev) return;
  // Discovery has to come first, because it reads the streaming interface number passed here;
  // until then the number is -1.
  uvc_node_state_init(&dev->req, g_streaming_intf.load());
  dev->nbufs = 4;
  uvc_set_user_fcc(FOURCC_MJPG, id);
  events_init(dev);
  uvc_set_user_run_state(true, id);

  UvcPort& port = uvc_port();
  while (uvc_get_user_run_state(id)) {
    bool event = false, writable = false;
    const int n = port.wait(dev->fd, UVC_SELECT_TIMEOUT_MS, &event, &writable);
    if (n < 0) {
      avPrintf("select error %d, %s\n", errno, strerror(errno));
      if (errno != EINTR) systick_delayMs(10);
      continue;
    }
    if (n == 0) {
      // A bulk stream may be idle, so a time-out is ignored; outside bulk mode it ends the loop.
      if (dev->req.bulk) continue;
      avPrintf("==wyl select timeout %s,%d --\n", __func__, __LINE__);
      break;
    }
    // Events go first: a stream-off handled here clears is_streaming, so buffer_step does not
    // touch buffers that were just released.
    if (event) event_step(dev);
    if (writable) buffer_step(dev);
  }

  // A node that ends while streaming (stopped, or the host went quiet)
  // closes the encoder as a stream-off would.
  if (dev->is_streaming) {
    stop_streaming(dev);
    uvc_control_exit();
  }
  port.close(dev->fd);
  free(dev);
  uvc_buffer_deinit(id);
  clear_committed();
}

bool uvc_gadget_is_streamon(void) { return g_streamon.load() != 0; }

void uvc_gadget_get_width_height_fps_format(int* width, int* height, int* fps, uint32_t* fourcc) {
  if (width) *width = int(g_width.load());
  if (height) *height = int(g_height.load());
  if (fps) *fps = int(g_fps.load());
  if (fourcc) *fourcc = g_fcc.load();
}

bool uvc_gadget_is_need_to_recon(void) { return g_recon.load(); }
void uvc_gadget_clear_recon_flag(void) { g_recon = false; }

// ---- discovery ----

int check_uvc_video_id(void) {
  g_video_id[0] = g_video_id[1] = -1;
  int found = 0;
  // Keeps the two lowest matching numbers: with matches at 3 and 5, slot 0 is 3 and slot 1 is 5. A
  // free slot stays -1 and add_uvc_video skips it.
  for (int n = 0; n < kMaxNodes && found < 2; ++n)
    if (name_qualifies(n)) g_video_id[found++] = n;
  if (!found) {
    avPrintf("Please configure uvc...\n");
    return -1;
  }
  const std::string path = device_path(kStreamingIntfFile);
  FILE* f = fopen(path.c_str(), "r");
  if (!f) {
    avPrintf("open %s failed!\n", path.c_str());
    // The nodes were found, so this still counts as success and the interface number keeps its
    // earlier value.
    return 0;
  }
  char text[32] = {};
  const size_t n = fread(text, 1, 31, f);
  fclose(f);
  text[n] = 0;
  g_streaming_intf = atoi(text);
  avPrintf("uvc_streaming_intf = %d\n", g_streaming_intf.load());
  return 0;
}

void add_uvc_video(void) {
  for (auto& id : g_video_id)
    if (id >= 0) uvc_video_id_add(id);
}

int get_uvc_streaming_intf(void) { return g_streaming_intf.load(); }

void uvc_control_signal(void) {
  pthread_mutex_lock(&g_ctrl_mutex);
  pthread_cond_signal(&g_ctrl_cond);
  pthread_mutex_unlock(&g_ctrl_mutex);
}

void uvc_added_signal(void) {
  pthread_mutex_lock(&g_ctrl_mutex);
  // Set under the mutex before the broadcast, so uvc_control_run cannot miss it between its test
  // and its wait.
  g_added = true;
  pthread_cond_broadcast(&g_added_cond);
  pthread_mutex_unlock(&g_ctrl_mutex);
}

namespace {

void* discovery_thread(void*) {
  prctl(PR_SET_NAME, "uvc_discovery");
  pthread_mutex_lock(&g_ctrl_mutex);
  while (g_ctrl_run) {
    // The scan runs unlocked, so uvc_control_signal and uvc_control_join are not held up by its
    // file access.
    pthread_mutex_unlock(&g_ctrl_mutex);
    const bool found = check_uvc_video_id() == 0;
    if (found) {
      add_uvc_video();
      usleep(500);
      uvc_added_signal();
      pthread_mutex_lock(&g_ctrl_mutex);
      break;
    }
    pthread_mutex_lock(&g_ctrl_mutex);
    // A uevent that adds a video node (or the join) wakes the scan; the
    // time-out covers an event that came between the scan and the wait.
    timespec until;
    // A condition variable with default attributes measures its time-out on the realtime clock.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 1;
    // g_ctrl_run is tested again because a stop may have broadcast during the scan, when this
    // thread was not waiting.
    if (g_ctrl_run) pthread_cond_timedwait(&g_ctrl_cond, &g_ctrl_mutex, &until);
  }
  // Set with or without a node, so uvc_control_run also returns after a stop.
  g_discovery_done = true;
  pthread_cond_broadcast(&g_added_cond);
  pthread_mutex_unlock(&g_ctrl_mutex);
  return nullptr;
}

void* monitor_thread(void* arg) {
  prctl(PR_SET_NAME, "event_monitor");
  const int mode = int(reinterpret_cast<intptr_t>(arg));
  const int fd = uevent_socket_create();
  if (fd < 0) {
    avPrintf("socket creating failed:%s\n", strerror(errno));
    return nullptr;
  }
  if (uevent_socket_bind(fd) < 0) {
    avPrintf("bind error:%s\n", strerror(errno));
    uevent_socket_close(fd);
    return nullptr;
  }
  g_video_added = false;
  char message[512];
  while (g_monitor_run) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;  // the run flag is looked at every 100 ms
    // MSG_TRUNC makes recv return the real length of a longer message: one of 700 bytes gives 700,
    // which uvc_uevent_parse refuses instead of reading a cut text.
    const ssize_t n = recv(fd, message, sizeof message, MSG_TRUNC);
    if (n < 0) continue;
    UvcUevent ev{};
    if (uvc_uevent_parse(message, size_t(n), &ev) < 0) {
      avPrintf("invalid message\n");
      continue;
    }
    if (!ev.considered) continue;
    if (ev.video_id < 0) avPrintf("failed to parse video id\n");
    if (ev.add) {
      avPrintf("add video...\n");
      uvc_control_signal();
      g_video_added = true;
    } else {
      avPrintf("delete video...\n");
      g_video_added = false;
    }
    // Mode 1 ends the thread after the first added node; it still has to be joined, which
    // uevent_strat_monitor(false) does.
    if (mode == 1 && g_video_added) break;
    usleep(200);
  }
  uevent_socket_close(fd);
  return nullptr;
}

bool field_is(const char* field, size_t length, const char* key, size_t key_length) {
  return length >= key_length && memcmp(field, key, key_length) == 0;
}

}  // namespace

int uvc_uevent_parse(const char* message, size_t length, UvcUevent* out) {
  *out = UvcUevent{0, 0, -1};
  // A length outside 32 to 512 is the one case that returns -1; a message about something else
  // returns 0 with considered left at 0.
  if (length < 32 || length > 512) return -1;
  // A terminated copy: every field ends at a NUL inside the buffer.
  char buf[513];
  memcpy(buf, message, length);
  buf[length] = 0;
  const char* field[30];
  size_t field_length[30];
  int count = 0;
  // A field starts after each NUL, which skips the leading header. A NUL in the last byte starts
  // none, and fields past 30 are ignored.
  for (size_t i = 0; i + 1 < length && count < 30; ++i) {
    if (buf[i] != 0) continue;
    field[count] = buf + i + 1;
    field_length[count] = strlen(buf + i + 1);
    ++count;
  }
  static const char kAction[] = "ACTION=", kSubsystem[] = "SUBSYSTEM=", kDevname[] = "DEVNAME=";
  // The fields are expected by position: ACTION first, SUBSYSTEM third. Testing count first keeps
  // unset entries from being read.
  if (count < 3 || !field_is(field[0], field_length[0], kAction, 7) ||
      !field_is(field[2], field_length[2], kSubsystem, 10) || strcmp(field[2] + 10, "video4linux") != 0)
    return 0;
  out->considered = 1;
  out->add = strcmp(field[0] + 7, "add") == 0;
  for (int i = 3; i < count; ++i) {
    if (!field_is(field[i], field_length[i], kDevname, 8)) continue;
    const char* value = field[i] + 8;
    // DEVNAME=video3 gives 3. Text after the digits, as in video3x, or a number from 1000000 up
    // leaves the id at -1.
    if (strncmp(value, "video", 5) == 0 && value[5] >= '0' && value[5] <= '9') {
      char* end = nullptr;
      const long id = strtol(value + 5, &end, 10);
      if (*end == 0 && id < 1000000) out->video_id = int(id);
    }
    break;
  }
  return 0;
}

void uevent_monitor_run(int mode) {
  uevent_strat_monitor(false);  // one monitor at a time
  // Set after the old monitor was joined and before the new thread starts, as its loop ends when
  // this is false.
  g_monitor_run = true;
  g_monitor_started =
      pthread_create(&g_monitor_thread, nullptr, monitor_thread, reinterpret_cast<void*>(intptr_t(mode))) == 0;
  if (!g_monitor_started) g_monitor_run = false;
}

void uevent_strat_monitor(bool on) {
  g_monitor_run = on;
  // Stopped, it is waited for: it leaves within one 100 ms poll.
  if (on || !g_monitor_started) return;
  pthread_join(g_monitor_thread, nullptr);
  g_monitor_started = false;
}

int uvc_control_run(int mode) {
  uevent_monitor_run(mode);
  pthread_mutex_lock(&g_ctrl_mutex);
  // Cleared before the thread starts; a value left from an earlier run would end the wait below at
  // once.
  g_added = false;
  g_discovery_done = false;
  pthread_mutex_unlock(&g_ctrl_mutex);
  if (pthread_create(&g_discovery_thread, nullptr, discovery_thread, nullptr) != 0) {
    avPrintf("%s: pthread_create failed!\n", __func__);
    return -1;
  }
  g_discovery_started = true;
  pthread_mutex_lock(&g_ctrl_mutex);
  while (!g_added && !g_discovery_done) pthread_cond_wait(&g_added_cond, &g_ctrl_mutex);
  pthread_mutex_unlock(&g_ctrl_mutex);
  return 0;
}

// The thread is joined before uvc_video_id_exit_all, so it cannot add a node after the removal.
// The mutex is free during the join because the thread needs it to finish. The uevent monitor is
// not stopped here.
void uvc_control_join(int) {
  pthread_mutex_lock(&g_ctrl_mutex);
  g_ctrl_run = false;
  pthread_cond_broadcast(&g_ctrl_cond);
  pthread_mutex_unlock(&g_ctrl_mutex);
  if (g_discovery_started) {
    pthread_join(g_discovery_thread, nullptr);
    g_discovery_started = false;
  }
  uvc_video_id_exit_all();
  pthread_mutex_lock(&g_ctrl_mutex);
  // Restored after the join, or the old thread might read it as true and go on scanning.
  g_ctrl_run = true;
  pthread_mutex_unlock(&g_ctrl_mutex);
}

// Stops a discovery that is still waiting for a node, so the caller of
// uvc_control_run returns (used when the webcam stops).
void uvc_control_stop_waiting(void) {
  pthread_mutex_lock(&g_ctrl_mutex);
  // Stays false until uvc_control_join restores it; a uvc_control_run before then returns without
  // a scan.
  g_ctrl_run = false;
  pthread_cond_broadcast(&g_ctrl_cond);
  pthread_mutex_unlock(&g_ctrl_mutex);
}
