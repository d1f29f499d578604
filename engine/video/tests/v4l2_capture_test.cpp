// The generic capture object on simulated nodes and the real clock: open and
// initialisation results, buffer types, rates, how the capture thread ends,
// and the key-frame gate of H.264 devices.
#include "v4l2_capture.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "device_root.h"
#include "fourcc.h"
#include "v4l2_port.h"
#include "v4l2_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every frame the callback got: its first bytes, length and format.
struct Delivered {
  Bytes head;
  int length;
  _Zarkeno_Video_Format_Enum format;
};

// The callback type carries no user pointer, so one process-wide object receives the frames of
// every test. The capturing side appends under mu_, and the test thread waits on cv_ or takes a
// copy. Because the object outlives each test, SetUp has to clear it.
class Collector {
 public:
  static Collector& get() {
    static Collector c;
    return c;
  }
  static int callback(void* data, int length, _Zarkeno_Video_Format_Enum format) {
    Collector& c = get();
    std::lock_guard<std::mutex> lock(c.mu_);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Eight bytes are enough for a 4-byte start code and the NAL header behind it. The true length
    // is kept beside them, so a frame of 1382400 bytes is stored as eight bytes and that number.
    c.frames_.push_back(Delivered{Bytes(p, p + std::min(length, 8)), length, format});
    c.cv_.notify_all();
    return 0;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    frames_.clear();
  }
  // Frames that came in before the call count too, since the predicate looks at the stored total.
  // True means at least n frames, possibly more; false means the time ran out.
  bool waitFor(size_t n, int ms = 3000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return frames_.size() >= n; });
  }
  // Hands out a copy, so a test can walk the list while the callback goes on appending.
  std::vector<Delivered> frames() {
    std::lock_guard<std::mutex> lock(mu_);
    return frames_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Delivered> frames_;
};

// Marks just the first 64 bytes with the low byte of the sequence number but reports the whole
// capacity as used. A buffer must therefore have at least 64 bytes.
class Painter : public SimFrameSource {
 public:
  size_t paint(uint8_t* data, size_t capacity, uint32_t, uint32_t, uint32_t, uint64_t sequence) override {
    memset(data, int(sequence & 0xFF), 64);
    return capacity;
  }
};

// A node offers either the single-plane or the multi-plane interface, not both, and one pixel
// format with all the given sizes and rates. With painted false it gets no frame source, and the
// test supplies the buffers through feed().
SimNodeConfig node(const char* path, bool single, std::vector<std::pair<uint32_t, uint32_t>> sizes,
                 std::vector<v4l2_fract> rates, uint32_t fourcc = V4L2_PIX_FMT_NV12, bool painted = true) {
  SimNodeConfig s;
  s.node = path;
  s.single_plane = single;
  s.multi_plane = !single;
  s.formats = {SimFormat{fourcc, sizes, rates}};
  if (painted) s.source = std::make_shared<Painter>();
  return s;
}

