// The webcam on the simulated gadget, driven from a host socket: the node
// loop's V4L2 requests, plug handling and rebuilds, and pictures fed the way
// the programme capture and encoder feed them.
#include "uvc_gadget.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/usb/video.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fourcc.h"
#include "kms_sim.h"
#include "uvc_ctrl.h"
#include "uvc_encode.h"
#include "uvc_sim.h"
#include "uvc_video.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV_ALLOCATION_HOOKS 1
#endif
#ifdef KV_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

// MJPEG encoder opens to refuse before the real one is asked (the webcam's
// bridge reaches the codec library through this name).
static std::atomic<int> g_refused_mjpeg_opens{0};

MPP_RET mpp_init(MppCtx ctx, MppCtxType type, MppCodingType coding) {
  using Init = MPP_RET (*)(MppCtx, MppCtxType, MppCodingType);
  static const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "_Z8mpp_initPv10MppCtxType13MppCodingType"));
  if (type == MPP_CTX_ENC && coding == MPP_VIDEO_CodingMJPEG && g_refused_mjpeg_opens > 0) {
    --g_refused_mjpeg_opens;
    return MPP_NOK;
  }
  return real(ctx, type, coding);
}

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');

template <typename F>
bool eventually(F f, std::chrono::milliseconds limit = 10000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return f();
}

struct Message {
  char type = 0;
  Bytes payload;
};

class UvcGadget : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/uvc-gadget-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    root_ = dir;
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    write_file("/sys/class/video4linux/video3/name", "uvc gadget\n");
    write_file("/sys/kernel/config/usb_gadget/rockchip/functions/uvc.gs6/streaming/bInterfaceNumber", "1\n");
    write_file("/dev/dri/card0", "");
    kms_use_port(&kms_);
    uvc_use_port(&sim_);
    ASSERT_TRUE(sim_.listen());
    host_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = root_ + "/dev/uvc_host";
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(0, connect(host_, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  }

  void TearDown() override {
    close(host_);
    uvc_gadget_ctrl_uninit();
    sim_.stopListening();
    uvc_use_port(nullptr);
    kms_use_port(nullptr);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }

  void write_file(const std::string& path, const std::string& text) {
    const std::string full = root_ + path;
    std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str());
    std::ofstream(full) << text;
  }

  void start() {
    uvc_gadget_ctrl_init();
    ASSERT_TRUE(eventually([&] { return sim_.nodeOpen() && sim_.plugBound(); }));
    std::this_thread::sleep_for(50ms);  // the node subscribes and runs
  }

  void send(char type, const Bytes& payload = {}) {
    const uint32_t n = uint32_t(payload.size());
    uint8_t head[5] = {uint8_t(type), uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    ASSERT_EQ(5, write(host_, head, 5));
    if (n) {
      ASSERT_EQ(ssize_t(n), write(host_, payload.data(), n));
    }
  }

  bool read_all(void* data, size_t n, int timeout_ms) {
    auto* p = static_cast<uint8_t*>(data);
    while (n) {
      pollfd pfd{host_, POLLIN, 0};
      if (poll(&pfd, 1, timeout_ms) <= 0) return false;
      const ssize_t r = read(host_, p, n);
      if (r <= 0) return false;
      p += r;
      n -= size_t(r);
    }
    return true;
  }

  // The next message, or type 0 after the time-out.
  Message next(int timeout_ms = 2000) {
    Message m;
    uint8_t head[5];
    if (!read_all(head, 5, timeout_ms)) return m;
    const uint32_t n = uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16 | uint32_t(head[4]) << 24;
    m.payload.resize(n);
    if (n && !read_all(m.payload.data(), n, timeout_ms)) return m;
    m.type = char(head[0]);
    return m;
  }

  // The next 'V' with bytes in it (empty payloads are skipped).
  Message next_picture(int timeout_ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      Message m = next(timeout_ms);
      if (m.type == 'V' && !m.payload.empty()) return m;
      if (m.type == 0) break;
    }
    return {};
  }

  Message request(uint8_t type, uint8_t req, uint16_t value, uint16_t index, uint16_t length) {
    send('S', {type, req, uint8_t(value), uint8_t(value >> 8), uint8_t(index), uint8_t(index >> 8), uint8_t(length),
               uint8_t(length >> 8)});
    return next();
  }

  // SET_CUR of a probe or commit with format and frame index, then its data.
  void negotiate(uint8_t cs, uint8_t format, uint32_t interval) {
    Message answer = request(0x21, UVC_SET_CUR, uint16_t(cs << 8), 1, 34);
    ASSERT_EQ('R', answer.type);
    uvc_streaming_control c{};
    c.bFormatIndex = format;
    c.bFrameIndex = 1;
    c.dwFrameInterval = interval;
    Bytes data(reinterpret_cast<uint8_t*>(&c), reinterpret_cast<uint8_t*>(&c) + sizeof c);
    send('D', data);
    Message accepted = next();
    ASSERT_EQ('R', accepted.type);
    EXPECT_TRUE(accepted.payload.empty());
  }

  void stream(uint8_t format, uint32_t interval) {
    negotiate(UVC_VS_PROBE_CONTROL, format, interval);
    negotiate(UVC_VS_COMMIT_CONTROL, format, interval);
    send('N');
    ASSERT_TRUE(eventually([] { return uvc_gadget_is_streamon(); }));
  }

  // One flat NV12 picture of the committed size into the feeding FIFO, as
  // the programme capture hands it over.
  void feedPicture(int value) {
    unsigned char* slot = nullptr;
    ASSERT_TRUE(eventually([&] {
      slot = uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(nullptr, 1920 * 1080 * 3 / 2, 1920, 1080, FOURCC_NV12);
      return slot != nullptr;
    }));
    memset(slot, value, 1920 * 1080 * 3 / 2);
    uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
  }

  bool logged(const std::string& line) {
    const auto log = sim_.log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  std::string root_;
  KmsSim kms_;
  UvcSim sim_;
  int host_ = -1;
};

