// The encoder bridge and a node's picture buffers: APP2 insertion, the H.264
// start, refusals and reopens, and the fill step's answers.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include "fourcc.h"
#include "uvc_buffer.h"
#include "uvc_device.h"
#include "uvc_encode.h"
#include "uvc_video.h"

namespace {

constexpr int kNode = 7;  // no such node under the test's root: its thread ends at once
// How long a fill is watched for not returning while no picture is ready.
constexpr auto kNoPictureYet = std::chrono::milliseconds(150);

// A node record without gadget (its loop ends), with picture buffers for a
// committed size and format and the bridge open for it.
struct Bridge {
  uvc_device dev{};
  std::vector<uint8_t> v4l2_mem;
  Bridge(uint32_t width, uint32_t height, uint32_t fcc) : v4l2_mem(width * height * 2, 0xEE) {
    setenv("DEVICE_ROOT", "/nonexistent/uvc-bridge-test", 1);
    EXPECT_EQ(0, uvc_video_id_add(kNode));
    while (!uvc_get_user_run_state(kNode)) sched_yield();  // the thread has ended
    uvc_set_user_resolution(width, height, kNode);
    uvc_set_user_fcc(fcc, kNode);
    EXPECT_EQ(0, uvc_buffer_init(kNode));
    EXPECT_EQ(0, uvc_control_init(int(width), int(height), fcc));
    dev.id = kNode;
    static uvc_mapped_buffer mem;
    mem.start = v4l2_mem.data();
    mem.length = uint32_t(v4l2_mem.size());
    dev.mem = &mem;
    dev.mem_count = 1;
  }
  ~Bridge() {
    uvc_control_exit();
    uvc_video_id_exit_all();
  }
  // One fill of the V4L2 buffer; its used bytes.
  uint32_t fill() {
    v4l2_buffer b{};
    b.index = 0;
    b.bytesused = 12345;
    uvc_user_fill_buffer(&dev, &b, kNode);
    return b.bytesused;
  }
  // A fill on another thread, for a node that waits for its next picture.
  std::future<uint32_t> fillLater() {
    return std::async(std::launch::async, [this] { return fill(); });
  }
};

std::vector<uint8_t> tiny_jpeg() {
  // SOI, an APP0 segment of length 16, then the rest of a picture.
  std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
  for (int i = 0; i < 14; ++i) j.push_back(uint8_t(i));
  for (uint8_t b : {0xFF, 0xDB, 0x00, 0x03, 0x42, 0xFF, 0xD9}) j.push_back(b);
  return j;
}

TEST(UvcBridge, FrameCounterGoesInOneApp2SegmentAfterTheFirstSegment) {
  const std::vector<uint8_t> jpeg = tiny_jpeg();
  const uint32_t counter = 1;
  std::vector<uint8_t> out(uvc_mjpeg_with_extra_bytes(jpeg.data(), uint32_t(jpeg.size()), 4));
  ASSERT_EQ(jpeg.size() + 8, out.size());
  ASSERT_EQ(out.size(), uvc_mjpeg_insert_extra(out.data(), jpeg.data(), uint32_t(jpeg.size()), &counter, 4));
  EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.begin() + 20, out.begin()));
  const std::vector<uint8_t> app2 = {0xFF, 0xE2, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(app2, std::vector<uint8_t>(out.begin() + 20, out.begin() + 28));
  EXPECT_TRUE(std::equal(jpeg.begin() + 20, jpeg.end(), out.begin() + 28));
}