// Linux lists each thread of the process as one entry of this folder; "." and ".." are skipped.
// The result is 0 if the folder can't be opened.
int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The nodes differ in the one property a test needs: video0 is single-plane, video5
    // multi-plane with an additional 59.94 rate, video3 lacks 1920 x 1080, and video9 is H.264
    // without a frame source.
    sim.addNode(node("/dev/video0", true, {{1920, 1080}, {1280, 720}}, {sim_interval(60)}));
    sim.addNode(node("/dev/video5", false, {{1920, 1080}, {1280, 720}}, {sim_interval(60), sim_interval(59.94)}));
    sim.addNode(node("/dev/video3", true, {{1280, 720}}, {sim_interval(60)}));
    sim.addNode(node("/dev/video9", true, {{1920, 1080}}, {sim_interval(30)}, V4L2_PIX_FMT_H264, false));
    v4l2_use_port(&sim);
    Collector::get().clear();
  }
  void TearDown() override {
    // Runs while the simulation is still the port, so the object is closed on the nodes it was
    // opened on. Many tests arrive here with an object already closed or not opened at all, so
    // uninit has to accept both.
    uvc_video_uninit(&dev);
    v4l2_use_port(nullptr);
  }
  // Makes the requested format both the current one and the single entry of the device's list. It
  // leaves capture_on alone, so a test that wants a stopped object sets that field between fill()
  // and uvc_video_init().
  void fill(const char* path, uint32_t fourcc, uint32_t w, uint32_t h, float fps) {
    snprintf(dev.dev.node, sizeof dev.dev.node, "%s", path);
    dev.dev.signal = 1;
    dev.dev.format_count = 1;
    dev.format = _Zarkeno_Video_Format_Enum{fourcc, w, h, fps};
    dev.dev.formats[0] = dev.format;
    dev.callback = Collector::callback;
    dev.cpu_core = -1;
    dev.errorno = kCaptureErrNone;  // a new start clears it; the tests look before that
  }
  // Waits (real time, bounded) until the capture thread has ended by itself.
  bool waitEnded(int ms) {
    // Watches errorno rather than the running flag, because that flag stays 1 after the thread has
    // ended, until the owner calls uvc_video_uninit().
    for (int i = 0; i < ms && dev.errorno == kCaptureErrNone; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return dev.errorno != kCaptureErrNone;
  }
  // Feeds a buffer to the H.264 node as soon as one is queued.
  void feed(const Bytes& b) {
    // A result of 0 is taken as "no buffer free yet" and tried again, up to 2000 times at 1 ms
    // steps. Giving up is silent here; the missing frame then shows in the waitFor() that follows.
    for (int i = 0; i < 2000 && sim.feed("/dev/video9", b.data(), b.size()) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  TempDeviceRoot root;
  V4l2Sim sim;
  _InputVideoDevStruct dev;
};

TEST_F(CaptureTest, NodeThatIsMissingOrNoDeviceLeavesTheObjectClosed) {
  struct Case {
    SimFaults faults;
    int result;
  };
  SimFaults missing, regular;
  missing.missing = true;
  regular.regular_file = true;
  // Both cases use the same dev, so the second also shows that a failed open leaves the object fit
  // for another try.
  for (const Case& c : {Case{missing, -2}, Case{regular, -3}}) {
    sim.setFaults("/dev/video0", c.faults);
    fill("/dev/video0", FOURCC_NV12, 1920, 1080, 60);
    EXPECT_EQ(uvc_video_init(&dev), c.result);
    EXPECT_EQ(dev.fd, -1);
    EXPECT_EQ(uvc_video_is_running(&dev), 0);
    EXPECT_EQ(sim.openDescriptors("/dev/video0"), 0);
  }
}

TEST_F(CaptureTest, DriverThatAdjustsTheSizeFailsWithNothingLeftBehind) {
  // Counted before the open, because the test process may already have threads of its own; only
  // the difference matters.
  const int threads = threadCount();
  // video3 offers 1280 x 720 alone, so a request for 1920 x 1080 can't be met as asked. The object
  // must refuse the size instead of capturing at another one.
  fill("/dev/video3", FOURCC_NV12, 1920, 1080, 60);
  EXPECT_EQ(uvc_video_init(&dev), -1);
  EXPECT_EQ(uvc_video_is_running(&dev), 0);
  EXPECT_EQ(dev.fd, -1);
  EXPECT_EQ(sim.openDescriptors("/dev/video3"), 0);
  EXPECT_EQ(threadCount(), threads) << "no capture thread";
  for (const SimEvent& e : sim.events("/dev/video3")) EXPECT_NE(e.kind, SimEvent::Map) << "nothing was mapped";
}

TEST_F(CaptureTest, BufferTypeFollowsWhatTheNodeOffers) {
  struct Case {
    const char* node;
    uint32_t type;
  };
  // The numbers are the kernel's buffer types: 1 is single-plane video capture, 9 is multi-plane
  // video capture.
  for (const Case c : {Case{"/dev/video0", 1}, Case{"/dev/video5", 9}}) {
    // Without this the frames of the first node would satisfy waitFor(3) for the second one at
    // once.
    Collector::get().clear();
    fill(c.node, FOURCC_NV12, 1280, 720, 60);
    ASSERT_EQ(uvc_video_init(&dev), 1) << c.node;
    EXPECT_EQ(dev.buf_type, c.type);
    ASSERT_TRUE(Collector::get().waitFor(3)) << c.node;
    // Taken by value: frames() returns a temporary, and a reference to its element would dangle
    // after this line.
    const Delivered f = Collector::get().frames()[0];
    EXPECT_EQ(f.length, 1280 * 720 * 3 / 2);
    EXPECT_EQ(f.format.width, 1280u);
    EXPECT_EQ(f.format.fourcc, FOURCC_NV12);
    uvc_video_uninit(&dev);
    EXPECT_EQ(uvc_video_is_running(&dev), 0);
    EXPECT_EQ(dev.fd, -1);
    EXPECT_EQ(sim.openDescriptors(c.node), 0);
  }
}

TEST_F(CaptureTest, FractionalRateAsksWholeFramesAndTheCallbackGetsItsOwn) {
  // The rate is cut to whole frames for the driver, 59.94 becoming an interval of 1/59, while the
  // format given to the callback keeps 59.94.
  fill("/dev/video5", FOURCC_NV12, 1920, 1080, 59.94f);
  ASSERT_EQ(uvc_video_init(&dev), 1);
  ASSERT_TRUE(Collector::get().waitFor(2));
  EXPECT_FLOAT_EQ(Collector::get().frames()[0].format.fps, 59.94f);
  // Guards against an empty pass: with no SetRate event the checks inside the loop would not run
  // and the test would prove nothing.
  bool asked = false;
  for (const SimEvent& e : sim.events("/dev/video5"))
    if (e.kind == SimEvent::SetRate) {
      asked = true;
      EXPECT_EQ(e.interval.numerator, 1u);
      EXPECT_EQ(e.interval.denominator, 59u);
    }
  EXPECT_TRUE(asked);
}

TEST_F(CaptureTest, NoFramesEndsTheThreadWithATimeout) {
  SimFaults f;
  f.no_frames = true;
  sim.setFaults("/dev/video0", f);
  fill("/dev/video0", FOURCC_NV12, 1920, 1080, 60);
  // Taken before the open, so the measured time includes the start-up as well as the thread's
  // wait. The upper limit leaves room for a slow machine.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(uvc_video_init(&dev), 1);
  ASSERT_TRUE(waitEnded(3000));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(dev.errorno, kCaptureErrTimeout);
  EXPECT_GE(waited, 0.54);
  EXPECT_LT(waited, 2.0);
  EXPECT_EQ(uvc_video_is_running(&dev), 1) << "only the owner clears running";
  uvc_video_uninit(&dev);
  EXPECT_EQ(uvc_video_is_running(&dev), 0);
  EXPECT_EQ(sim.openDescriptors("/dev/video0"), 0);
}

TEST_F(CaptureTest, StoppedOrPausedObjectNeitherDequeuesNorTimesOut) {
  SimFaults f;
  f.no_frames = true;
  sim.setFaults("/dev/video0", f);
  fill("/dev/video0", FOURCC_NV12, 1920, 1080, 60);
  // Set after fill() and before the open, so the thread starts in the stopped state.
  dev.capture_on = 0;
  ASSERT_EQ(uvc_video_init(&dev), 1);
  // Stopped for 350 ms, then paused for 350 ms. Each part is shorter than the 0.54 s the timeout
  // test sets as its lower limit, but together they exceed it, so waiting time that ran on through
  // both states would show as an error.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(start_capture_input_video_dev(&dev), 1);
  EXPECT_EQ(pause_capture_input_video_dev(&dev, true), 1);
  EXPECT_EQ(get_pause_status_input_video_dev(&dev), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(dev.errorno, kCaptureErrNone) << "700 ms without frames, but nothing was waited for";
  EXPECT_EQ(pause_capture_input_video_dev(&dev, false), 1);
  // Once resumed, the same node does time out. This proves that the fault was active all along and
  // that stop and pause kept the thread quiet.
  ASSERT_TRUE(waitEnded(3000));
  EXPECT_EQ(dev.errorno, kCaptureErrTimeout);
}

TEST_F(CaptureTest, DequeueThatFailsAfterTheNodeWasReadableEndsTheThread) {
  struct Case {
    const char* name;
    int err;
    bool bad_index;
  };
  // EAGAIN gets no retry and ends the thread just as EIO does. In the third case the dequeue
  // reports no errno, but the buffer index is wrong. All three end in the buffer error, not the
  // timeout.
  for (const Case c : {Case{"EAGAIN", EAGAIN, false}, Case{"EIO", EIO, false}, Case{"bad index", 0, true}}) {
    SimFaults f;
    f.dqbuf_errno = c.err;
    f.bad_index = c.bad_index;
    sim.setFaults("/dev/video0", f);
    // fill() also resets errorno; otherwise waitEnded() would return at once on the error of the
    // previous case.
    fill("/dev/video0", FOURCC_NV12, 1280, 720, 60);
    ASSERT_EQ(uvc_video_init(&dev), 1) << c.name;
    ASSERT_TRUE(waitEnded(3000)) << c.name;
    EXPECT_EQ(dev.errorno, kCaptureErrBuffer) << c.name;
    uvc_video_uninit(&dev);
  }
}

TEST_F(CaptureTest, ABufferNeverReachesTheCallbackLongerThanItsMapping) {
  SimFaults f;
  f.overlong = true;  // the driver claims more bytes than the buffer has
  sim.setFaults("/dev/video0", f);
  fill("/dev/video0", FOURCC_NV12, 1280, 720, 60);
  ASSERT_EQ(uvc_video_init(&dev), 1);
  ASSERT_TRUE(Collector::get().waitFor(2));
  // The object is still open here, so its mapping record is valid. The first buffer's length
  // stands for all of them.
  for (const Delivered& d : Collector::get().frames()) EXPECT_LE(uint32_t(d.length), dev.v4lBuf[0].length);
}

TEST_F(CaptureTest, ObjectlessCallsAreRefused) {
  EXPECT_EQ(uvc_video_init(nullptr), -1);
  EXPECT_EQ(uvc_video_is_running(nullptr), 0);
  EXPECT_EQ(open_input_video_dev(nullptr), -1);
  EXPECT_EQ(init_input_video_dev(nullptr), -1);
  EXPECT_EQ(start_capture_input_video_dev(nullptr), 1);
  EXPECT_EQ(stop_capture_input_video_dev(nullptr), -1);
  EXPECT_EQ(pause_capture_input_video_dev(nullptr, true), -1);
  EXPECT_EQ(read_frame_input_video_dev(nullptr), -1);
  EXPECT_EQ(uninit_input_video_dev(nullptr), -1);
  EXPECT_EQ(close_input_video_dev(nullptr), -1);
  // Returns nothing, so the check is simply that the call comes back.
  uvc_video_uninit(nullptr);
}

// H.264: after a stop and start, nothing is delivered until a buffer that
// begins with the 4-byte start code and an SPS, PPS or IDR NAL unit.
struct GateCase {
  const char* name;
  // Fed one after another following the restart; the test itself adds a closing kP.
  std::vector<Bytes> fed;
  // Compared as whole header bytes, for example 0x67 and not 7. The 0x41 of the closing kP is left
  // out, as the test appends it.
  std::vector<uint8_t> delivered;  // NAL unit types, in order
};

// The low five bits of the header byte give the type: 0x67 is 7 (SPS), 0x68 is 8 (PPS), 0x65 is 5
// (IDR), 0x41 is 1 (other slice) and 0x06 is 6 (SEI). kShortStart carries an SPS header too, but
// behind a start code of three bytes.
const Bytes kP{0, 0, 0, 1, 0x41, 0x9a}, kSps{0, 0, 0, 1, 0x67, 0x42}, kPps{0, 0, 0, 1, 0x68, 0xce},
    kIdr{0, 0, 0, 1, 0x65, 0x88}, kSei{0, 0, 0, 1, 0x06, 0x05}, kShortStart{0, 0, 1, 0x67, 0x42, 0},
    kStartCodeOnly{0, 0, 0, 1};

class KeyFrameGate : public CaptureTest, public testing::WithParamInterface<GateCase> {};

TEST_P(KeyFrameGate, DropsUntilAKeyFrameBegins) {
  fill("/dev/video9", FOURCC_H264, 1920, 1080, 30);
  ASSERT_EQ(uvc_video_init(&dev), 1);
  // Every buffer first holds an IDR header, so a short buffer later leaves
  // "00 00 00 01 65" behind its end.
  for (int i = 0; i < 3; ++i) feed(kIdr);
  // All three must have arrived before the stop, or a late one could land in the list after it is
  // cleared and be mistaken for a frame that passed the gate.
  ASSERT_TRUE(Collector::get().waitFor(3));
  EXPECT_EQ(stop_capture_input_video_dev(&dev), 1);
  EXPECT_EQ(dev.wait_key_frame, 1);
  EXPECT_EQ(start_capture_input_video_dev(&dev), 1);
  Collector::get().clear();
  for (const Bytes& b : GetParam().fed) feed(b);
  feed(kP);  // whatever came before, this one ends each case
  std::vector<uint8_t> want = GetParam().delivered;
  want.push_back(0x41);
  // The count alone proves little, as a frame that slipped through the gate counts as well. Such a
  // frame would stand ahead of the expected ones, so the comparison of the whole list finds it.
  ASSERT_TRUE(Collector::get().waitFor(want.size()));
  std::vector<uint8_t> got;
  // A buffer of four bytes has no header byte and is noted as 0, which matches no expected value.
  for (const Delivered& d : Collector::get().frames()) got.push_back(d.head.size() > 4 ? d.head[4] : 0);
  EXPECT_EQ(got, want);
  EXPECT_EQ(dev.wait_key_frame, 0);
}

// In "Pps" the first kP is dropped, kPps opens the gate, and the second and the closing kP pass:
// 0x68, 0x41, 0x41. "FourByteBuffer" needs the gate to respect the buffer's length, since the
// stale 0x65 behind its end would otherwise look like an IDR.
INSTANTIATE_TEST_SUITE_P(Table, KeyFrameGate,
                         testing::Values(GateCase{"Sps", {kP, kSps}, {0x67}},
                                         GateCase{"Pps", {kP, kPps, kP}, {0x68, 0x41}}, GateCase{"Idr", {kIdr}, {0x65}},
                                         GateCase{"SeiFirst", {kSei, kP, kSps}, {0x67}},
                                         GateCase{"ThreeByteStartCode", {kShortStart, kIdr}, {0x65}},
                                         GateCase{"FourByteBuffer", {kStartCodeOnly, kP, kPps}, {0x68}}),
                         [](const testing::TestParamInfo<GateCase>& i) { return std::string(i.param.name); });

TEST_F(CaptureTest, WithoutAStopEveryBufferIsDeliveredAsItIs) {
  fill("/dev/video9", FOURCC_H264, 1920, 1080, 30);
  ASSERT_EQ(uvc_video_init(&dev), 1);
  // The same kinds of buffer that the gate drops after a stop. No stop came before, so even a
  // leading P slice goes through.
  for (const Bytes& b : {kP, kStartCodeOnly, kSei}) feed(b);
  ASSERT_TRUE(Collector::get().waitFor(3));
  const auto frames = Collector::get().frames();
  EXPECT_EQ(frames[1].length, 4);
  EXPECT_EQ(frames[2].head[4], 0x06);
}

TEST_F(CaptureTest, StoppingARawDeviceSetsNoGate) {
  // The object is never opened here: stop works on its state alone. Compare the H.264 device,
  // where the same call sets wait_key_frame to 1.
  fill("/dev/video0", FOURCC_NV12, 1280, 720, 60);
  EXPECT_EQ(stop_capture_input_video_dev(&dev), 1);
  EXPECT_EQ(dev.wait_key_frame, 0);
  EXPECT_EQ(get_capture_status_input_video_dev(&dev), 0);
}

TEST(KeyFrameStart, NeedsFiveBytes) {
  // With four bytes there is a start code but no header to judge. Five is the smallest length that
  // can succeed, and a null pointer is refused whatever the length.
  EXPECT_FALSE(h264_buffer_starts_key_frame(kStartCodeOnly.data(), 4));
  EXPECT_TRUE(h264_buffer_starts_key_frame(kIdr.data(), 5));
  EXPECT_FALSE(h264_buffer_starts_key_frame(nullptr, 5));
}

}  // namespace