TEST_F(UvcGadget, StreamOnSetsBuffersUpAndStreamOffTakesThemDown) {
  start();
  stream(1, 333333);
  const auto log = sim_.log();
  const std::vector<std::string> want = {
      "S_FMT MJPG 1920x1080", "REQBUFS 4", "QBUF 0", "QBUF 1", "QBUF 2", "QBUF 3", "STREAMON"};
  auto at = std::search(log.begin(), log.end(), want.begin(), want.end());
  EXPECT_NE(log.end(), at);
  int w = 0, h = 0, fps = 0;
  uint32_t fcc = 0;
  uvc_gadget_ctrl_get_video_width_height_fps_format(&w, &h, &fps, &fcc);
  EXPECT_EQ(1920, w);
  EXPECT_EQ(1080, h);
  EXPECT_EQ(30, fps);
  EXPECT_EQ(FOURCC_MJPG, fcc);
  EXPECT_EQ(4, sim_.mappedBuffers());

  send('F');
  ASSERT_TRUE(eventually([] { return !uvc_gadget_is_streamon(); }));
  ASSERT_TRUE(eventually([&] { return logged("REQBUFS 0"); }));
  EXPECT_TRUE(logged("STREAMOFF"));
  EXPECT_EQ(0, sim_.mappedBuffers());
  uvc_gadget_ctrl_get_video_width_height_fps_format(&w, &h, &fps, &fcc);
  EXPECT_EQ(0, w + h + fps + int(fcc));
}

// A streaming MJPEG node closes the encoder it opened however it ends.
TEST_F(UvcGadget, StoppingWhileStreamingMjpegClosesTheEncoder) {
  ASSERT_EQ(0, uvc_encode_live_contexts());
  start();
  stream(1, 333333);
  ASSERT_TRUE(eventually([] { return uvc_encode_live_contexts() == 1; }));
  uvc_gadget_ctrl_uninit();
  EXPECT_FALSE(sim_.nodeOpen());
  EXPECT_EQ(0, uvc_encode_live_contexts());
}

