// The NDI HX sender as a receiver on the wire sees it: packet headers, key
// flags, time stamps, audio configuration; its life cycle in every phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "command.h"
#include "ndi/ndi_script.h"
#include "ndi_hx_sender.h"
#include "ndi_testkit.h"
#include "systick_clock.h"

using namespace std::chrono_literals;
using ndi_script::Packet;
using ndi_script::Recorder;

namespace {

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<uint8_t> unit(uint8_t nal, size_t size, uint8_t fill = 0x5A) {
  std::vector<uint8_t> u(size, fill);
  u[0] = u[1] = u[2] = 0;
  u[3] = 1;
  u[4] = nal;
  return u;
}

std::vector<Packet> ofKind(const std::vector<Packet>& all, bool video) {
  std::vector<Packet> out;
  for (const auto& p : all)
    if (p.video == video) out.push_back(p);
  return out;
}

bool pusherThreadAlive() {
  const auto names = thread_names();
  return std::find(names.begin(), names.end(), "ndi_pusher") != names.end();
}

// Run time (ns) and voluntary context switches, summed over the threads
// named "ndi_pusher" (the video thread, the audio thread it starts and the
// runtime's threads it creates with its sender).
struct ThreadCost {
  uint64_t run_ns = 0;
  uint64_t wakeups = 0;
};

ThreadCost pusherThreadsCost() {
  ThreadCost cost;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(e.path() / "comm"), name);
    if (name != "ndi_pusher") continue;
    uint64_t run_ns = 0;
    std::ifstream(e.path() / "schedstat") >> run_ns;
    cost.run_ns += run_ns;
    std::ifstream status(e.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) cost.wakeups += std::stoull(line.substr(24));
  }
  return cost;
}

class NdiSender : public ::testing::Test {
 protected:
  void TearDown() override { ndi_hx_tx_ctrl_uninit(); }
  // Starts the sender and waits until it takes units; the address a finder
  // gives for it.
  std::string start(const char* name, unsigned short w, unsigned short h, float fps, unsigned rate) {
    EXPECT_EQ(ndi_hx_tx_ctrl_init(name, w, h, fps, 0, 2, rate, 1024), 0);
    EXPECT_TRUE(eventually([] { return ndi_hx_tx_ctrl_is_enable(); }));
    const std::string url = find_source_url(name);
    EXPECT_FALSE(url.empty());
    return url;
  }
};

}  // namespace

TEST_F(NdiSender, AReceiverSeesEachUnitAsACompressedPacketWithTheKeyFlagOnlyForParameterSets) {
  const int64_t t0 = steadyMs();
  const std::string url = start("Sender A", 1280, 720, 59.94f, 48000);
  ASSERT_FALSE(url.empty());
  const int64_t ready = steadyMs() - t0;  // the send threads started between t0 and now
  Recorder rec(url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));

  struct Case {
    uint8_t nal;
    uint32_t flags;
  } cases[] = {{0x67, 1}, {0x65, 0}, {0x41, 0}, {0x40, 1}, {0x61, 0}};
  std::vector<std::vector<uint8_t>> units;
  std::vector<int64_t> pushed_at;
  for (const Case& c : cases) {
    units.push_back(unit(c.nal, 1000 + units.size()));
    pushed_at.push_back(steadyMs() - t0);
    ndi_hx_tx_ctrl_push_video_data(units.back().data(), uint32_t(units.back().size()), 1280, 720, 0);
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(rec.waitFor(units.size(), 0, 3000));
  const auto video = ofKind(rec.packets(), true);
  ASSERT_EQ(video.size(), units.size());
  for (size_t i = 0; i < video.size(); ++i) {
    SCOPED_TRACE(i);
    const Packet& p = video[i];
    ASSERT_TRUE(p.compressed);
    EXPECT_EQ(p.header.version, 44u);
    EXPECT_EQ(p.header.fourcc, 0x34363248u);  // "H264"
    EXPECT_EQ(p.fourcc, 0x34363248u);
    EXPECT_EQ(p.header.flags, cases[i].flags);
    EXPECT_EQ(p.header.extra_data_size, 0u);
    EXPECT_TRUE(p.extra.empty());
    EXPECT_EQ(p.data, units[i]);
    const int64_t pts = p.header.pts, dts = p.header.dts;
    EXPECT_EQ(pts, dts);
    EXPECT_EQ(p.timecode, dts);
    // Milliseconds since the video thread made its sender, after init; sent
    // soon after the push.
    EXPECT_GE(pts, pushed_at[i] - ready);
    EXPECT_LE(pts, pushed_at[i] + 150);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 720);
    EXPECT_EQ(p.rate_n, 59);
    EXPECT_EQ(p.rate_d, 1);
  }
  const int64_t gap = int64_t(video[4].header.dts) - int64_t(video[0].header.dts);
  EXPECT_NEAR(double(gap), double(pushed_at[4] - pushed_at[0]), 60.0);  // 100 ms sleeps, maybe stretched
}

