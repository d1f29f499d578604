// The packetiser against a real RTMP server (nginx), in a private network
// namespace so the fixed port never collides with other tests.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "media_fixture.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "rtmp_packetiser.h"
#include "systick_clock.h"
#include "tcp_proxy.h"

namespace {

// Drives the packetiser through its public calls against an nginx started afresh for each test,
// and against ports where nothing listens or nothing answers. The fixture enters the namespace,
// then starts nginx, whose URLs and recording path the publishing tests ask for. A publishing test
// connects, sends, then releases the connection; the round trip also sends its metadata before any
// frame and compares nginx's recording with the source, frame by frame. The other tests check that
// a connect fails by returning null, within a bounded time, and often read the captured stdout to
// see how far it got.
class RtmpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the server starts: a socket belongs to the namespace its process was in
    // when it was created. A fatal failure in SetUp also keeps the test body from running.
    ASSERT_TRUE(enter_private_netns());
    // Without this, a write to a connection the peer has closed would end the whole test process
    // instead of returning an error.
    signal(SIGPIPE, SIG_IGN);  // as the engine's start-up does
    server_ = std::make_unique<NginxRtmp>();
    ASSERT_TRUE(server_->running()) << "nginx did not start";
  }
  std::unique_ptr<NginxRtmp> server_;
};

// The parameter sets are read out of the first video unit, so that unit has to carry them, and an
// empty video_units is not allowed here. The round trip checks nSpsLen before it sends the result.
_RTMPMetadata metadataFor(const MediaFixture& media) {
  _RTMPMetadata meta{};
  meta.nWidth = uint32_t(media.width);
  meta.nHeight = uint32_t(media.height);
  meta.nFrameRate = 60;
  meta.nAudioSampleRate = 48000;
  meta.nAudioSampleSize = 16;
  meta.nAudioChannels = 1;
  meta.nAudioCodecId = 10;
  uint32_t sps_len = 0, pps_len = 0;
  rtmp_pusher_get_sps_pps(media.video_units[0].data(), uint32_t(media.video_units[0].size()), meta.Sps, &sps_len,
                          sizeof meta.Sps, meta.Pps, &pps_len, sizeof meta.Pps);
  meta.nSpsLen = sps_len;
  meta.nPpsLen = pps_len;
  return meta;
}

// A server that accepts TCP (the kernel completes the handshake) but never
// speaks RTMP; its listening socket, or -1.
int listenSilently(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = loopback_address(port);
  // If socket() failed, bind() fails on the -1 as well, so this one branch covers all three calls.
  // On success the caller owns the descriptor and closes it.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reduces framemd5 output to one hash per line by keeping what follows the last comma, so "0, 0,
// 0, 1, 115200, ab12" becomes " ab12". Timestamps drop out, because a recording may time its
// frames differently from a raw H.264 file.
std::string md5Column(const std::string& framemd5) {
  std::string out;
  size_t pos = 0;
  while (pos < framemd5.size()) {
    size_t end = framemd5.find('\n', pos);
    // A last line without a line feed still counts; pos then becomes size + 1 and the loop ends.
    if (end == std::string::npos) end = framemd5.size();
    const std::string line = framemd5.substr(pos, end - pos);
    // Lines starting with '#' are headers. In a line without a comma rfind gives npos, and npos +
    // 1 wraps to 0, so the whole line is kept.
    if (!line.empty() && line[0] != '#') out += line.substr(line.rfind(',') + 1) + "\n";
    pos = end + 1;
  }
  return out;
}

}  // namespace

