/*
 * Runs the update receiver inside the test process. A request leaves a client socket as a UDP
 * datagram, the receive thread puts it into the channel rings, one TaskCommand pass handles it and
 * the replies are read back from the same socket. Frames for the boards go through the link's send
 * function to a simulated board, whose answer is pushed back into that link. The network, links
 * and sockets are made once per process and shared by all tests; SetUp resets what a test may have
 * changed.
 */
#include "update_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "audio_board.h"
#include "board_link.h"
#include "channels.h"
#include "cmd_reply.h"
#include "device_root.h"
#include "flash_writer.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "netns.h"
#include "udp.h"
#include "update.h"

namespace {

// Indexed by the kKind values, so the rows must keep the order of that enum.
constexpr uint8_t kGuids[5][16] = {
    {0x57, 0x59, 0xAD, 0xA8, 0x5C, 0xBB, 0x40, 0x77, 0x92, 0xD9, 0x8D, 0xFB, 0x63, 0x14, 0x5A, 0xE7},
    {0x85, 0xF7, 0x7B, 0x73, 0x36, 0x7B, 0x24, 0xC9, 0xB9, 0xDA, 0x73, 0x2A, 0xDF, 0x4A, 0x23, 0xAE},
    {0x62, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC, 0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xEC},
    {0x14, 0xDF, 0xFE, 0x0B, 0xC3, 0xCA, 0x4D, 0xCE, 0xB7, 0xD2, 0xAB, 0xA0, 0x38, 0x53, 0x9E, 0x14},
    {0x63, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC, 0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xED},
};

void toPanel(const uint8_t* bytes, int length) { PanelBoard().feed(bytes, size_t(length)); }
void toAudio(const uint8_t* bytes, int length) { AudioBoard().feed(bytes, size_t(length)); }

// The update tool's side: a UDP socket on 127.0.0.1 at its own port.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = address(port);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~Client() { close(fd_); }
  void send(const std::string& bytes) {
    sockaddr_in to = address(1000);
    // Only datagrams that really went out are counted, because settle() waits for the receive
    // thread to reach this number.
    if (sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++sent_;
  }
  uint64_t sent() const { return sent_; }
  // Waits up to 2 s for `expect` datagrams, then takes any that follow
  // within a few milliseconds.
  std::vector<std::string> receive(size_t expect) {
    std::vector<std::string> got;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // The long wait applies only while replies are missing; after that, 3 ms of quiet ends the
      // collection and still catches a surplus reply.
      if (poll(&p, 1, got.size() < expect ? 2000 : 3) <= 0) return got;
      char buf[2048];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n < 0) return got;
      got.emplace_back(buf, size_t(n));
    }
  }

 private:
  static sockaddr_in address(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
  }
  int fd_ = -1;
  uint64_t sent_ = 0;
};

// root comes first and is therefore destroyed last, after the boards and sockets.
struct World {
  TempDeviceRoot root;
  SimBoard panel{"panel", [](const uint8_t* b, size_t n) { Board_PushBytes(0, b, int(n)); }};
  SimBoard audio{"audio", [](const uint8_t* b, size_t n) { Board_PushBytes(1, b, int(n)); }};
  Client clients[2] = {Client(5000), Client(5001)};
  std::string tools, fakeLog;
};
World* g_world = nullptr;

