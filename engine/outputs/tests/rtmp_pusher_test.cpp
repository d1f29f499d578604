// The pusher thread against a real RTMP server (nginx) in a private network
// namespace: what a new stream receives first, the recording it leaves,
// reconnection after the link drops, and a URL file followed on a full "/".
#include "rtmp_pusher.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "avlog.h"
#include "castkit_api.h"
#include "device_root.h"
#include "media_fixture.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "rtmp_packetiser.h"
#include "small_disk.h"
#include "tcp_proxy.h"
#include "thread_wakeups.h"

namespace {

struct Sent {
  std::string url;
  uint8_t type;
  std::vector<uint8_t> head;  // first bytes of the body
  uint32_t timestamp;
  int result;
};

std::mutex g_sent_mutex;
std::vector<Sent> g_sent;

void record(const char* url, uint8_t type, const uint8_t* body, uint32_t size, uint32_t timestamp, int result) {
  std::lock_guard<std::mutex> lock(g_sent_mutex);
  g_sent.push_back(Sent{url, type, std::vector<uint8_t>(body, body + (size < 16 ? size : 16)), timestamp, result});
}

std::vector<Sent> sentTo(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_sent_mutex);
  std::vector<Sent> out;
  for (const Sent& s : g_sent)
    if (s.url == url) out.push_back(s);
  return out;
}

int metadataCount(const std::string& url) {
  int n = 0;
  for (const Sent& s : sentTo(url)) n += s.type == 18 && s.result > 0;
  return n;
}

template <typename Pred>
bool waitFor(Pred pred, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

class RtmpPusher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(enter_private_netns());
    // As the engine's start-up does: a peer that goes away must not kill us.
    signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<NginxRtmp>();
    ASSERT_TRUE(server_->running());
    {
      // Each test starts from nothing sent, also when the tests share a process.
      std::lock_guard<std::mutex> lock(g_sent_mutex);
      g_sent.clear();
    }
    rtmp_pusher_clear_average_bps_val();
    rtmp_pusher_set_packet_observer(record);
    rtmp_pusher_ctrl_init();
  }
  void TearDown() override {
    feed_.reset();
    rtmp_pusher_ctrl_uninit();
    rtmp_pusher_set_packet_observer(nullptr);
  }
  // Feeds the clip at its own pace, from unit `first` on, round and round.
  void startFeeding(size_t first) { feed_ = std::make_unique<PusherFeed>(first); }
  void stopFeeding() { feed_.reset(); }
  TempDeviceRoot root_;
  std::unique_ptr<NginxRtmp> server_;
  std::unique_ptr<PusherFeed> feed_;
};

}  // namespace

TEST_F(RtmpPusher, NewStreamWaitsForAKeyFrameThenGetsHeadersFirst) {
  const std::string url = server_->url("first");
  root_.writeFile("/usr/bin/rtmp.ini", url + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 1; }, 5000));
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()), 2);
  EXPECT_EQ(rtmp_pusher_ctrl_is_connected_rtmp("all"), 1);
  EXPECT_EQ(rtmp_pusher_ctrl_is_connected_rtmp_udisk_url(), 3);

  startFeeding(3);  // mid-GOP: the first units carry no parameter sets
  auto keyFrames = [&] {
    int n = 0;
    for (const Sent& s : sentTo(url)) n += s.type == 9 && s.head[0] == 0x17 && s.head[1] == 0x01;
    return n;
  };
  ASSERT_TRUE(waitFor([&] { return keyFrames() >= 2; }, 8000));
  const std::vector<Sent> sent = sentTo(url);
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0].type, 18) << "metadata first";
  EXPECT_EQ(sent[1].type, 9);
  EXPECT_EQ(sent[1].head[0], 0x17);
  EXPECT_EQ(sent[1].head[1], 0x00) << "AVC sequence header";
  EXPECT_EQ(sent[2].type, 8);
  EXPECT_EQ(sent[2].head[1], 0x00) << "AAC sequence header";
  EXPECT_EQ(sent[3].type, 9);
  EXPECT_EQ(sent[3].head[0], 0x17) << "then a key frame";
  EXPECT_EQ(sent[3].head[1], 0x01);
  for (const Sent& s : sent) EXPECT_GT(s.result, 0);

  // Every later key frame re-sends the parameter sets in the AVC form.
  int headers = 0;
  for (size_t i = 4; i < sent.size(); ++i) headers += sent[i].type == 9 && sent[i].head[1] == 0x00;
  EXPECT_GE(headers, 1);

  stopFeeding();
  rtmp_pusher_ctrl_enable(false);
  // Within one monitor pass everything closes and the table is wiped.
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 0; }, 4000));
  EXPECT_EQ(rtmp_pusher_url_count(), 0);
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()), 0);

  const std::string streams = command_output(
      "ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,"
      "channels -of csv=p=0 '" +
      server_->recording("first") + "'");
  EXPECT_NE(streams.find("h264,320,240"), std::string::npos) << streams;
  EXPECT_NE(streams.find("aac,48000,2"), std::string::npos) << streams;
}

