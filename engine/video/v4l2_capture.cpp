/*
 * Runs one V4L2 capture node from open to close, with a thread that passes filled buffers to a
 * callback. uvc_video_init opens the node, settles format and rate, maps and queues the buffers,
 * starts streaming and then the thread; uvc_video_uninit clears running, joins the thread and only
 * then closes. The thread waits in select, dequeues one buffer, runs the callback on the mapped
 * memory and queues the buffer again. Other threads steer it through atomic flags in the device
 * object, which the loop reads on each turn.
 */
#include "v4l2_capture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "avlog.h"
#include "devroot.h"
#include "fourcc.h"
#include "systick.h"
#include "thread_services.h"
#include "v4l2_port.h"

namespace {

constexpr uint32_t kBuffers = 3;
constexpr long kSelectTimeoutUs = 550000;
constexpr long kUsbCameraExtraUs = 2000000;
constexpr uint32_t kRateWindowMs = 10000;
constexpr size_t kKeyFrameHeader = 5;  // start code and the NAL unit's first byte

bool multiplanar(const _InputVideoDevStruct* dev) { return dev->buf_type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }

// Every ioctl but the two rate calls: -1 for no descriptor, repeated on EINTR.
int xioctl(int fd, unsigned long request, void* arg) {
  if (fd < 1) {
    errno = EBADF;
    return -1;
  }
  int r;
  do {
    r = v4l2_port().ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

std::string nodePath(const _InputVideoDevStruct* dev) { return device_path(dev->dev.node); }

int mapBuffers(_InputVideoDevStruct* dev, uint32_t granted) {
  // At least one entry is allocated, since calloc of 0 may return null and would look like lack of
  // memory. The zeroing matters: uninit_input_video_dev skips entries whose start is still null.
  dev->v4lBuf = static_cast<_v4l2_mapped_buffer*>(calloc(granted ? granted : 1, sizeof(_v4l2_mapped_buffer)));
  if (!dev->v4lBuf) {
    avPrintf("Out of memory\n");
    return 0;
  }
  // Set before the loop so that cleanup after a failure halfway still visits the entries already
  // mapped.
  dev->buffer_count = granted;
  for (uint32_t i = 0; i < granted; ++i) {
    v4l2_buffer buf{};
    v4l2_plane planes[1]{};
    buf.type = dev->buf_type;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    // In the multi-plane API length is the number of entries in planes, not bytes, and the driver
    // writes size and offset into the entries.
    if (multiplanar(dev)) {
      buf.m.planes = planes;
      buf.length = 1;
    }
    if (xioctl(dev->fd, VIDIOC_QUERYBUF, &buf) == -1) {
      avPrintf("VIDIOC_QUERYBUF\r\n");
      return 0;
    }
    const uint32_t length = multiplanar(dev) ? planes[0].length : buf.length;
    const off_t offset = multiplanar(dev) ? off_t(planes[0].m.mem_offset) : off_t(buf.m.offset);
    void* start = v4l2_port().mmap(length, PROT_READ | PROT_WRITE, MAP_SHARED, dev->fd, offset);
    if (start == MAP_FAILED) {
      avPrintf("MMAP FAILD\r\n");
      return 0;
    }
    dev->v4lBuf[i].start = start;
    dev->v4lBuf[i].length = length;
  }
  return 1;
}

int queueBuffer(_InputVideoDevStruct* dev, uint32_t index) {
  v4l2_buffer buf{};
  v4l2_plane planes[1]{};
  buf.type = dev->buf_type;
  buf.memory = V4L2_MEMORY_MMAP;
  buf.index = index;
  if (multiplanar(dev)) {
    buf.m.planes = planes;
    buf.length = 1;
  }
  if (xioctl(dev->fd, VIDIOC_QBUF, &buf) == -1) {
    avPrintf("==%s,VIDIOC_QBUF\n", __func__);
    return 0;
  }
  return 1;
}

void fourccText(uint32_t fourcc, char out[5]) {
  // The first character is in the lowest byte: 0x34363248 gives H, 2, 6, 4.
  for (int i = 0; i < 4; ++i) out[i] = char(fourcc >> (8 * i));
  out[4] = 0;
}

// A format of size 0 asks for what the node delivers as it stands: its
// current size and rate (the pixel format asked for is kept).
void takeNodeFormat(_InputVideoDevStruct* dev) {
  v4l2_format fmt{};
  fmt.type = dev->buf_type;
  if (xioctl(dev->fd, VIDIOC_G_FMT, &fmt) == 0) {
    dev->format.width = multiplanar(dev) ? fmt.fmt.pix_mp.width : fmt.fmt.pix.width;
    dev->format.height = multiplanar(dev) ? fmt.fmt.pix_mp.height : fmt.fmt.pix.height;
  }
  v4l2_streamparm parm{};
  parm.type = dev->buf_type;
  // A reference into parm, so the test and the division below see what VIDIOC_G_PARM wrote:
  // 1001/60000 gives 59.94. A zero numerator leaves fps as it was.
  const v4l2_fract& frame = parm.parm.capture.timeperframe;
  if (v4l2_port().ioctl(dev->fd, VIDIOC_G_PARM, &parm) == 0 && frame.numerator > 0)
    dev->format.fps = float(double(frame.denominator) / frame.numerator);
  avPrintf("%s: takes the format it delivers, %ux%u at %.2f\n", dev->dev.node, dev->format.width, dev->format.height,
           double(dev->format.fps));
}

}  // namespace

bool h264_buffer_starts_key_frame(const uint8_t* data, uint32_t length) {
  if (!data || length < kKeyFrameHeader) return false;
  if (data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != 1) return false;
  // The low five bits hold the NAL unit type: 0x67 gives 7 (SPS), 0x65 gives 5 (IDR), while 0x41
  // gives 1 and is refused.
  const uint8_t type = data[4] & 0x1F;
  return type == 7 || type == 8 || type == 5;
}

// Returns 1 with dev->fd set, or a value below 1: -1 no object, -2 stat failed, -3 not a character
// device, 0 open failed.
int open_input_video_dev(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  const std::string path = nodePath(dev);
  struct stat st {};
  if (v4l2_port().stat(path.c_str(), &st) == -1) {
    printf("Cannot identify %s \n", dev->dev.node);
    return -2;
  }
  if (!S_ISCHR(st.st_mode)) {
    printf("%s is no device\n", dev->dev.node);
    return -3;
  }
  // O_NONBLOCK makes VIDIOC_DQBUF return EAGAIN when no buffer is filled, so the capture thread
  // waits for frames only in select, with its timeout.
  const int fd = v4l2_port().open(path.c_str(), O_RDWR | O_NONBLOCK);
  if (fd == -1) {
    printf("Cannot open %s --\n", dev->dev.node);
    return 0;
  }
  dev->fd = fd;
  return 1;
}

// Takes an open node to streaming. The format is set before buffers are requested because a driver
// may refuse to change it once they exist. On failure the node stays open with what was set up so
// far; uvc_video_init then closes it.
int init_input_video_dev(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  v4l2_capability cap{};
  if (xioctl(dev->fd, VIDIOC_QUERYCAP, &cap) == -1) {
    if (errno == EINVAL)
      avPrintf("%s is no V4L2 device\n", dev->dev.node);
    else
      avPrintf("%s VIDIOC_QUERYCAP failed\n", dev->dev.node);
    return 0;
  }
  avPrintf("driver:%s card:%s bus:%s version:%u.%u.%u\n", reinterpret_cast<const char*>(cap.driver),
           reinterpret_cast<const char*>(cap.card), reinterpret_cast<const char*>(cap.bus_info),
           (cap.version >> 16) & 0xFF, (cap.version >> 8) & 0xFF, cap.version & 0xFF);
  // capabilities covers the whole physical device, device_caps only this node; a device can have
  // nodes that do not capture, so the narrower set is used when present.
  const uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
  if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) {
    avPrintf("%s is no video capture device\n", dev->dev.node);
    return 0;
  }
  if (!(caps & V4L2_CAP_STREAMING)) {
    avPrintf("%s does not support streaming i/o\n", dev->dev.node);
    return 0;
  }
  dev->buf_type = caps & V4L2_CAP_VIDEO_CAPTURE ? V4L2_BUF_TYPE_VIDEO_CAPTURE : V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;

  if (dev->format.width == 0 || dev->format.height == 0) takeNodeFormat(dev);

  v4l2_format fmt{};
  fmt.type = dev->buf_type;
  if (multiplanar(dev)) {
    fmt.fmt.pix_mp.width = dev->format.width;
    fmt.fmt.pix_mp.height = dev->format.height;
    fmt.fmt.pix_mp.pixelformat = dev->format.fourcc;
  } else {
    fmt.fmt.pix.width = dev->format.width;
    fmt.fmt.pix.height = dev->format.height;
    fmt.fmt.pix.pixelformat = dev->format.fourcc;
  }
  if (xioctl(dev->fd, VIDIOC_S_FMT, &fmt) == -1) {
    avPrintf("VIDIOC_S_FMT failed\n");
    return 0;
  }
  const uint32_t got_w = multiplanar(dev) ? fmt.fmt.pix_mp.width : fmt.fmt.pix.width;
  const uint32_t got_h = multiplanar(dev) ? fmt.fmt.pix_mp.height : fmt.fmt.pix.height;
  if (got_w != dev->format.width || got_h != dev->format.height) {
    avPrintf("%s: the driver gave %ux%u for %ux%u\n", dev->dev.node, got_w, got_h, dev->format.width,
             dev->format.height);
    return -1;
  }

  // The rate is asked as a whole number of frames a second: 59.94 asks 1/59.
  v4l2_streamparm parm{};
  parm.type = dev->buf_type;
  if (v4l2_port().ioctl(dev->fd, VIDIOC_G_PARM, &parm) == -1) fprintf(stderr, "VIDIOC_G_PARM faild\n");
  parm.type = dev->buf_type;
  parm.parm.capture.timeperframe.numerator = 1;
  parm.parm.capture.timeperframe.denominator = uint32_t(dev->format.fps);
  // Below 1 the whole-number denominator would be 0 (0.5 becomes 0), so no rate is asked. A
  // refused rate is only reported; setup goes on.
  if (dev->format.fps >= 1.0f && v4l2_port().ioctl(dev->fd, VIDIOC_S_PARM, &parm) == -1)
    fprintf(stderr, "VIDIOC_S_PARM faild\n");

  v4l2_requestbuffers req{};
  req.count = kBuffers;
  req.type = dev->buf_type;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(dev->fd, VIDIOC_REQBUFS, &req) == -1) {
    if (errno == EINVAL)
      avPrintf("%s does not support memory mapping\n", dev->dev.node);
    else
      avPrintf("VIDIOC_REQBUFS\r\n");
    return 0;
  }
  if (mapBuffers(dev, req.count) != 1) return 0;
  for (uint32_t i = 0; i < kBuffers; ++i)
    if (!queueBuffer(dev, i)) return 0;

