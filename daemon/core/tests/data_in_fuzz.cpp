// 0xF0 requests with arbitrary sub-commands, indexes, announced lengths and
// block bytes, pushed into a command channel as a client's datagram and served
// by the command task, followed by a frame that must still be read as one:
// no read or write past a record or the block buffer, no hang. The FPGA is
// the simulator, waits run on a virtual clock, files go to a scratch root.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "channels.h"
#include "cmd_reply.h"
#include "file.h"
#include "fpga_link.h"
#include "settings.h"
#include "systick_clock.h"

namespace {

char g_root[] = "/tmp/data_in_fuzz.XXXXXX";
void removeRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(g_root, ignored);
}

// The listed sub-commands and a few that are not.
constexpr uint8_t kSubs[] = {0x01, 0x09, 0x0B, 0x0F, 0x10, 0x11, 0x15, 0x16, 0x1C, 0x24,
                             0x42, 0x44, 0x45, 0x51, 0x80, 0xF4, 0xF5, 0x00, 0x77, 0xFF};

std::string frame(uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef c{0, 1, 0xF0, sub, d0, d1, d2, 0};
  char text[] = "<T................>";
  Rs232CommandToStr(&c, text);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VirtualClock clock;
  static bool ready = [] {
    if (!mkdtemp(g_root)) abort();
    atexit(removeRoot);
    setenv("DEVICE_ROOT", g_root, 1);
    setenv("DEVICE_SIM", "1", 1);
    SdData_MakeDir();
    FPGA_SpiOpen();
    Settings_Init();
    InitRs232CommandVariable();
    return true;
  }();
  (void)ready;
  if (size < 3 || size > 6000) return 0;
  const uint8_t sub = data[0] < 200 ? kSubs[data[0] % sizeof kSubs] : data[0];
  const uint8_t d0 = data[1], mode = data[2];
  std::vector<uint8_t> block(data + 3, data + size);
  uint8_t sum = 0;
  for (uint8_t b : block) sum = uint8_t(sum + b);
  if (!(mode & 0x80)) block.push_back(sum);  // else the last byte stands for the sum
  // The announced length: the block's, or off by a little, or past the buffer.
  int announced = int(block.size());
  switch (mode & 3) {
    case 1:
      announced += (mode >> 2) & 0x1F;
      break;
    case 2:
      announced -= (mode >> 2) & 0x1F;
      break;
    case 3:
      announced = 4096 + ((mode >> 2) & 0x1F) * 97;
      break;
    default:
      break;
  }
  if (announced < 0) announced = 0;
  std::string bytes = frame(sub, d0, uint8_t(announced), uint8_t(announced >> 8));
  bytes.append(block.begin(), block.end());
  bytes += frame(0x00, 0, 0, 0);  // the next request
  const uint64_t client = Udp_MakeAddress(0x0A00A8C0u, 5000);
  IsrReceiveBuffer(kSourceUdp, client, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
  TaskCommand();
  TaskCommand();
  return 0;
}
