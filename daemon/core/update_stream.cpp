// The update stream: a 1024-byte chunk buffer and the state machine that finds
// each image's header, starts the image's target and hands its payload on
// chunk by chunk, splitting the chunk where one image ends and the next
// begins.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "systick.h"
#include "update.h"
#include "update_targets.h"

namespace {

constexpr int kChunk = 1024;
constexpr int kHeader = 128;
constexpr uint32_t kFirstPayload = kChunk - kHeader;  // what the first chunk of kinds 0-2 counts as
constexpr uint32_t kActiveMs = 10000;
constexpr uint8_t kNoGuid = 255;

enum GuidIndex : uint8_t { kMcuImage = 0, kNoDeviceImage = 1, kFpgaImage = 2, kSkipImage3 = 3, kSkipImage4 = 4 };

constexpr uint8_t kGuids[5][16] = {
    {0x57, 0x59, 0xAD, 0xA8, 0x5C, 0xBB, 0x40, 0x77, 0x92, 0xD9, 0x8D, 0xFB, 0x63, 0x14, 0x5A, 0xE7},
    {0x85, 0xF7, 0x7B, 0x73, 0x36, 0x7B, 0x24, 0xC9, 0xB9, 0xDA, 0x73, 0x2A, 0xDF, 0x4A, 0x23, 0xAE},
    {0x62, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC, 0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xEC},
    {0x14, 0xDF, 0xFE, 0x0B, 0xC3, 0xCA, 0x4D, 0xCE, 0xB7, 0xD2, 0xAB, 0xA0, 0x38, 0x53, 0x9E, 0x14},
    {0x63, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC, 0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xED},
};

struct Stream {
  uint8_t chunk[kChunk];
  int fill = 0;
  uint8_t state = kUpdateHeader;
  uint8_t guid = kNoGuid;
  uint8_t device = 0;
  uint32_t size = 0;      // payload bytes of the current image
  uint32_t consumed = 0;  // payload bytes of it handed on (or skipped)
};
Stream g_stream;

// Read by the HDMI monitor thread and the main loop.
std::atomic<uint32_t> g_lastStep{0};
std::atomic<bool> g_everActive{false};

void markStep() {
  g_lastStep.store(GetSysTick(), std::memory_order_relaxed);
  g_everActive.store(true, std::memory_order_release);
}

uint8_t lookUpGuid(const uint8_t* header) {
  for (uint8_t i = 0; i < 5; ++i)
    if (std::memcmp(header, kGuids[i], 16) == 0) return i;
  return kNoGuid;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Drops the first n bytes of the buffer.
void dropFront(int n) {
  Stream& s = g_stream;
  std::memmove(s.chunk, s.chunk + n, size_t(s.fill - n));
  s.fill -= n;
}

// The payload states: the image's last bytes, or a whole chunk, go on.
bool processPayload() {
  Stream& s = g_stream;
  if (uint64_t(s.consumed) + uint64_t(s.fill) >= s.size) {
    const int last = int(s.size - s.consumed);
    if (last > 0) {
      if (s.state == kUpdateFpgaData) Update_WriteFpga(s.device, s.chunk, last);
      if (s.state == kUpdateMcuData) Update_WriteMcu(s.device, s.chunk, last);
    }
    if (s.state == kUpdateFpgaData) Update_FinishFpga(s.device);
    if (s.state != kUpdateMcuData) printf("updateSize = %d\r\n", s.fill - last);
    dropFront(last);
    s.consumed = 0;
    s.state = kUpdateHeader;
    return true;
  }
  if (s.fill < kChunk) return false;
  if (s.state == kUpdateFpgaData) Update_WriteFpga(s.device, s.chunk, kChunk);
  if (s.state == kUpdateMcuData) Update_WriteMcu(s.device, s.chunk, kChunk);
  s.consumed += kChunk;
  s.fill = 0;
  return false;
}

// Chooses what to do with a known image once its header is in the buffer.
bool processSelect() {
  Stream& s = g_stream;
  s.consumed = 0;
  if (s.guid <= kFpgaImage && s.size < kFirstPayload) {
    // Its first chunk would count more payload than it has: the next header
    // would be lost and the last piece's length negative. Skip exactly it.
    printf("image of %u bytes refused: at least %u expected\r\n", s.size, kFirstPayload);
    Update_SetResult(kUpdateBlockFailed);
    dropFront(kHeader);
    s.state = kUpdateSkipUnknown;
    return true;
  }
  switch (s.guid) {
    case kMcuImage:
    case kFpgaImage:
    case kNoDeviceImage:
      if (s.fill < kChunk) return false;
      if (s.guid == kMcuImage) {
        Update_StartMcu(s.device, s.chunk);
        s.state = kUpdateMcuData;
      } else if (s.guid == kFpgaImage) {
        Update_StartFpga(s.device, s.chunk);
        s.state = kUpdateFpgaData;
      } else {
        Update_SetResult(kUpdateNoDevice);
        printf("no devId = %d\r\n", s.device);
        s.state = kUpdateSkipKnown;
      }
      s.consumed = kFirstPayload;
      s.fill = 0;
      return true;
    default:
      dropFront(kHeader);
      s.state = kUpdateSkipUnknown;
      return true;
  }
}

// One step of the state machine; true when it changed state and can go on.
bool processStep() {
  Stream& s = g_stream;
  switch (s.state) {
    case kUpdateHeader:
      if (s.fill < kHeader) return false;
      s.guid = lookUpGuid(s.chunk);
      if (s.guid == kNoGuid) {
        s.fill = 0;
        return false;
      }
      s.device = s.chunk[52];
      s.size = be32(s.chunk + 48);
      s.state = kUpdateSelect;
      return true;
    case kUpdateSelect:
      return processSelect();
    case kUpdateFpgaData:
    case kUpdateMcuData:
    case kUpdateSkipKnown:
      return processPayload();
    case kUpdateSkipUnknown:
      if (uint64_t(s.consumed) + uint64_t(s.fill) < s.size) {
        s.consumed += uint32_t(s.fill);
        s.fill = 0;
        return false;
      }
      dropFront(int(s.size - s.consumed));
      s.consumed = 0;
      s.state = kUpdateHeader;
      return true;
    default:
      s.state = kUpdateHeader;
      return true;
  }
}

// Runs the state machine until it waits for more bytes, so that an image
// that ends inside a chunk lets the next header be read at once.
void Update_Process() {
  markStep();
  while (processStep()) {
  }
  markStep();
}

}  // namespace

void Update_Start(void) {
  Stream& s = g_stream;
  s.state = kUpdateHeader;
  s.fill = 0;
  s.guid = kNoGuid;
  s.device = 0;
  s.size = 0;
  s.consumed = 0;
  Update_ResetTargets();
  markStep();
}

void Update_Push(const uint8_t* data, int length) {
  Stream& s = g_stream;
  while (length > 0) {
    const int n = length < kChunk - s.fill ? length : kChunk - s.fill;
    std::memcpy(s.chunk + s.fill, data, size_t(n));
    s.fill += n;
    data += n;
    length -= n;
    Update_Process();
  }
}

bool Update_IsImageHeader(const uint8_t* block) { return lookUpGuid(block) != kNoGuid; }

bool Update_IsActive(void) {
  if (!g_everActive.load(std::memory_order_acquire)) return false;
  return !isSysTickTimeout(g_lastStep.load(std::memory_order_relaxed), kActiveMs);
}

void Update_EndActivity(void) { g_everActive.store(false, std::memory_order_release); }

uint8_t Update_GetState(void) { return g_stream.state; }
uint8_t Update_GetResult(void) { return Update_Result(); }
