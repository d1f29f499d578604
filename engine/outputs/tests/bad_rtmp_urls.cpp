/*
 * Runs the pusher with bad destinations and one live nginx URL in the same URL file, and measures
 * the video that the live recording got. The resolver, the server and the bad peers are set up
 * before the pusher starts; then a clip is fed in real time, and the recording is read once the
 * pusher has stopped. A setup that fails returns an error text in place of a measurement.
 */
#include "bad_rtmp_urls.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "media_fixture.h"
#include "nginx_rtmp.h"
#include "peer_process.h"
#include "rtmp_pusher.h"
#include "tcp_proxy.h"

namespace {

constexpr int kRtmpPort = 1935;  // the live server's, as NginxRtmp listens
constexpr int kFirstBadPort = 19390;

template <typename Pred>
bool waitFor(Pred pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the clock, so it is tried at least once even with a wait of 0
  // ms.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

BadDestination::BadDestination() = default;
BadDestination::~BadDestination() = default;

bool BadDestination::start(BadUrl kind, int port, const std::string& peers, const std::string& log_dir) {
  const std::string at = "rtmp://127.0.0.1:" + std::to_string(port);
  const std::string script = peers + "/bad_rtmp_peer.py";
  const std::string log = log_dir + "/bad_peer_" + std::to_string(port) + ".log";
  switch (kind) {
    case BadUrl::Silent:
    case BadUrl::HandshakeThenDeaf:
      peer_ = std::make_unique<PeerProcess>(
          std::vector<std::string>{"python3", script, kind == BadUrl::Silent ? "silent" : "handshake",
                                   std::to_string(port)},
          log);
      url_ = at + "/live/bad";
      break;
    case BadUrl::Refused:
      // No peer is started here: the connect is refused because nothing listens on the port.
      url_ = at + "/live/refused";
      break;
    case BadUrl::Unresolvable:
      peer_ = std::make_unique<PeerProcess>(std::vector<std::string>{"python3", script, "dns"}, log);
      url_ = "rtmp://nowhere-" + std::to_string(port) + ".kova-test.example/live/bad";
      break;
    case BadUrl::StopsReadingMidStream:
      // The proxy leads to the live server, so this URL can stream until stopReading() is called.
      proxy_ = std::make_unique<TcpProxy>(port, kRtmpPort);
      url_ = at + "/live/stalled";
      break;
    case BadUrl::Unusable:
      // Two entries of the URL file: a host of 308 characters, over the limit of 255, and a URL
      // with a port but no host.
      url_ = "rtmp://" + std::string(300, 'h') + ".example/live/long";
      lines_ = url_ + "\nrtmp://:" + std::to_string(port) + "/live/nohost\n";
      return true;
  }
  lines_ = url_ + "\n";
  // Kinds without a peer process have nothing to wait for and count as started.
  return !peer_ || peer_->waitForLog("ready", 10000);
}

void BadDestination::stopReading() {
  if (proxy_) proxy_->stopReading();
}

bool use_private_resolver(const std::string& dir) {
  const std::string conf = dir + "/resolv.conf";
  std::ofstream(conf) << "nameserver 127.0.0.1\n";
  // The order matters: the mounts are made private before the bind, or the replaced resolv.conf
  // could spread to the host's namespace. Threads started later inherit this namespace; nothing
  // undoes it, and without the privilege for it the result is false.
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

ReceivedVideo received_video(const std::string& file) {
  std::istringstream times(
      command_output("ffprobe -v error -select_streams v -show_entries packet=pts_time "
                     "-of csv=p=0 '" +
                     file + "'"));
  ReceivedVideo r;
  double last = -1;
  for (std::string line; std::getline(times, line);) {
    if (line.empty()) continue;
    const double t = std::atof(line.c_str());
    // Times of 0.000, 0.033 and 0.133 give 3 frames and a largest gap of 100 ms; the first packet
    // has no gap before it.
    if (last >= 0) r.max_gap_ms = std::max(r.max_gap_ms, (t - last) * 1000);
    last = t;
    ++r.frames;
  }
  return r;
}

ReceivedVideo stream_beside_bad_urls(const std::vector<BadUrl>& bad, const MediaFixture& clip, int seconds,
                                     const std::string& peers) {
  // A write to a socket the peer has closed must return an error, not end the test process.
  signal(SIGPIPE, SIG_IGN);
  ReceivedVideo failed;
  TempDeviceRoot root;
  if (std::find(bad.begin(), bad.end(), BadUrl::Unresolvable) != bad.end() && !use_private_resolver(root.root())) {
    failed.error = "no private mount namespace for the resolver";
    return failed;
  }
  NginxRtmp server;
  if (!server.running()) {
    failed.error = "nginx did not start";
    return failed;
  }
  std::vector<std::unique_ptr<BadDestination>> destinations;
  std::string lines;
  for (BadUrl kind : bad) {
    destinations.push_back(std::make_unique<BadDestination>());
    // The size already counts the new entry, so the ports run 19391, 19392 and so on, one for each
    // destination.
    if (!destinations.back()->start(kind, kFirstBadPort + int(destinations.size()), peers, root.root())) {
      failed.error = "a bad server did not start";
      return failed;
    }
    lines += destinations.back()->lines();
  }
  const std::string live = server.url("live");
  // The live URL comes last and the pusher keeps the first four distinct lines, so the bad ones
  // may take three at most.
  root.writeFile("/usr/bin/rtmp.ini", lines + live + "\n");
  rtmp_pusher_ctrl_init();
  rtmp_pusher_ctrl_enable(true);
  // Units pushed while no stream is open are dropped, so feeding waits for the connection.
  bool ready = waitFor([&] { return rtmp_pusher_ctrl_rtmp_connect_status(live.c_str()) == 2; }, 8000);
  for (size_t i = 0; ready && i < bad.size(); ++i) {
    const std::string& stalled = destinations[i]->url();
    if (bad[i] == BadUrl::StopsReadingMidStream)
      ready = waitFor([&] { return rtmp_pusher_ctrl_rtmp_connect_status(stalled.c_str()) == 2; }, 8000);
  }
  if (!ready) {
    rtmp_pusher_ctrl_uninit();
    failed.error = "the live URL (or the one to stall) did not connect";
    return failed;
  }
  const auto start = std::chrono::steady_clock::now();
  size_t a = 0;
  for (int n = 0; n < seconds * clip.fps; ++n) {
    // One second of video has gone out by now, so the stall comes in the middle of the stream.
    if (n == clip.fps)
      for (auto& d : destinations) d->stopReading();
    const auto& unit = clip.video_units[size_t(n) % clip.video_units.size()];
    rtmp_pusher_ctrl_push_h26x_data_v2(unit.data(), uint32_t(unit.size()));
    // Sends the AAC frames of 1024 samples at 48 kHz that begin before this video frame ends; at
    // 30 fps the first three turns send 2, 2 and 1.
    for (; a * 1024 * size_t(clip.fps) < size_t(n + 1) * 48000; ++a) {
      const auto& f = clip.aac_frames[a % clip.aac_frames.size()];
      rtmp_pusher_ctrl_push_aac_data_v2(f.data(), uint32_t(f.size()));
    }
    // Each deadline counts from the start, so late wake-ups do not add up.
    std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(n + 1) * 1000000 / clip.fps));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last units reach nginx
  rtmp_pusher_ctrl_uninit();
  return received_video(server.recording("live"));
}