TEST_F(UvcGadget, NodeEndingOnAQuietHostClosesTheEncoder) {
  ASSERT_EQ(0, uvc_encode_live_contexts());
  start();
  sim_.holdBuffers(true);
  stream(1, 333333);
  ASSERT_TRUE(eventually([] { return uvc_encode_live_contexts() == 1; }));
  ASSERT_TRUE(eventually([&] { return !sim_.nodeOpen(); }, 2000ms));
  EXPECT_TRUE(eventually([] { return uvc_encode_live_contexts() == 0; }, 1000ms));
}

TEST_F(UvcGadget, StreamOffWithoutStreamOnFreesNothing) {
  start();
  send('F');
  // A request after it is answered, so the event was handled.
  EXPECT_EQ('R', request(0xA1, UVC_GET_INFO, UVC_VS_PROBE_CONTROL << 8, 1, 1).type);
  EXPECT_FALSE(logged("STREAMOFF"));
  EXPECT_FALSE(logged("REQBUFS 0"));
  EXPECT_TRUE(sim_.nodeOpen());
}

TEST_F(UvcGadget, StreamingNodeWithoutEventOrFreeBufferEndsAfter500Ms) {
  start();
  sim_.holdBuffers(true);
  stream(1, 333333);
  EXPECT_TRUE(sim_.nodeOpen());
  ASSERT_TRUE(eventually([&] { return !sim_.nodeOpen(); }, 2000ms));
  EXPECT_TRUE(eventually([] { return !uvc_gadget_is_streamon(); }));
}

TEST_F(UvcGadget, ClassRequestsAreAnsweredAndStalledOverTheNode) {
  start();
  Message len = request(0xA1, UVC_GET_LEN, UVC_VS_PROBE_CONTROL << 8, 1, 2);
  EXPECT_EQ('R', len.type);
  EXPECT_EQ((Bytes{34, 0}), len.payload);
  EXPECT_EQ('T', request(0xA1, UVC_GET_CUR, 3 << 8, 1, 34).type);
  // The host asks for 255 bytes of an extension value: at most 60 come back.
  Message ext = request(0xA1, UVC_GET_MAX, 2 << 8, 6 << 8, 255);
  EXPECT_EQ('R', ext.type);
  EXPECT_EQ(60u, ext.payload.size());
}

TEST_F(UvcGadget, MjpegPicturesCarryARisingCounter) {
  start();
  stream(1, 333333);
  std::vector<uint32_t> counters;
  for (int i = 0; i < 3; ++i) {
    unsigned char* slot = nullptr;
    ASSERT_TRUE(eventually([&] {
      slot = uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(nullptr, 1920 * 1080 * 3 / 2, 1920, 1080, FOURCC_NV12);
      return slot != nullptr;
    }));
    memset(slot, 40 + 30 * i, 1920 * 1080);
    memset(slot + 1920 * 1080, 128, 1920 * 1080 / 2);
    uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end();
    Message m = next_picture();
    ASSERT_EQ('V', m.type);
    const Bytes& p = m.payload;
    ASSERT_GT(p.size(), 40u);
    ASSERT_EQ(0xFF, p[0]);
    ASSERT_EQ(0xD8, p[1]);
    const size_t app2 = 4 + (size_t(p[4]) << 8 | p[5]);
    ASSERT_EQ((Bytes{0xFF, 0xE2, 0x00, 0x06}), Bytes(p.begin() + long(app2), p.begin() + long(app2) + 4));
    uint32_t counter;
    memcpy(&counter, p.data() + app2 + 4, 4);
    counters.push_back(counter);
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), counters);
}

