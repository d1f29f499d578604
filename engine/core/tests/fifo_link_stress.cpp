// Both ends of the FIFO link in one process under load: three threads send
// stream-URL blocks on the client end at once while the command server runs
// its passes and answers each over the server end. Every request must be
// answered exactly once, with the sender's own sequence byte. Also: the ends'
// threads end at the process's exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmdframe.h"
#include "device_root.h"
#include "fifo_command_server.h"
#include "fifo_link.h"
#include "thread_list.h"

namespace {

constexpr int kSenders = 3;
constexpr int kRequestsEach = 150;

std::mutex g_lock;
std::string g_received;

void onReply(unsigned char* bytes, int length) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_received.append(reinterpret_cast<char*>(bytes), size_t(length));
}

size_t receivedBytes() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_received.size();
}

// A 0xF0/0xAF request and its block, as one write.
std::string urlRequest(uint8_t sequence, const std::string& url) {
  const int length = int(url.size()) + 1;
  Command_TypeDef request{0, sequence, 0xF0, 0xAF, 0, uint8_t(length), 0, 0};
  char text[kCommandFrameLen + 1] = "<T................>";
  Rs232CommandToStr(&request, text);
  uint8_t sum = 0;
  for (char c : url) sum = uint8_t(sum + uint8_t(c));
  return std::string(text) + url + char(sum);
}

TEST(FifoLinkStress, ConcurrentSendersAreEachAnsweredOnce) {
  TempDeviceRoot root;
  root.prepare("/tmp/fifosw");
  InitRs232CommandVariable();
  zark_fifo_server_init(rs232command_rfifo_server_recv_process);
  zark_fifo_client_init(onReply);

  std::atomic<bool> serving{true};
  std::thread server([&] {
    while (serving) TaskCommand();
  });

  // A reply sent before the server's write side has opened is lost (as on
  // the device): start sending only once it is open. Until the client's
  // write side opens too, a send returns -1 and is retried.
  const auto opened_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (zark_fifo_server_send(nullptr, 0) < 0 && std::chrono::steady_clock::now() < opened_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(zark_fifo_server_send(nullptr, 0), 0) << "the server never opened its write side";
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([s] {
      for (int i = 0; i < kRequestsEach; ++i) {
        const std::string request =
            urlRequest(uint8_t(s * 64 + i % 64), "rtmp://s" + std::to_string(s) + "/" + std::to_string(i));
        while (zark_fifo_client_send(reinterpret_cast<const unsigned char*>(request.data()), int(request.size())) <= 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  for (auto& t : senders) t.join();

  const size_t expected = size_t(kSenders * kRequestsEach * kCommandFrameLen);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (receivedBytes() < expected && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  serving = false;
  server.join();

  std::lock_guard<std::mutex> lock(g_lock);
  ASSERT_EQ(g_received.size(), expected);
  int answered[kSenders] = {};
  for (size_t at = 0; at < g_received.size(); at += kCommandFrameLen) {
    const std::string frame = g_received.substr(at, kCommandFrameLen);
    ASSERT_EQ(frame.substr(0, 2), "<F") << frame;
    Command_TypeDef reply;
    StrToRs232Command(frame.c_str(), &reply);
    ASSERT_TRUE(CheckSum(&reply)) << frame;
    EXPECT_EQ(reply.command, 0xF0);
    EXPECT_EQ(reply.subCommand, 0xAF) << "positive: " << frame;
    ++answered[reply.sequence / 64];
  }
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(answered[s], kRequestsEach) << "sender " << s;
}

std::atomic<int> g_bytes_in{0};
void countBytes(unsigned char*, int length) { g_bytes_in.fetch_add(length); }

void reportThreadsLeft() { fprintf(stderr, "threads left: %s\n", other_thread_names().c_str()); }

bool waitFor(const std::function<bool()>& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ready();
}

// Both ends connected, each reader waiting for bytes the other end may send
// at any time, and the FIFOs' names gone (the device root removed): exit()
// ends every thread of the link within the engine's stop at exit, which does
// not run out of time, and keeps the status.
TEST(FifoLinkExit, TheEndsThreadsEndAtExitAlsoWithTheirNamesGone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        atexit(reportThreadsLeft);  // before the link's first start: runs after its stop
        {
          TempDeviceRoot root;
          root.prepare("/tmp/fifosw");
          zark_fifo_server_init(countBytes);
          zark_fifo_client_init(countBytes);
          const unsigned char byte = 'x';
          if (!waitFor([&] { return zark_fifo_server_send(&byte, 1) > 0; })) _exit(4);
          if (!waitFor([&] { return zark_fifo_client_send(&byte, 1) > 0; })) _exit(4);
          if (!waitFor([] { return g_bytes_in.load() >= 2; })) _exit(4);
          fprintf(stderr, "threads running: %s\n", other_thread_names().c_str());
        }
        exit(3);
      },
      testing::ExitedWithCode(3),
      testing::AllOf(testing::ContainsRegex("threads running: .*thrd_fifo_S_R"),
                     testing::ContainsRegex("threads left: [^\n]*\n"),
                     testing::Not(testing::ContainsRegex("threads left: [^\n]*fifo")),
                     testing::Not(testing::HasSubstr("ran out of time"))));
}

}  // namespace