TEST_F(RtmpServer, PublishedStreamIsRecordedAndDecodesLikeItsSource) {
  const MediaFixture& media = MediaFixture::get();
  _rtmp_pusher_obj_t* conn = rtmp_pusher_connect_create(server_->url("roundtrip").c_str());
  ASSERT_NE(conn, nullptr);
  const _RTMPMetadata meta = metadataFor(media);
  ASSERT_GT(meta.nSpsLen, 3u);
  ASSERT_EQ(rtmp_pusher_send_metadata(conn, &meta), 1);
  // Lives outside the video loop so that audio carries on where the previous video frame left it.
  size_t a = 0;
  for (size_t v = 0; v < media.video_units.size(); ++v) {
    const uint32_t vt = uint32_t(v * 1000 / media.fps);
    // Sends the audio due by this video time first, so timestamps never step back across the two
    // streams. An AAC frame is 1024 samples, at 48 samples per millisecond: frames 1, 2 and 3 fall
    // at 21, 42 and 64 ms, so a video time of 50 lets frames up to 2 go.
    for (; a < media.aac_frames.size() && a * 1024 / 48 <= vt; ++a)
      ASSERT_GT(rtmp_pusher_send_AAC_packet(conn, media.aac_frames[a].data(), uint32_t(media.aac_frames[a].size()),
                                            uint32_t(a * 1024 / 48)),
                0);
    const auto& unit = media.video_units[v];
    ASSERT_GT(rtmp_pusher_send_H26x_packet(conn, media.video_key[v], unit.data(), uint32_t(unit.size()), vt, true), 0);
  }
  rtmp_pusher_concect_release(conn);

  // nginx closes the recording once it sees the connection end.
  const std::string rec = server_->recording("roundtrip");
  std::string streams;
  // Probes again until the audio stream shows up, with at most 100 sleeps of 50 ms, about 5 s
  // besides ffprobe's own time. If it never does, the checks below print the last probe.
  for (int i = 0; i < 100 && streams.find("aac") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    streams = command_output(
        "ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels "
        "-of csv=p=0 '" +
        rec + "' 2>/dev/null");
  }
  EXPECT_NE(streams.find("h264,320,240"), std::string::npos) << streams;
  EXPECT_NE(streams.find("aac,48000,2"), std::string::npos) << streams;

  const std::string source =
      md5Column(command_output("ffmpeg -v error -i '" + media.h264_path + "' -map 0:v -f framemd5 -"));
  const std::string received = md5Column(command_output("ffmpeg -v error -i '" + rec + "' -map 0:v -f framemd5 -"));
  // Guards the comparison below: if ffmpeg failed on both files, two empty strings would compare
  // equal. It also requires one decoded frame per unit sent.
  EXPECT_EQ(std::count(source.begin(), source.end(), '\n'), long(media.video_units.size()));
  EXPECT_EQ(received, source);
}

TEST_F(RtmpServer, ShortUrlsAndUnreachableServersFailCleanly) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(rtmp_pusher_connect_create("rtmp"), nullptr);
  // Ends the capture; gtest allows only one stdout capture at a time, so this has to precede the
  // next CaptureStdout.
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("url is null,create connect failed"), std::string::npos);
  EXPECT_EQ(out.find("start connect"), std::string::npos) << "four characters never reach the library";

  // One character more than the case above is enough to get past the length check and reach the
  // connect attempt.
  testing::internal::CaptureStdout();
  EXPECT_EQ(rtmp_pusher_connect_create("rtmp:"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("start connect url:rtmp:"), std::string::npos);

  EXPECT_EQ(rtmp_pusher_connect_create("rtmp://127.0.0.1:1936/live/closed"), nullptr) << "nothing listens there";
}

TEST_F(RtmpServer, ASilentServerCostsAFewSecondsNotThirty) {
  const int fd = listenSilently(1937);
  ASSERT_GE(fd, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rtmp_pusher_connect_create("rtmp://127.0.0.1:1937/live/silent"), nullptr);
  const auto took = std::chrono::steady_clock::now() - start;
  // The limit is twice the timeout in whole seconds plus one: a timeout of 5000 ms would allow
  // less than 11 s.
  EXPECT_LT(took, std::chrono::seconds(kRtmpConnectTimeoutMs / 1000 * 2 + 1));
  close(fd);
}

TEST_F(RtmpServer, UrlsWithoutAUsableHostAreRefusedBeforeAnyConnect) {
  // This host is 308 characters long, while the 255-character one below is accepted; lengths in
  // between are not pinned down here.
  const std::string long_host = "rtmp://" + std::string(300, 'h') + ".example/live/a";
  testing::internal::CaptureStdout();
  EXPECT_EQ(rtmp_pusher_connect_create(long_host.c_str()), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("refused"), std::string::npos);
  EXPECT_FALSE(rtmp_url_is_usable(long_host.c_str()));
  EXPECT_FALSE(rtmp_url_is_usable("rtmp://:1935/live/a"));
  EXPECT_FALSE(rtmp_url_is_usable("example.com/live/a")) << "no scheme";
  EXPECT_FALSE(rtmp_url_is_usable(nullptr));
  EXPECT_TRUE(rtmp_url_is_usable(("rtmp://" + std::string(255, 'h') + "/live/a").c_str()));
  EXPECT_TRUE(rtmp_url_is_usable(server_->url("a").c_str()));
}