TEST_F(RtmpPusher, AUnitHoldingAnIdrSliceGoesOutAsAKeyFrameWhateverComesFirst) {
  const MediaFixture& m = MediaFixture::get();
  const std::string url = server_->url("aud");
  root_.writeFile("/usr/bin/rtmp.ini", url + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 1; }, 5000));
  ASSERT_TRUE(m.video_key[0]);
  // A key frame whose first NAL unit is an SEI starts the stream as well.
  std::vector<uint8_t> with_sei = {0, 0, 0, 1, 0x06, 0x05, 0x01, 0x00, 0x80};
  with_sei.insert(with_sei.end(), m.video_units[0].begin(), m.video_units[0].end());
  rtmp_pusher_ctrl_push_h26x_data_v2(with_sei.data(), uint32_t(with_sei.size()));
  ASSERT_TRUE(waitFor([&] { return metadataCount(url) == 1; }, 3000));
  // The same key frame behind an access unit delimiter.
  std::vector<uint8_t> unit = {0, 0, 0, 1, 0x09, 0xF0};
  unit.insert(unit.end(), m.video_units[0].begin(), m.video_units[0].end());
  rtmp_pusher_ctrl_push_h26x_data_v2(unit.data(), uint32_t(unit.size()));
  auto delimited = [&] {
    std::vector<Sent> out;
    for (const Sent& s : sentTo(url))
      if (s.type == 9 && s.head.size() > 9 && s.head[1] == 0x01 && (s.head[9] & 0x1F) == 9) out.push_back(s);
    return out;
  };
  ASSERT_TRUE(waitFor([&] { return !delimited().empty(); }, 3000));
  EXPECT_EQ(delimited()[0].head[0], 0x17);
  EXPECT_GT(delimited()[0].result, 0);
}

TEST_F(RtmpPusher, DroppedLinksAreReopenedInOneMonitorPass) {
  TcpProxy proxy_a(19350, 1935), proxy_b(19351, 1935);
  const std::string url_a = "rtmp://127.0.0.1:19350/live/a", url_b = "rtmp://127.0.0.1:19351/live/b";
  root_.writeFile("/usr/bin/rtmp.ini", url_a + "\n" + url_b + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 2; }, 5000));
  startFeeding(0);
  ASSERT_TRUE(waitFor([&] { return metadataCount(url_a) == 1 && metadataCount(url_b) == 1; }, 5000));

  proxy_a.dropAll();
  proxy_b.dropAll();
  const auto dropped = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return proxy_a.accepted() == 2 && proxy_b.accepted() == 2; }, 8000)) << "both reconnect";
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(3000 + 2000));
  ASSERT_TRUE(waitFor([&] { return metadataCount(url_a) == 2 && metadataCount(url_b) == 2; }, 5000))
      << "each new stream starts again with metadata";
  EXPECT_EQ(rtmp_pusher_stream_count(), 2);
}

