// The engine's FIFO server end and its command server, running as a program
// would run them (server threads, a task pass every 5 ms), spoken to by the
// independent Python web-side peer over the real FIFOs in a device root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "fifo_command_server.h"
#include "fifo_link.h"
#include "peer_process.h"
#include "rtmp_pusher.h"

// What the status messages report, as each test sets it. The dynamic linker
// prefers these to the library's own.
namespace {
std::atomic<int> g_rtmp_mask{0};
std::atomic<bool> g_recording{false};
}  // namespace
int rtmp_pusher_ctrl_is_connected_rtmp_udisk_url(void) { return g_rtmp_mask; }
bool kovavesk_is_recording_media_file(void) { return g_recording; }

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The server, started once per process: its threads live until the process ends.
class FifoServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDeviceRoot;
    root_->prepare("/tmp/fifosw");
    InitRs232CommandVariable();
    EXPECT_EQ(zark_fifo_server_init(rs232command_rfifo_server_recv_process), 1);
    running_ = true;
    task_ = new std::thread([] {
      while (running_) {
        TaskCommand();
        ++passes_;
        std::this_thread::sleep_for(milliseconds(5));
      }
    });
  }
  static void TearDownTestSuite() {
    running_ = false;
    task_->join();
    delete task_;
    // The link's threads outlive the root; they only retry their opens now.
    delete root_;
  }
  void SetUp() override { rtmp_pusher_all_url_config_change("rtmp://old/1", nullptr, nullptr, nullptr); }

  // The peer opens both FIFOs; a reply sent before the server's write side
  // has opened is lost, so each case waits for it (seconds on a loaded machine).
  static void openPeer(FifoPeer& peer) {
    // The first answer also waits for the interpreter to start.
    const std::string opened = peer.ask("open", 60000);
    ASSERT_EQ(opened.rfind("opened", 0), 0u) << opened;
    for (int i = 0; i < 150 && zark_fifo_server_send(nullptr, 0) < 0; ++i)
      std::this_thread::sleep_for(milliseconds(100));
    ASSERT_GE(zark_fifo_server_send(nullptr, 0), 0) << "the server never opened its write side";
  }

  static std::vector<std::string> slots() {
    std::vector<std::string> s;
    for (int i = 0; i < 4; ++i) s.push_back(rtmp_pusher_url_slot(i));
    return s;
  }

  static TempDeviceRoot* root_;
  static std::atomic<bool> running_;
  static std::atomic<uint64_t> passes_;  // of the command server's loop
  static std::thread* task_;
};
TempDeviceRoot* FifoServer::root_ = nullptr;
std::atomic<bool> FifoServer::running_{false};
std::atomic<uint64_t> FifoServer::passes_{0};
std::thread* FifoServer::task_ = nullptr;

