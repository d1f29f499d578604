// The firmware-update receiver wired as in the daemon, in one test process:
// a private network namespace with the UDP side up (requests from a client on
// port 5000), the two board links answered at once by in-process simulated
// boards playing their loaders, a fresh simulated flash in a device root for
// each test, a fake insmod on PATH, the simulated FPGA and a virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board_sim.h"
#include "mtd_sim.h"
#include "systick_clock.h"

using Bytes = std::vector<uint8_t>;

// Image kinds by the index of their GUID.
enum : uint8_t { kKindMcu = 0, kKindNoDevice = 1, kKindFpga = 2, kKindSkip3 = 3, kKindSkip4 = 4 };

// A 128-byte header (GUID of the kind, payload size at 48, device id at 52,
// version at 80) followed by the payload.
Bytes MakeImage(uint8_t kind, uint8_t device, const Bytes& payload, uint16_t version = 0x0102);
// Bytes that differ from block to block and from image to image.
Bytes Pattern(size_t length, uint32_t seed);
// The stream padded with zeros to whole 1024-byte blocks.
Bytes PadToBlocks(Bytes stream);
Bytes Concat(std::initializer_list<Bytes> parts);

struct Reply {
  std::array<uint8_t, 8> bytes;  // address, sequence, command, sub-command, d0-d2, checksum
  bool negative() const { return bytes[3] == 0xFF && bytes[4] == 0xFF && bytes[5] == 0xFF && bytes[6] == 0xFF; }
  bool positiveEchoOf(uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) const {
    return bytes[2] == 0x9A && bytes[3] == sub && bytes[4] == d0 && bytes[5] == d1 && bytes[6] == d2;
  }
};
std::ostream& operator<<(std::ostream& out, const Reply& r);

SimBoard& PanelBoard();
SimBoard& AudioBoard();
// The audio effect board's version as the receiver reads it.
void SetAudioBoardVersion(uint8_t version);

class UpdateReceiver : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends a 0x9A request (and any bytes after it in the same datagram), runs
  // one command pass and returns the replies (waiting for `expect` of them).
  std::vector<Reply> request(uint8_t sub, uint8_t d0 = 0, uint8_t d1 = 0, uint8_t d2 = 0, const Bytes& after = {},
                             size_t expect = 1);
  // Block n of the stream: the 1024 bytes and their sum (a wrong one when
  // bad_sum), or only `length` of the bytes and the sum.
  std::vector<Reply> sendBlock(uint16_t n, const uint8_t* data, uint8_t sub = 0xA2, bool bad_sum = false,
                               int length = 1024);
  // Every block of the stream in order, each once; one reply each is expected.
  std::vector<Reply> sendStream(const Bytes& stream, uint8_t sub = 0xA2);
  // How many replies of a stream were positive.
  static size_t Positives(const std::vector<Reply>& replies);

  // Later requests go out from the update tool's socket (0, port 5000) or a
  // second client's (1, port 5001).
  void sendFrom(int client) { client_ = client; }

  std::string flashBytes(size_t from, size_t length) const;
  std::string fakeLog() const;  // what the fake insmod recorded
  std::string gpio(int line) const;

  VirtualClock clock;
  MtdSim flash{1u << 20};

 private:
  int client_ = 0;
};