  uint32_t type = dev->buf_type;
  if (xioctl(dev->fd, VIDIOC_STREAMON, &type) == -1) {
    avPrintf("%s VIDIOC_STREAMON failed\r\n", dev->dev.node);
    return 0;
  }
  dev->paused = 0;
  return 1;
}

int uvc_video_init(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  const int opened = open_input_video_dev(dev);
  if (opened < 1) {
    printf("==wyl %s,%d,open v4l video failed:%s,err:%d----\n", __func__, __LINE__, dev->dev.node, opened);
    return opened;
  }
  const int result = init_input_video_dev(dev);
  if (result != 1) {
    printf("init falied\n");
    close_input_video_dev(dev);
    return result;
  }
  printf("init success!\n");
  // Must precede pthread_create: the thread tests running at the top of its loop and would leave
  // at once if it still read 0.
  dev->running = 1;
  if (pthread_create(&dev->thread, nullptr, uvc_loop_capture_video, dev) != 0) {
    printf("==wyl %s,%d,capture thread not started:%s----\n", __func__, __LINE__, dev->dev.node);
    dev->running = 0;
    close_input_video_dev(dev);
    return 0;
  }
  return 1;
}

// The thread does not clear running when it stops on an error, so this still joins it and frees
// the buffers then; a second call returns at once. The frame callback must not call it, as the
// thread would be joining itself.
void uvc_video_uninit(_InputVideoDevStruct* dev) {
  if (!dev || !dev->running) return;
  dev->running = 0;
  pthread_join(dev->thread, nullptr);
  close_input_video_dev(dev);
}

