// The update stream with arbitrary bytes pushed in arbitrary pieces: the
// state machine must keep its buffer in bounds, never hang and leave the
// flash writes inside the flash. Boards answer by a rule the input picks;
// the flash is the simulator; waits run on a virtual clock.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board_link.h"
#include "flash_writer.h"
#include "fpga_link.h"
#include "mtd_sim.h"
#include "audio_board.h"
#include "systick_clock.h"
#include "update.h"

namespace {
uint8_t g_rule = 0;  // which board blocks fail, which audio version
char g_root[] = "/tmp/update_fuzz.XXXXXX";
void removeRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(g_root, ignored);
}
}  // namespace

// Neighbours of the stream: the board links and the flash hand-over.
void FPGA_HoldFlashAccess(void) {}
void FPGA_ReleaseFlashAccess(void) {}
int Board_SendBlock(uint8_t, uint8_t, uint8_t, uint16_t, const uint8_t*, int length) {
  if (length < 0 || length > 1024) abort();
  return 1;
}
int Board_WaitAckAndCheck(uint8_t, uint16_t expected, uint32_t timeout_ms) {
  systick_delayMs(timeout_ms / 1000);
  return (expected + g_rule) % 5 != 0;
}
uint16_t Board_ReadDeviceType(uint8_t) { return g_rule & 1 ? 0x4102 : 0; }
int Board_EnterUpdate(uint8_t, uint8_t) { return 1; }
uint8_t AudioEffect_GetBoardVersion(void) { return g_rule >> 7; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VirtualClock clock;
  static MtdSim flash(256 * 1024);
  static bool ready = [] {
    if (!mkdtemp(g_root)) abort();
    atexit(removeRoot);
    setenv("DEVICE_ROOT", g_root, 1);
    Flash_UsePort(&flash);
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  g_rule = data[0];
  const size_t piece = size_t(data[1]) * 9 + 1;  // the stream arrives in pieces of this length
  Update_Start();
  for (size_t at = 2; at < size; at += piece) {
    const size_t n = at + piece <= size ? piece : size - at;
    const std::vector<uint8_t> bytes(data + at, data + at + n);  // exact size for AddressSanitizer
    Update_Push(bytes.data(), int(bytes.size()));
    const uint8_t state = Update_GetState();
    if (state != kUpdateHeader && state != kUpdateSelect && state != kUpdateFpgaData && state != kUpdateMcuData &&
        state != kUpdateSkipKnown && state != kUpdateSkipUnknown)
      abort();
    if (Flash_WriteOffset() > flash.size()) abort();
  }
  return 0;
}