TEST_F(RtmpPusher, SwitchingOffClosesEveryStreamAndOnAgainOpensOnlyTheFilesUrls) {
  const std::string a = server_->url("a"), b = server_->url("b"), c = server_->url("c");
  root_.writeFile("/usr/bin/rtmp.ini", a + "\n" + b + "\n" + c + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 3; }, 5000));
  EXPECT_EQ(rtmp_pusher_ctrl_is_connected_rtmp_udisk_url(), 0x3F);

  rtmp_pusher_ctrl_enable(false);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 0; }, 4000)) << "within one monitor pass";
  EXPECT_EQ(rtmp_pusher_url_count(), 0);

  root_.writeFile("/usr/bin/rtmp.ini", b + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 1; }, 4000));
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(b.c_str()), 2);
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(a.c_str()), 1);
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(c.c_str()), 1);
  EXPECT_EQ(rtmp_pusher_ctrl_is_connected_rtmp_udisk_url(), 0x3);
}

TEST_F(RtmpPusher, AServerThatWasDownIsRetriedWithoutAFileChange) {
  const std::string url = "rtmp://127.0.0.1:19352/live/late";
  root_.writeFile("/usr/bin/rtmp.ini", url + "\n");
  rtmp_pusher_ctrl_enable(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(rtmp_pusher_stream_count(), 0) << "nothing listens yet";
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()), 1);
  TcpProxy proxy(19352, 1935);  // the server comes up
  EXPECT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 1; }, 4500));
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()), 2);
}

TEST_F(RtmpPusher, AUrlThatFailsIsRetriedAfterAGrowingPauseAndLoggedOnce) {
  // A server that closes every connection at once: each attempt fails.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = loopback_address(19353);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  std::mutex times_mutex;
  std::vector<std::chrono::steady_clock::time_point> attempts;
  std::atomic<bool> serving{true};
  std::thread server([&] {
    while (serving) {
      pollfd pfd{listener, POLLIN, 0};
      if (poll(&pfd, 1, 50) != 1) continue;
      const int client = accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      close(client);
      std::lock_guard<std::mutex> lock(times_mutex);
      attempts.push_back(std::chrono::steady_clock::now());
    }
  });
  auto attemptCount = [&] {
    std::lock_guard<std::mutex> lock(times_mutex);
    return attempts.size();
  };
  root_.writeFile("/tmp/log_file", "0");
  log_gate_monitor_process(nullptr);  // the engine's lines print
  const std::string url = "rtmp://127.0.0.1:19353/live/closing";
  root_.writeFile("/usr/bin/rtmp.ini", url + "\n");
  testing::internal::CaptureStdout();
  rtmp_pusher_ctrl_enable(true);
  const bool retried = waitFor([&] { return attemptCount() == 2; }, 8000);
  // The next pause is twice the first: nothing more for a while.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const std::string out = testing::internal::GetCapturedStdout();
  serving = false;
  server.join();
  close(listener);
  ASSERT_TRUE(retried);
  EXPECT_EQ(attemptCount(), 2u) << "the second pause is longer than the first";
  EXPECT_GE(attempts[1] - attempts[0], std::chrono::milliseconds(2900));
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("start connect url:" + url), 1u) << out;
  EXPECT_EQ(count("cannot be connected"), 1u) << out;
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(url.c_str()), 1);
}

