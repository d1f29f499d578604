// The programme module between the capture and its consumers, with recording
// fakes in place of the encoder, the blitter-free consumers and the output
// format: fan-out order and gating, when encoding is needed, the webcam
// cadence, and what each slot receives when sizes and orientations differ.
#include "programme_video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fourcc.h"

namespace {

constexpr uint32_t MJPG = kv_fourcc('M', 'J', 'P', 'G');

// The fakes below read their answers from the settings here and write what they were called with
// into the records. By default the output format, recorder and encoder are all 1920 x 1080 and no
// consumer is on, so a test sets only what differs.
struct World {
  int out_w = 1920, out_h = 1080;
  bool rtmp = false, recording = false, delayed = false, ndi = false;
  bool host = false;
  int host_w = 0, host_h = 0;
  uint32_t host_fourcc = 0;
  int rec_w = 1920, rec_h = 1080;
  int enc_w = 1920, enc_h = 1080;
  std::vector<std::string> calls;
  // Owned here, so a test can still read what the module wrote after the frame callback has
  // returned.
  std::vector<uint8_t> enc_slot, uvc_slot;
  int enc_pushes = 0, enc_commits = 0;
  std::vector<int> uvc_frames;  // frame numbers that got a gadget slot
  // Advanced by the test loops, not by the fakes: a test that ignores the cadence leaves it at 0.
  int frame_no = 0;
};
World w;

}  // namespace

// Recording fakes of everything the module calls.
void kovavesk_get_output_format(int* width, int* height, float* fps) {
  *width = w.out_w;
  *height = w.out_h;
  if (fps) *fps = 60;
}
bool rtmp_pusher_ctrl_is_enable(void) { return w.rtmp; }
// Records the call whether or not w.rtmp is set, so a test sees a push even when the consumer is
// off. The gate cases rely on this: they expect "rtmp" with nothing on.
void rtmp_pusher_ctrl_push_h26x_data_v2(const uint8_t*, uint32_t) { w.calls.push_back("rtmp"); }
bool kovavesk_is_recording_media_file(void) { return w.recording; }
int kovavesk_record_get_video_width_height_fps(int* width, int* height, int* fps) {
  // When not recording, the outputs stay unwritten and 0 is the only answer.
  if (!w.recording) return 0;
  *width = w.rec_w;
  *height = w.rec_h;
  *fps = 60;
  return 1;
}
int kovavesk_record_media_file_packet_video(const uint8_t*, uint32_t size) {
  w.calls.push_back("recorder");
  return int(size);
}
bool delayed_playback_is_enabled(void) { return w.delayed; }
void delayed_playback_push_video_queue(const unsigned char*, int) { w.calls.push_back("delayed"); }
bool ndi_hx_tx_ctrl_is_enable(void) { return w.ndi; }
void ndi_hx_tx_ctrl_push_video_data(const uint8_t*, uint32_t, uint16_t width, uint16_t height, uint64_t stamp) {
  // Size and stamp go into the text so that one comparison of w.calls checks order and arguments
  // together.
  w.calls.push_back("ndi " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(stamp));
}
bool uvc_gadget_ctrl_is_plugin(void) { return w.host; }
// Answers with the host's size and format even while w.host is false, so that a committed format
// and an attached host can be tested apart.
void uvc_gadget_ctrl_get_video_width_height_fps_format(int* width, int* height, int* fps, uint32_t* fourcc) {
  *width = w.host_w;
  *height = w.host_h;
  *fps = 30;
  *fourcc = w.host_fourcc;
}
void uvc_gadget_ctrl_copy_to_uvc_buffer(unsigned char*, int width, int height, int, uint32_t fourcc) {
  w.calls.push_back("uvc " + std::to_string(width) + "x" + std::to_string(height) +
                    (fourcc == FOURCC_H264 ? " H264" : ""));
}
unsigned char* uvc_gadget_ctrl_copy_to_uvc_buffer_to_fifo_v1_start(unsigned char** out, int size, int, int, uint32_t) {
  w.uvc_frames.push_back(w.frame_no);
  // 0x77 is 119, which is neither black (16), neutral chroma (128) nor white (235) and lies
  // between the 30 and 200 limits of the checks: a sampled byte the module never wrote fails them.
  // The slot has exactly the size asked for, so the tests can check that too.
  w.uvc_slot.assign(size_t(size), 0x77);  // stale bytes
  *out = w.uvc_slot.data();
  return *out;
}
void uvc_gadget_uvc_ctrl_copy_to_uvc_buffer_to_fifo_v1_end(void) {}
int kovavesk_h26x_encoder_get_width(void) { return w.enc_w; }
int kovavesk_h26x_encoder_get_height(void) { return w.enc_h; }
int kovavesk_h26x_encoder_push_start(unsigned char** buffer, int length, int, int, uint32_t) {
  // Counted apart from the commits, so a start without its end shows up as unequal numbers.
  ++w.enc_pushes;
  w.enc_slot.assign(size_t(length), 0x77);  // stale bytes
  *buffer = w.enc_slot.data();
  return 0;
}
void kovavesk_h26x_encoder_push_end(void) { ++w.enc_commits; }