// Once a process: the UDP receive thread lives as long as it does.
class UpdateEnvironment : public testing::Environment {
 public:
  // The namespace has to be entered before World is made, since a socket belongs to the namespace
  // it was created in. The UDP side starts last, when the links and the simulated FPGA are in
  // place.
  void SetUp() override {
    ASSERT_TRUE(enter_private_netns());
    g_world = new World;
    World& w = *g_world;
    w.audio.setAddress(1);
    w.tools = w.root.root() + "/fake-bin";
    w.fakeLog = w.root.root() + "/fake.log";
    const std::string insmod = w.root.prepare("/fake-bin/insmod");
    std::ofstream(insmod) << "#!/bin/sh\nprintf 'insmod: %s\\n' \"$*\" >> \"$FAKE_LOG\"\n";
    chmod(insmod.c_str(), 0755);
    // The directory goes in front of the old PATH, so that the fake insmod is found before a real
    // one.
    setenv("PATH", (w.tools + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("FAKE_LOG", w.fakeLog.c_str(), 1);
    w.root.prepare("/sys/class/gpio/gpio106/value");
    w.root.prepare("/sys/class/gpio/gpio154/value");
    FPGA_UsePort(&FpgaSim_Board());
    InitRs232CommandVariable();
    BoardLink_Init();
    Board_Link(0)->send = toPanel;
    Board_Link(1)->send = toAudio;
    Udp_Init();
  }
  // The device root (and its flash) goes with the process.
  void TearDown() override {
    delete g_world;
    g_world = nullptr;
  }
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new UpdateEnvironment);

// Waits until the receive thread has put every datagram sent so far into the
// channel rings.
void settle() {
  // Both totals run for the whole process and are not reset between tests. The wait gives up after
  // about 5 s without failing; the missing reply then shows in the test.
  const uint64_t sent = g_world->clients[0].sent() + g_world->clients[1].sent();
  for (int i = 0; i < 5000 && Udp_ReceivedCount() < sent; ++i) usleep(1000);
}

std::vector<Reply> collectReplies(Client& client, size_t expect) {
  std::vector<Reply> out;
  for (const std::string& text : client.receive(expect)) {
    Reply r{};
    if (text.size() == size_t(kCommandFrameLen) && text.compare(0, 2, "<F") == 0) {
      Command_TypeDef c;
      StrToRs232Command(text.c_str(), &c);
      std::memcpy(r.bytes.data(), CommandBytes(&c), 8);
    } else {
      // The failure is recorded and a zeroed reply is still added, so the number of replies
      // matches the number of datagrams.
      ADD_FAILURE() << "not a reply: " << text;
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace

Bytes MakeImage(uint8_t kind, uint8_t device, const Bytes& payload, uint16_t version) {
  Bytes image(128, 0);
  std::copy(kGuids[kind], kGuids[kind] + 16, image.begin());
  for (int i = 16; i < 48; ++i) image[size_t(i)] = 0xA5;  // fields the receiver does not read
  // Stored high byte first: 2900 is 0x0B54 and becomes 00 00 0B 54.
  const uint32_t size = uint32_t(payload.size());
  image[48] = uint8_t(size >> 24);
  image[49] = uint8_t(size >> 16);
  image[50] = uint8_t(size >> 8);
  image[51] = uint8_t(size);
  image[52] = device;
  image[80] = uint8_t(version >> 8);
  image[81] = uint8_t(version);
  image.insert(image.end(), payload.begin(), payload.end());
  return image;
}

// An xorshift generator: the same seed gives the same bytes on every run. It would stay at 0
// forever if started there, so the + 1 gives seed 0 a usable state.
Bytes Pattern(size_t length, uint32_t seed) {
  Bytes b(length);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = uint8_t(x);
  }
  return b;
}

Bytes PadToBlocks(Bytes stream) {
  // Rounds up to whole blocks: 3028 gives 4051 / 1024 = 3 blocks, or 3072 bytes. Whole multiples
  // and an empty stream keep their length.
  stream.resize((stream.size() + 1023) / 1024 * 1024, 0);
  return stream;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::ostream& operator<<(std::ostream& out, const Reply& r) {
  out << "<F";
  // setw lasts for one output only and has to be repeated for each byte.
  for (uint8_t b : r.bytes) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
  return out << ">" << std::dec;
}

SimBoard& PanelBoard() { return g_world->panel; }
SimBoard& AudioBoard() { return g_world->audio; }
// The effect board module learns the version from the board's answer to
// 0x68 sub 1 (its top byte), as the audio poll task has it asked.
void SetAudioBoardVersion(uint8_t version) {
  AudioBoard().setAnswer(0x68, 1, 1, 0, 0, version);
  AudioEffect_CheckBoardVersion();
  // The answer and the logged question are removed again, so tests that count a board's frames
  // start from none.
  AudioBoard().clearAnswers();
  AudioBoard().clearLog();
}

void UpdateReceiver::SetUp() {
  ASSERT_NE(g_world, nullptr);
  // The flash content and the insmod log are files under the shared root and would otherwise carry
  // over from the previous test.
  unlink((g_world->root.root() + "/dev/mtd0").c_str());
  unlink(g_world->fakeLog.c_str());
  Flash_UsePort(&flash);
  FPGA_ForgetFlashDriver();
  for (SimBoard* b : {&PanelBoard(), &AudioBoard()}) {
    b->setSilent(false);
    b->clearAnswers();
    b->clearBlockFaults();
    b->clearLog();
  }
  for (uint8_t p = 0; p < 2; ++p) {
    ZarkenoProtocol* link = Board_Link(p);
    uint8_t c;
    // Empties the ring of bytes left by an earlier test. The link is then initialised again with
    // its own source, handler and send function, which keeps the wiring to the simulated boards.
    while (pipe_read(link->source, &c)) {
    }
    Init_ZarkenoProtocol(link, link->source, link->onFrame, link->send);
  }
  // Needs a board that answers, so it follows the loop that ends silence and clears old answers.
  SetAudioBoardVersion(0);
  Update_Forget();
  // Discards late replies, which the next request would otherwise take for its own.
  for (Client& c : g_world->clients) c.receive(0);
  client_ = 0;
}

// The simulated flash is a member of the fixture and ends with the test, so the writer must let go
// of it here.
void UpdateReceiver::TearDown() { Flash_UsePort(nullptr); }

std::vector<Reply> UpdateReceiver::request(uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2, const Bytes& after,
                                           size_t expect) {
  // Shared by all tests in the process; it wraps from 255 to 0.
  static uint8_t sequence = 0;
  Command_TypeDef c{0, ++sequence, 0x9A, sub, d0, d1, d2, 0};
  char text[kCommandFrameLen + 1] = {};
  Rs232CommandToStr(&c, text);
  text[0] = '<';
  text[1] = 'T';
  text[kCommandFrameLen - 1] = '>';
  std::string datagram(text, kCommandFrameLen);
  datagram.append(after.begin(), after.end());
  Client& client = g_world->clients[client_];
  client.send(datagram);
  // The command pass may start only when the whole datagram is in the ring, or it would find a
  // block with its end missing.
  settle();
  TaskCommand();
  return collectReplies(client, expect);
}

std::vector<Reply> UpdateReceiver::sendBlock(uint16_t n, const uint8_t* data, uint8_t sub, bool bad_sum, int length) {
  Bytes after(data, data + length);
  uint8_t sum = 0;
  // Sums all 1024 bytes even if length is smaller, so data must point to a full block.
  for (int i = 0; i < 1024; ++i) sum = uint8_t(sum + data[i]);
  after.push_back(uint8_t(sum + (bad_sum ? 1 : 0)));
  // The block number goes low byte first: 300 is 0x012C and is sent as 0x2C, 0x01.
  return request(sub, 0, uint8_t(n), uint8_t(n >> 8), after);
}

std::vector<Reply> UpdateReceiver::sendStream(const Bytes& stream, uint8_t sub) {
  std::vector<Reply> replies;
  // Each step reads a full 1024 bytes, so the stream must already be padded to whole blocks.
  for (size_t n = 0; n * 1024 < stream.size(); ++n) {
    const std::vector<Reply> r = sendBlock(uint16_t(n), stream.data() + n * 1024, sub);
    EXPECT_EQ(r.size(), 1u) << "block " << n;
    replies.insert(replies.end(), r.begin(), r.end());
  }
  return replies;
}

size_t UpdateReceiver::Positives(const std::vector<Reply>& replies) {
  size_t n = 0;
  for (const Reply& r : replies) n += r.negative() ? 0 : 1;
  return n;
}

std::string UpdateReceiver::flashBytes(size_t from, size_t length) const {
  const std::string all = g_world->root.readFile("/dev/mtd0");
  // The result is shorter than length when the file ends earlier, and empty when from is at or
  // past its end.
  return from < all.size() ? all.substr(from, length) : std::string();
}

// Gives an empty string if insmod was not run, since the log file does not exist then.
std::string UpdateReceiver::fakeLog() const {
  std::ifstream in(g_world->fakeLog);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string UpdateReceiver::gpio(int line) const {
  return g_world->root.readFile("/sys/class/gpio/gpio" + std::to_string(line) + "/value");
}
