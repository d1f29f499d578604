// The simulated capture nodes, driven with the kernel's own requests.
#include "v4l2_sim.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "fpga_state.h"
#include "hdmi_frames.h"

namespace {

constexpr uint32_t kNV12 = V4L2_PIX_FMT_NV12, kH264 = V4L2_PIX_FMT_H264;
constexpr uint32_t kSingle = V4L2_BUF_TYPE_VIDEO_CAPTURE, kMulti = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;

// Paints each frame with its sequence number: the first 8 bytes hold it, the
// rest its low byte.
class CountingSource : public SimFrameSource {
 public:
  size_t paint(uint8_t* data, size_t capacity, uint32_t, uint32_t, uint32_t, uint64_t sequence) override {
    // The fill comes first, since the sequence number then overwrites its first 8 bytes. The
    // buffer must hold at least those 8.
    memset(data, int(sequence & 0xFF), capacity);
    memcpy(data, &sequence, sizeof sequence);
    return capacity;
  }
};

// A painted node with three sizes and two rates. The order of the lists matters to the tests: size
// index 2 is 640x360, interval index 1 is 59.94, and NV12 is the format that an unknown one falls
// back to.
SimNodeConfig counting(const std::string& node, bool single, bool multi) {
  SimNodeConfig s;
  s.node = node;
  s.single_plane = single;
  s.multi_plane = multi;
  s.formats = {SimFormat{kNV12, {{1920, 1080}, {1280, 720}, {640, 360}}, {sim_interval(60), sim_interval(59.94)}}};
  s.source = std::make_shared<CountingSource>();
  return s;
}

// Gives each test a fresh simulator with three nodes: video0 takes single-plane requests, video5
// multi-plane ones, and both are painted by a CountingSource. The tests go through the order a
// capture program uses: open, set the format, prepare the buffers, stream on, then wait and
// dequeue.
class V4l2SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.addNode(counting("/dev/video0", true, false));
    sim.addNode(counting("/dev/video5", false, true));
    // This node gets no source, so its frames come only from feed().
    SimNodeConfig camera;
    camera.node = "/dev/video9";
    camera.card = "USB camera";
    camera.formats = {SimFormat{kH264, {{1920, 1080}}, {sim_interval(30)}}};
    sim.addNode(camera);
  }
  void TearDown() override {
    // The mappings go before the descriptors they were made from.
    for (auto& m : maps) munmap(m.first, m.second);
    for (int fd : fds) sim.close(fd);
  }

  int openNode(const char* node) {
    const int fd = sim.open(node, O_RDWR | O_NONBLOCK);
    // Only descriptors that opened are kept, so TearDown never closes the -1 of a missing node.
    if (fd >= 0) fds.push_back(fd);
    return fd;
  }
  // Returns the structure as the node left it, with the size and format it settled on. The result
  // of the call goes to *result when a test wants it; a refusal is not reported otherwise.
  v4l2_format setFormat(int fd, uint32_t type, uint32_t w, uint32_t h, uint32_t fourcc = kNV12, int* result = nullptr) {
    v4l2_format f{};
    f.type = type;
    if (type == kMulti) {
      f.fmt.pix_mp.width = w;
      f.fmt.pix_mp.height = h;
      f.fmt.pix_mp.pixelformat = fourcc;
    } else {
      f.fmt.pix.width = w;
      f.fmt.pix.height = h;
      f.fmt.pix.pixelformat = fourcc;
    }
    const int r = sim.ioctl(fd, VIDIOC_S_FMT, &f);
    if (result) *result = r;
    return f;
  }
  // REQBUFS, QUERYBUF and a mapping for each, QBUF of all: the mappings.
  std::vector<uint8_t*> prepare(int fd, uint32_t type, uint32_t count) {
    v4l2_requestbuffers req{};
    req.count = count;
    req.type = type;
    req.memory = V4L2_MEMORY_MMAP;
    EXPECT_EQ(sim.ioctl(fd, VIDIOC_REQBUFS, &req), 0);
    std::vector<uint8_t*> out;
    // REQBUFS may grant fewer buffers than asked and writes the number back, so the loop runs over
    // req.count and not count.
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b = buffer(type, i);
      EXPECT_EQ(sim.ioctl(fd, VIDIOC_QUERYBUF, &b), 0);
      // Length and offset are read before the next buffer() call, which clears the planes array
      // that a multi-plane QUERYBUF has just filled.
      const size_t len = type == kMulti ? planes[0].length : b.length;
      const off_t off = type == kMulti ? off_t(planes[0].m.mem_offset) : off_t(b.m.offset);
      void* p = sim.mmap(len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off);
      EXPECT_NE(p, MAP_FAILED);
      if (p == MAP_FAILED) continue;
      maps.emplace_back(p, len);
      out.push_back(static_cast<uint8_t*>(p));
      // Queued in index order, which is the order the tests then expect the frames in.
      v4l2_buffer q = buffer(type, i);
      EXPECT_EQ(sim.ioctl(fd, VIDIOC_QBUF, &q), 0);
    }
    return out;
  }
  // An empty request for one buffer. All multi-plane requests share the fixture's planes array, so
  // it outlives the returned structure, but each call wipes the previous answer: read what you
  // need from planes before asking for another buffer.
  v4l2_buffer buffer(uint32_t type, uint32_t index = 0) {
    v4l2_buffer b{};
    b.type = type;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = index;
    if (type == kMulti) {
      memset(planes, 0, sizeof planes);
      b.m.planes = planes;
      b.length = 1;
    }
    return b;
  }
  // STREAMON takes a pointer to the type; the by-value parameter supplies an address.
  int streamOn(int fd, uint32_t type) { return sim.ioctl(fd, VIDIOC_STREAMON, &type); }
  // select() on the descriptor: 1 readable, 0 timed out. Waits for a frame
  // that must come are long: select returns as soon as it is there, and a
  // loaded machine may take a while to paint it.
  static constexpr int kFrameWaitMs = 5000;
  int waitReadable(int fd, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Split into seconds and microseconds: 5000 ms is {5, 0} and 20 ms is {0, 20000}.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return sim.select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  uint64_t sequenceIn(const uint8_t* data) {
    uint64_t s;
    memcpy(&s, data, sizeof s);
    return s;
  }

  V4l2Sim sim;
  std::vector<int> fds;
  std::vector<std::pair<void*, size_t>> maps;
  // One plane is enough: the tests' NV12 frames keep luma and chroma in the same buffer.
  v4l2_plane planes[1];
};