TEST_F(NdiSender, AacFramesGoWithTheirConfigurationAndTheRateForcedTo48000) {
  const int64_t t0 = steadyMs();
  const std::string url = start("Sender B", 1920, 1080, 60.0f, 44100);
  ASSERT_FALSE(url.empty());
  const int64_t ready = steadyMs() - t0;  // the send threads started between t0 and now
  Recorder rec(url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));
  // Well after the start, so that a clock started by the first frame
  // would stamp it far below the time since the start.
  std::this_thread::sleep_for(300ms);
  const AacClip& clip = aac_sine_clip();
  std::vector<int64_t> pushed_at;
  for (int i = 0; i < 3; ++i) {
    pushed_at.push_back(steadyMs() - t0);
    ndi_hx_tx_ctrl_push_audio_data(clip.frames[size_t(i)].data(), uint32_t(clip.frames[size_t(i)].size()));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(rec.waitFor(0, 3, 3000));
  const auto audio = ofKind(rec.packets(), false);
  ASSERT_EQ(audio.size(), 3u);
  for (size_t i = 0; i < audio.size(); ++i) {
    SCOPED_TRACE(i);
    const Packet& p = audio[i];
    ASSERT_TRUE(p.compressed);
    EXPECT_EQ(p.header.version, 44u);
    EXPECT_EQ(p.header.fourcc, 255u);
    EXPECT_EQ(p.fourcc, 255u);
    EXPECT_EQ(p.header.flags, 1u);
    EXPECT_EQ(p.header.extra_data_size, 2u);
    EXPECT_EQ(p.extra, (std::vector<uint8_t>{0x11, 0x90}));
    EXPECT_EQ(p.data, clip.frames[i]);
    EXPECT_EQ(p.sample_rate, 48000);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.samples, 1024);
    const int64_t pts = p.header.pts, dts = p.header.dts;
    EXPECT_EQ(pts, dts);
    EXPECT_EQ(p.timecode, pts);
    // Milliseconds since the audio thread started, which the video thread
    // starts once its sender exists: after init, and (the sender being
    // found already) at most a busy machine's while after the start
    // returned; sent soon after the push.
    EXPECT_GE(pts, pushed_at[i] - ready - 100);
    EXPECT_LE(pts, pushed_at[i] + 150);
  }
  // The stamps are as far apart as the pushes were (a loaded machine can
  // stretch the 50 ms sleeps between them).
  EXPECT_NEAR(double(int64_t(audio[2].header.pts) - int64_t(audio[0].header.pts)), double(pushed_at[2] - pushed_at[0]),
              40.0);
}

