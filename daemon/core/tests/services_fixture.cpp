/*
 * Gives each service test a known start: SetUp resets the services, puts counting chips in place
 * of the HDMI driver and sends the panel link's bytes into a shared string. panelFrames empties
 * that string and parses it into frames, so each call sees just what was sent since the last one;
 * keyStates and powerOn use it up as well.
 */
#include "services_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

namespace {

// Guards g_panelBytes, which capturePanel appends to and panelFrames swaps out.
std::mutex g_lock;
std::string g_panelBytes;

void capturePanel(const uint8_t* bytes, int length) {
  std::lock_guard<std::mutex> g(g_lock);
  g_panelBytes.append(reinterpret_cast<const char*>(bytes), size_t(length));
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const HdmiChipDriver kCountingChips{[] {
                                      ++Chips().inits;
                                      return 0;
                                    },
                                    [] { ++Chips().steps; }};

}  // namespace

ChipCounts& Chips() {
  static ChipCounts counts;
  return counts;
}

void AsUnprivileged(const std::string& root, const std::function<void()>& body) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0) {
      // Ownership is handed over while still root, and the group is dropped before the user, since
      // an unprivileged user may do neither.
      for (const auto& e : std::filesystem::recursive_directory_iterator(root)) lchown(e.path().c_str(), 65534, 65534);
      lchown(root.c_str(), 65534, 65534);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    }
    body();
    // _exit skips the stdio flush and the exit handlers copied from the parent, so the output is
    // flushed by hand. Failures in the child reach the parent only through the exit status.
    fflush(stdout);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

void ServicesFixture::SetUp() {
  VideoFixture::SetUp();
  HdmiChip_SetDriver(&kCountingChips);
  Chips().inits = 0;
  Chips().steps = 0;
  BoardLink_Init();
  Board_Link(0)->send = capturePanel;
  Board_Link(1)->send = nullptr;
  Power_ResetForTests();
  PanelKey_ResetForTests();
  KeyLed_ResetForTests();
  Services_ResetForTests();
  Clock_ResetForTests();
  Fan_ResetForTests();
  Net_ResetForTests();
  File_SetDurable(false);
  root.writeFile(kFanPwmFile, "255\n");  // sysfs as the board has it
  panelFrames();
}

void ServicesFixture::TearDown() {
  // The monitor is stopped before its driver is taken away.
  HdmiMonitor_Stop();
  HdmiChip_SetDriver(nullptr);
  File_SetDurable(true);
  VideoFixture::TearDown();
}

std::vector<PanelFrame> ServicesFixture::panelFrames() {
  std::string bytes;
  {
    std::lock_guard<std::mutex> g(g_lock);
    bytes.swap(g_panelBytes);
  }
  std::vector<PanelFrame> frames;
  size_t at = 0;
  // A frame is 19 bytes: "<T", 16 hex digits for eight bytes, and ">". The eighth byte is the sum
  // of the first seven modulo 256.
  while (at + 19 <= bytes.size()) {
    if (bytes.compare(at, 2, "<T") != 0 || bytes[at + 18] != '>') {
      ADD_FAILURE() << "no frame at byte " << at << " of what the panel board got";
      break;
    }
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(hex(bytes[at + 2 + 2 * i]) << 4 | hex(bytes[at + 3 + 2 * i]));
    uint8_t sum = 0;
    for (int i = 0; i < 7; ++i) sum = uint8_t(sum + b[i]);
    PanelFrame f{b[0], b[1], b[2], b[3], b[4], b[5], b[6], sum == b[7], {}};
    at += 19;
    if (f.command == 0xF0 && f.sub == kLedBlockSub) {
      // The length comes low byte first: d1 = 44 and d2 = 1 give 300. A block cut short leaves at
      // beyond the end, which the check after the loop reports.
      const size_t length = size_t(f.d1 | f.d2 << 8);
      f.block = bytes.substr(at, length);
      at += length;
    }
    frames.push_back(f);
  }
  EXPECT_EQ(at, bytes.size()) << "bytes after the last frame";
  return frames;
}

std::vector<std::string> ServicesFixture::keyStates() {
  std::vector<std::string> out;
  for (const PanelFrame& f : panelFrames())
    if (f.command == 0x26 && f.sub == 3) out.push_back(std::to_string(f.d0) + "=" + std::to_string(f.d1));
  return out;
}

void ServicesFixture::runServices(uint32_t ms, uint32_t pass_ms) {
  // By the clock, not by passes: a service may wait inside its pass (a board
  // that does not answer).
  const uint32_t start = GetSysTick();
  // The unsigned difference stays right when the tick counter wraps.
  while (GetSysTick() - start < ms) {
    Service_Task();
    clock.advanceMs(pass_ms);
  }
}

void ServicesFixture::powerOn() {
  capture();
  Power_On();
  printed();
  panelFrames();
}
