// Simulated V4L2 capture nodes behind the V4L2 port. Each node answers the
// kernel's own requests with the kernel's structures: capabilities, single-
// and multi-plane formats (a size off the node's list comes back as the
// nearest listed one), frame sizes and rates, MMAP buffers (real shared
// memory), queueing and streaming. Every open descriptor is an eventfd that
// counts filled buffers, so select() on it really waits for a frame.
//
// Frames come from a frame source painting at the node's rate on a thread of
// the simulator (the real clock: the device's video does not follow the
// program's clock), or from the test through feed(). Faults on request:
// missing node, regular file, no streaming, buffer or mapping failures,
// dequeue errors after the node was readable, a bad buffer index, no frames.
#pragma once
#include <linux/videodev2.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "v4l2_port.h"

// One pixel format of a node: its discrete sizes and frame intervals.
struct SimFormat {
  uint32_t fourcc;
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  std::vector<v4l2_fract> intervals;  // time per frame, first is the default
};

// The interval of a rate: 60 -> 1/60, 59.94 -> 1001/60000.
v4l2_fract sim_interval(double fps);

class SimFrameSource {
 public:
  virtual ~SimFrameSource() = default;
  // Paints frame `sequence` into data (capacity bytes); the bytes used.
  // Called from the simulator's threads, possibly several at once.
  virtual size_t paint(uint8_t* data, size_t capacity, uint32_t fourcc, uint32_t width, uint32_t height,
                       uint64_t sequence) = 0;
};

struct SimNodeConfig {
  std::string node;  // device path, e.g. "/dev/video0"; found also under the device root
  std::string driver = "kv_sim";
  std::string card = "simulated capture";
  bool single_plane = true;  // offers V4L2_CAP_VIDEO_CAPTURE
  bool multi_plane = false;  // offers V4L2_CAP_VIDEO_CAPTURE_MPLANE
  std::vector<SimFormat> formats;
  std::shared_ptr<SimFrameSource> source;  // null: frames come from feed()
};

struct SimFaults {
  bool missing = false;        // stat and open: ENOENT
  bool regular_file = false;   // stat reports a regular file
  bool no_streaming = false;   // capabilities lack V4L2_CAP_STREAMING
  int reqbufs_errno = 0;       // VIDIOC_REQBUFS fails with it
  uint32_t grant_buffers = 0;  // buffers granted by VIDIOC_REQBUFS; 0 grants what was asked
  bool mmap_fails = false;     // mapping a buffer fails with ENOMEM
  int dqbuf_errno = 0;         // VIDIOC_DQBUF fails with it while a filled buffer waits
  bool bad_index = false;      // VIDIOC_DQBUF answers an index past the granted buffers
  bool no_frames = false;      // streams, but never fills a buffer
  bool overlong = false;       // VIDIOC_DQBUF reports more bytes used than the buffer holds
};

struct SimEvent {
  enum Kind { Stat, Open, Close, SetFormat, SetRate, StreamOn, StreamOff, Map, Unmap };
  Kind kind;
  uint32_t tick;                                         // systick milliseconds
  uint32_t type = 0, fourcc = 0, width = 0, height = 0;  // SetFormat: as answered
  v4l2_fract interval{0, 0};                             // SetRate: as requested
};

class V4l2Sim : public V4l2Port {
 public:
  V4l2Sim();
  ~V4l2Sim() override;
  V4l2Sim(const V4l2Sim&) = delete;
  V4l2Sim& operator=(const V4l2Sim&) = delete;

  void addNode(const SimNodeConfig& config);
  void setFaults(const std::string& node, const SimFaults& faults);
  // Paced (default): one frame per interval. Unpaced: a frame as soon as a
  // buffer is queued.
  void setPaced(const std::string& node, bool paced);
  // Copies a frame into the next queued buffer of each streaming descriptor
  // of a node without a frame source; how many descriptors took it.
  int feed(const std::string& node, const void* data, size_t length);
  std::vector<SimEvent> events(const std::string& node);
  void clearEvents(const std::string& node);
  int openDescriptors(const std::string& node);
  uint64_t framesFilled(const std::string& node);

  // V4l2Port.
  int stat(const char* path, struct stat* st) override;
  int open(const char* path, int flags) override;
  int close(int fd) override;
  int ioctl(int fd, unsigned long request, void* arg) override;
  void* mmap(size_t length, int prot, int flags, int fd, off_t offset) override;
  int munmap(void* address, size_t length) override;
  int select(int nfds, fd_set* read, fd_set* write, fd_set* except, struct timeval* timeout) override;

 private:
  struct Node;
  struct Handle;
  Node* findNode(const std::string& path);
  std::shared_ptr<Handle> handleOf(int fd);
  void record(Node& node, SimEvent event);
  int fail(int err);

  int queryCap(Handle& h, v4l2_capability* cap);
  int enumFormat(Handle& h, v4l2_fmtdesc* desc);
  int enumSizes(Handle& h, v4l2_frmsizeenum* e);
  int enumIntervals(Handle& h, v4l2_frmivalenum* e);
  int format(Handle& h, v4l2_format* f, bool apply);
  int getFormat(Handle& h, v4l2_format* f);
  int parm(Handle& h, v4l2_streamparm* p, bool set);
  int requestBuffers(Handle& h, v4l2_requestbuffers* r);
  int queryBuffer(Handle& h, v4l2_buffer* b);
  int queueBuffer(Handle& h, v4l2_buffer* b);
  int dequeueBuffer(Handle& h, v4l2_buffer* b);
  int streamOn(std::unique_lock<std::mutex>& lock, Handle& h, const uint32_t* type);
  int streamOff(std::unique_lock<std::mutex>& lock, Handle& h, const uint32_t* type);
  void freeBuffers(Handle& h);
  void produce(std::shared_ptr<Handle> h);
  void completeBuffer(Handle& h, int index, size_t used, uint64_t sequence);

  std::mutex mu_;
  std::map<std::string, std::unique_ptr<Node>> nodes_;
  std::map<int, std::shared_ptr<Handle>> handles_;
};

// The simulated board's capture nodes, the port used under DEVICE_SIM:
// "/dev/video0", the multiview (single-plane NV12, 1920x1080 or 1280x720 at
// 60), and "/dev/video5", the programme (multi-plane only, NV12 at the
// output formats' sizes and rates), both painted from the simulated FPGA's
// state file.
V4l2Sim& V4l2Sim_Board();