TEST_F(NdiSender, UnitsPushedWithinAMillisecondGetStrictlyRisingStamps) {
  const std::string url = start("Sender D", 1920, 1080, 60.0f, 48000);
  ASSERT_FALSE(url.empty());
  Recorder rec(url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));
  const AacClip& clip = aac_sine_clip();
  // A key frame first: a receiver takes pictures from one on.
  const auto key = unit(0x67, 2000), other = unit(0x41, 2000);
  for (int i = 0; i < 8; ++i) {
    const auto& u = i == 0 ? key : other;
    ndi_hx_tx_ctrl_push_video_data(u.data(), uint32_t(u.size()), 1920, 1080, 0);
    ndi_hx_tx_ctrl_push_audio_data(clip.frames[0].data(), uint32_t(clip.frames[0].size()));
  }
  ASSERT_TRUE(rec.waitFor(8, 8, 3000));
  for (bool video : {true, false}) {
    SCOPED_TRACE(video ? "video" : "audio");
    const auto packets = ofKind(rec.packets(), video);
    for (size_t i = 1; i < packets.size(); ++i) {
      const int64_t dts = packets[i].header.dts, before = packets[i - 1].header.dts;  // packed fields
      EXPECT_GT(dts, before) << i;
    }
  }
}

TEST_F(NdiSender, ASecondInitIsRefusedAndTheRunningSenderKeepsGoing) {
  const std::string url = start("Sender C", 1920, 1080, 60.0f, 48000);
  ASSERT_FALSE(url.empty());
  Recorder rec(url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));
  EXPECT_EQ(ndi_hx_tx_ctrl_init("Another", 1280, 720, 30.0f, 0, 2, 48000, 1024), 1);
  EXPECT_STREQ(ndi_hx_tx_ctrl_get_name(), "Sender C");
  EXPECT_TRUE(ndi_hx_tx_ctrl_is_enable());
  const auto u = unit(0x67, 300);
  ndi_hx_tx_ctrl_push_video_data(u.data(), uint32_t(u.size()), 1920, 1080, 0);
  ASSERT_TRUE(rec.waitFor(1, 0, 2000));
  EXPECT_EQ(rec.packets().back().width, 1920);
}

TEST_F(NdiSender, UninitStopsTheSenderInAnyPhaseAndTheNextInitStartsAgain) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    // Straight after init the video thread has usually not made its sender yet.
    ASSERT_EQ(ndi_hx_tx_ctrl_init("Cycled", 1920, 1080, 60.0f, 0, 2, 48000, 1024), 0);
    if (i % 2) std::this_thread::sleep_for(20ms);
    ndi_hx_tx_ctrl_uninit();
    EXPECT_FALSE(ndi_hx_tx_ctrl_is_enable());
    EXPECT_FALSE(pusherThreadAlive());
  }
  EXPECT_TRUE(find_source_url("Cycled", 1500).empty()) << "a sender ran on after uninit";
  const auto u = unit(0x67, 100);
  ndi_hx_tx_ctrl_push_video_data(u.data(), uint32_t(u.size()), 1920, 1080, 0);  // ignored, not queued
  ndi_hx_tx_ctrl_uninit();                                                      // a second uninit does nothing
}

TEST_F(NdiSender, PushesRacingUninitNeverReachAGoneQueue) {
  std::atomic<bool> stop{false};
  const auto u = unit(0x41, 4000);
  const AacClip& clip = aac_sine_clip();
  std::thread video([&] {
    while (!stop) ndi_hx_tx_ctrl_push_video_data(u.data(), uint32_t(u.size()), 1920, 1080, 0);
  });
  std::thread audio([&] {
    while (!stop) ndi_hx_tx_ctrl_push_audio_data(clip.frames[0].data(), uint32_t(clip.frames[0].size()));
  });
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(ndi_hx_tx_ctrl_init("Raced", 1920, 1080, 60.0f, 0, 2, 48000, 1024), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 4 * 10));
    ndi_hx_tx_ctrl_uninit();
  }
  stop = true;
  video.join();
  audio.join();
  EXPECT_FALSE(ndi_hx_tx_ctrl_is_enable());
}