TEST_F(V4l2SimTest, CapabilitiesNameThePlaneKindAndStreaming) {
  const int single = openNode("/dev/video0"), multi = openNode("/dev/video5");
  ASSERT_GE(single, 0);
  ASSERT_GE(multi, 0);
  v4l2_capability cap{};
  ASSERT_EQ(sim.ioctl(single, VIDIOC_QUERYCAP, &cap), 0);
  EXPECT_EQ(cap.device_caps, uint32_t(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING));
  EXPECT_TRUE(cap.capabilities & V4L2_CAP_DEVICE_CAPS);
  ASSERT_EQ(sim.ioctl(multi, VIDIOC_QUERYCAP, &cap), 0);
  EXPECT_EQ(cap.device_caps, uint32_t(V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING));
  // A request code the node does not know must fail with ENOTTY, as the kernel answers for an
  // ioctl that a device lacks.
  EXPECT_EQ(sim.ioctl(multi, 0xC0DE, &cap), -1);
  EXPECT_EQ(errno, ENOTTY);
}

TEST_F(V4l2SimTest, SizeOffTheListComesBackAsTheNearest) {
  const int fd = openNode("/dev/video0");
  struct Case {
    uint32_t w, h, want_w, want_h;
  };
  // Exact sizes, sizes between two entries and sizes beyond either end of the list. 1000x600 is
  // 280 by 120 away from 1280x720 but 360 by 240 away from 640x360, so it goes up.
  for (const Case c : {Case{1920, 1080, 1920, 1080}, Case{1900, 1000, 1920, 1080}, Case{1280, 720, 1280, 720},
                       Case{1000, 600, 1280, 720}, Case{100, 100, 640, 360}, Case{4000, 3000, 1920, 1080}}) {
    const v4l2_format f = setFormat(fd, kSingle, c.w, c.h);
    EXPECT_EQ(f.fmt.pix.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(f.fmt.pix.height, c.want_h) << c.w << "x" << c.h;
    // An NV12 frame has 3/2 bytes a pixel: 1280 x 720 needs 1382400.
    EXPECT_EQ(f.fmt.pix.sizeimage, c.want_w * c.want_h * 3 / 2);
  }
  // G_FMT must report what the last S_FMT settled on: 4000x3000 was asked for and 1920x1080 was
  // taken.
  v4l2_format got{};
  got.type = kSingle;
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_G_FMT, &got), 0);
  EXPECT_EQ(got.fmt.pix.width, 1920u);
  const v4l2_format other = setFormat(fd, kSingle, 640, 360, kH264);
  EXPECT_EQ(other.fmt.pix.pixelformat, kNV12) << "an unknown pixel format becomes the node's first";
}

TEST_F(V4l2SimTest, PlaneKindsAreKeptApart) {
  int r = 0;
  // r has to be passed, since setFormat itself expects nothing of the call's result.
  setFormat(openNode("/dev/video5"), kSingle, 1920, 1080, kNV12, &r);
  EXPECT_EQ(r, -1) << "a multi-plane-only node refuses single-plane formats";
  setFormat(openNode("/dev/video0"), kMulti, 1920, 1080, kNV12, &r);
  EXPECT_EQ(r, -1);
  const v4l2_format f = setFormat(openNode("/dev/video5"), kMulti, 1280, 720, kNV12, &r);
  EXPECT_EQ(r, 0);
  // Luma and chroma travel in one plane, so its size is the whole frame's while bytesperline is
  // that of a luma row.
  EXPECT_EQ(f.fmt.pix_mp.num_planes, 1);
  EXPECT_EQ(f.fmt.pix_mp.plane_fmt[0].sizeimage, 1280u * 720 * 3 / 2);
  EXPECT_EQ(f.fmt.pix_mp.plane_fmt[0].bytesperline, 1280u);
}