TEST_F(FifoServer, AloneItCreatesItsFifoAndSendsNothing) {
  struct stat st {};
  ASSERT_EQ(stat((root_->root() + "/tmp/fifosw").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  const unsigned char bytes[] = {1, 2, 3};
  EXPECT_EQ(zark_fifo_server_send(bytes, 3), -1) << "no reader has opened the FIFO yet";
  EXPECT_EQ(rfifo_msg_ack_record_status(), -1);
}

TEST_F(FifoServer, AClientThatLeavesIsServedAgainWhenItReturns) {
  FifoPeer peer;
  openPeer(peer);
  ASSERT_EQ(peer.ask("setting af rtmp://a/1"), "sent");
  EXPECT_EQ(peer.ask("read 3000"), "reply 00 21 f0 af 00 0b 00");
  EXPECT_EQ(peer.ask("leave"), "left");
  // The server reads the end of the FIFO, closes it and reopens it within a second.
  const auto left = Clock::now();
  const std::string opened = peer.ask("open");
  ASSERT_EQ(opened.rfind("opened", 0), 0u) << opened;
  EXPECT_LT(Clock::now() - left, milliseconds(1800));
  ASSERT_EQ(peer.ask("setting af rtmp://b/2"), "sent");
  EXPECT_EQ(peer.ask("read 3000"), "reply 00 21 f0 af 00 0b 00");
  EXPECT_EQ(rtmp_pusher_url_slot(0), "rtmp://b/2");
}

struct UrlBlock {
  const char* name;
  std::string command;  // the peer's setting command
  const char* reply;    // the reply line
  std::vector<std::string> slots;
};

TEST_F(FifoServer, StreamUrlBlocksSetThePushersSlots) {
  const std::string url1023 = "rtmp://h/" + std::string(1014, 'k');
  const std::string url1024 = url1023 + "k";
  const std::vector<std::string> untouched = {"rtmp://old/1", "", "", ""};
  const UrlBlock cases[] = {
      {"two urls",
       "setting af rtmp://a/1%3Brtmp://b/2",
       "reply 00 21 f0 af 00 16 00",
       {"rtmp://a/1", "rtmp://b/2", "", ""}},
      {"five texts", "setting af a%3Bb%3Bc%3Bd%3Be", "reply 00 21 f0 af 00 0a 00", {"a", "b", "c", "d"}},
      {"empty second", "setting af a%3B%3Bc", "reply 00 21 f0 af 00 05 00", {"a", "", "c", ""}},
      // A stream named twice, in another case or with its default port and a
      // slash, takes one slot in its first spelling; a key in another case is
      // another stream.
      {"one stream twice",
       "setting af rtmp://h/live/c1%3BRTMP://H/live/c1%3Brtmp://h/live/c2/%3Brtmp://h:1935/live/c2",
       "reply 00 21 f0 af 00 4a 00",
       {"rtmp://h/live/c1", "", "rtmp://h/live/c2/", ""}},
      {"keys by case",
       "setting af rtmp://h/live/Key%3Brtmp://h/live/key",
       "reply 00 21 f0 af 00 24 00",
       {"rtmp://h/live/Key", "rtmp://h/live/key", "", ""}},
      {"1023 characters", "setting af " + url1023, "reply 00 21 f0 af 00 00 04", {url1023, "", "", ""}},
      {"1024 characters", "setting af " + url1024, "reply 00 21 f0 ff ff ff ff", untouched},
      {"wrong sum", "setting af rtmp://a/1 badsum", "reply 00 21 f0 ff ff ff ff", untouched},
      {"short block", "setting af rtmp://a/1 short=3", "reply 00 21 f0 ff ff ff ff", untouched},
  };
  FifoPeer peer;
  openPeer(peer);
  for (const UrlBlock& c : cases) {
    rtmp_pusher_all_url_config_change("rtmp://old/1", nullptr, nullptr, nullptr);
    ASSERT_EQ(peer.ask(c.command), "sent") << c.name;
    EXPECT_EQ(peer.ask("read 5000"), c.reply) << c.name;  // a short block waits about 2 s
    EXPECT_EQ(slots(), c.slots) << c.name;
    EXPECT_EQ(peer.ask("read 100"), "none") << c.name << ": one reply only";
  }
}

TEST_F(FifoServer, OtherSettingsAndCommandsGetTheirAnswersOrNone) {
  struct Case {
    const char* name;
    const char* command;
    const char* reply;
  } cases[] = {
      {"0x62 block", "setting 62 abc", "none"},
      {"0x67 block", "setting 67 abc", "none"},
      {"0x69 block", "setting 69 abc", "none"},
      {"other block", "setting 10 abc", "reply 00 21 f0 ff ff ff ff"},
      {"command 0x73", "request 00 05 73 01 02 03 04", "none"},
      {"read setting 0xF1", "request 00 06 f1 01 00 00 00", "none"},
      {"wrong checksum", "request 00 07 f0 af 00 05 00 sum=+1", "reply 00 07 f0 ff ff ff ff"},
  };
  FifoPeer peer;
  openPeer(peer);
  for (const Case& c : cases) {
    ASSERT_EQ(peer.ask(c.command), "sent") << c.name;
    EXPECT_EQ(peer.ask(strcmp(c.reply, "none") ? "read 5000" : "read 500"), c.reply) << c.name;
    EXPECT_EQ(peer.ask("read 100"), "none") << c.name;
  }
  EXPECT_EQ(slots()[0], "rtmp://old/1");
}

TEST_F(FifoServer, AFrameWithABadEndMarkIsAnsweredOnceAndNotRun) {
  FifoPeer peer;
  openPeer(peer);
  // A complete 0xF0 request but for its end mark, with its block behind it.
  ASSERT_EQ(peer.ask("request 00 2a f0 af 00 05 00 end=)"), "sent");
  EXPECT_EQ(peer.ask("read 5000"), "reply 00 2a f0 ff ff ff ff") << "its own address, sequence and command";
  EXPECT_EQ(peer.ask("read 300"), "none");
  EXPECT_EQ(slots()[0], "rtmp://old/1") << "the setting was not run";
}

TEST_F(FifoServer, BlockLengthsOutsideTheBufferAreRefusedWithoutReadingAByte) {
  FifoPeer peer;
  openPeer(peer);
  struct Length {
    int value;
    const char* field;  // d1 d2: low byte first
  } lengths[] = {{0, "00 00"}, {1, "01 00"}, {4097, "01 10"}, {65535, "ff ff"}};
  for (const Length& l : lengths) {
    // The request promises a block that the server must not wait for.
    ASSERT_EQ(peer.ask(std::string("request 00 30 f0 af 00 ") + l.field), "sent");
    EXPECT_EQ(peer.ask("read 5000"), "reply 00 30 f0 ff ff ff ff") << "length " << l.value;
    // What follows is read as frames again: the next setting is served.
    const std::string url = "rtmp://next/" + std::to_string(l.value);
    ASSERT_EQ(peer.ask("setting af " + url), "sent");
    EXPECT_EQ(peer.ask("read 3000").rfind("reply 00 21 f0 af", 0), 0u) << "after length " << l.value;
    EXPECT_EQ(rtmp_pusher_url_slot(0), url);
  }
}

TEST_F(FifoServer, StatusMessagesCarryTheStreamMaskAndTheRecordingFlag) {
  FifoPeer peer;
  openPeer(peer);
  struct Case {
    int mask;
    bool recording;
    const char* stream;
    const char* record;
  } cases[] = {
      {0x00, false, "status c0 f2 00", "status c0 02 00"},
      {0x0c, true, "status c0 f2 0c", "status c0 02 01"},
      {0xff, false, "status c0 f2 ff", "status c0 02 00"},
  };
  for (const Case& c : cases) {
    g_rtmp_mask = c.mask;
    g_recording = c.recording;
    EXPECT_EQ(rfifo_msg_ack_stream_status(), 3);
    EXPECT_EQ(peer.ask("read 5000"), c.stream);
    EXPECT_EQ(rfifo_msg_ack_record_status(), 3);
    EXPECT_EQ(peer.ask("read 5000"), c.record);
  }
}

// The web side keeps the FIFO open and stops reading: once the FIFO is full,
// what the server sends is dropped, and neither the status senders nor the
// command server's loop wait for the reader.
TEST_F(FifoServer, AReaderThatStopsReadingHoldsUpNoSender) {
  FifoPeer peer;
  openPeer(peer);
  std::atomic<bool> filled{false};
  std::atomic<int> sent{0}, dropped{0};
  std::thread statuses([&] {
    // 30000 messages of 3 bytes are more than a FIFO holds.
    for (int i = 0; i < 30000 && dropped == 0; ++i) (rfifo_msg_ack_record_status() == 3 ? sent : dropped)++;
    filled = true;
  });
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(milliseconds(10));
    return done();
  };
  if (!waitFor([&] { return filled.load(); })) {
    ADD_FAILURE() << "a status sender waits for the reader";
    peer.ask("leave");  // a write to a FIFO without reader fails: the sender comes back
    statuses.join();
    return;
  }
  // A request whose reply cannot go out: the loop goes on regardless.
  ASSERT_EQ(peer.ask("request 00 31 f0 af 00 05 00 sum=+1"), "sent");
  const uint64_t before = passes_;
  EXPECT_TRUE(waitFor([&] { return passes_ > before + 100; })) << "the command server's loop stopped";
  EXPECT_EQ(rfifo_msg_ack_stream_status(), -1) << "still full";
  // Reading again, the web side finds whole messages only, and the link works on.
  EXPECT_EQ(peer.ask("drain 500", 30000), "drained 0 " + std::to_string(sent.load()));
  statuses.join();
  EXPECT_GT(sent, 0);
  EXPECT_EQ(dropped, 1);
  ASSERT_EQ(peer.ask("setting af rtmp://after/1"), "sent");
  EXPECT_EQ(peer.ask("read 3000"), "reply 00 21 f0 af 00 0f 00");
  EXPECT_EQ(rfifo_msg_ack_record_status(), 3);
  EXPECT_EQ(peer.ask("read 3000"), "status c0 02 00");
}

}  // namespace