int uvc_video_is_running(_InputVideoDevStruct* dev) { return dev ? dev->running.load() : 0; }

int start_capture_input_video_dev(_InputVideoDevStruct* dev) {
  if (dev) dev->capture_on = 1;
  return 1;
}

// The driver goes on streaming; the thread just stops dequeuing. H.264 frames after the gap may
// refer to ones the callback never got, so the next delivery must begin at a key frame.
int stop_capture_input_video_dev(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  dev->capture_on = 0;
  if (dev->format.fourcc == FOURCC_H264) dev->wait_key_frame = 1;
  return 1;
}

int pause_capture_input_video_dev(_InputVideoDevStruct* dev, bool pause) {
  if (!dev) return -1;
  dev->paused = pause ? 1 : 0;
  return 1;
}

int get_capture_status_input_video_dev(_InputVideoDevStruct* dev) { return dev ? dev->capture_on.load() : 0; }

int get_pause_status_input_video_dev(_InputVideoDevStruct* dev) { return dev ? dev->paused.load() : 0; }

int read_frame_input_video_dev(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  v4l2_buffer buf{};
  v4l2_plane planes[1]{};
  buf.type = dev->buf_type;
  buf.memory = V4L2_MEMORY_MMAP;
  if (multiplanar(dev)) {
    buf.m.planes = planes;
    buf.length = 1;
  }
  if (xioctl(dev->fd, VIDIOC_DQBUF, &buf) == -1) {
    if (errno != EIO && errno != EAGAIN) avPrintf("VIDIOC_DQBUF failed1\n");
    return 0;
  }
  if (buf.index >= kBuffers || buf.index >= dev->buffer_count) return 0;
  const uint32_t used = multiplanar(dev) ? planes[0].bytesused : buf.bytesused;
  const _v4l2_mapped_buffer& mapped = dev->v4lBuf[buf.index];
  if (used > 0) {
    // A driver never reports more than the buffer holds; if one did, the
    // callback must not read past the mapping.
    const uint32_t length = used < mapped.length ? used : mapped.length;
    if (dev->callback) {
      bool deliver = true;
      // Buffers before the key frame are not delivered but are still counted and queued again
      // below, so the wait neither starves the driver nor lowers the reported rate.
      if (dev->format.fourcc == FOURCC_H264 && dev->wait_key_frame) {
        deliver = h264_buffer_starts_key_frame(static_cast<const uint8_t*>(mapped.start), length);
        if (deliver) dev->wait_key_frame = 0;
      }
      // The callback runs on the capture thread and sees the mapping itself. Once it returns the
      // buffer goes back to the driver, so data to be kept has to be copied there.
      if (deliver) dev->callback(mapped.start, int(length), dev->format);
    }
    ++dev->frame_count;
  }
  if (!queueBuffer(dev, buf.index)) return 0;
  return 1;
}