namespace {

class Programme : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the frame below: the callback asks the fakes, and a host or consumer left
    // on by the previous test would take that frame. With everything off it leaves the push counts
    // at 0.
    w = World{};
    kovavesk_csi_video_scratch_init();
    // A frame with no host attached: the webcam cadence starts afresh.
    std::vector<uint8_t> frame(64 * 36 * 3 / 2, 80);
    kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 64, 36, 60});
  }
};

int send_unit(int width, int height) {
  // A start code and the first two bytes of an H.264 key picture (0x65 & 0x1F is type 5). The
  // fakes look at no byte of it; only its format and size matter here.
  unsigned char unit[] = {0, 0, 0, 1, 0x65, 0x88};
  return kovavesk_csi_h26x_packet_callback(unit, sizeof unit, int(FOURCC_H264), width, height);
}

TEST_F(Programme, UnitGoesToEveryConsumerInOrder) {
  w.rtmp = w.recording = w.ndi = true;
  w.host = true;
  w.host_fourcc = FOURCC_H264;
  w.host_w = 1920;
  w.host_h = 1080;
  EXPECT_EQ(send_unit(1920, 1080), 1);
  // "delayed" is expected although w.delayed is off: that flag says a replay is running, and the
  // queue is filled regardless.
  EXPECT_EQ(w.calls,
            (std::vector<std::string>{"rtmp", "uvc 1920x1080 H264", "recorder", "delayed", "ndi 1920x1080 0"}));
}

struct GateCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing and work on the
  // global w.
  void (*setup)();
  int unit_w, unit_h;
  int result;
  std::vector<std::string> calls;
};

class FanOutGate : public Programme, public ::testing::WithParamInterface<GateCase> {};

TEST_P(FanOutGate, ReachesOnlyWhomItShould) {
  // Runs in the test body, after SetUp has replaced w; set any earlier, the values would be lost.
  GetParam().setup();
  EXPECT_EQ(send_unit(GetParam().unit_w, GetParam().unit_h), GetParam().result);
  EXPECT_EQ(w.calls, GetParam().calls);
}

// "rtmp" and "delayed" are the baseline of every accepted unit; the rows then change the
// conditions for the webcam and the recorder. Names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanOutGate,
    ::testing::Values(
        GateCase{"NothingOn", [] {}, 1920, 1080, 1, {"rtmp", "delayed"}},
        GateCase{"WebcamAsksMjpeg",
                 [] { w.host = true, w.host_fourcc = MJPG, w.host_w = 1920, w.host_h = 1080; },
                 1920,
                 1080,
                 1,
                 {"rtmp", "delayed"}},
        GateCase{"WebcamH264AtAnotherSize",
                 [] { w.host = true, w.host_fourcc = FOURCC_H264, w.host_w = 1280, w.host_h = 720; },
                 1920,
                 1080,
                 1,
                 {"rtmp", "delayed"}},
        GateCase{
            "RecordingDuringDelayedReplay", [] { w.recording = w.delayed = true; }, 1920, 1080, 1, {"rtmp", "delayed"}},
        GateCase{"RecordingAtAnotherSize",
                 [] { w.recording = true, w.rec_w = 1280, w.rec_h = 720; },
                 1920,
                 1080,
                 1,
                 {"rtmp", "delayed"}},
        GateCase{"Recording", [] { w.recording = true; }, 1920, 1080, 1, {"rtmp", "recorder", "delayed"}},
        GateCase{"UnitOfAnotherSizeReachesNobody",
                 [] {
                   // Every consumer is on and the host and recorder match the unit's 1280 x 720,
                   // so only the 1920 x 1080 of the output format and encoder can explain the
                   // refusal. Even the two baseline consumers get nothing.
                   w.rtmp = w.recording = w.ndi = true;
                   w.host = true, w.host_fourcc = FOURCC_H264, w.host_w = 1280, w.host_h = 720;
                   w.rec_w = 1280, w.rec_h = 720;
                 },
                 1280,
                 720,
                 -1,
                 {}}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

struct NeedCase {
  const char* name;
  void (*setup)();
  bool needed;
};

class EncodeNeeded : public Programme, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(EncodeNeeded, FollowsTheConsumers) {
  GetParam().setup();
  EXPECT_EQ(kovavesk_csi_encoding_needed(), GetParam().needed);
  // The frame callback pushes exactly when encoding is needed.
  std::vector<uint8_t> frame(1920 * 1080 * 3 / 2, 50);
  // The frame already has the encoder's size and the output format's, so no mismatch can hide a
  // push.
  kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 1920, 1080, 60});
  EXPECT_EQ(w.enc_pushes, GetParam().needed ? 1 : 0);
  EXPECT_EQ(w.enc_commits, GetParam().needed ? 1 : 0);
}

