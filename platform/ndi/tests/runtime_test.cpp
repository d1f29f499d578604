// The runtime end to end in one process: finders see scripted sources over
// the discovery group, receivers take their media over TCP through the
// frame-sync, PTZ commands reach the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "ndi/ndi_runtime.h"
#include "ndi/ndi_script.h"
#include "ndi_testkit.h"

using namespace std::chrono_literals;
using ndi_script::Source;
using ndi_script::SourceOptions;

namespace {

struct Found {
  std::string name, url;
};

// Copies the names and addresses out of the finder's list, so the result can be kept after the
// finder is gone.
std::vector<Found> findAll(NDIlib_find_instance_t finder) {
  uint32_t n = 0;
  const NDIlib_source_t* list = NDIlib_find_get_current_sources(finder, &n);
  std::vector<Found> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back({list[i].name, list[i].url_address});
  // Sources are listed in the order their announces came: sorted, a test
  // does not depend on which of two sockets was read first.
  std::sort(out.begin(), out.end(), [](const Found& x, const Found& y) { return x.name < y.name; });
  return out;
}

// A receiver with a frame-sync on a source address.
struct Rx {
  NDIlib_recv_instance_t recv = nullptr;
  NDIlib_framesync_instance_t fs = nullptr;
  explicit Rx(const std::string& url, int color_format = NDIlib_recv_color_format_compressed) {
    NDIlib_recv_create_v3_t s{};
    s.color_format = color_format;
    s.bandwidth = NDIlib_recv_bandwidth_highest;
    s.allow_video_fields = true;
    recv = NDIlib_recv_create_v4(&s, "{}");
    // The name matches no source in these tests, so the connection has to be made by the address
    // alone.
    NDIlib_source_t src{"any", url.c_str()};
    NDIlib_recv_connect(recv, &src);
    fs = NDIlib_framesync_create(recv);
  }
  ~Rx() {
    // The frame-sync was created on the receiver, so it goes first.
    NDIlib_framesync_destroy(fs);
    NDIlib_recv_destroy(recv);
  }
  // 100 is the status change frame type, reported here when the connection is up. Passing null for
  // the frames leaves the media to the frame-sync. The call also uses up this status change, so
  // the next one a test captures is a later event.
  bool waitConnected() { return NDIlib_recv_capture_v2(recv, nullptr, nullptr, nullptr, 3000) == 100; }
};

// An Annex-B unit: a four-byte start code, the NAL header byte, then filler. The low five bits of
// the header are the type, so 0x67 is type 7 (a parameter set) and 0x41 is type 1 (a non-key
// slice). The size must be at least 5.
std::vector<uint8_t> unit(uint8_t nal, uint8_t fill, size_t size) {
  std::vector<uint8_t> u(size, fill);
  u[0] = u[1] = u[2] = 0;
  u[3] = 1;
  u[4] = nal;
  return u;
}

}  // namespace