void* uvc_loop_capture_video(void* arg) {
  auto* dev = static_cast<_InputVideoDevStruct*>(arg);
  prctl(PR_SET_NAME, "uvc_capture");
  dev->rate_tick = systick_getTick();
  set_working_cpuCore(dev->cpu_core);
  dev->errorno = kCaptureErrNone;
  while (dev->running) {
    // While off or paused select is not called, so an idle capture cannot time out; the flags are
    // looked at about every 11 ms.
    if (!dev->capture_on || dev->paused) {
      systick_delayMs(10);
      systick_delayMs(1);
      continue;
    }
    int ready = -1;  // no descriptor (or one select cannot watch) fails like select
    if (dev->fd > 0 && dev->fd < FD_SETSIZE) {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(dev->fd, &fds);
      timeval tv{0, kSelectTimeoutUs};
      if (dev->dev.kind == kVideoDevKindUsbCamera) tv.tv_usec += kUsbCameraExtraUs;
      // tv_usec has to stay below 1000000: for a USB camera 2550000 becomes 2 s and 550000 us.
      tv.tv_sec = tv.tv_usec / 1000000;
      tv.tv_usec %= 1000000;
      ready = v4l2_port().select(dev->fd + 1, &fds, nullptr, nullptr, &tv);
    }
    if (ready == -1) {
      avPrintf("Fail to select\n");
      dev->errorno = kCaptureErrSelect;
      break;
    }
    if (ready == 0) {
      avPrintf("select Timeout\n");
      dev->errorno = kCaptureErrTimeout;
      break;
    }
    // The division by 10 below belongs to the 10 s window: 300 buffers counted print as fps:30.
    // Change both together.
    if (systick_getTick() - dev->rate_tick >= kRateWindowMs) {
      char code[5];
      fourccText(dev->format.fourcc, code);
      avPrintf("%s %s %s index:%d fps:%d\n", dev->dev.node, dev->dev.card_name, code, dev->dev.index,
               dev->frame_count / 10);
      dev->frame_count = 0;
      dev->rate_tick = systick_getTick();
    }
    if (read_frame_input_video_dev(dev) < 1) {
      dev->errorno = kCaptureErrBuffer;
      break;
    }
    systick_delayMs(1);
  }
  avPrintf("exit capture thread\n");
  return nullptr;
}