TEST_F(NdiSender, AUnitOverTenMebibytesIsDroppedAndThePictureGoesOn) {
  const std::string url = start("Sender D", 1920, 1080, 60.0f, 48000);
  ASSERT_FALSE(url.empty());
  Recorder rec(url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));
  const auto first = unit(0x67, 500, 1);
  const auto huge = unit(0x67, 0xA00000 + 1, 2);
  const auto limit = unit(0x67, 0xA00000, 3);
  const auto after = unit(0x67, 700, 4);
  for (const auto* u : {&first, &huge, &limit, &after})
    ndi_hx_tx_ctrl_push_video_data(u->data(), uint32_t(u->size()), 1920, 1080, 0);
  // Ten MiB crosses the loopback (and the sanitizer's copies) slowly on a
  // loaded machine: a generous limit, met as soon as the three are in.
  ASSERT_TRUE(rec.waitFor(3, 0, 20000));
  std::this_thread::sleep_for(100ms);
  const auto video = ofKind(rec.packets(), true);
  ASSERT_EQ(video.size(), 3u);
  EXPECT_EQ(video[0].data, first);
  EXPECT_EQ(video[1].data.size(), size_t(0xA00000)) << "exactly 10 MiB still fits";
  EXPECT_EQ(video[2].data, after);
  EXPECT_TRUE(ndi_hx_tx_ctrl_is_enable());
}

TEST_F(NdiSender, WithoutANameTheSourceIsNamedAfterTheAddressOfEth0) {
  const CommandResult made = run_command(
      "ip link add eth0 type veth peer name eth0p && ip addr add 192.168.1.20/24 dev eth0 && ip link set eth0 up "
      "2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_EQ(ndi_hx_tx_ctrl_init(nullptr, 1920, 1080, 60.0f, 0, 2, 48000, 1024), 0);
  EXPECT_STREQ(ndi_hx_tx_ctrl_get_name(), "KOVA 192.168.1.20");
  EXPECT_FALSE(find_source_url("KOVA 192.168.1.20").empty());
  run_command("ip link del eth0");
}

TEST_F(NdiSender, WithoutAnAddressTheNameWaitsTenSecondsThenEndsAfterTheSpace) {
  run_command("ip link del eth0 2>/dev/null");
  VirtualClock clock;
  const uint64_t slept_before = clock.sleptUs();
  ASSERT_EQ(ndi_hx_tx_ctrl_init(nullptr, 1920, 1080, 60.0f, 0, 2, 48000, 1024), 0);
  EXPECT_STREQ(ndi_hx_tx_ctrl_get_name(), "KOVA ");
  EXPECT_EQ(clock.sleptUs() - slept_before, 10u * 1000000u) << "ten retries a second apart";
}

TEST_F(NdiSender, AnIdleSenderSleepsUntilAUnitComesAndThenSendsIt) {
  const int64_t t0 = steadyMs();
  const std::string url = start("Sender Idle", 1280, 720, 30.0f, 48000);
  ASSERT_FALSE(url.empty());
  const int64_t ready = steadyMs() - t0;  // the send threads started between t0 and now
  Recorder rec(url);
  ASSERT_TRUE(eventually([&] { return rec.connected(); }));
  std::this_thread::sleep_for(200ms);  // past the start
  const ThreadCost before = pusherThreadsCost();
  std::this_thread::sleep_for(1s);
  const ThreadCost after = pusherThreadsCost();
  // A sender that polled would wake hundreds of times; the NDI runtime's own
  // threads (they carry the name too) wake about once a second to announce.
  EXPECT_LT(after.wakeups - before.wakeups, 100u);
  EXPECT_LT(after.run_ns - before.run_ns, 10000000u);  // under 1 % of a core

  const auto sps = unit(0x67, 600);
  const int64_t pushed_at = steadyMs() - t0;
  ndi_hx_tx_ctrl_push_video_data(sps.data(), uint32_t(sps.size()), 1280, 720, 0);
  const AacClip& clip = aac_sine_clip();
  ndi_hx_tx_ctrl_push_audio_data(clip.frames[0].data(), uint32_t(clip.frames[0].size()));
  ASSERT_TRUE(rec.waitFor(1, 1, 5000));
  const auto video = ofKind(rec.packets(), true);
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].data, sps);
  // Stamped when sent, in milliseconds since the video thread began: the
  // waiting thread took the unit as soon as it came.
  EXPECT_GE(int64_t(video[0].header.pts), pushed_at - ready);
  EXPECT_LE(int64_t(video[0].header.pts), pushed_at + 150);
}