TEST_F(UvcGadget, ALatePictureIsWaitedForWhileTheHostsRequestsAreAnswered) {
  start();
  stream(1, 333333);
  // No picture yet: the host gets nothing, not an empty (on the kernel a
  // stale, whole-length) buffer, and its requests are answered meanwhile.
  EXPECT_EQ(0, next(500).type);
  Message len = request(0xA1, UVC_GET_LEN, UVC_VS_PROBE_CONTROL << 8, 1, 2);
  EXPECT_EQ('R', len.type);
  feedPicture(128);
  Message m = next(3000);
  ASSERT_EQ('V', m.type) << "the next picture, when it comes";
  ASSERT_GT(m.payload.size(), 40u);
  EXPECT_EQ(0xFF, m.payload[0]);
  EXPECT_EQ(0xD8, m.payload[1]);
}

TEST_F(UvcGadget, H264UnitsOfAnotherSizeAreDroppedAndTheStreamStartsAtAParameterSet) {
  start();
  stream(2, 166666);
  Bytes unit = {0, 0, 0, 1, 0x67, 0x42, 0, 0x28};
  uvc_gadget_ctrl_copy_to_uvc_buffer(unit.data(), 1280, 720, int(unit.size()), FOURCC_H264);
  EXPECT_EQ(0u, zark_uvc_frame_counter());
  Bytes slice = {0, 0, 0, 1, 0x41, 0x9a, 1, 2};
  uvc_gadget_ctrl_copy_to_uvc_buffer(slice.data(), 1920, 1080, int(slice.size()), FOURCC_H264);
  EXPECT_EQ(1u, zark_uvc_frame_counter());
  uvc_gadget_ctrl_copy_to_uvc_buffer(unit.data(), 1920, 1080, int(unit.size()), FOURCC_H264);
  Message m = next_picture();
  EXPECT_EQ(unit, m.payload);  // the slice before it never went out
}

TEST_F(UvcGadget, GreetingGoesToTheDriverByteForByte) {
  start();
  ASSERT_TRUE(eventually([&] { return sim_.greeting().size() == 144; }));
  const Bytes g = sim_.greeting();
  const Bytes head = {144, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x01, 0, 0};
  EXPECT_EQ(head, Bytes(g.begin(), g.begin() + 16));
  EXPECT_EQ("hello netlink!!", std::string(g.begin() + 16, g.begin() + 31));
  EXPECT_TRUE(sim_.greetingOk());
}

