#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <set>
#include <thread>

#include "channels.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "hdmichip/gsv.h"
#include "main_loop.h"
#include "netns.h"
#include "systick_clock.h"
#include "udp.h"
#include "udp_peer.h"

namespace {

// Request text with its checksum, as a client builds it.
std::string request(uint8_t addr, uint8_t seq, uint8_t cmd, uint8_t sub, uint8_t d0 = 0, uint8_t d1 = 0,
                    uint8_t d2 = 0) {
  Command_TypeDef c{addr, seq, cmd, sub, d0, d1, d2, 0};
  char text[] = "<T................>";
  Rs232CommandToStr(&c, text);
  return text;
}

std::string reply(uint8_t addr, uint8_t seq, uint8_t cmd, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  std::string r = request(addr, seq, cmd, sub, d0, d1, d2);
  r[1] = 'F';
  return r;
}

// Starts the channels and the UDP server in this (forked, namespaced) process.
void startServer() {
  InitRs232CommandVariable();
  Udp_Init();
}

// Lets the UDP receive thread put what was sent into the rings.
// Waits until the receive thread has put every datagram sent so far into the
// channel rings (a fixed sleep is not enough on a loaded machine).
void settle() {
  for (int i = 0; i < 500 && Udp_ReceivedCount() < UdpPeer::sentToDaemon.load(); ++i) usleep(10000);
}

std::atomic<int> g_systemCalls{0};
void deviceTypeHandler() {
  ++g_systemCalls;
  Command_TypeDef* r = ReplyRecord();
  r->data0 = 0x41;
  r->data1 = 0x06;
  r->data2 = 0x01;
  SendReplyAndMirror();
}

void runIsolated(const std::function<void()>& body) { ASSERT_EQ(run_in_private_netns(body), 0); }

TEST(CommandTask, GoldenRequestIsAnsweredAndCopiedToBothLocalPorts) {
  runIsolated([] {
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    UdpPeer client(5000), local1(1001), local2(1002);
    client.send("<T000168010000006A>");
    settle();
    TaskCommand();
    EXPECT_EQ(client.receive(), std::vector<std::string>{"<F00016801410601b2>"});
    const std::string copy = reply(1, 0, 0x68, 1, 0x41, 0x06, 0x01);
    EXPECT_EQ(local1.receive(), std::vector<std::string>{copy});
    EXPECT_EQ(local2.receive(), std::vector<std::string>{copy});
  });
}

TEST(CommandTask, BadEndMarkIsAnsweredOnceWithItsOwnFieldsAndNotRun) {
  runIsolated([] {
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    UdpPeer client(5000);
    client.send(request(0, 5, 0x68, 1));
    settle();
    TaskCommand();
    ASSERT_EQ(client.receive().size(), 1u);
    std::string bad = request(0, 7, 0x68, 1);
    bad[18] = ']';
    client.send(bad);
    settle();
    TaskCommand();
    EXPECT_EQ(client.receive(), std::vector<std::string>{reply(0, 7, 0x68, 0xFF, 0xFF, 0xFF, 0xFF)});
    EXPECT_EQ(g_systemCalls.load(), 1);
  });
}

TEST(CommandTask, BadChecksumIsRefusedAndTheRestWaitsForTheNextPass) {
  runIsolated([] {
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    UdpPeer client(5000);
    std::string bad = request(0, 3, 0x68, 1);
    bad[17] = bad[17] == '0' ? '1' : '0';
    client.send(bad + request(0, 4, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(client.receive(), std::vector<std::string>{reply(0, 3, 0x68, 0xFF, 0xFF, 0xFF, 0xFF)});
    TaskCommand();
    EXPECT_EQ(client.receive(), std::vector<std::string>{reply(0, 4, 0x68, 1, 0x41, 0x06, 0x01)});
  });
}

TEST(CommandTask, TwoFramesInOneDatagramAreAnsweredInOrderInOnePass) {
  runIsolated([] {
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    UdpPeer client(5000);
    client.send(request(0, 1, 0x68, 1) + request(0, 2, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(client.receive(), (std::vector<std::string>{reply(0, 1, 0x68, 1, 0x41, 0x06, 0x01),
                                                         reply(0, 2, 0x68, 1, 0x41, 0x06, 0x01)}));
  });
}

TEST(CommandTask, RequestsBeforeTheFirstPassWaitInTheirRings) {
  runIsolated([] {
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    UdpPeer a(5001), b(5002), c(5003);
    a.send(request(0, 1, 0x68, 1));
    b.send(request(0, 2, 0x68, 1));
    c.send(request(0, 3, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(a.receive(50).size(), 1u);
    EXPECT_EQ(b.receive(50).size(), 1u);
    EXPECT_EQ(c.receive(50).size(), 1u);
  });
}

// Five clients served in turn, 10 ms apart: peer 0 the least recently active.
std::vector<std::unique_ptr<UdpPeer>> fiveServedClients(VirtualClock& clock, int peers) {
  std::vector<std::unique_ptr<UdpPeer>> p;
  for (int i = 0; i < peers; ++i) p.push_back(std::make_unique<UdpPeer>(uint16_t(6000 + i)));
  for (int i = 0; i < 5; ++i) {
    p[i]->send(request(0, uint8_t(i), 0x68, 1));
    settle();
    clock.advanceMs(10);
    TaskCommand();
    EXPECT_EQ(p[i]->receive(50).size(), 1u);
  }
  clock.advanceMs(10);
  return p;
}

uint64_t peerAddress(int peer) { return Udp_MakeAddress(htonl(INADDR_LOOPBACK), uint16_t(6000 + peer)); }

// A newcomer takes the least recently active channel among those with
// nothing unread: the request of a client least recently served, still
// waiting for the main loop, is answered all the same.
TEST(Channels, ANewcomerLeavesAChannelWithARequestWaitingAlone) {
  runIsolated([] {
    VirtualClock clock;
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    auto peers = fiveServedClients(clock, 6);
    peers[0]->send(request(0, 0x40, 0x68, 1));  // unread when the sixth client arrives
    settle();
    peers[5]->send(request(0, 0x50, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(peers[0]->receive(), std::vector<std::string>{reply(0, 0x40, 0x68, 1, 0x41, 0x06, 0x01)});
    EXPECT_EQ(peers[5]->receive(), std::vector<std::string>{reply(0, 0x50, 0x68, 1, 0x41, 0x06, 0x01)});
    EXPECT_EQ(Channel_Binding(0).address, peerAddress(0));
    EXPECT_EQ(Channel_Binding(1).address, peerAddress(5));
  });
}

// Two newcomers before the main loop's next pass each take a channel of
// their own: the second never takes the first's, whose former client was
// the least recently active, and both are answered.
TEST(Channels, TwoNewcomersBeforeAPassAreBothAnswered) {
  runIsolated([] {
    VirtualClock clock;
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    auto peers = fiveServedClients(clock, 7);
    peers[5]->send(request(0, 0x50, 0x68, 1));
    settle();
    peers[6]->send(request(0, 0x60, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(peers[5]->receive(), std::vector<std::string>{reply(0, 0x50, 0x68, 1, 0x41, 0x06, 0x01)});
    EXPECT_EQ(peers[6]->receive(), std::vector<std::string>{reply(0, 0x60, 0x68, 1, 0x41, 0x06, 0x01)});
    EXPECT_EQ(Channel_Binding(0).address, peerAddress(5));
    EXPECT_EQ(Channel_Binding(1).address, peerAddress(6));
  });
}

// Every channel holds a request when a sixth client comes: it takes the least
// recently active one, whose former client's bytes are dropped (never
// answered to the newcomer), and each frame is answered to its own sender.
TEST(Channels, TakeoverDropsTheFormerSourcesBytesAndAnswersEachFrameToItsSender) {
  runIsolated([] {
    VirtualClock clock;
    startServer();
    Dispatcher_SetGroup(0x68, deviceTypeHandler);
    auto peers = fiveServedClients(clock, 6);
    for (int i = 0; i < 5; ++i) peers[i]->send(request(0, uint8_t(0x40 + i), 0x68, 1));
    settle();
    peers[5]->send(request(0, 0x50, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(peers[5]->receive(), std::vector<std::string>{reply(0, 0x50, 0x68, 1, 0x41, 0x06, 0x01)});
    EXPECT_TRUE(peers[0]->receive(50).empty());
    for (int i = 1; i < 5; ++i)
      EXPECT_EQ(peers[i]->receive(), std::vector<std::string>{reply(0, uint8_t(0x40 + i), 0x68, 1, 0x41, 0x06, 0x01)});
    EXPECT_EQ(Channel_Binding(0).address, peerAddress(5));
    // The former client comes back and takes a channel again.
    peers[0]->send(request(0, 0x41, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(peers[0]->receive(), std::vector<std::string>{reply(0, 0x41, 0x68, 1, 0x41, 0x06, 0x01)});
  });
}

TEST(Channels, ARingOverflowIsReportedOnceWithTheCountOfLostBytes) {
  InitRs232CommandVariable();
  const std::vector<uint8_t> burst(5000, 'x');
  testing::internal::CaptureStdout();
  IsrReceiveBuffer(kSourceSerial, 0, burst.data(), int(burst.size()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "getFreeChannel from=0, type=2, port=0\n"
            "IsrReceiveBuffer error: type=0x2, port=0x0, 905 bytes dropped\n");
}

TEST(Channels, BulkReadsTakeWhatArrivesDuringTheVisit) {
  InitRs232CommandVariable();
  const std::vector<uint8_t> first(3000, 'a'), second(900, 'b');
  IsrReceiveBuffer(kSourceFifo, 77, first.data(), int(first.size()));
  const int index = getUsedChannel(kSourceFifo, 77);
  ASSERT_NE(index, kNoChannel);
  Channel_BeginVisit(index);
  std::vector<uint8_t> got(4000);
  EXPECT_EQ(Channel_Read(got.data(), 1000), 1000);
  IsrReceiveBuffer(kSourceFifo, 77, second.data(), int(second.size()));  // wraps the 4096-byte ring
  EXPECT_EQ(Channel_Read(got.data() + 1000, 4000), 2900);
  EXPECT_EQ(std::string(got.begin(), got.begin() + 3900), std::string(3000, 'a') + std::string(900, 'b'));
  EXPECT_EQ(Channel_Read(got.data(), 10), 0);
}

// A sender that keeps a ring full (210,000 datagrams once gave 14.7 MB of
// log): one line a second with the count, and the tail of the burst is
// printed by the main loop once its second is over.
TEST(Channels, AFloodIntoAFullRingPrintsAtMostOneLineASecond) {
  VirtualClock clock;
  InitRs232CommandVariable();
  const std::vector<uint8_t> fill(kCmdChannelRingSize, 'x');
  testing::internal::CaptureStdout();
  IsrReceiveBuffer(kSourceSerial, 0, fill.data(), int(fill.size()));  // full from here on
  clock.advanceMs(1500);
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  const std::vector<uint8_t> datagram(70, 'y');
  for (int i = 0; i < 2000; ++i) {  // 2.5 s of datagrams
    IsrReceiveBuffer(kSourceSerial, 0, datagram.data(), int(datagram.size()));
    clock.advanceMs(1);
    if (i % 4 == 0) clock.advanceMs(1);
  }
  TaskCommand();  // within the second of the last line: nothing yet
  clock.advanceMs(1000);
  TaskCommand();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string prefix = "IsrReceiveBuffer error: type=0x2, port=0x0, ";
  int lines = 0;
  long bytes = 0;
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
    ++lines;
    bytes += std::stol(out.substr(at + prefix.size()));
  }
  EXPECT_EQ(bytes, 2000 * 70) << out;
  EXPECT_GE(lines, 3) << out;
  EXPECT_LE(lines, 4) << out;
}

TEST(Dispatcher, ForwardedRequestThatNoBoardAnswersIsRefused) {
  runIsolated([] {
    startServer();
    UdpPeer client(5000);
    client.send(request(1, 9, 0x68, 1));
    settle();
    TaskCommand();
    EXPECT_EQ(client.receive(), std::vector<std::string>{reply(1, 9, 0x68, 0xFF, 0xFF, 0xFF, 0xFF)});
  });
}

TEST(Udp, LongSendIsCutIntoDatagramsOf1152Bytes) {
  runIsolated([] {
    startServer();
    UdpPeer client(5000);
    std::string bytes(3000, 'x');
    Udp_SendTo(Udp_MakeAddress(htonl(INADDR_LOOPBACK), 5000), reinterpret_cast<const uint8_t*>(bytes.data()), 3000);
    auto got = client.receive();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].size(), 1152u);
    EXPECT_EQ(got[1].size(), 1152u);
    EXPECT_EQ(got[2].size(), 696u);
  });
}

// Main loop with watched tasks.
struct TaskLog {
  std::atomic<int> commands{0}, boards{0}, timers{0}, keys{0}, tbar{0}, services{0};
  std::atomic<bool> upload{false};
} g_log;

const MainLoopTasks kWatched{[] { ++g_log.commands; }, [] { ++g_log.boards; },   [] { ++g_log.timers; },
                             [] { return g_log.upload.load(); }, [] { ++g_log.keys; }, [] { ++g_log.tbar; },
                             [] { ++g_log.services; }};

class MainLoop : public testing::Test {
 protected:
  void SetUp() override { MainLoop_SetTasks(&kWatched); }
  void TearDown() override {
    MainLoop_SetTasks(nullptr);
    g_log.upload = false;
  }
};

TEST_F(MainLoop, UploadPassServesCommandsBoardsAndTimersOnlyAndSleeps1Ms) {
  VirtualClock clock;
  g_log.upload = true;
  MainLoop_Pass();
  EXPECT_EQ(clock.sleptUs(), 1000u);
  EXPECT_EQ(g_log.commands + g_log.boards + g_log.timers, 3);
  EXPECT_EQ(g_log.keys + g_log.tbar + g_log.services, 0);
  g_log.upload = false;  // the upload is over: a full 5 ms pass again
  MainLoop_Pass();
  EXPECT_EQ(clock.sleptUs(), 6000u);
  EXPECT_EQ(g_log.keys + g_log.tbar + g_log.services, 3);
}

// A chip driver double that checks the monitor's locking.
struct ChipDouble {
  std::atomic<int> inits{0}, steps{0}, unlockedSteps{0}, concurrent{0}, overlaps{0};
} g_chip;

const HdmiChipDriver kChipDouble{[] {
                                   ++g_chip.inits;
                                   return 0;
                                 },
                                 [] {
                                   if (++g_chip.concurrent > 1) ++g_chip.overlaps;
                                   usleep(200);
                                   ++g_chip.steps;
                                   --g_chip.concurrent;
                                 }};

int monitorThreads() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* e = readdir(dir)) {
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    if (comm >> name && name == "hdmi_monitor") ++count;
  }
  closedir(dir);
  return count;
}

TEST_F(MainLoop, TenPowerCyclesLeaveExactlyOneMonitorPollingUnderTheDeviceMutex) {
  HdmiChip_SetDriver(&kChipDouble);
  // An observer that holds the device mutex must never find a step running.
  std::atomic<bool> observing{true};
  std::thread observer([&] {
    while (observing) {
      Device_Lock();
      if (g_chip.concurrent != 0) ++g_chip.unlockedSteps;
      Device_Unlock();
      usleep(50);
    }
  });
  HdmiMonitor_Start();
  for (int cycle = 1; cycle < 10; ++cycle) {
    const int before = g_chip.steps;
    while (g_chip.steps < before + 5) usleep(200);
    testing::internal::CaptureStdout();
    HdmiMonitor_Restart();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "thread_id canceled\r");
  }
  const int before = g_chip.steps;
  while (g_chip.steps < before + 5) usleep(200);
  EXPECT_EQ(g_chip.inits, 10);
  EXPECT_EQ(monitorThreads(), 1);
  EXPECT_EQ(g_chip.overlaps, 0);
  observing = false;
  observer.join();
  EXPECT_EQ(g_chip.unlockedSteps, 0);

  Device_Lock();
  const int held = g_chip.steps;
  usleep(20000);
  EXPECT_LE(g_chip.steps, held + 1);  // at most the step that was already waiting
  Device_Unlock();

  g_log.upload = true;  // a firmware upload idles the monitor
  // A step already under way may still finish (late on a loaded machine);
  // after that no step runs. A monitor that kept polling never settles here.
  int idle = g_chip.steps;
  for (int i = 0; i < 100; ++i) {
    usleep(10000);
    if (g_chip.steps == idle) break;
    idle = g_chip.steps;
  }
  // A polling monitor makes a step every half millisecond; one that read the
  // flag just before it was set and was then descheduled may make one more.
  usleep(30000);
  EXPECT_LE(g_chip.steps, idle + 1);
  g_log.upload = false;
  HdmiMonitor_Stop();
  EXPECT_EQ(monitorThreads(), 0);
  HdmiChip_SetDriver(nullptr);
}

}  // namespace