TEST(NdiRuntime, AFinderListsSourcesByNameAndAddressAndForgetsOneThatLeaves) {
  auto a = std::make_unique<Source>("Camera A");
  Source b("Camera B");
  // Kept as a copy because the source is destroyed before the address is compared for the last
  // time.
  const std::string a_url = a->url();
  ASSERT_TRUE(a->ok() && b.ok());
  NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
  ASSERT_NE(finder, nullptr);
  ASSERT_TRUE(NDIlib_find_wait_for_sources(finder, 2000));
  // The wait above can end on the first of the two announces, so the list is polled until both are
  // in it.
  ASSERT_TRUE(eventually([&] { return findAll(finder).size() == 2; }));
  auto found = findAll(finder);
  EXPECT_EQ(found[0].name, "Camera A");
  EXPECT_EQ(found[0].url, a->url());
  EXPECT_EQ(found[1].name, "Camera B");
  EXPECT_EQ(found[1].url, b.url());
  EXPECT_FALSE(NDIlib_find_wait_for_sources(finder, 300)) << "nothing changed since the list was taken";

  uint32_t before_count = 0;
  const NDIlib_source_t* before = NDIlib_find_get_current_sources(finder, &before_count);
  ASSERT_EQ(before_count, 2u);
  // The raw list is in order of arrival, not sorted as findAll gives it. With two rows, 1 - a_row
  // is the other camera's.
  const int a_row = std::string(before[0].name) == "Camera A" ? 0 : 1;
  a.reset();  // says goodbye
  EXPECT_TRUE(NDIlib_find_wait_for_sources(finder, 2000));
  // This takes a newer list from the same finder while `before` is still held, which is what the
  // checks on the earlier list need.
  found = findAll(finder);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Camera B");
  // An earlier list stays readable while the finder lives.
  EXPECT_STREQ(before[a_row].name, "Camera A");
  EXPECT_EQ(before[a_row].url_address, a_url);
  EXPECT_STREQ(before[1 - a_row].name, "Camera B");
  NDIlib_find_destroy(finder);
}

TEST(NdiRuntime, CompressedVideoComesOutInOrderOnceEachThenTheLastRepeatsWithItsTimestamp) {
  Source src("H264 source");
  Rx rx(src.url());
  NDIlib_video_frame_v2_t frame;
  // Taken before any unit is sent, so it shows what an empty frame-sync returns: null data and
  // zero width instead of a wait.
  NDIlib_framesync_capture_video(rx.fs, &frame, NDIlib_frame_format_type_progressive);
  EXPECT_EQ(frame.data, nullptr) << "no frame before the first";
  EXPECT_EQ(frame.width, 0);
  ASSERT_TRUE(rx.waitConnected());

  // The receiver starts at a key frame: the P unit before it is not seen.
  std::vector<std::vector<uint8_t>> units = {unit(0x41, 9, 50), unit(0x67, 1, 300), unit(0x41, 2, 40),
                                             unit(0x41, 3, 70), unit(0x67, 4, 20)};
  // The fifth byte of a unit is its NAL header, so only the two 0x67 units are flagged as key
  // frames. The sizes and fills all differ, so a lost or swapped unit shows in the byte
  // comparison.
  for (size_t i = 0; i < units.size(); ++i)
    src.sendH264(units[i].data(), units[i].size(), 1280, 720, 60, 1, units[i][4] == 0x67);
  std::vector<int64_t> stamps;
  // Starts at 1 because unit 0 comes before the first key frame.
  for (size_t i = 1; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    // The frame-sync repeats its last frame when nothing new has come, so a new one is known by a
    // timestamp unlike the last recorded. Repeats are freed inside the lambda. A fresh frame stays
    // held for the checks below and is freed after them.
    ASSERT_TRUE(eventually([&] {
      NDIlib_framesync_capture_video(rx.fs, &frame, 1);
      const bool fresh = frame.data && (stamps.empty() || frame.timestamp != stamps.back());
      if (!fresh) NDIlib_framesync_free_video(rx.fs, &frame);
      return fresh;
    }));
    EXPECT_EQ(frame.fourcc, uint32_t(NDIlib_FourCC_H264));
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(frame.height, 720);
    EXPECT_EQ(frame.frame_rate_n, 60);
    EXPECT_EQ(frame.frame_rate_d, 1);
    EXPECT_EQ(frame.line_stride, 0);
    EXPECT_EQ(std::vector<uint8_t>(frame.data, frame.data + frame.data_size), units[i]);
    stamps.push_back(frame.timestamp);
    NDIlib_framesync_free_video(rx.fs, &frame);
  }
  for (size_t i = 1; i < stamps.size(); ++i) EXPECT_GT(stamps[i], stamps[i - 1]);
  // Nothing new: the last frame again, same timestamp and bytes.
  NDIlib_framesync_capture_video(rx.fs, &frame, 1);
  EXPECT_EQ(frame.timestamp, stamps.back());
  EXPECT_EQ(std::vector<uint8_t>(frame.data, frame.data + frame.data_size), units.back());
  NDIlib_framesync_free_video(rx.fs, &frame);
}