// librtmp takes no port for 0 and for one above 65535 and would connect to
// 1935, where this server listens: such a URL must reach nothing.
TEST_F(RtmpPusher, PortsOutsideOneTo65535AreRefusedBesideAUrlThatStreams) {
  const std::string good = server_->url("good");
  const char* const bad_streams[] = {"zero", "above", "beyond"};
  const std::string bad[] = {"rtmp://127.0.0.1:0/live/zero", "rtmp://127.0.0.1:65536/live/above",
                             "rtmp://127.0.0.1:99999/live/beyond"};
  root_.writeFile("/usr/bin/rtmp.ini", bad[0] + "\n" + bad[1] + "\n" + bad[2] + "\n" + good + "\n");
  testing::internal::CaptureStdout();
  rtmp_pusher_ctrl_enable(true);
  startFeeding(0);
  auto frames = [&] {
    int n = 0;
    for (const Sent& s : sentTo(good)) n += s.type == 9 && s.head[1] == 0x01 && s.result > 0;
    return n;
  };
  const bool streamed = waitFor([&] { return frames() >= 30; }, 10000);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(streamed) << out;
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(good.c_str()), 2);
  EXPECT_EQ(rtmp_pusher_stream_count(), 1);
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i]);
    EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(bad[i].c_str()), 1);
    EXPECT_TRUE(sentTo(bad[i]).empty());
    EXPECT_NE(out.find("url:" + bad[i] + " has no host or port to connect to"), std::string::npos) << out;
    EXPECT_EQ(out.find("connect url:" + bad[i] + " success"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(server_->recording(bad_streams[i]))) << "the server got it";
  }
}

TEST_F(RtmpPusher, UnitsWithoutStreamsAreNotQueued) {
  const MediaFixture& m = MediaFixture::get();
  rtmp_pusher_ctrl_enable(true);
  for (int i = 0; i < 50; ++i) {
    rtmp_pusher_ctrl_push_h26x_data_v2(m.video_units[0].data(), uint32_t(m.video_units[0].size()));
    rtmp_pusher_ctrl_push_aac_data_v2(m.aac_frames[0].data(), uint32_t(m.aac_frames[0].size()));
  }
  EXPECT_EQ(rtmp_pusher_ctrl_is_connected_rtmp("all"), 0);
  EXPECT_EQ(rtmp_pusher_ctrl_get_rtmp_1s_average_Bps(), 0u);
  std::lock_guard<std::mutex> lock(g_sent_mutex);
  EXPECT_TRUE(g_sent.empty());
}

// With a stream open and nothing to send, the pusher's thread sleeps (a look
// every millisecond would wake it hundreds of times in the window), and a
// key frame queued then opens the stream with its headers at once.
TEST_F(RtmpPusher, AnIdlePusherSleepsUntilAUnitIsQueued) {
  const std::string url = server_->url("idle");
  root_.writeFile("/usr/bin/rtmp.ini", url + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 1; }, 5000));
  const long before = voluntarySwitches("rtmp_pusher");
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window observed, not a wait for an event
  EXPECT_LT(voluntarySwitches("rtmp_pusher") - before, 30);
  const std::vector<uint8_t>& key = MediaFixture::get().video_units[0];
  rtmp_pusher_ctrl_push_h26x_data_v2(key.data(), uint32_t(key.size()));
  EXPECT_TRUE(waitFor([&] { return metadataCount(url) == 1; }, 1000));
}

// The upload speed the status bar shows, through the engine's export: up
// while packets go out; 0 within a few seconds of the server going away,
// while the pusher only tries to reconnect; up again once the server is
// back; 0 while pushing is off.
TEST_F(RtmpPusher, TheByteRateFallsToZeroWhileNothingGoesOutAndRisesAgain) {
  using Clock = std::chrono::steady_clock;
  root_.writeFile("/usr/bin/rtmp.ini", server_->url("rate") + "\n");
  rtmp_pusher_ctrl_enable(true);
  ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 1; }, 5000));
  startFeeding(0);
  ASSERT_TRUE(waitFor([] { return castkit_get_rtmp_1s_average_Bps() > 0; }, 10000));
  const int streaming = castkit_get_rtmp_1s_average_Bps();

  server_.reset();
  const auto gone = Clock::now();
  ASSERT_TRUE(waitFor([] { return castkit_get_rtmp_1s_average_Bps() == 0; }, 10000));
  const double to_zero = std::chrono::duration<double>(Clock::now() - gone).count();
  EXPECT_LT(to_zero, 6.0);

  server_ = std::make_unique<NginxRtmp>();
  ASSERT_TRUE(server_->running());
  const auto back = Clock::now();
  // Within the reconnect pauses, and to what the stream sends once a whole window went out again.
  ASSERT_TRUE(waitFor([&] { return castkit_get_rtmp_1s_average_Bps() > streaming / 2; }, 40000));
  const double to_rise = std::chrono::duration<double>(Clock::now() - back).count();
  printf("rate %d (x 1024 B/s) while streaming; 0 %.1f s after the server went; %d %.1f s after it came back\n",
         streaming, to_zero, castkit_get_rtmp_1s_average_Bps(), to_rise);

  rtmp_pusher_ctrl_enable(false);
  EXPECT_EQ(castkit_get_rtmp_1s_average_Bps(), 0);
}

