// Where the images of the update stream go: the front-panel and audio boards'
// loaders (microcontroller images, the audio board's FPGA) and the FPGA's
// configuration flash. Each start operation begins an image with its first
// 1024-byte chunk (header included) and resets the block index and the result
// code; each write hands on the next piece of payload. Main-loop thread only.
#pragma once
#include <cstdint>

void Update_StartMcu(uint8_t device, const uint8_t* chunk);
void Update_WriteMcu(uint8_t device, const uint8_t* data, int length);
void Update_StartFpga(uint8_t device, const uint8_t* chunk);
void Update_WriteFpga(uint8_t device, const uint8_t* data, int length);
void Update_FinishFpga(uint8_t device);

// The result code (see update.h) and the board block index of the image.
uint8_t Update_Result(void);
void Update_SetResult(uint8_t result);
uint16_t Update_BlockIndex(void);
// A new stream: result 0, block index 0, no LZMAT record held.
void Update_ResetTargets(void);
// Update_IsActive false again until the next processing step.
void Update_EndActivity(void);