TEST(NdiRuntime, UncompressedPicturesComeOutNewestFirst) {
  Source src("UYVY source");
  Rx rx(src.url(), NDIlib_recv_color_format_fastest);
  ASSERT_TRUE(rx.waitConnected());
  // UYVY takes two bytes a pixel, so 64 x 16 pixels are 2048 bytes in lines of 128.
  std::vector<uint8_t> pic(64 * 16 * 2);
  for (uint8_t v : {10, 20, 30}) {
    std::fill(pic.begin(), pic.end(), v);
    src.sendUyvy(pic.data(), 64, 16, 30, 1);
  }
  NDIlib_video_frame_v2_t frame;
  // Whether 10 and 20 are ever seen depends on timing, so the test only waits for the last picture
  // sent.
  ASSERT_TRUE(eventually([&] {
    NDIlib_framesync_capture_video(rx.fs, &frame, 1);
    const bool last = frame.data && frame.data[0] == 30;
    NDIlib_framesync_free_video(rx.fs, &frame);
    return last;
  }));
  // No newer picture exists, so this capture must give the last one again, now held long enough to
  // check its layout.
  NDIlib_framesync_capture_video(rx.fs, &frame, 1);
  EXPECT_EQ(frame.fourcc, uint32_t(NDIlib_FourCC_UYVY));
  EXPECT_EQ(frame.line_stride, 128);
  EXPECT_EQ(frame.data_size, 128 * 16);
  EXPECT_EQ(frame.data[0], 30);
  NDIlib_framesync_free_video(rx.fs, &frame);
}