namespace {

// The server holds a stream once its recording carries more than the FLV
// header and the metadata: the stream was published and media arrived.
bool reachedServer(const NginxRtmp& server, const std::string& stream) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(server.recording(stream), ec);
  return !ec && size > 4096;
}

// Streams to the old URLs, rewrites the URL file with the new ones and
// returns how long each new stream took to reach the server (-1: never).
std::vector<double> streamThenRewrite(TempDeviceRoot& root, const NginxRtmp& server,
                                      const std::vector<std::string>& old_streams,
                                      const std::vector<std::string>& new_streams,
                                      const std::function<void()>& startFeeding) {
  using Clock = std::chrono::steady_clock;
  auto file = [&](const std::vector<std::string>& streams) {
    std::string text;
    for (const auto& s : streams) text += server.url(s) + "\n";
    return text;
  };
  root.writeFile("/usr/bin/rtmp.ini", file(old_streams));
  rtmp_pusher_ctrl_enable(true);
  startFeeding();
  EXPECT_TRUE(waitFor(
      [&] {
        for (const auto& s : old_streams)
          if (!reachedServer(server, s)) return false;
        return true;
      },
      8000))
      << "the old URLs stream first";

  root.writeFile("/usr/bin/rtmp.ini", file(new_streams));
  const auto rewritten = Clock::now();
  std::vector<double> took(new_streams.size(), -1);
  waitFor(
      [&] {
        bool all = true;
        for (size_t i = 0; i < new_streams.size(); ++i) {
          if (took[i] < 0 && reachedServer(server, new_streams[i]))
            took[i] = std::chrono::duration<double>(Clock::now() - rewritten).count();
          all &= took[i] >= 0;
        }
        return all;
      },
      10000);
  for (size_t i = 0; i < new_streams.size(); ++i)
    printf("%s reached the server %.2f s after the rewrite\n", server.url(new_streams[i]).c_str(), took[i]);
  return took;
}

}  // namespace

// A rewritten URL file replaces the streams: every new URL reaches the server
// within one monitor period plus the connect, whatever slots the old URLs held.
TEST_F(RtmpPusher, ARewrittenUrlFileStreamsToEveryNewUrl) {
  struct Case {
    std::vector<std::string> old_streams, new_streams;
  };
  const Case cases[] = {{{"a1", "a2", "a3", "a4"}, {"b1", "b2", "b3", "b4"}}, {{"c1", "c2"}, {"d1", "d2", "d3", "d4"}}};
  for (const Case& c : cases) {
    const std::vector<double> took =
        streamThenRewrite(root_, *server_, c.old_streams, c.new_streams, [this] { startFeeding(0); });
    for (size_t i = 0; i < took.size(); ++i) {
      EXPECT_GE(took[i], 0) << c.new_streams[i] << " never reached the server";
      EXPECT_LT(took[i], 3.0 + 2.0) << c.new_streams[i];
    }
    EXPECT_TRUE(waitFor([&] { return rtmp_pusher_stream_count() == int(c.new_streams.size()); }, 3000));
    for (const auto& s : c.new_streams) EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(server_->url(s).c_str()), 2);
    for (const auto& s : c.old_streams) EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(server_->url(s).c_str()), 1);
    // Off again, as between two sessions: the table is wiped.
    stopFeeding();
    rtmp_pusher_ctrl_enable(false);
    ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 0; }, 4000));
  }
}