TEST_F(V4l2SimTest, RatesEnumerateAndTheNearestIsTaken) {
  const int fd = openNode("/dev/video0");
  v4l2_frmivalenum e{};
  e.pixel_format = kNV12;
  e.width = 1280;
  e.height = 720;
  // The second interval on the list, 59.94 a second, is the exact fraction 1001/60000.
  e.index = 1;
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &e), 0);
  EXPECT_EQ(e.discrete.numerator, 1001u);
  EXPECT_EQ(e.discrete.denominator, 60000u);
  // Intervals are listed for an exact size only; unlike S_FMT, the enumeration does not go to the
  // nearest one.
  e.width = 1281;
  EXPECT_EQ(sim.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &e), -1);
  v4l2_frmsizeenum s{};
  s.pixel_format = kNV12;
  s.index = 2;
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &s), 0);
  EXPECT_EQ(s.discrete.width, 640u);
  v4l2_fmtdesc d{};
  d.type = kSingle;
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_ENUM_FMT, &d), 0);
  EXPECT_EQ(d.pixelformat, kNV12);
  // The node has a single format, so index 1 is past the end. That failure is how a program learns
  // that the list is over.
  d.index = 1;
  EXPECT_EQ(sim.ioctl(fd, VIDIOC_ENUM_FMT, &d), -1);

  v4l2_streamparm p{};
  p.type = kSingle;
  // 59 a second is 0.94 away from 59.94 and 1 away from 60, so the second interval wins.
  p.parm.capture.timeperframe = v4l2_fract{1, 59};
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_S_PARM, &p), 0);
  EXPECT_EQ(p.parm.capture.timeperframe.denominator, 60000u) << "59 is nearest to 59.94";
  const auto events = sim.events("/dev/video0");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, SimEvent::SetRate);
  // The event keeps the caller's 1/59, while the ioctl's answer holds the interval taken; the two
  // must not be mixed up.
  EXPECT_EQ(events.back().interval.denominator, 59u) << "the request as asked";
}

TEST_F(V4l2SimTest, BuffersFillInQueueOrderAndSelectWaitsForThem) {
  // Without pacing the frames come as fast as buffers are free, so the test spends no time on a
  // frame clock.
  sim.setPaced("/dev/video5", false);
  const int fd = openNode("/dev/video5");
  setFormat(fd, kMulti, 640, 360);
  const std::vector<uint8_t*> mem = prepare(fd, kMulti, 3);
  ASSERT_EQ(mem.size(), 3u);
  // Three buffers are queued here, yet select must time out until STREAMON.
  EXPECT_EQ(waitReadable(fd, 20), 0) << "nothing before streaming";
  ASSERT_EQ(streamOn(fd, kMulti), 0);
  // The three buffers were queued as 0, 1, 2, so index and sequence number run together in this
  // first round.
  for (uint64_t expected = 0; expected < 3; ++expected) {
    ASSERT_EQ(waitReadable(fd, kFrameWaitMs), 1);
    v4l2_buffer b = buffer(kMulti);
    ASSERT_EQ(sim.ioctl(fd, VIDIOC_DQBUF, &b), 0);
    EXPECT_EQ(b.index, expected);
    EXPECT_EQ(planes[0].bytesused, 640u * 360 * 3 / 2);
    EXPECT_EQ(sequenceIn(mem[b.index]), expected) << "painted in the mapped buffer";
    // Byte 1000 lies past the 8-byte number and shows that the rest of the buffer was painted too.
    EXPECT_EQ(mem[b.index][1000], uint8_t(expected));
  }
  EXPECT_EQ(waitReadable(fd, 30), 0) << "every buffer is with the application";
  v4l2_buffer b = buffer(kMulti);
  EXPECT_EQ(sim.ioctl(fd, VIDIOC_DQBUF, &b), -1);
  // The descriptor was opened with O_NONBLOCK, so an empty queue gives EAGAIN where a blocking one
  // would wait.
  EXPECT_EQ(errno, EAGAIN);
  // Buffer 1 alone goes back, so the next frame must land in it. It carries number 3, which shows
  // that numbering did not move on while no buffer was free.
  v4l2_buffer q = buffer(kMulti, 1);
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_QBUF, &q), 0);
  EXPECT_EQ(sim.ioctl(fd, VIDIOC_QBUF, &q), -1) << "queued twice";
  ASSERT_EQ(waitReadable(fd, kFrameWaitMs), 1);
  b = buffer(kMulti);
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_DQBUF, &b), 0);
  EXPECT_EQ(b.index, 1u);
  EXPECT_EQ(sequenceIn(mem[1]), 3u);
  // Sequences 0 to 3 make four frames; the time without buffers added none.
  EXPECT_EQ(sim.framesFilled("/dev/video5"), 4u);
}

TEST_F(V4l2SimTest, PacedNodeDeliversAtItsRate) {
  const int fd = openNode("/dev/video0");
  setFormat(fd, kSingle, 640, 360);
  prepare(fd, kSingle, 3);
  ASSERT_EQ(streamOn(fd, kSingle), 0);
  const auto start = std::chrono::steady_clock::now();
  uint32_t last_sequence = 0;
  // Each buffer is queued again at once, so the node always has one to fill and the clock alone
  // sets the speed.
  for (int frames = 0; frames < 30;) {
    ASSERT_EQ(waitReadable(fd, kFrameWaitMs), 1);
    v4l2_buffer b = buffer(kSingle);
    ASSERT_EQ(sim.ioctl(fd, VIDIOC_DQBUF, &b), 0);
    last_sequence = b.sequence;
    ++frames;
    // The structure from DQBUF can be handed straight back: its index, type and memory already
    // name the buffer.
    ASSERT_EQ(sim.ioctl(fd, VIDIOC_QBUF, &b), 0);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Thirty intervals of 1/60 s are 0.5 s. The lower limit leaves room for the first frame coming
  // early, the upper one for a loaded machine.
  EXPECT_GT(s, 0.4) << "30 frames at 60 a second take half a second";
  EXPECT_LT(s, 2.0);
  // Counted from 0, the thirtieth frame is number 29; skipped frames can only make it higher.
  EXPECT_GE(last_sequence, 29u);
}

// "Cpus_allowed_list" of one of this process's threads ("self": the main one).
std::string allowedCores(const std::string& task) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  // The prefix is 18 characters long, so the search for the value starts just after the colon and
  // skips the tab.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 18));
  return "";
}