// For these librtmp takes no port (0, which means 1935) or another than the
// one written: a server the URL does not name.
TEST_F(RtmpServer, PortsASocketCannotReachAreRefusedBeforeAnyConnect) {
  // The accepted rows mark the edges: ports 1 and 65535, no port at all, a leading zero, and a
  // colon in the path, which is not a port separator.
  struct Case {
    const char* url;
    bool usable;
  } cases[] = {
      {"rtmp://127.0.0.1:0/live/a", false},     {"rtmp://127.0.0.1:65536/live/a", false},
      {"rtmp://127.0.0.1:99999/live/a", false}, {"rtmp://127.0.0.1:/live/a", false},
      {"rtmp://127.0.0.1:-1/live/a", false},    {"rtmp://127.0.0.1:19x5/live/a", false},
      {"rtmp://127.0.0.1:1935/live/a", true},   {"rtmp://127.0.0.1:65535/live/a", true},
      {"rtmp://127.0.0.1:1/live/a", true},      {"rtmp://127.0.0.1/live/a", true},
      {"rtmp://127.0.0.1/live/a:0", true},      {"rtmp://example.com:01935/live/a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(rtmp_url_is_usable(c.url), c.usable);
    // Only refused URLs go on to a connect; a usable one would start a real attempt, even towards
    // example.com.
    if (c.usable) continue;
    testing::internal::CaptureStdout();
    EXPECT_EQ(rtmp_pusher_connect_create(c.url), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("url:") + c.url + " has no host or port to connect to"), std::string::npos) << out;
    EXPECT_EQ(out.find("success"), std::string::npos) << out;
  }
}

TEST_F(RtmpServer, ACancelCutsAConnectToASilentServerShort) {
  const int fd = listenSilently(1937);
  ASSERT_GE(fd, 0);
  // Declared before the thread that refers to it, and must outlive both that thread and the
  // connect.
  RtmpCanceller canceller;
  const auto start = std::chrono::steady_clock::now();
  std::thread cancel([&] {
    // Gives the connect time to be under way, so that the cancel interrupts a wait already begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    canceller.cancel();
  });
  // A non-fatal check on purpose: returning here would destroy a thread not yet joined, which
  // terminates the process.
  EXPECT_EQ(rtmp_pusher_connect_create("rtmp://127.0.0.1:1937/live/silent", &canceller), nullptr);
  // Half the timeout is too short for the timeout itself to have ended the wait, so passing shows
  // the cancel did.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kRtmpConnectTimeoutMs / 2));
  cancel.join();
  close(fd);
}

TEST_F(RtmpServer, ByteRateCountsSentBodiesOverTheWindow) {
  _rtmp_pusher_obj_t* conn = rtmp_pusher_connect_create(server_->url("rate").c_str());
  ASSERT_NE(conn, nullptr);
  VirtualClock clock(100000);
  const uint8_t frame[300] = {0x21};
  // Opens a fresh window (the first packet after a long pause recomputes).
  clock.advanceMs(5000);
  ASSERT_GT(rtmp_pusher_send_AAC_packet(conn, frame, sizeof frame, 0), 0);
  // Steps of 21 ms approximate the length of a 1024-sample frame at 48 kHz.
  for (int i = 1; i < 10; ++i) ASSERT_GT(rtmp_pusher_send_AAC_packet(conn, frame, sizeof frame, uint32_t(i * 21)), 0);
  // Refused before sending: not counted.
  EXPECT_EQ(rtmp_pusher_send_AAC_packet(conn, frame, 0, 0), 0);
  EXPECT_EQ(rtmp_pusher_send_H26x_packet(conn, true, frame, 10, 0), 0);
  clock.advanceMs(3000);
  ASSERT_GT(rtmp_pusher_send_AAC_packet(conn, frame, sizeof frame, 300), 0);
  EXPECT_EQ(rtmp_pusher_get_1s_average_Bps(), 10u * 302u / 3072u);
  // Neither this call nor the getter takes a connection: the figure is shared by the module, not
  // kept for conn.
  rtmp_pusher_clear_average_bps_val();
  EXPECT_EQ(rtmp_pusher_get_1s_average_Bps(), 0u);
  rtmp_pusher_concect_release(conn);
}

TEST_F(RtmpServer, UnitsBeyondTheOldWorkBuffersAreSentAndOnlyTheProtocolLimitRefuses) {
  _rtmp_pusher_obj_t* conn = rtmp_pusher_connect_create(server_->url("big").c_str());
  ASSERT_NE(conn, nullptr);
  // A 2 MiB key frame: twice what a fixed 1 MiB buffer held.
  std::vector<uint8_t> unit(2 << 20, 0x5A);
  // A four-byte Annex B start code, then a NAL header whose low five bits are 5, an IDR slice. The
  // 0x5A filler can form no further start code, so the buffer stays a single unit.
  const uint8_t head[] = {0, 0, 0, 1, 0x65};
  std::copy(head, head + sizeof head, unit.begin());
  EXPECT_GT(rtmp_pusher_send_H26x_packet(conn, true, unit.data(), uint32_t(unit.size()), 0, true), 0);
  // Beyond the 24-bit message length nothing can be sent.
  std::vector<uint8_t> huge(kRtmpMaxMessage, 0x5A);
  std::copy(head, head + sizeof head, huge.begin());
  testing::internal::CaptureStdout();
  EXPECT_EQ(rtmp_pusher_send_H26x_packet(conn, true, huge.data(), uint32_t(huge.size()), 40, true), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("does not fit a message"), std::string::npos);
  rtmp_pusher_concect_release(conn);
}