TEST(NdiRuntime, CompressedAacComesOutAsPlanarFloat) {
  const AacClip& clip = aac_sine_clip();
  // The clip holds about 94 frames. More than 40 leaves plenty of sound after the decoder's start.
  ASSERT_GT(clip.frames.size(), 40u);
  NDIlib_send_create_t settings{"AAC source", nullptr, true, true};
  NDIlib_send_instance_t sender = NDIlib_send_create_v2(&settings, "{}");
  ASSERT_NE(sender, nullptr);
  // The receiver needs the sender's address: a finder gives it.
  NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
  std::vector<Found> found;
  // The namespace is private to the process, so the first source found is the sender above.
  ASSERT_TRUE(eventually([&] { return !(found = findAll(finder)).empty(); }));
  Rx rx(found[0].url);
  ASSERT_TRUE(rx.waitConnected());

  NDIlib_audio_frame_v3_t audio;
  NDIlib_framesync_capture_audio_v2(rx.fs, &audio, 48000, 2, 1024);
  EXPECT_EQ(audio.data, nullptr) << "no audio before the first";

  // Travels as extra data with each frame, since the ADTS headers that would describe the stream
  // were stripped from the clip.
  const uint8_t config[2] = {0x11, 0x90};
  for (const auto& f : clip.frames) {
    NDIlib_compressed_packet_t h{};
    h.version = 44;
    h.fourcc = NDIlib_FourCC_AAC;
    h.flags = 1;
    h.data_size = uint32_t(f.size());
    h.extra_data_size = 2;
    // The blocks go in the order header, data, extra, and a null pointer with size 0 ends the
    // list. The sizes must agree with data_size and extra_data_size in the header, or the packet
    // is not sent.
    const uint8_t* blocks[] = {reinterpret_cast<uint8_t*>(&h), f.data(), config, nullptr};
    const int sizes[] = {44, int(f.size()), 2, 0};
    NDIlib_frame_scatter_t scatter{blocks, sizes};
    NDIlib_audio_frame_v3_t frame{};
    frame.sample_rate = 48000;
    frame.channels = 2;
    frame.samples = 1024;
    frame.fourcc = NDIlib_FourCC_AAC;
    NDIlib_send_send_audio_scatter(sender, &frame, &scatter);
  }
  // Skip the decoder's start, then one block must be the 1 kHz sine: 48
  // samples a period, about the same level on both channels.
  std::vector<float> left, right;
  ASSERT_TRUE(eventually([&] {
    NDIlib_framesync_capture_audio_v2(rx.fs, &audio, 48000, 2, 1024);
    bool sound = false;
    if (audio.data && audio.channels == 2) {
      const float* l = reinterpret_cast<float*>(audio.data);
      // The right channel lies channel_stride bytes after the left. The stride is added before the
      // cast, so it is not scaled to floats.
      const float* r = reinterpret_cast<float*>(audio.data + audio.channel_stride);
      // Sound over the whole block: one that straddles the decoder's start
      // holds near-silence, whose noise crosses zero at random.
      float quietest_quarter = 1;
      // A quarter is 256 samples, more than five periods of 48, so each quarter of a steady sine
      // reaches close to its full peak. The smallest of the four peaks is therefore low only if
      // part of the block is still quiet.
      for (int q = 0; q < 4; ++q) {
        float peak = 0;
        for (int i = q * 256; i < (q + 1) * 256; ++i) peak = std::max(peak, std::fabs(l[i]));
        quietest_quarter = std::min(quietest_quarter, peak);
      }
      if (quietest_quarter > 0.05f) {
        left.assign(l, l + 1024);
        right.assign(r, r + 1024);
        sound = true;
      }
    }
    EXPECT_EQ(audio.fourcc, audio.data ? uint32_t(NDIlib_FourCC_FLTp) : 0u);
    NDIlib_framesync_free_audio_v2(rx.fs, &audio);
    return sound;
  }));
  // A sine crosses zero twice a period. 1024 samples hold about 21.3 periods, and the integer sum
  // gives 42. The margin of 3 covers where the block happens to start and noise from coding.
  int crossings = 0;
  for (size_t i = 1; i < left.size(); ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  EXPECT_NEAR(crossings, 1024 * 2 / 48, 3);
  for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], right[i], 0.02f);
  NDIlib_find_destroy(finder);
  NDIlib_send_destroy(sender);
}

TEST(NdiRuntime, PlanarFloatKeepsTheSourcesChannelsAndRunsSilentWhenTooFewSamplesWait) {
  Source src("Mono source");
  Rx rx(src.url());
  ASSERT_TRUE(rx.waitConnected());
  std::vector<float> block(1500);
  // The ramp makes each value tell its position: index i holds (i + 1) / 2048, which a float
  // stores exactly. It starts at 1/2048, so no real sample is 0 and a zero can only be silence.
  for (size_t i = 0; i < block.size(); ++i) block[i] = float(i + 1) / 2048.0f;
  src.sendPlanarAudio(block.data(), 1, 1500, 48000);
  NDIlib_audio_frame_v3_t audio;
  ASSERT_TRUE(eventually([&] {
    NDIlib_framesync_capture_audio_v2(rx.fs, &audio, 48000, 2, 1024);
    const bool got = audio.data != nullptr;
    // Only a miss is freed here. A hit is read below and freed there.
    if (!got) NDIlib_framesync_free_audio_v2(rx.fs, &audio);
    return got;
  }));
  // Two channels were asked for, but the source's single channel is delivered as it is.
  EXPECT_EQ(audio.channels, 1);
  EXPECT_EQ(audio.samples, 1024);
  const float* s = reinterpret_cast<float*>(audio.data);
  EXPECT_FLOAT_EQ(s[0], 1 / 2048.0f);
  EXPECT_FLOAT_EQ(s[1023], 1024 / 2048.0f);
  NDIlib_framesync_free_audio_v2(rx.fs, &audio);
  // 476 wait: silence, and they are kept for later.
  NDIlib_framesync_capture_audio_v2(rx.fs, &audio, 48000, 2, 1024);
  ASSERT_NE(audio.data, nullptr);
  s = reinterpret_cast<float*>(audio.data);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(s[i], 0.0f);
  NDIlib_framesync_free_audio_v2(rx.fs, &audio);
  src.sendPlanarAudio(block.data(), 1, 1500, 48000);
  // Until the second block arrives, captures still return silence, recognised by a first sample of
  // 0. Afterwards 476 + 1500 = 1976 samples wait, enough for a full block.
  ASSERT_TRUE(eventually([&] {
    NDIlib_framesync_capture_audio_v2(rx.fs, &audio, 48000, 2, 1024);
    const bool got = audio.data && reinterpret_cast<float*>(audio.data)[0] != 0.0f;
    if (got) {
      // The first capture took indexes 0 to 1023, so the next sample is index 1024 with the value
      // 1025/2048. Had the silent capture used up the waiting samples, the block would start at
      // 1/2048 instead.
      EXPECT_FLOAT_EQ(reinterpret_cast<float*>(audio.data)[0], 1025 / 2048.0f);
    }
    NDIlib_framesync_free_audio_v2(rx.fs, &audio);
    return got;
  }));
}