// The id of this process's thread of that name; empty when there is none.
std::string threadNamed(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  std::string found;
  // When opendir fails, e is null at once, the loop does not run and the empty string is returned.
  while (dirent* e = tasks ? readdir(tasks) : nullptr) {
    std::string comm;
    std::getline(std::ifstream(std::string("/proc/self/task/") + e->d_name + "/comm"), comm);
    if (comm == name) found = e->d_name;
  }
  if (tasks) closedir(tasks);
  return found;
}

// A capture thread pinned to one core starts the stream: the node's producer
// still runs on every core of the process, as the hardware it stands for
// delivers whatever that one core is busy with.
TEST_F(V4l2SimTest, ProducerRunsOnTheProcessCoresNotOnItsStartersCore) {
  // The cores allowed here may be a part of the machine's, so the test takes its core from this
  // set instead of assuming core 0.
  cpu_set_t process;
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  // With a single core the starter's mask and the process's would be the same, and the comparison
  // below would prove nothing.
  if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "the process has one core: nothing to tell apart";
  int first = 0;
  while (!CPU_ISSET(first, &process)) ++first;
  const int fd = openNode("/dev/video0");
  setFormat(fd, kSingle, 640, 360);
  prepare(fd, kSingle, 3);
  std::string starterCores;
  // On Linux a new thread inherits the affinity of the thread that creates it. Streaming on from a
  // pinned thread therefore shows whether the producer keeps its starter's single core.
  std::thread starter([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    starterCores = allowedCores(std::to_string(gettid()));
    ASSERT_EQ(streamOn(fd, kSingle), 0);
  });
  // The join also makes starterCores readable here without a lock.
  starter.join();
  ASSERT_EQ(waitReadable(fd, kFrameWaitMs), 1);
  const std::string producer = threadNamed("v4l2_sim");
  ASSERT_FALSE(producer.empty());
  // Checks that the pinning took hold; otherwise the next comparison could pass without testing
  // anything. A list of one core prints as its bare number.
  EXPECT_EQ(starterCores, std::to_string(first));
  // The thread whose id equals the process id is the main thread, which was never pinned.
  EXPECT_EQ(allowedCores(producer), allowedCores(std::to_string(getpid())));
}

TEST_F(V4l2SimTest, FedNodeTakesAnyFormatIntoTheNextQueuedBuffer) {
  const int fd = openNode("/dev/video9");
  const v4l2_format f = setFormat(fd, kSingle, 1920, 1080, kH264);
  EXPECT_EQ(f.fmt.pix.pixelformat, kH264);
  const uint8_t unit[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1e};
  // feed() returns 1 when a buffer took the bytes and 0 when none did. Nothing is queued or
  // streaming yet, so this unit is not taken.
  EXPECT_EQ(sim.feed("/dev/video9", unit, sizeof unit), 0) << "not streaming";
  const std::vector<uint8_t*> mem = prepare(fd, kSingle, 3);
  ASSERT_EQ(streamOn(fd, kSingle), 0);
  EXPECT_EQ(sim.feed("/dev/video9", unit, sizeof unit), 1);
  ASSERT_EQ(waitReadable(fd, kFrameWaitMs), 1);
  v4l2_buffer b = buffer(kSingle);
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_DQBUF, &b), 0);
  // bytesused is the fed length, 8, and not the size of the buffer: a reader of compressed frames
  // depends on it to know where a unit ends.
  EXPECT_EQ(b.bytesused, sizeof unit);
  EXPECT_EQ(memcmp(mem[b.index], unit, sizeof unit), 0);
  EXPECT_EQ(sim.feed("/dev/video0", unit, sizeof unit), 0) << "a painted node takes no fed frames";
}

TEST_F(V4l2SimTest, StreamOffHandsEveryBufferBack) {
  // Unpaced, so filled buffers are waiting when the stream stops; that is the state this test
  // needs.
  sim.setPaced("/dev/video0", false);
  const int fd = openNode("/dev/video0");
  setFormat(fd, kSingle, 640, 360);
  prepare(fd, kSingle, 3);
  ASSERT_EQ(streamOn(fd, kSingle), 0);
  // At least one frame is ready and is deliberately not dequeued.
  ASSERT_EQ(waitReadable(fd, kFrameWaitMs), 1);
  uint32_t type = kSingle;
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_STREAMOFF, &type), 0);
  EXPECT_EQ(waitReadable(fd, 0), 0) << "the filled count is gone with the buffers";
  v4l2_buffer q = buffer(kSingle, 0);
  // Buffer 0 was queued by prepare and never dequeued, so this call would be refused as queued
  // twice if STREAMOFF had not returned it.
  EXPECT_EQ(sim.ioctl(fd, VIDIOC_QBUF, &q), 0) << "buffer 0 is the application's again";
  v4l2_requestbuffers req{};
  // count stays 0 from the initialiser, which asks for the buffers to be released.
  req.type = kSingle;
  req.memory = V4L2_MEMORY_MMAP;
  EXPECT_EQ(sim.ioctl(fd, VIDIOC_REQBUFS, &req), 0) << "count 0 frees them";
  // Stopping the stream and freeing the buffers leave the descriptor open.
  EXPECT_EQ(sim.openDescriptors("/dev/video0"), 1);
}