// Stops the stream before unmapping, so the driver no longer fills the buffers. With no buffer
// table it returns 1, so it may be called after a setup that stopped early, or twice.
int uninit_input_video_dev(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  uint32_t type = dev->buf_type;
  if (dev->fd > 0 && xioctl(dev->fd, VIDIOC_STREAMOFF, &type) == -1) avPrintf("%s VIDIOC_STREAMOFF\r\n", dev->dev.node);
  if (!dev->v4lBuf) return 1;
  for (uint32_t i = 0; i < dev->buffer_count; ++i) {
    _v4l2_mapped_buffer& b = dev->v4lBuf[i];
    if (!b.start || !b.length) continue;
    avPrintf("==wyl videoDev->v4lBuf[i].length:%d --\n", int(b.length));
    if (v4l2_port().munmap(b.start, b.length) == -1) {
      avPrintf("MUNMMAP FAILD\r\n");
      return 0;
    }
    b.start = nullptr;
    b.length = 0;
  }
  free(dev->v4lBuf);
  dev->v4lBuf = nullptr;
  dev->buffer_count = 0;
  return 1;
}

int close_input_video_dev(_InputVideoDevStruct* dev) {
  if (!dev) return -1;
  const int unmapped = uninit_input_video_dev(dev);
  int result = unmapped;
  if (dev->fd >= 0 && v4l2_port().close(dev->fd) == -1) {
    avPrintf("close v4l2 failed\r\n");
    result = 0;
  }
  // Reset even when close fails, so no later call uses a number the system may have given to
  // another file.
  dev->fd = -1;
  return result;
}

// Overwrites fd without closing it and leaves running and v4lBuf alone, so it is for an object
// with no thread and no open node.
void input_video_dev_prepare(_InputVideoDevStruct* dev, int32_t cpu_core, video_frame_callback callback) {
  dev->fd = -1;
  dev->dev = _Zarkeno_Video_Dev_Msg{};
  dev->format = _Zarkeno_Video_Format_Enum{};
  dev->capture_on = 1;
  dev->paused = 0;
  dev->wait_key_frame = 0;
  dev->cpu_core = cpu_core;
  dev->callback = callback;
}