// One consumer is enough. An H.264 host counts only when it is attached and asks for the encoder's
// own size; a YUYV host does not count.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeNeeded,
    ::testing::Values(
        NeedCase{"NoConsumer", [] {}, false}, NeedCase{"Rtmp", [] { w.rtmp = true; }, true},
        NeedCase{"Recording", [] { w.recording = true; }, true},
        NeedCase{"DelayedReplay", [] { w.delayed = true; }, true}, NeedCase{"NdiHx", [] { w.ndi = true; }, true},
        NeedCase{"H264HostAtTheEncoderSize",
                 [] { w.host = true, w.host_fourcc = FOURCC_H264, w.host_w = 1920, w.host_h = 1080; }, true},
        NeedCase{"H264HostAtAnotherSize",
                 [] { w.host = true, w.host_fourcc = FOURCC_H264, w.host_w = 1280, w.host_h = 720; }, false},
        NeedCase{"H264CommittedButNoHostAttached",
                 [] { w.host_fourcc = FOURCC_H264, w.host_w = 1920, w.host_h = 1080; }, false},
        NeedCase{"YuyvHost", [] { w.host = true, w.host_fourcc = FOURCC_YUYV, w.host_w = 1920, w.host_h = 1080; },
                 false}),
    [](const ::testing::TestParamInfo<NeedCase>& info) { return std::string(info.param.name); });

TEST_F(Programme, EncoderSizeOtherThanTheOutputFormatTakesNoFrame) {
  // Makes encoding needed, so that the missing push comes from the size and not from a lack of
  // consumers.
  w.rtmp = true;
  w.out_w = 1280;
  w.out_h = 720;
  std::vector<uint8_t> frame(1920 * 1080 * 3 / 2, 50);
  kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 1920, 1080, 60});
  EXPECT_EQ(w.enc_pushes, 0);
  kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {kv_fourcc('Y', 'U', 'Y', 'V'), 1920, 1080, 60});
  EXPECT_EQ(w.enc_pushes, 0);
}

std::vector<int> webcam_frames(uint32_t fourcc, int frames) {
  std::vector<uint8_t> frame(640 * 360 * 3 / 2, 80);
  w.host = true;
  w.host_fourcc = fourcc;
  w.host_w = 640;
  w.host_h = 360;
  // Numbers the frames from 1 through w.frame_no itself, which the slot fake notes down. Host and
  // programme are both 640 x 360, so neither scaling nor turning plays a part.
  for (w.frame_no = 1; w.frame_no <= frames; ++w.frame_no)
    kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 640, 360, 60});
  return w.uvc_frames;
}

TEST_F(Programme, YuyvHostGetsEveryThirdFrameFromTheSecond) {
  // At 60 frames a second every third frame makes 20 for the host; the MJPEG case below makes 30.
  EXPECT_EQ(webcam_frames(FOURCC_YUYV, 9), (std::vector<int>{2, 5, 8}));
}

TEST_F(Programme, MjpegHostGetsEverySecondFrame) { EXPECT_EQ(webcam_frames(MJPG, 9), (std::vector<int>{2, 4, 6, 8})); }

// Pictures with a marker: white on the left half (landscape) or in the top
// left corner, black elsewhere.
std::vector<uint8_t> marked(int width, int height, int marker_w, int marker_h) {
  // Fills luma and chroma with 128, then overwrites the luma with black and the marker with white,
  // which leaves the chroma neutral. The marker must fit in the picture: a wider one would run
  // into the next row.
  std::vector<uint8_t> p(size_t(width) * height * 3 / 2, 128);
  memset(p.data(), 16, size_t(width) * height);
  for (int y = 0; y < marker_h; ++y) memset(p.data() + size_t(y) * width, 235, size_t(marker_w));
  return p;
}
uint8_t luma(const std::vector<uint8_t>& p, int width, int x, int y) { return p[size_t(y) * width + x]; }