// One row of the fault table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct FaultCase {
  const char* name;
  SimFaults faults;
};

class V4l2SimFaults : public V4l2SimTest, public testing::WithParamInterface<FaultCase> {};

// Walks the whole capture sequence once for each fault. A fault that ends the sequence is checked
// at the step where it shows and returns there; the steps before it must succeed, so a fault that
// shows too early fails the test as well.
TEST_P(V4l2SimFaults, ShowWhereTheKernelWould) {
  const SimFaults f = GetParam().faults;
  // Set before the first stat and open, because the earliest faults already show in those calls.
  sim.setFaults("/dev/video0", f);
  sim.setPaced("/dev/video0", false);
  struct stat st {};
  const int stat_result = sim.stat("/dev/video0", &st);
  if (f.missing) {
    EXPECT_EQ(stat_result, -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(openNode("/dev/video0"), -1);
    // A missing node offers nothing further to test.
    return;
  }
  ASSERT_EQ(stat_result, 0);
  // A capture node is a character device; with regular_file set, stat must report a plain file,
  // though the node still opens.
  EXPECT_EQ(S_ISREG(st.st_mode), f.regular_file);
  EXPECT_EQ(S_ISCHR(st.st_mode), !f.regular_file);
  const int fd = openNode("/dev/video0");
  ASSERT_GE(fd, 0);
  v4l2_capability cap{};
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_QUERYCAP, &cap), 0);
  // True exactly when the streaming bit is absent, so one line checks both the fault and the
  // ordinary case.
  EXPECT_EQ((cap.device_caps & V4L2_CAP_STREAMING) == 0, f.no_streaming);
  setFormat(fd, kSingle, 640, 360);
  v4l2_requestbuffers req{};
  req.count = 3;
  req.type = kSingle;
  req.memory = V4L2_MEMORY_MMAP;
  const int r = sim.ioctl(fd, VIDIOC_REQBUFS, &req);
  if (f.reqbufs_errno) {
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, f.reqbufs_errno);
    return;
  }
  ASSERT_EQ(r, 0);
  // grant_buffers 0 means no limit. In the row with 2, a request for three buffers comes back with
  // count 2.
  EXPECT_EQ(req.count, f.grant_buffers ? f.grant_buffers : 3u);
  v4l2_buffer b = buffer(kSingle, 0);
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_QUERYBUF, &b), 0);
  void* p = sim.mmap(b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(b.m.offset));
  if (f.mmap_fails) {
    EXPECT_EQ(p, MAP_FAILED);
    EXPECT_EQ(errno, ENOMEM);
    return;
  }
  ASSERT_NE(p, MAP_FAILED);
  maps.emplace_back(p, b.length);
  // QUERYBUF left index, type and memory in place, so b serves for queueing too. Only buffer 0 is
  // queued.
  ASSERT_EQ(sim.ioctl(fd, VIDIOC_QBUF, &b), 0);
  ASSERT_EQ(streamOn(fd, kSingle), 0);
  // A wait for a frame that must not come always runs its full length, so it is kept to 100 ms;
  // the long wait normally ends early.
  const int readable = waitReadable(fd, f.no_frames ? 100 : kFrameWaitMs);
  if (f.no_frames) {
    EXPECT_EQ(readable, 0);
    return;
  }
  ASSERT_EQ(readable, 1);
  b = buffer(kSingle);
  const int dq = sim.ioctl(fd, VIDIOC_DQBUF, &b);
  // select has already reported the descriptor readable: the error appears only when the frame is
  // fetched, so a reader cannot rely on select alone.
  if (f.dqbuf_errno) {
    EXPECT_EQ(dq, -1);
    EXPECT_EQ(errno, f.dqbuf_errno);
    return;
  }
  ASSERT_EQ(dq, 0);
  // Three buffers have the indices 0 to 2; the bad index is 3 + 1 = 4, outside the array an
  // application would look it up in. Otherwise it is 0, the one buffer queued.
  EXPECT_EQ(b.index, f.bad_index ? req.count + 1 : 0u);
}

// Starts from the default faults and changes what set names, so a table row shows only its own
// fault. The lambdas capture nothing, which lets them convert to this function pointer.
SimFaults with(void (*set)(SimFaults&)) {
  SimFaults f;
  set(f);
  return f;
}