TEST(NdiRuntime, PtzCommandsReachASourceThatTakesThemAndOnlySuchASource) {
  Source ptz("PTZ camera", true);
  Source plain("Plain camera", false);
  Rx a(ptz.url(), NDIlib_recv_color_format_default);
  Rx b(plain.url(), NDIlib_recv_color_format_default);
  // Both connections must be up first, because whether PTZ is supported is learned from the
  // source.
  ASSERT_TRUE(a.waitConnected());
  ASSERT_TRUE(b.waitConnected());
  EXPECT_TRUE(NDIlib_recv_ptz_is_supported(a.recv));
  EXPECT_FALSE(NDIlib_recv_ptz_is_supported(b.recv));
  EXPECT_TRUE(NDIlib_recv_ptz_pan_tilt_speed(a.recv, 0.5f, -0.25f));
  EXPECT_TRUE(NDIlib_recv_ptz_pan_tilt(a.recv, 0, 0));
  EXPECT_TRUE(NDIlib_recv_ptz_zoom_speed(a.recv, -0.5f));
  EXPECT_TRUE(NDIlib_recv_ptz_auto_focus(a.recv));
  EXPECT_TRUE(NDIlib_recv_ptz_focus(a.recv, 0.54f));
  // The same command as the line before, refused because this source does not take PTZ. The empty
  // call list at the end shows that it was not delivered either.
  EXPECT_FALSE(NDIlib_recv_ptz_focus(b.recv, 0.54f));
  // The commands travel over the connection, so the source sees them some time after the calls
  // return. Five are accepted, and they are checked in the order they were issued.
  ASSERT_TRUE(eventually([&] { return ptz.ptzCalls().size() == 5; }));
  const auto calls = ptz.ptzCalls();
  using namespace ndi_script;
  EXPECT_EQ(calls[0].kind, uint32_t(kPanTiltSpeed));
  EXPECT_FLOAT_EQ(calls[0].a, 0.5f);
  EXPECT_FLOAT_EQ(calls[0].b, -0.25f);
  EXPECT_EQ(calls[1].kind, uint32_t(kPanTilt));
  EXPECT_EQ(calls[2].kind, uint32_t(kZoomSpeed));
  EXPECT_FLOAT_EQ(calls[2].a, -0.5f);
  EXPECT_EQ(calls[3].kind, uint32_t(kAutoFocus));
  EXPECT_EQ(calls[4].kind, uint32_t(kFocus));
  EXPECT_FLOAT_EQ(calls[4].a, 0.54f);
  EXPECT_TRUE(plain.ptzCalls().empty());
}

