// One live URL (nginx) beside each kind of bad one: a server that never
// answers, a refused port, a name whose resolver never answers, a server that
// answers the handshake and then stops reading, one that stops reading in the
// middle of the stream, and URLs librtmp cannot use. The live URL must keep
// its rate: at least 0.95 of the frames it receives alone, and no gap above
// 200 ms. Every case, the one alone included, runs at the same time in a
// network namespace of its own.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "media_fixture.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "peer_process.h"
#include "rtmp_pusher.h"
#include "tcp_proxy.h"

namespace {

constexpr int kSeconds = 15;
constexpr int kBadPort = 19390;
const std::string kPeer = std::string(PEER_DIR) + "/bad_rtmp_peer.py";

enum class Bad { None, Silent, Refused, Unresolvable, HandshakeThenDeaf, StopsReadingMidStream, Unusable };

struct BadCase {
  const char* name;
  Bad bad;
};

struct Received {
  int frames = 0;
  double max_gap_ms = 0;
};

// Points this process's resolver at a name server on 127.0.0.1 (the silent
// peer), through a private mount of "/etc/resolv.conf".
bool usePrivateResolver(const std::string& dir) {
  const std::string conf = dir + "/resolv.conf";
  std::ofstream(conf) << "nameserver 127.0.0.1\n";
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

template <typename Pred>
bool waitFor(Pred pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The video packets nginx recorded: how many, and the largest step between
// their stamps (the pusher stamps each with the time it sends it).
Received probe(const std::string& file) {
  std::istringstream times(
      command_output("ffprobe -v error -select_streams v -show_entries packet=pts_time "
                     "-of csv=p=0 '" +
                     file + "'"));
  Received r;
  double last = -1;
  for (std::string line; std::getline(times, line);) {
    if (line.empty()) continue;
    const double t = std::atof(line.c_str());
    if (last >= 0) r.max_gap_ms = std::max(r.max_gap_ms, (t - last) * 1000);
    last = t;
    ++r.frames;
  }
  return r;
}

// Streams the clip for kSeconds to the live URL with the bad one(s) in the
// slots before it, and writes what nginx received to `result`.
void runCase(Bad bad, const MediaFixture& clip, const std::string& result) {
  signal(SIGPIPE, SIG_IGN);
  TempDeviceRoot root;
  if (bad == Bad::Unresolvable) ASSERT_TRUE(usePrivateResolver(root.root())) << "no private mount namespace";
  NginxRtmp server;
  ASSERT_TRUE(server.running());
  const std::string live = server.url("live");
  std::unique_ptr<PeerProcess> peer;
  std::unique_ptr<TcpProxy> proxy;
  std::string bad_urls;
  const std::string port = std::to_string(kBadPort);
  switch (bad) {
    case Bad::None:
      break;
    case Bad::Silent:
    case Bad::HandshakeThenDeaf:
      peer = std::make_unique<PeerProcess>(
          std::vector<std::string>{"python3", kPeer, bad == Bad::Silent ? "silent" : "handshake", port},
          root.root() + "/peer.log");
      ASSERT_TRUE(peer->waitForLog("ready", 10000)) << peer->log();
      bad_urls = "rtmp://127.0.0.1:" + port + "/live/bad\n";
      break;
    case Bad::Refused:
      bad_urls = "rtmp://127.0.0.1:" + port + "/live/refused\n";
      break;
    case Bad::Unresolvable:
      peer =
          std::make_unique<PeerProcess>(std::vector<std::string>{"python3", kPeer, "dns"}, root.root() + "/peer.log");
      ASSERT_TRUE(peer->waitForLog("ready", 10000)) << peer->log();
      bad_urls = "rtmp://nowhere.kova-test.example/live/bad\n";
      break;
    case Bad::StopsReadingMidStream:
      proxy = std::make_unique<TcpProxy>(kBadPort, 1935);
      bad_urls = "rtmp://127.0.0.1:" + port + "/live/stalled\n";
      break;
    case Bad::Unusable:
      bad_urls = "rtmp://" + std::string(300, 'h') + ".example/live/long\nrtmp://:1935/live/nohost\n";
      break;
  }
  root.writeFile("/usr/bin/rtmp.ini", bad_urls + live + "\n");
  rtmp_pusher_ctrl_init();
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([&] { return rtmp_pusher_ctrl_rtmp_connect_status(live.c_str()) == 2; }, 8000));
  if (proxy) {
    const std::string stalled = "rtmp://127.0.0.1:" + port + "/live/stalled";
    ASSERT_TRUE(waitFor([&] { return rtmp_pusher_ctrl_rtmp_connect_status(stalled.c_str()) == 2; }, 8000));
  }

  // The clip from its key frame at its own pace, with its sound.
  const auto start = std::chrono::steady_clock::now();
  const int units = kSeconds * clip.fps;
  size_t a = 0;
  for (int n = 0; n < units; ++n) {
    // A second into the stream the stalling server stops reading.
    if (proxy && n == clip.fps) proxy->stopReading();
    const auto& unit = clip.video_units[size_t(n) % clip.video_units.size()];
    rtmp_pusher_ctrl_push_h26x_data_v2(unit.data(), uint32_t(unit.size()));
    for (; a * 1024 * size_t(clip.fps) < size_t(n + 1) * 48000; ++a) {
      const auto& f = clip.aac_frames[a % clip.aac_frames.size()];
      rtmp_pusher_ctrl_push_aac_data_v2(f.data(), uint32_t(f.size()));
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds((n + 1) * 1000 / clip.fps));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last units reach nginx
  rtmp_pusher_ctrl_uninit();
  const Received r = probe(server.recording("live"));
  std::ofstream(result) << r.frames << " " << r.max_gap_ms << "\n";
}

// Starts a case in a child process in its own network namespace.
pid_t startCase(const std::function<void()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!enter_private_netns()) _exit(3);
    body();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return pid;
}

}  // namespace

TEST(RtmpBadUrls, ALiveUrlKeepsItsRateBesideEachKindOfBadOne) {
  const BadCase cases[] = {
      {"alone", Bad::None},
      {"silent", Bad::Silent},
      {"refused", Bad::Refused},
      {"unresolvable", Bad::Unresolvable},
      {"handshake then deaf", Bad::HandshakeThenDeaf},
      {"stops reading mid-stream", Bad::StopsReadingMidStream},
      {"host over 255 characters, no host", Bad::Unusable},
  };
  // A clip of a high enough rate that a server that stops reading fills the
  // socket buffers within seconds.
  static const MediaFixture& clip = *MediaFixture::make(320, 240, 30, 2, 4000);
  char tmpl[] = "/tmp/kv-badurls-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<pid_t> pids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string result = dir + "/" + std::to_string(i);
    pids.push_back(startCase([&, i, result] { runCase(cases[i].bad, clip, result); }));
  }
  std::vector<Received> got(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    int status = 0;
    waitpid(pids[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cases[i].name << ": the case failed";
    std::ifstream(dir + "/" + std::to_string(i)) >> got[i].frames >> got[i].max_gap_ms;
  }
  std::filesystem::remove_all(dir);

  for (size_t i = 0; i < std::size(cases); ++i)
    printf("%-36s %4d frames, largest gap %6.1f ms\n", cases[i].name, got[i].frames, got[i].max_gap_ms);
  const Received& alone = got[0];
  ASSERT_GT(alone.frames, kSeconds * clip.fps * 9 / 10) << "alone";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_GE(got[i].frames, alone.frames * 95 / 100)
        << got[i].frames << " frames beside it, " << alone.frames << " alone";
    EXPECT_LE(got[i].max_gap_ms, 200.0);
  }
}