// The last argument names each case after its row, so that a failure reads as
// V4l2SimFaults.ShowWhereTheKernelWould/eio and not as a number.
INSTANTIATE_TEST_SUITE_P(Table, V4l2SimFaults,
                         testing::Values(FaultCase{"none", SimFaults{}},
                                         FaultCase{"missing", with([](SimFaults& f) { f.missing = true; })},
                                         FaultCase{"regular", with([](SimFaults& f) { f.regular_file = true; })},
                                         FaultCase{"nostreaming", with([](SimFaults& f) { f.no_streaming = true; })},
                                         FaultCase{"reqbufs", with([](SimFaults& f) { f.reqbufs_errno = ENOMEM; })},
                                         FaultCase{"twobuffers", with([](SimFaults& f) { f.grant_buffers = 2; })},
                                         FaultCase{"mmap", with([](SimFaults& f) { f.mmap_fails = true; })},
                                         FaultCase{"eagain", with([](SimFaults& f) { f.dqbuf_errno = EAGAIN; })},
                                         FaultCase{"eio", with([](SimFaults& f) { f.dqbuf_errno = EIO; })},
                                         FaultCase{"badindex", with([](SimFaults& f) { f.bad_index = true; })},
                                         FaultCase{"noframes", with([](SimFaults& f) { f.no_frames = true; })}),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(V4l2SimTest, NodesAnswerUnderTheDeviceRoot) {
  TempDeviceRoot root;
  struct stat st {};
  // The same node answers to its path below the temporary root, though addNode was given the plain
  // /dev name.
  EXPECT_EQ(sim.stat((root.root() + "/dev/video0").c_str(), &st), 0);
  // video1 was never added, so the root does not make every name exist.
  EXPECT_EQ(sim.stat("/dev/video1", &st), -1);
  EXPECT_GE(openNode((root.root() + "/dev/video5").c_str()), 0);
  // The descriptor opened through the longer path counts for the node itself.
  EXPECT_EQ(sim.openDescriptors("/dev/video5"), 1);
}

// The board's nodes paint what the simulated FPGA's state file says.
class HdmiFramesTest : public ::testing::Test {
 protected:
  // Luma and chroma at a pixel of an NV12 picture.
  static Yuv at(const std::vector<uint8_t>& f, int w, int h, int x, int y) {
    // Chroma follows the luma plane, with one row for two picture rows and a pair for two columns:
    // x 5 reads the bytes at 4 and 5.
    const uint8_t* uv = f.data() + size_t(w) * h + size_t(y / 2) * w + (x & ~1);
    return Yuv{f[size_t(y) * w + x], uv[0], uv[1]};
  }
  static bool same(Yuv a, Yuv b) { return a.y == b.y && a.u == b.u && a.v == b.v; }
  std::vector<uint8_t> paint(HdmiFrames& src, int w, int h, uint64_t seq = 7) {
    // Filled with 0xEE first, so that bytes the source leaves alone have a known value and two
    // paintings can be compared.
    std::vector<uint8_t> f(size_t(w) * h * 3 / 2, 0xEE);
    EXPECT_EQ(src.paint(f.data(), f.size(), kNV12, uint32_t(w), uint32_t(h), seq), f.size());
    return f;
  }
  // The state most picture tests publish. Layers 0 and 1 of the array belong to bank A and layers
  // 2 and 3 to bank B; bank_a_on_programme decides which pair is the programme and which the
  // preset.
  static FpgaVideoState twoLayers() {
    FpgaVideoState s;
    s.bank_a_on_programme = false;  // bank B (pages 10, 11) on the programme output
    s.output_width = 1920;
    s.output_height = 1080;
    s.layers[2] = FpgaLayerState{true, 1, 0, 0, 1920, 1080, 256};   // programme layer 0: input 1
    s.layers[3] = FpgaLayerState{true, 3, 960, 0, 960, 540, 256};   // programme layer 1: input 3, top right
    s.layers[0] = FpgaLayerState{true, 2, 0, 0, 1920, 1080, 256};   // preset layer 0: input 2
    s.layers[1] = FpgaLayerState{false, 4, 0, 0, 1920, 1080, 256};  // preset layer 1 off
    return s;
  }
  TempDeviceRoot root;
};

TEST_F(HdmiFramesTest, ProgrammeIsBlackUntilTheFpgaPublishes) {
  HdmiFrames programme(HdmiFrames::Programme);
  // The fixture's root is new and nothing has been published in it, so there is no state to draw
  // from.
  const auto f = paint(programme, 1280, 720);
  EXPECT_TRUE(same(at(f, 1280, 720, 640, 360), kBlack));
  EXPECT_TRUE(same(at(f, 1280, 720, 5, 700), kBlack));
}

TEST_F(HdmiFramesTest, ProgrammeComposesTheLayersOfTheProgrammeBank) {
  ASSERT_TRUE(fpga_state_publish(twoLayers()));
  HdmiFrames programme(HdmiFrames::Programme);
  const auto f = paint(programme, 1280, 720);
  // Layer 1 lies at 960, 0 with 960x540 of 1920x1080, so it fills 640-1279 by 0-359 here. The
  // point 320, 540 is outside it and 960, 180 is its middle.
  EXPECT_TRUE(same(at(f, 1280, 720, 320, 540), yuv_of(sim_input_colour(1)))) << "layer 0 everywhere";
  EXPECT_TRUE(same(at(f, 1280, 720, 960, 180), yuv_of(sim_input_colour(3)))) << "layer 1 over it, scaled";
  // The label of input 2 ("IN2") is drawn in the top-left corner of layer 0.
  bool text = false;
  for (int y = 0; y < 40 && !text; ++y)
    for (int x = 0; x < 80 && !text; ++x) text = at(f, 1280, 720, x, y).y == 220;
  // 220 is the luma nv12_draw_text writes, so one pixel of it in the corner proves that a label
  // was drawn.
  EXPECT_TRUE(text);

  // A take swaps the banks: the former preset input is now on the programme.
  FpgaVideoState s = twoLayers();
  s.bank_a_on_programme = true;
  ASSERT_TRUE(fpga_state_publish(s));
  std::this_thread::sleep_for(std::chrono::milliseconds(6));  // the file is looked at every 5 ms
  const auto g = paint(programme, 1280, 720);
  // The same point showed input 3 before. The second layer of bank A is off, so input 2 now shows
  // there.
  EXPECT_TRUE(same(at(g, 1280, 720, 960, 180), yuv_of(sim_input_colour(2))));
}

TEST_F(HdmiFramesTest, MultiviewPutsEachPictureWhereThePreviewWindowsCut) {
  ASSERT_TRUE(fpga_state_publish(twoLayers()));
  HdmiFrames multiview(HdmiFrames::Multiview);
  for (const int scale2 : {2, 3}) {  // 1280x720 and 1920x1080
    // The layout below is given in 1280x720 coordinates; scale2 counts halves, so 2 gives 1280x720
    // and 3 gives 1920x1080.
    const int w = 640 * scale2, h = 360 * scale2;
    const auto f = paint(multiview, w, h);
    // Samples the middle of a cell, away from its edges and from the text in its corners.
    auto centre = [&](int x, int y, int cw, int ch) {
      return at(f, w, h, (x + cw / 2) * w / 1280, (y + ch / 2) * h / 720);
    };
    EXPECT_TRUE(same(centre(0, 0, 640, 360), yuv_of(sim_input_colour(2)))) << "preset pane, " << w;
    // The programme pane is 640x360 at 640, 0. Layer 1 takes its upper right quarter, so the lower
    // left one still shows layer 0.
    EXPECT_TRUE(same(centre(640, 180, 320, 180), yuv_of(sim_input_colour(1)))) << "programme pane lower half";
    EXPECT_TRUE(same(centre(960, 0, 320, 180), yuv_of(sim_input_colour(3)))) << "programme pane upper right";
    // Four inputs share the row at y 360 and the fifth starts the next row.
    const int xs[5] = {0, 320, 640, 960, 0}, ys[5] = {360, 360, 360, 360, 540};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(centre(xs[i], ys[i], 320, 180), yuv_of(sim_input_colour(i)))) << i;
    EXPECT_TRUE(same(centre(640, 540, 640, 180), kBlack)) << "the rest is black";
  }
}