namespace {

// How often the server took a publish of the stream, from its log.
int publishes(const NginxRtmp& server, const std::string& stream) {
  std::ifstream log(server.dir() + "/logs/error.log");
  const std::string line_part = "publish: name='" + stream + "'";
  int n = 0;
  for (std::string line; std::getline(log, line);) n += line.find(line_part) != std::string::npos;
  return n;
}

}  // namespace

// Every slot held by the old URLs; the new file names one URL twice beside
// four others: the server gets one stream of each distinct URL, and the
// repeat keeps none of them out.
TEST_F(RtmpPusher, AUrlWrittenTwiceStreamsOnceBesideEveryOther) {
  const std::vector<std::string> distinct = {"b1", "b2", "b3", "b4"};
  const std::vector<double> took = streamThenRewrite(root_, *server_, {"a1", "a2", "a3", "a4"},
                                                     {"b1", "b2", "b1", "b3", "b4"}, [this] { startFeeding(0); });
  for (size_t i = 0; i < took.size(); ++i) EXPECT_GE(took[i], 0) << i << " never reached the server";
  EXPECT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 4; }, 3000)) << rtmp_pusher_stream_count();
  EXPECT_EQ(rtmp_pusher_url_count(), 4);
  for (const auto& s : distinct) {
    EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(server_->url(s).c_str()), 2) << s;
    EXPECT_EQ(publishes(*server_, s), 1) << s;
  }
}

// Four streams chosen beside another spelling of one of them (the scheme or
// the host in another case, the server's default port written out, a slash
// at the end): the spelling takes no slot, so the four reach the server, each
// published once, and each reports connected however it is asked for.
TEST_F(RtmpPusher, AnotherSpellingOfAUrlKeepsNoneOfFourStreamsOut) {
  // The first spelling and the other of the server's stream `s` (the server
  // listens on the rtmp default port).
  struct Case {
    const char* name;
    const char* first;
    const char* other;
  };
  const Case cases[] = {
      {"scheme", "rtmp://127.0.0.1:1935/live/", "RTMP://127.0.0.1:1935/live/"},
      {"host", "rtmp://localhost:1935/live/", "rtmp://LocalHost:1935/live/"},
      {"default port", "rtmp://127.0.0.1/live/", "rtmp://127.0.0.1:1935/live/"},
      {"slash", "rtmp://127.0.0.1:1935/live/", "rtmp://127.0.0.1:1935/live/%/"},
  };
  ASSERT_EQ(server_->url(""), "rtmp://127.0.0.1:1935/live/");
  startFeeding(0);
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> streams;
    for (int i = 1; i <= 4; ++i) streams.push_back("r" + std::to_string(round) + "s" + std::to_string(i));
    ++round;
    const std::string first = c.first + streams[0];
    std::string other = c.other;
    const size_t mark = other.find('%');
    other = mark == std::string::npos ? other + streams[0] : other.replace(mark, 1, streams[0]);
    root_.writeFile("/usr/bin/rtmp.ini", first + "\n" + other + "\n" + server_->url(streams[1]) + "\n" +
                                             server_->url(streams[2]) + "\n" + server_->url(streams[3]) + "\n");
    rtmp_pusher_ctrl_enable(true);
    EXPECT_TRUE(waitFor(
        [&] {
          for (const auto& s : streams)
            if (!reachedServer(*server_, s)) return false;
          return true;
        },
        30000))  // a loaded machine may take long; a stream kept out never gets there
        << "four streams reach the server";
    EXPECT_EQ(rtmp_pusher_url_count(), 4);
    EXPECT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 4; }, 3000)) << rtmp_pusher_stream_count();
    for (const auto& s : streams) EXPECT_EQ(publishes(*server_, s), 1) << s;
    EXPECT_EQ(rtmp_pusher_url_slot(0), first) << "the first spelling is kept";
    for (const std::string& asked : {first, other}) {
      EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(asked.c_str()), 2) << asked;
      int state = -1;
      rtmp_pusher_ctrl_get_rtmp_connect_status_v2(asked.c_str(), &state, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr);
      EXPECT_EQ(state, 2) << asked;
    }
    rtmp_pusher_ctrl_enable(false);
    ASSERT_TRUE(waitFor([] { return rtmp_pusher_stream_count() == 0; }, 4000));
  }
}

