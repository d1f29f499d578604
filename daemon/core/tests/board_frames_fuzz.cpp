// Arbitrary bytes from a board: the link's receive machine, the frame handler
// and the data blocks that follow 0xF1 frames (lengths, sums, composite keys).
// Waits run on a virtual clock.
#include <cstddef>
#include <cstdint>

#include "board_link.h"
#include "systick_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VirtualClock clock;
  static bool once = (BoardLink_Init(), true);
  (void)once;
  const uint8_t port = size > 0 ? data[0] & 1 : 0;
  for (size_t at = 1; at < size; at += kBoardRingSize / 2) {
    const size_t n = size - at < size_t(kBoardRingSize / 2) ? size - at : size_t(kBoardRingSize / 2);
    Board_PushBytes(port, data + at, int(n));
    while (Task_ZarkenoProtocol(Board_Link(port))) {
    }
  }
  const int length = Board_GetBlockLength();
  if (length < 0 || length > 1047) __builtin_trap();
  return 0;
}