TEST_F(UvcGadget, UnplugRebuildsOnceAndRestartsTheCounter) {
  start();
  stream(2, 166666);
  Bytes sps = {0, 0, 0, 1, 0x67, 1, 2, 3};
  uvc_gadget_ctrl_copy_to_uvc_buffer(sps.data(), 1920, 1080, int(sps.size()), FOURCC_H264);
  EXPECT_EQ(1u, zark_uvc_frame_counter());

  send('P');
  ASSERT_TRUE(eventually([] { return uvc_gadget_ctrl_is_plugin(); }));
  const uint32_t rebuilds = zark_uvc_rebuild_count();
  std::this_thread::sleep_for(300ms);  // the control thread has seen the plug
  sim_.sendPlugWord(2);                // any word but 1 is an unplug
  ASSERT_TRUE(eventually([] { return !uvc_gadget_ctrl_is_plugin(); }));
  ASSERT_TRUE(eventually([&] { return zark_uvc_rebuild_count() == rebuilds + 1; }));
  EXPECT_EQ(0u, zark_uvc_frame_counter());
  ASSERT_TRUE(eventually([&] { return sim_.nodeOpen(); }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(rebuilds + 1, zark_uvc_rebuild_count());
}

// The encoder thread hands H.264 units over while the device layer is torn
// down and rebuilt under it, as every unplug does: a unit is copied only into
// a staging buffer that is still mapped (a copy into an unmapped one faults).
TEST_F(UvcGadget, H264UnitsRacingRebuildsCopyOnlyIntoAMappedStagingBuffer) {
  start();
  sim_.holdBuffers(true);  // no pictures go to the host, only answers
  // The largest unit taken at 1080p, its pages dropped before each copy so
  // that the copy reads zero pages fault by fault and lasts long enough to
  // meet a teardown.
  const size_t bytes = 1920 * 1080 * 2;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, mapped);
  auto* unit = static_cast<unsigned char*>(mapped);
  madvise(unit, bytes, MADV_NOHUGEPAGE);
  std::atomic<bool> run{true};
  std::thread encoder([&] {
    while (run) {
      madvise(unit, bytes, MADV_DONTNEED);
      uvc_gadget_ctrl_copy_to_uvc_buffer(unit, 1920, 1080, int(bytes), FOURCC_H264);
    }
  });
  struct Join {
    std::atomic<bool>& run;
    std::thread& thread;
    void* mapped;
    size_t bytes;
    ~Join() {
      run = false;
      thread.join();
      munmap(mapped, bytes);
    }
  } join{run, encoder, mapped, bytes};

  const auto end = std::chrono::steady_clock::now() + 3s;
  int rebuilds = 0;
  while (rebuilds < 4 || std::chrono::steady_clock::now() < end) {
    stream(2, 166666);
    if (HasFatalFailure()) break;
    ASSERT_TRUE(eventually([] { return zark_uvc_frame_counter() > 0; })) << "rebuild " << rebuilds;
    zark_uvc_ctrl_device_uninit();
    EXPECT_EQ(0u, zark_uvc_frame_counter());  // no copy lands after the teardown
    zark_uvc_ctrl_device_init();
    ++rebuilds;
    ASSERT_TRUE(eventually([&] { return sim_.nodeOpen(); })) << "rebuild " << rebuilds;
    while (next(100).type != 0) {
    }  // what the last stream sent, so that the next negotiation reads its own answers
  }
}

TEST_F(UvcGadget, UnplugAndPlugWithinOnePeriodRebuildsNothing) {
  start();
  send('P');
  ASSERT_TRUE(eventually([] { return uvc_gadget_ctrl_is_plugin(); }));
  std::this_thread::sleep_for(300ms);
  const uint32_t rebuilds = zark_uvc_rebuild_count();
  send('U');
  send('P');
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(uvc_gadget_ctrl_is_plugin());
  EXPECT_EQ(rebuilds, zark_uvc_rebuild_count());
}

TEST_F(UvcGadget, EmptyPlugMessageEndsThePlugThreadOnly) {
  start();
  ASSERT_TRUE(eventually([] { return zark_uvc_plug_thread_running(); }));
  sim_.sendPlugEmpty();
  ASSERT_TRUE(eventually([] { return !zark_uvc_plug_thread_running(); }));
  // The rest of the webcam goes on.
  EXPECT_EQ('R', request(0xA1, UVC_GET_INFO, UVC_VS_PROBE_CONTROL << 8, 1, 1).type);
}

TEST_F(UvcGadget, FailedGreetingEndsThePlugThreadOnly) {
  sim_.setSendResult(0);
  uvc_gadget_ctrl_init();
  ASSERT_TRUE(eventually([&] { return sim_.nodeOpen(); }));
  ASSERT_TRUE(eventually([] { return !zark_uvc_plug_thread_running(); }));
  EXPECT_TRUE(sim_.nodeOpen());
}

TEST_F(UvcGadget, StopReturnsWhileDiscoveryStillWaitsForANode) {
  std::system(("rm -rf '" + root_ + "/sys/class/video4linux'").c_str());
  uvc_gadget_ctrl_init();
  std::this_thread::sleep_for(300ms);
  const auto begin = std::chrono::steady_clock::now();
  uvc_gadget_ctrl_uninit();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
}

#ifdef KV_ALLOCATION_HOOKS
// The three FIFO slots made while the webcam starts, and whether one of them
// was freed while its node was still open.
std::atomic<bool> g_record_slots{false};
std::atomic<int> g_slots_recorded{0};
std::atomic<const volatile void*> g_slots[3];
std::atomic<UvcSim*> g_watched_sim{nullptr};
std::atomic<int> g_slots_freed{0};
std::atomic<int> g_slots_freed_while_node_open{0};

void on_malloc(const volatile void* p, size_t n) {
  if (!g_record_slots || n != UVC_FRAME_FIFO_SLOT_BYTES) return;
  const int i = g_slots_recorded++;
  if (i < 3) g_slots[i] = p;
}

void on_free(const volatile void* p) {
  UvcSim* sim = g_watched_sim;
  if (!sim || !p) return;
  for (auto& slot : g_slots) {
    if (slot != p) continue;
    slot = nullptr;
    ++g_slots_freed;
    if (sim->nodeOpen()) ++g_slots_freed_while_node_open;
  }
}
#endif

TEST_F(UvcGadget, StopTakesTheNodeDownBeforeFreeingTheFifoSlots) {
#ifndef KV_ALLOCATION_HOOKS
  GTEST_SKIP() << "needs the address sanitizer's allocation hooks";
#else
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  ASSERT_TRUE(hooked);
  g_slots_recorded = 0;
  g_slots_freed = 0;
  g_slots_freed_while_node_open = 0;
  g_record_slots = true;
  start();
  g_record_slots = false;
  ASSERT_EQ(3, g_slots_recorded.load());
  stream(1, 333333);
  feedPicture(90);
  ASSERT_EQ('V', next_picture().type);  // the drain thread is at work

  g_watched_sim = &sim_;
  uvc_gadget_ctrl_uninit();
  g_watched_sim = nullptr;
  EXPECT_EQ(3, g_slots_freed.load());
  EXPECT_EQ(0, g_slots_freed_while_node_open.load());
  EXPECT_FALSE(sim_.nodeOpen());
#endif
}

TEST_F(UvcGadget, StopCountsANodeWhoseThreadNeverStartedAsEnded) {
  constexpr int kNoNode = 9;  // no such node under the root: its thread ends at once
  ASSERT_EQ(0, uvc_video_id_add(kNoNode));
  ASSERT_TRUE(eventually([] { return uvc_get_user_run_state(kNoNode); }));
  uvc_video_join_uvc_pid(kNoNode);
  // The record as a failed thread creation leaves it: never begun, never ended.
  {
    pthread_mutex_lock(uvc_video_list_mutex());
    uvc_video* node = uvc_video_find_locked(kNoNode);
    const bool found = node && !node->thread_started;
    if (found) {
      node->thread_ended = false;
      node->user_run_state = 0;
    }
    pthread_mutex_unlock(uvc_video_list_mutex());
    ASSERT_TRUE(found);
  }
  auto stopped = std::async(std::launch::async, [] { uvc_video_id_exit_all(); });
  const bool returned = stopped.wait_for(2s) == std::future_status::ready;
  if (!returned) uvc_set_user_run_state(true, kNoNode);  // let the waiting teardown go
  stopped.wait();
  EXPECT_TRUE(returned);
  EXPECT_EQ(-1, uvc_video_id_get(0));
}

TEST_F(UvcGadget, FailedMjpegOpenRefusesTheStreamUntilItsNextStart) {
  start();
  const uint32_t opens = uvc_encode_open_count();
  g_refused_mjpeg_opens = 1;
  stream(1, 333333);
  // The count goes up as the open begins, the refusal comes inside it.
  ASSERT_TRUE(eventually([&] { return uvc_encode_open_count() == opens + 1 && g_refused_mjpeg_opens.load() == 0; }));
  for (int i = 0; i < 3; ++i) feedPicture(60);
  // Refused: the pictures are dropped, the webcam goes on streaming, and the
  // bridge is not opened again for each picture.
  EXPECT_EQ(0, next_picture(600).type);
  EXPECT_TRUE(uvc_gadget_is_streamon());
  EXPECT_TRUE(sim_.nodeOpen());
  EXPECT_EQ(opens + 1, uvc_encode_open_count());

  send('F');
  ASSERT_TRUE(eventually([] { return !uvc_gadget_is_streamon(); }));
  while (next(300).type) {
  }  // the empty buffers sent before the stop
  stream(1, 333333);
  ASSERT_TRUE(eventually([&] { return uvc_encode_open_count() == opens + 2; }));
  feedPicture(60);
  Message m = next_picture();
  ASSERT_EQ('V', m.type);
  ASSERT_GT(m.payload.size(), 2u);
  EXPECT_EQ(0xFF, m.payload[0]);
  EXPECT_EQ(0xD8, m.payload[1]);
}

std::string uevent(std::initializer_list<std::string> fields) {
  std::string m;
  for (const std::string& f : fields) m += f + '\0';
  return m;
}

TEST(UvcUevent, FieldsAreMatchedByKeyAndPosition) {
  struct Case {
    std::string message;
    int considered, add, video_id;
  } cases[] = {
      {uevent({"add@/devices/virtual/video4linux/video4", "ACTION=add", "DEVPATH=/devices/x", "SUBSYSTEM=video4linux",
               "MAJOR=81", "DEVNAME=video4"}),
       1, 1, 4},
      {uevent({"remove@/devices/virtual/video4linux/video4", "ACTION=remove", "DEVPATH=/devices/x",
               "SUBSYSTEM=video4linux", "DEVNAME=video4"}),
       1, 0, 4},
      {uevent({"add@/devices/virtual/video4linux/video4", "ACTION=add", "DEVPATH=/devices/x", "SUBSYSTEM=video4linux",
               "DEVNAME=videoX"}),
       1, 1, -1},
      // Fewer than three fields, another subsystem, keys out of place.
      {uevent({"add@/devices/virtual/video4linux/video4/abcdefghijkl", "ACTION=add", "SUBSYSTEM=video4linux"}), 0, 0,
       -1},
      {uevent({"add@/devices/virtual/sound/card0", "ACTION=add", "DEVPATH=/devices/x", "SUBSYSTEM=sound"}), 0, 0, -1},
      {uevent({"add@/devices/virtual/video4linux/video4", "SUBSYSTEM=video4linux", "DEVPATH=/x", "ACTION=add"}), 0, 0,
       -1},
      // A key without its '=' value at the end of an unterminated message.
      {std::string("add@/devices/virtual/video4linux/v\0ACTION=add\0D\0SUBSYSTEM", 57), 0, 0, -1},
  };
  for (const Case& c : cases) {
    UvcUevent ev;
    ASSERT_EQ(0, uvc_uevent_parse(c.message.data(), c.message.size(), &ev)) << c.message;
    EXPECT_EQ(c.considered, ev.considered) << c.message;
    EXPECT_EQ(c.add, ev.add) << c.message;
    EXPECT_EQ(c.video_id, ev.video_id) << c.message;
  }
  UvcUevent ev;
  EXPECT_EQ(-1, uvc_uevent_parse("ACTION=add", 10, &ev));
  EXPECT_EQ(-1, uvc_uevent_parse(std::string(513, 'a').data(), 513, &ev));
}

TEST(UvcFrameFifo, TwoPicturesWaitAtMost) {
  uvc_frame_fifo fifo{};
  ASSERT_EQ(1, video_buf_fifo_init(&fifo));
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(nullptr, video_buf_fifo_push_start(&fifo, 100, 10, 5, FOURCC_YUYV));
    video_buf_fifo_push_end(&fifo);
  }
  EXPECT_EQ(nullptr, video_buf_fifo_push_start(&fifo, 100, 10, 5, FOURCC_YUYV));
  EXPECT_EQ(nullptr, video_buf_fifo_push_start(&fifo, 0, 10, 5, FOURCC_YUYV));
  ASSERT_GE(video_buf_fifo_pop_start(&fifo), 0);
  EXPECT_EQ(100u, video_buf_fifo_get_cur_buf(&fifo)->length);
  video_buf_fifo_pop_end(&fifo);
  EXPECT_NE(nullptr, video_buf_fifo_push_start(&fifo, 100, 10, 5, FOURCC_YUYV));
  video_buf_fifo_push_end(&fifo);
  video_buf_fifo_uninit(&fifo);
}

}  // namespace
