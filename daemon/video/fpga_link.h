// The SPI register link to the video-mixing FPGA and its boot sequence. Every
// register access and every line of a memory upload is one SPI transfer with
// chip select held for the whole frame; multi-byte fields are big-endian.
//
//   register write   3A 80 wire-address(2) value(4)
//   register read    3A 81 wire-address(2) AA AA AA AA   (value comes back in bytes 4-7)
//   memory write     3A 82 bank<<6 memory-id line-length/3(2) line-number(2) data...
//
// The wire address is register address x 2 + 1, cut to 16 bits (pages are
// below 128). A failed transfer is logged (rate-limited) and a read gives 0;
// the daemon keeps running and the link is opened again when it comes back.
#pragma once
#include <cstddef>
#include <cstdint>

class SpiPort;

// Boot: open the link, wait 20 ms for the version, pulse the control
// register, wait 200 ms, set the mixer running. Nothing stops the sequence.
void FPGA_Init(void);
// Opens "/dev/spidev1.0" and sets mode 0, 8 bits a word and 48 MHz, each read
// back. 0, or -errno of the step that failed (reported).
int FPGA_SpiOpen(void);

void FPGA_WriteReg(uint16_t address, uint32_t value);
uint32_t FPGA_ReadReg(uint16_t address);  // 0 when the transfer fails
// Sends a memory write frame the caller has built (FPGA_PutMemHeader), length
// bytes, as one transfer. Callers hold the device mutex around a whole upload.
void FPGA_WriteBulk(const uint8_t* frame, int length);

// Polls the version register until it reads other than 0 and 0xFFFF or
// timeout_ms have passed; keeps major and minor when it answers.
void FPGA_WaitVersion(int timeout_ms);
uint8_t FPGA_GetVersionMajor(void);
uint8_t FPGA_GetVersionMinor(void);

void FPGA_PulseControl(void);        // control register 1, 50 ms, 0, 50 ms
void FPGA_SetOutputEnable(bool on);  // run register 1 or 0

// The FPGA's configuration flash to the processor (GPIO lines 106 and 154
// low, SPI-NOR driver loaded once) and back to the FPGA.
void FPGA_HoldFlashAccess(void);
void FPGA_ReleaseFlashAccess(void);

// Memory write frames.
constexpr int kFpgaMemHeaderBytes = 8;
constexpr int kFpgaLastLinePadding = 63;  // carried by the frame of a picture's last line
constexpr int kFpgaMaxPictureWidth = 2560;
constexpr int kFpgaMaxFrameBytes = kFpgaMemHeaderBytes + 3 * kFpgaMaxPictureWidth + kFpgaLastLinePadding;
// Fills the 8 header bytes: bank 0-3 (bits 5-0 of byte 2 stay zero), memory
// id, line length in units of 3 bytes, line number from 0.
void FPGA_PutMemHeader(uint8_t* frame, int bank, int mem_id, int line_units, int line);

// Test and simulator seam: the port the link opens next. nullptr chooses by
// the environment: the simulated FPGA when DEVICE_SIM is set, else the real
// node. Closes the current link; the next access opens it again.
void FPGA_UsePort(SpiPort* port);
// Lets the next FPGA_HoldFlashAccess load the flash driver again.
void FPGA_ForgetFlashDriver(void);
// Forgets everything the process learnt about the link (open state, version,
// flash driver, failure log) as if it had just started.
void FPGA_ResetLinkState(void);