TEST(UvcBridge, LargeExtraDataIsSplitInto65533BytePieces) {
  const std::vector<uint8_t> jpeg = tiny_jpeg();
  for (uint32_t extra_len : {65533u, 65534u}) {
    std::vector<uint8_t> extra(extra_len);
    for (size_t i = 0; i < extra.size(); ++i) extra[i] = uint8_t(i * 7);
    const uint32_t pieces = extra_len == 65533 ? 1 : 2;
    std::vector<uint8_t> out(uvc_mjpeg_with_extra_bytes(jpeg.data(), uint32_t(jpeg.size()), extra_len));
    ASSERT_EQ(jpeg.size() + extra_len + 4 * pieces, out.size());
    uvc_mjpeg_insert_extra(out.data(), jpeg.data(), uint32_t(jpeg.size()), extra.data(), extra_len);
    // The first segment: FF E2, length 65535.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xE2, 0xFF, 0xFF}), std::vector<uint8_t>(out.begin() + 20, out.begin() + 24));
    EXPECT_EQ(0, memcmp(out.data() + 24, extra.data(), 65533));
    if (pieces == 2) {  // the rest: one byte, length 3
      const size_t at = 24 + 65533;
      EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xE2, 0x00, 0x03, extra[65533]}),
                std::vector<uint8_t>(out.begin() + long(at), out.begin() + long(at) + 5));
    }
    EXPECT_TRUE(std::equal(jpeg.begin() + 20, jpeg.end(), out.end() - 7));
  }
}

TEST(UvcBridge, PictureWithoutFirstSegmentGetsNoExtraData) {
  const uint8_t broken[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1, 2};  // segment longer than the picture
  EXPECT_EQ(0u, uvc_mjpeg_with_extra_bytes(broken, sizeof broken, 4));
  const uint8_t not_jpeg[] = {0, 0, 0, 1, 0x67, 1, 2, 3};
  EXPECT_EQ(0u, uvc_mjpeg_with_extra_bytes(not_jpeg, sizeof not_jpeg, 4));
}

TEST(UvcBridge, H264WaitsForAParameterSetOrIdrPicture) {
  Bridge b(16, 8, FOURCC_H264);
  std::vector<uint8_t> slice = {0, 0, 0, 1, 0x41, 9, 9};
  std::vector<uint8_t> short_code = {0, 0, 1, 0x67, 9, 9};
  std::vector<uint8_t> sps = {0, 0, 0, 1, 0x67, 1, 2, 3};
  uvc_read_camera_buffer(slice.data(), -1, uint32_t(slice.size()), nullptr, 0);
  uvc_read_camera_buffer(short_code.data(), -1, uint32_t(short_code.size()), nullptr, 0);
  std::future<uint32_t> first = b.fillLater();
  EXPECT_EQ(first.wait_for(kNoPictureYet), std::future_status::timeout) << "nothing to send yet: the node waits";
  uvc_read_camera_buffer(sps.data(), -1, uint32_t(sps.size()), nullptr, 0);
  ASSERT_EQ(sps.size(), first.get());
  EXPECT_EQ(0, memcmp(b.v4l2_mem.data(), sps.data(), sps.size()));
  // Once started, any unit goes through.
  uvc_read_camera_buffer(slice.data(), -1, uint32_t(slice.size()), nullptr, 0);
  EXPECT_EQ(slice.size(), b.fill());
}

TEST(UvcBridge, ReopensOnceAfterThe501stSuccessfulPicture) {
  Bridge b(16, 8, FOURCC_YUYV);
  std::vector<uint8_t> picture(16 * 8 * 2, 0x55);
  const uint32_t opens = uvc_encode_open_count();
  for (int i = 0; i < 500; ++i) {
    uvc_read_camera_buffer(picture.data(), -1, uint32_t(picture.size()), nullptr, 0);
    ASSERT_EQ(picture.size(), b.fill());
  }
  EXPECT_EQ(opens, uvc_encode_open_count());
  uvc_read_camera_buffer(picture.data(), -1, uint32_t(picture.size()), nullptr, 0);  // the 501st
  EXPECT_EQ(opens + 1, uvc_encode_open_count());
  b.fill();
  uvc_read_camera_buffer(picture.data(), -1, uint32_t(picture.size()), nullptr, 0);  // the 502nd
  EXPECT_EQ(opens + 1, uvc_encode_open_count());
  EXPECT_EQ(502u, uvc_encode_handover_count());
}

