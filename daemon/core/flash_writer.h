// The FPGA configuration flash as the firmware-update receiver writes it:
// sequentially from offset 0, each 4096-byte block erased just before the
// first write that reaches it. The flash is reached through the MTD seam
// (mtd_port.h): the kernel's "/dev/mtd0", or the simulated flash when
// DEVICE_SIM is set or a test installs a port. Main-loop thread only.
#pragma once
#include <cstdint>

class MtdPort;

constexpr uint32_t kFlashEraseBlock = 4096;

// Gives the flash to the processor, waits 50 ms, opens "/dev/mtd0" for
// reading and writing with synchronous writes unless it is open, waits 50 ms.
// A failed open is reported and fails the image being written.
void Flash_Prepare(void);
// Starts an image: write and erased-up-to offsets 0, no failure.
void Flash_Begin(void);
// Writes length (at most 1024) bytes at the write offset, first erasing the
// block at the erased-up-to offset when the write would pass it. 1 when the
// bytes are in the flash; 0 when a step failed (reported once) or an earlier
// step of this image failed (nothing more is written to a damaged image).
int Flash_WriteSequential(const uint8_t* data, int length);
bool Flash_ImageFailed(void);
uint32_t Flash_WriteOffset(void);

// Test and simulator seam: the port Flash_Prepare opens next. nullptr chooses
// by the environment (the simulated flash when DEVICE_SIM is set, else the
// kernel's node). Closes the current node.
void Flash_UsePort(MtdPort* port);