TEST(NdiRuntime, APtzOfferThatComesLateIsAStatusChange) {
  SourceOptions o;
  o.name = "Slow PTZ camera";
  o.ptz = true;
  // The delay keeps the offer out of the first status change, so that one reports the connection
  // alone.
  o.ptz_delay_ms = 400;
  Source src(o);
  Rx rx(src.url(), NDIlib_recv_color_format_default);
  ASSERT_TRUE(rx.waitConnected());
  EXPECT_FALSE(NDIlib_recv_ptz_is_supported(rx.recv));
  // The connection's status change was used up by waitConnected, so this one must come from the
  // late offer.
  EXPECT_EQ(NDIlib_recv_capture_v2(rx.recv, nullptr, nullptr, nullptr, 2000), NDIlib_frame_type_status_change);
  EXPECT_TRUE(NDIlib_recv_ptz_is_supported(rx.recv));
}

TEST(NdiRuntime, APacketWhoseHeaderDoesNotMatchItsBlocksIsNotSent) {
  NDIlib_send_create_t settings{"Strict", nullptr, true, true};
  NDIlib_send_instance_t sender = NDIlib_send_create_v2(&settings, nullptr);
  NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
  std::vector<Found> found;
  ASSERT_TRUE(eventually([&] { return !(found = findAll(finder)).empty(); }));
  // Connected before anything is sent, so a packet that should have been held back would be
  // recorded too.
  ndi_script::Recorder rec(found[0].url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));
  const std::vector<uint8_t> data = unit(0x67, 5, 64);
  // Each bad case has one fault: a version other than 44, a size of 65 for 64 bytes of data, or a
  // header block of 30 bytes where 44 are needed. The good case comes last, so once it has arrived
  // the bad ones have had their turn.
  struct Case {
    const char* what;
    uint32_t version, data_size;
    int first_block;
  } cases[] = {{"version 40", 40, 64, 44},
               {"data size too big", 44, 65, 44},
               {"short header block", 44, 64, 30},
               {"good", 44, 64, 44}};
  for (const Case& c : cases) {
    NDIlib_compressed_packet_t h{};
    h.version = c.version;
    h.fourcc = NDIlib_FourCC_H264;
    h.flags = 1;
    h.data_size = c.data_size;
    const uint8_t* blocks[] = {reinterpret_cast<uint8_t*>(&h), data.data(), nullptr};
    const int sizes[] = {c.first_block, int(data.size()), 0};
    NDIlib_frame_scatter_t scatter{blocks, sizes};
    NDIlib_video_frame_v2_t frame{};
    frame.fourcc = NDIlib_FourCC_H264;
    frame.width = 16;
    frame.height = 16;
    frame.timecode = c.data_size;
    NDIlib_send_send_video_scatter_async(sender, &frame, &scatter);
  }
  ASSERT_TRUE(rec.waitFor(1, 0, 2000));
  // Gives a packet that should not have been sent time to show up before they are counted.
  std::this_thread::sleep_for(100ms);
  const auto packets = rec.packets();
  ASSERT_EQ(packets.size(), 1u) << "only the good packet";
  EXPECT_EQ(packets[0].data, data);
  NDIlib_find_destroy(finder);
  NDIlib_send_destroy(sender);
}

TEST(NdiRuntime, AReceiverThatLosesItsSourceReportsIt) {
  auto src = std::make_unique<Source>("Flaky");
  const std::string url = src->url();
  Rx rx(url);
  ASSERT_TRUE(rx.waitConnected());
  src.reset();
  // This is the loss itself, since waitConnected already took the status change of the connection.
  EXPECT_EQ(NDIlib_recv_capture_v2(rx.recv, nullptr, nullptr, nullptr, 2000), NDIlib_frame_type_status_change);
  EXPECT_FALSE(NDIlib_recv_ptz_is_supported(rx.recv));
  // The loss is reported once. With the source gone, a further capture runs into its timeout.
  EXPECT_EQ(NDIlib_recv_capture_v2(rx.recv, nullptr, nullptr, nullptr, 300), NDIlib_frame_type_none);
}