TEST_F(Programme, SmallerProgrammeIsScaledIntoTheEncoderSlot) {
  w.rtmp = true;
  std::vector<uint8_t> frame = marked(1280, 720, 640, 720);
  kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 1280, 720, 60});
  // Stops the test on a wrong size, since the reads below would then go past the slot.
  ASSERT_EQ(w.enc_slot.size(), 1920u * 1080 * 3 / 2);
  // Scaled by 1.5, the white edge moves from column 640 to 960. Columns 480 and 1440 lie in the
  // middle of each half, away from any blending at the edge.
  EXPECT_GT(luma(w.enc_slot, 1920, 480, 540), 200);
  EXPECT_LT(luma(w.enc_slot, 1920, 1440, 540), 30);
  EXPECT_EQ(w.enc_commits, 1);
}

TEST_F(Programme, OppositeOrientationGivesTheEncoderABlackPicture) {
  w.rtmp = true;
  // All white, so black in the slot cannot have come from the frame.
  std::vector<uint8_t> frame = marked(1080, 1920, 1080, 1920);  // all white
  kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 1080, 1920, 60});
  ASSERT_EQ(w.enc_slot.size(), 1920u * 1080 * 3 / 2);
  EXPECT_EQ(luma(w.enc_slot, 1920, 0, 0), 16);
  EXPECT_EQ(luma(w.enc_slot, 1920, 1919, 1079), 16);
  // The first chroma byte, right after the 1920 x 1080 luma bytes: black needs neutral chroma as
  // well.
  EXPECT_EQ(w.enc_slot[1920 * 1080], 128);
  EXPECT_EQ(w.enc_commits, 1);
}

TEST_F(Programme, OppositeOrientationGivesTheYuyvHostABlackPicture) {
  w.host = true;
  w.host_fourcc = FOURCC_YUYV;
  w.host_w = 360;
  w.host_h = 640;
  std::vector<uint8_t> frame = marked(640, 360, 640, 360);
  // Two frames, because the first one after SetUp gets no slot.
  for (w.frame_no = 1; w.frame_no <= 2; ++w.frame_no)
    kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 640, 360, 60});
  ASSERT_EQ(w.uvc_slot.size(), 360u * 640 * 2);
  // YUYV takes two bytes a pixel, luma at the even offsets: byte 0 is the first luma, byte 1
  // chroma, and the last but one the final luma.
  EXPECT_EQ(w.uvc_slot[0], 16);
  EXPECT_EQ(w.uvc_slot[1], 128);
  EXPECT_EQ(w.uvc_slot[w.uvc_slot.size() - 2], 16);
}

TEST_F(Programme, YuyvHostAtTheSameOrientationGetsTheScaledPicture) {
  w.host = true;
  w.host_fourcc = FOURCC_YUYV;
  w.host_w = 320;
  w.host_h = 180;
  std::vector<uint8_t> frame = marked(640, 360, 320, 360);
  for (w.frame_no = 1; w.frame_no <= 2; ++w.frame_no)
    kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 640, 360, 60});
  ASSERT_EQ(w.uvc_slot.size(), 320u * 180 * 2);
  // Row 90, column 40, at two bytes a pixel. Halving puts the white edge at column 160, between
  // the two samples at 40 and 280.
  EXPECT_GT(w.uvc_slot[(90 * 320 + 40) * 2], 200) << "left: white";
  EXPECT_LT(w.uvc_slot[(90 * 320 + 280) * 2], 30) << "right: black";
}

TEST_F(Programme, PortraitMjpegHostGetsTheLandscapeProgrammeTurned) {
  w.host = true;
  w.host_fourcc = MJPG;
  w.host_w = 360;
  w.host_h = 640;
  // A white block in the top left corner of the landscape frame.
  std::vector<uint8_t> frame = marked(640, 360, 100, 60);
  for (w.frame_no = 1; w.frame_no <= 2; ++w.frame_no)
    kovavesk_csi_video_frame_callback(frame.data(), int(frame.size()), {FOURCC_NV12, 640, 360, 60});
  // The slot holds an uncompressed 4:2:0 picture, also for an MJPEG host.
  ASSERT_EQ(w.uvc_slot.size(), 360u * 640 * 3 / 2);
  // Turned by 90 degrees clockwise the block sits in the top right corner.
  EXPECT_GT(luma(w.uvc_slot, 360, 330, 50), 200);
  // The turn takes (x, y) to (359 - y, x), so the 100 x 60 block covers columns 300 to 359 and
  // rows 0 to 99. A picture with its axes merely swapped would be white here, at the top left.
  EXPECT_LT(luma(w.uvc_slot, 360, 30, 50), 30);
  EXPECT_LT(luma(w.uvc_slot, 360, 330, 600), 30);
}

}  // namespace
