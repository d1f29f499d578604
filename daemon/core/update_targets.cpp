#include "update_targets.h"

#include <cstdio>

#include "board_link.h"
#include "flash_writer.h"
#include "fpga_link.h"
#include "lzmat_records.h"
#include "audio_board.h"
#include "systick.h"
#include "update.h"

namespace {

constexpr int kChunk = 1024;
constexpr int kHeader = 128;
constexpr uint8_t kMcuBlock = 0xA0;
constexpr uint8_t kFpgaBlock = 0xA2;
constexpr uint8_t kRawFlashImage = 0;
constexpr uint8_t kLzmatFlashImage = 80;
constexpr uint16_t kLoaderDeviceType = 0x4102;

uint8_t g_result = 0;
uint16_t g_blockIndex = 0;
LzmatRecordDecoder g_records;
bool g_recordsFailed = false;  // the records lost their place: the rest of the image is dropped

// How a microcontroller image reaches its board.
struct McuRoute {
  uint8_t port;
  uint8_t device;    // the device byte of the blocks
  bool enterLoader;  // a board that reports the loader type is asked in first
  uint32_t firstWaitMs;
  bool firstRetry;
  uint32_t waitMs;  // later blocks, always retried once
};

bool mcuRoute(uint8_t id, McuRoute* route) {
  switch (id) {
    case 0:
    case 1:
      *route = {0, 0, true, 60000, false, 6000};
      return true;
    case 10:
    case 20:
      *route = {1, 0, true, 6000, true, 6000};
      return true;
    case 11:
    case 12:
    case 13:
      *route = {1, id, false, 10000, true, 10000};
      return true;
    default:
      return false;
  }
}

// The audio board's FPGA image id depends on the board's version; the other
// of the two is ignored.
uint8_t audioFpgaId() { return AudioEffect_GetBoardVersion() != 0 ? 82 : 81; }

// One block to a board and its acknowledgement, which must carry the block
// number; sent once more when retry. Failure sets the result code.
void sendBlock(uint8_t port, uint8_t sub, uint8_t device, const uint8_t* data, int length, uint32_t wait_ms,
               bool retry) {
  Board_SendBlock(port, sub, device, g_blockIndex, data, length);
  int ok = Board_WaitAckAndCheck(port, g_blockIndex, wait_ms);
  if (!ok && retry) {
    Board_SendBlock(port, sub, device, g_blockIndex, data, length);
    ok = Board_WaitAckAndCheck(port, g_blockIndex, wait_ms);
  }
  if (!ok) {
    g_result = kUpdateBlockFailed;
    printf("update blockIndex = %d error\r\n", g_blockIndex);
  }
}

void writeFlash(const uint8_t* data, int length) {
  if (!Flash_WriteSequential(data, length)) g_result = kUpdateBlockFailed;
}

void flashOutput(void*, const uint8_t* data, int length) { writeFlash(data, length); }

void feedRecords(const uint8_t* data, int length) {
  if (g_recordsFailed) return;
  if (LzmatRecords_Feed(&g_records, data, length) < 0) {
    g_recordsFailed = true;
    g_result = kUpdateBlockFailed;
  }
}

bool isFlashImage(uint8_t id) { return id == kRawFlashImage || id == kLzmatFlashImage; }

}  // namespace

void Update_StartMcu(uint8_t device, const uint8_t* chunk) {
  g_blockIndex = 0;
  g_result = kUpdateOk;
  McuRoute route;
  if (!mcuRoute(device, &route)) {
    g_result = kUpdateNoDevice;
    printf("no devId = %d\r\n", device);
    return;
  }
  if (route.enterLoader && Board_ReadDeviceType(route.port) == kLoaderDeviceType)
    Board_EnterUpdate(route.port, route.port == 0 ? 0 : device);
  sendBlock(route.port, kMcuBlock, route.device, chunk, kChunk, route.firstWaitMs, route.firstRetry);
  ++g_blockIndex;
}

void Update_WriteMcu(uint8_t device, const uint8_t* data, int length) {
  McuRoute route;
  if (!mcuRoute(device, &route)) return;
  sendBlock(route.port, kMcuBlock, route.device, data, length, route.waitMs, true);
  ++g_blockIndex;
}

void Update_StartFpga(uint8_t device, const uint8_t* chunk) {
  g_blockIndex = 0;
  g_result = kUpdateOk;
  printf("start fpga devId = %d\r\n", device);
  if (isFlashImage(device)) {
    Flash_Begin();
    Flash_Prepare();
    if (Flash_ImageFailed()) g_result = kUpdateBlockFailed;
    systick_delayMs(50);
    if (device == kRawFlashImage) {
      writeFlash(chunk + kHeader, kChunk - kHeader);
    } else {
      LzmatRecords_Init(&g_records, flashOutput, nullptr);
      g_recordsFailed = false;
      feedRecords(chunk + kHeader, kChunk - kHeader);
    }
  } else if (device == audioFpgaId()) {
    sendBlock(1, kFpgaBlock, device, chunk, kChunk, 10000, true);
  } else {
    return;
  }
  ++g_blockIndex;
}

void Update_WriteFpga(uint8_t device, const uint8_t* data, int length) {
  if (device == kRawFlashImage) {
    writeFlash(data, length);
  } else if (device == kLzmatFlashImage) {
    feedRecords(data, length);
  } else if (device == audioFpgaId()) {
    sendBlock(1, kFpgaBlock, device, data, length, 10000, true);
  } else {
    return;
  }
  ++g_blockIndex;
}

void Update_FinishFpga(uint8_t device) {
  if (!isFlashImage(device)) return;
  // A compressed image that stops inside a record lacks its last bytes.
  if (device == kLzmatFlashImage && !g_recordsFailed && g_records.held > 0) {
    printf("LZMAT: image ends inside a record\r\n");
    g_result = kUpdateBlockFailed;
  }
  FPGA_ReleaseFlashAccess();
}

uint8_t Update_Result(void) { return g_result; }
void Update_SetResult(uint8_t result) { g_result = result; }
uint16_t Update_BlockIndex(void) { return g_blockIndex; }

void Update_ResetTargets(void) {
  g_result = kUpdateOk;
  g_blockIndex = 0;
  LzmatRecords_Reset(&g_records);
  g_recordsFailed = false;
}