// "/" full while the URL file changes to one longer than the room left, its
// URLs past what fits: the engine's copy of it cannot be made and stays as
// it was, so the URLs that stream go on streaming (a copy cut where the room
// ended named no URL and closed every stream). Once there is room again,
// the change is taken up.
TEST_F(RtmpPusher, AFullRootKeepsTheUrlsStreamingAcrossAChangeOfTheFile) {
  // A mount namespace holds for the thread that enters it: the pusher's
  // thread starts again from inside it.
  rtmp_pusher_ctrl_uninit();
  ASSERT_TRUE(enter_private_mountns());
  ASSERT_TRUE(mount_small_disk(root_.root(), 256 << 10));
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{root_.root()};
  rtmp_pusher_ctrl_init();
  const std::string old_urls = server_->url("full_a1") + "\n" + server_->url("full_a2") + "\n";
  std::string new_urls;
  for (int line = 0; line < 2100; ++line) new_urls += "#\n";  // too short to count as URLs
  new_urls += server_->url("full_b1") + "\n" + server_->url("full_b2") + "\n";
  root_.writeFile("/usr/bin/rtmp.ini", old_urls);
  rtmp_pusher_ctrl_enable(true);
  startFeeding(0);
  ASSERT_TRUE(waitFor([&] { return reachedServer(*server_, "full_a1") && reachedServer(*server_, "full_a2"); }, 8000));

  // The new file takes the last page left and the one it frees.
  ASSERT_TRUE(fill_disk(root_.root(), 1));
  root_.writeFile("/usr/bin/rtmp.ini", new_urls);
  ASSERT_EQ(root_.readFile("/usr/bin/rtmp.ini"), new_urls);
  std::error_code ec;
  const auto a1 = std::filesystem::file_size(server_->recording("full_a1"), ec);
  const auto a2 = std::filesystem::file_size(server_->recording("full_a2"), ec);
  // Two monitor passes and more.
  std::this_thread::sleep_for(std::chrono::milliseconds(7000));
  const std::string copy = root_.readFile("/rtmp.ini");
  EXPECT_TRUE(copy == old_urls) << "the copy stays whole, not " << copy.size() << " bytes";
  EXPECT_EQ(rtmp_pusher_url_count(), 2);
  EXPECT_EQ(rtmp_pusher_stream_count(), 2);
  for (const char* stream : {"full_a1", "full_a2"})
    EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status(server_->url(stream).c_str()), 2) << stream;
  EXPECT_GT(std::filesystem::file_size(server_->recording("full_a1"), ec), a1 + 4096);
  EXPECT_GT(std::filesystem::file_size(server_->recording("full_a2"), ec), a2 + 4096);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(root_.root())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"filler", "rtmp.ini", "usr"})) << "no cut copy left beside it";

  ASSERT_EQ(unlink((root_.root() + "/filler").c_str()), 0);
  EXPECT_TRUE(waitFor([&] { return reachedServer(*server_, "full_b1") && reachedServer(*server_, "full_b2"); }, 10000));
  EXPECT_TRUE(root_.readFile("/rtmp.ini") == new_urls);
}