// The FPGA's label windows are drawn where the daemon placed them on its
// 1920x1080 multiview, scaled to the capture: set bits in the style's
// colour, clear bits darkening what lies under them by the level.
TEST_F(HdmiFramesTest, LabelWindowsShowOverTheMultiviewWhereThePublisherPutThem) {
  FpgaLabel icon;  // on black: left half set, right half clear
  icon.window = 11;
  icon.x = 1122;
  icon.y = 897;
  icon.width = 48;
  icon.height = 6;
  icon.style = 2;
  // A row takes 8 bytes for 48 pixels. The first three bytes set 24 pixels, the left half; the
  // last two bytes lie beyond the width.
  for (int row = 0; row < icon.height; ++row) icon.bytes.insert(icon.bytes.end(), {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0});
  FpgaLabel name = icon;  // over input 0's cell, with a level
  name.window = 1;
  name.x = 96;
  name.y = 606;
  name.style = 0;
  name.level = 128;
  // Both windows go out in one call, since a publication replaces the whole set, as the empty one
  // further down shows.
  ASSERT_TRUE(fpga_labels_publish({icon, name}));
  HdmiFrames multiview(HdmiFrames::Multiview);
  const Yuv input = yuv_of(sim_input_colour(0));
  for (const int w : {1920, 1280}) {
    const int h = w * 9 / 16;
    const auto f = paint(multiview, w, h);
    // Takes multiview coordinates to the frame: 1128, 899 becomes 752, 599 at 1280x720.
    auto here = [&](int x, int y) { return at(f, w, h, x * w / 1920, y * h / 1080); };
    EXPECT_TRUE(same(here(1122 + 6, 899), yuv_of(sim_label_colour(2)))) << w;
    EXPECT_TRUE(same(here(1122 + 36, 899), kBlack)) << "a clear bit without a level shows the picture, " << w;
    EXPECT_TRUE(same(here(96 + 6, 608), yuv_of(sim_label_colour(0)))) << w;
    const Yuv under = here(96 + 36, 608);
    // At level 128 the distance from black (16) is halved: (256 - 128) / 256 = 1/2.
    EXPECT_EQ(under.y, 16 + (input.y - 16) / 2) << "half darker at level 128, " << w;
    EXPECT_TRUE(same(here(96 + 36, 620), input)) << "below the window, " << w;
  }
  // The frame counters do not cover a window.
  EXPECT_EQ(paint(multiview, 1920, 1080, 1), paint(multiview, 1920, 1080, 1));

  // Windows switched off are gone with the next look at the file.
  ASSERT_TRUE(fpga_labels_publish({}));
  std::this_thread::sleep_for(std::chrono::milliseconds(6));  // the files are looked at every 5 ms
  const auto g = paint(multiview, 1920, 1080);
  EXPECT_TRUE(same(at(g, 1920, 1080, 1128, 899), kBlack));
}

