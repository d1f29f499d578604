// Firmware update receiver: command 0x9A. The update tool sends a byte stream
// of images in numbered 1024-byte blocks (each followed by its 8-bit sum);
// every image opens with a 128-byte header whose GUID names its kind. FPGA
// images go into the FPGA's configuration flash (raw or as LZMAT records),
// microcontroller and audio-board FPGA images over the board links, block by
// block. Main-loop thread, except Update_IsActive.
#pragma once
#include <cstdint>

// The command group (called by the dispatcher for command 0x9A).
void Update_Command(void);
// True while less than 10000 ms have passed since the stream was last
// processed; false from start-up until the first data. Any thread.
bool Update_IsActive(void);

// Sub-commands 0xA0 and 0xA2: reads the block that follows the request,
// pushes it and replies (positive while the result code is 0).
void Update_ReceiveBlock(void);
// A new stream: header state, empty chunk buffer, no image.
void Update_Start(void);
// True when the block opens with the GUID of a known image kind.
bool Update_IsImageHeader(const uint8_t* block);
// Appends stream bytes to the 1024-byte chunk buffer, processing after every
// append.
void Update_Push(const uint8_t* data, int length);

// Stream states.
enum : uint8_t {
  kUpdateHeader = 0,
  kUpdateSelect = 1,
  kUpdateFpgaData = 2,
  kUpdateMcuData = 3,
  kUpdateSkipKnown = 5,
  kUpdateSkipUnknown = 128,
};
// Result codes, read by the block replies.
enum : uint8_t { kUpdateOk = 0, kUpdateBlockFailed = 1, kUpdateNoDevice = 255 };

uint8_t Update_GetState(void);
uint8_t Update_GetResult(void);
uint32_t Update_GetImageSize(void);   // of the image being received
uint16_t Update_GetBlockIndex(void);  // board block index of the image
// The receiver as at start-up: no stream, never active (tests).
void Update_Forget(void);