TEST(UvcBridge, FullFreeListRefusesThePictureAndReopens) {
  Bridge b(16, 8, FOURCC_YUYV);
  std::vector<uint8_t> picture(16 * 8 * 2);
  const uint32_t opens = uvc_encode_open_count();
  for (uint8_t i = 0; i < 4; ++i) {
    memset(picture.data(), i + 1, picture.size());
    uvc_read_camera_buffer(picture.data(), -1, uint32_t(picture.size()), nullptr, 0);
  }
  EXPECT_EQ(opens + 1, uvc_encode_open_count());
  EXPECT_EQ(3u, uvc_encode_handover_count());
  // The three that fitted come out in order; the fourth was dropped.
  for (uint8_t i = 0; i < 3; ++i) {
    ASSERT_EQ(picture.size(), b.fill());
    EXPECT_EQ(i + 1, b.v4l2_mem[0]);
  }
  // None left: the node waits, and a node that stops meanwhile gives its
  // buffer back as it was (a picture was sent before).
  std::future<uint32_t> next = b.fillLater();
  EXPECT_EQ(next.wait_for(kNoPictureYet), std::future_status::timeout);
  uvc_set_user_run_state(false, kNode);
  EXPECT_EQ(12345u, next.get());
  EXPECT_EQ(3, b.v4l2_mem[0]);
}

TEST(UvcBridge, OversizedPictureIsRefusedWithoutReopen) {
  Bridge b(16, 8, FOURCC_YUYV);
  std::vector<uint8_t> picture(16 * 8 * 2 + 1);
  const uint32_t opens = uvc_encode_open_count();
  uvc_read_camera_buffer(picture.data(), -1, uint32_t(picture.size()), nullptr, 0);
  EXPECT_EQ(opens, uvc_encode_open_count());
  EXPECT_EQ(0u, uvc_encode_handover_count());
}

TEST(UvcBridge, StoppedNodeWithoutPictureSendsItsBufferZeroed) {
  Bridge b(16, 8, FOURCC_YUYV);
  uvc_set_user_run_state(false, kNode);
  EXPECT_EQ(b.v4l2_mem.size(), b.fill());
  EXPECT_EQ(std::vector<uint8_t>(b.v4l2_mem.size(), 0), b.v4l2_mem);
}

TEST(UvcBridge, ALatePictureIsWaitedForNeverReplacedByAnEmptyBuffer) {
  Bridge b(16, 8, FOURCC_YUYV);
  std::future<uint32_t> pending = b.fillLater();
  EXPECT_EQ(pending.wait_for(kNoPictureYet), std::future_status::timeout);
  EXPECT_EQ(0xEE, b.v4l2_mem[0]) << "untouched while it waits";
  std::vector<uint8_t> picture(16 * 8 * 2, 0x31);
  uvc_read_camera_buffer(picture.data(), -1, uint32_t(picture.size()), nullptr, 0);
  EXPECT_EQ(picture.size(), pending.get());
  EXPECT_EQ(0x31, b.v4l2_mem[0]);
}

TEST(UvcBridge, MjpegPictureFromTheDmaBufCarriesTheCounter) {
  constexpr int w = 64, h = 32;
  Bridge b(w, h, kv_fourcc('M', 'J', 'P', 'G'));
  // The picture in a memfd, as the staging buffer is.
  const int fd = memfd_create("staging", 0);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> nv12(w * h * 3 / 2, 128);
  ASSERT_EQ(ssize_t(nv12.size()), write(fd, nv12.data(), nv12.size()));
  const uint32_t counter = 1;
  uvc_read_camera_buffer(nullptr, fd, uint32_t(nv12.size()), const_cast<uint32_t*>(&counter), 4);
  const uint32_t used = b.fill();
  ASSERT_GT(used, 30u);
  const uint8_t* p = b.v4l2_mem.data();
  EXPECT_EQ(0xFF, p[0]);
  EXPECT_EQ(0xD8, p[1]);
  const size_t app2 = 4 + (size_t(p[4]) << 8 | p[5]);
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xE2, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00}),
            std::vector<uint8_t>(p + app2, p + app2 + 8));
  EXPECT_EQ(0xD9, p[used - 1]);
  close(fd);
}

}  // namespace