// The board's nodes: their frames never wait for the files. Label windows
// published through a file that cannot be read yet (a FIFO no one writes)
// hold back only the picture's change: the frames keep coming at their rate,
// and once the text is there a later frame shows the window.
TEST_F(HdmiFramesTest, BoardMultiviewFramesNeverWaitForTheFiles) {
  // Keeping the shared pointer keeps the source alive after the temporary node configuration is
  // gone.
  const std::shared_ptr<SimFrameSource> board = sim_multiview_node().source;
  auto& multiview = static_cast<HdmiFrames&>(*board);
  auto iconShown = [&](const std::vector<uint8_t>& f) {
    return same(at(f, 1920, 1080, 1122 + 6, 899), yuv_of(sim_label_colour(2)));
  };
  // A first picture without any window, painted before the file is swapped for the FIFO.
  EXPECT_FALSE(iconShown(paint(multiview, 1920, 1080)));
  const std::string labels = root.prepare(kFpgaLabelsFile);
  // mkfifo fails when the name already exists, so whatever is there goes first.
  unlink(labels.c_str());
  // Opening a FIFO for reading blocks until someone opens it for writing, which stands in for a
  // file that is slow to read.
  ASSERT_EQ(mkfifo(labels.c_str(), 0644), 0);
  // Frames at 60 a second, each painted as the capture would, for as long
  // as the file cannot be read.
  std::atomic<int> painted{0};
  // Written on one thread and read on the other, hence atomic.
  std::atomic<bool> stop{false}, early{false};
  // launch::async forces a thread of its own. A deferred task would not run until get(), and no
  // frame would be painted in the meantime.
  auto frames = std::async(std::launch::async, [&] {
    while (!stop) {
      if (iconShown(paint(multiview, 1920, 1080))) early = true;
      ++painted;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Two seconds hold about 125 turns of 16 ms; asking for 3 leaves room for a slow machine and
  // still catches frames that are stuck behind the read.
  EXPECT_GE(painted.load(), 3) << "the frames waited for the label windows' file";
  EXPECT_FALSE(early.load()) << "a window shown before it was written";
  FpgaLabel icon;
  icon.window = 11;
  icon.x = 1122;
  icon.y = 897;
  icon.width = 48;
  icon.height = 6;
  icon.style = 2;
  // Every bit is set, so any pixel inside the window can be sampled.
  icon.bytes.assign(size_t(icon.stride() * icon.height), 0xFF);
  {
    // Opening for writing waits until a reader has the FIFO open. Leaving the block closes it,
    // which gives the reader its end of file.
    std::ofstream writer(labels);  // what reads the file now has it
    writer << fpga_labels_format({icon});
  }
  stop = true;
  // Waits for the painting thread to finish, so that the source is never painted from two threads
  // at once.
  frames.get();
  bool shown = false;
  // The text is read apart from the frames, so no particular frame is sure to show it first; the
  // loop stops at the first that does.
  for (int frame = 0; frame < 600 && !shown; ++frame) {  // ten seconds of frames
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    shown = iconShown(paint(multiview, 1920, 1080));
  }
  EXPECT_TRUE(shown) << "the new label window never showed";
  // The file becomes an ordinary one again; a read still waiting on the FIFO
  // gets its end.
  const int release = open(labels.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_TRUE(fpga_labels_publish({}));
  // On Linux, opening a FIFO with O_RDWR does not block. Closing this last write end is what ends
  // a read that still waits.
  if (release >= 0) close(release);
}

TEST(FpgaLabelsText, RoundTripsAndRefusesPartialText) {
  FpgaLabel l;
  l.window = 15;
  l.x = 1200;
  l.y = 945;
  l.width = 9;
  l.height = 1;
  l.style = 3;
  l.level = 0;
  // Nine pixels need two bytes, and the row is filled up to four. The lowest bit of a byte is its
  // leftmost pixel, so 0x01 in the second byte sets pixel 8.
  l.bytes = {0xA5, 0x01, 0x00, 0x00};
  std::vector<FpgaLabel> back;
  const std::string text = fpga_labels_format({l});
  ASSERT_TRUE(fpga_labels_parse(text, &back));
  ASSERT_EQ(back.size(), 1u);
  // Compares the whole label, so a field lost on the way through the text would show.
  EXPECT_TRUE(back[0] == l);
  EXPECT_TRUE(back[0].pixel(8, 0));
  EXPECT_FALSE(back[0].pixel(9, 0)) << "beyond the width";
  // Cutting three characters damages the end of the only line; the parser must refuse it instead
  // of returning a shorter label.
  EXPECT_FALSE(fpga_labels_parse(text.substr(0, text.size() - 3), &back)) << "a cut line";
  EXPECT_FALSE(fpga_labels_parse("label 21 0 0 1 1 0 0 ff\n", &back)) << "no window 21";
  // Empty text is valid and means no windows. back held a label earlier, so the check below also
  // shows that parsing replaces the contents and does not add to them.
  EXPECT_TRUE(fpga_labels_parse("", &back));
  EXPECT_TRUE(back.empty());
}

TEST_F(HdmiFramesTest, FrameCounterChangesFromFrameToFrame) {
  HdmiFrames multiview(HdmiFrames::Multiview);
  // Nothing is published, so the two pictures can differ only through the sequence numbers 1 and
  // 8.
  const auto a = paint(multiview, 1280, 720, 1);
  const auto b = paint(multiview, 1280, 720, 8);
  EXPECT_NE(a, b);
  // Only the counters differ: the lower-left text of each input.
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  // The frame has 1382400 bytes, so fewer than 13824 may change; a shifted or recoloured picture
  // would go far beyond that.
  EXPECT_LT(differing, a.size() / 100);
}

}  // namespace
