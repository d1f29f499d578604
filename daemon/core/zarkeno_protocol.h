// One board link over a serial port: "<T" request frames go out with a rising
// sequence byte, "<F" frames come back and echo it. Up to 29 frames may be
// outstanding before a send waits; the waits poll the link's own receive ring.
// Main-loop thread only, except the ring, which a serial receive thread fills.
#pragma once
#include <cstdint>

#include "pipe.h"

struct ZarkenoProtocol;
// Called with the link and the 8 decoded bytes of each complete frame.
typedef void (*ZarkenoFrameHandler)(ZarkenoProtocol* link, uint8_t* frame);
// Puts bytes on the wire.
typedef void (*ZarkenoSendHandler)(const uint8_t* bytes, int length);

constexpr int kZarkenoWindow = 30;           // a send waits with this many outstanding
constexpr uint32_t kZarkenoWaitUpMs = 3000;   // answer wait while the link is up
constexpr uint32_t kZarkenoWaitDownMs = 20;   // and while it is down

struct ZarkenoProtocol {
  uint8_t linkUp;        // set by any complete frame, cleared by an acknowledgement time-out
  uint8_t position;      // parser position
  uint8_t state;         // parser state 0-3
  uint8_t sendSequence;  // of the last frame sent; the first frame carries 1
  uint8_t ackSequence;   // the last sent frame that the board acknowledged
  uint8_t digitHigh;
  uint8_t digitLow;
  uint8_t decoding[8];   // the frame being decoded
  uint8_t lastFrame[8];  // the last complete frame
  ZarkenoFrameHandler onFrame;
  ZarkenoSendHandler send;
  _Pipe_t* source;
  // Frames whose checksum did not match. The board firmware is not ours and
  // such frames are used all the same, but every one is counted and logged.
  uint32_t checksumErrors;
};

void Init_ZarkenoProtocol(ZarkenoProtocol* link, _Pipe_t* ring, ZarkenoFrameHandler on_frame, ZarkenoSendHandler send);
// Feeds ring bytes to the receive machine until a frame completed (1) or the
// ring is empty (0).
int Task_ZarkenoProtocol(ZarkenoProtocol* link);
int ReceiveByte_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t c);  // 1: the byte completed a frame

void SendFrame_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub, uint8_t d0,
                               uint8_t d1, uint8_t d2);
int SendCmdNoWait_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub, uint8_t d0,
                                  uint8_t d1, uint8_t d2);
// Sends, then waits only while the window is full: 1, or 0 when it gave up.
int SendCmd_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub, uint8_t d0,
                            uint8_t d1, uint8_t d2);
// Sends the frame, then the block (length bytes, the last set to the sum of
// the others), then waits like SendCmd; the link-up flag.
int SendCmdAndDataBlock_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub,
                                        uint8_t d0, uint8_t d1, uint8_t d2, uint8_t* block, int length);
// Waits until the last frame sent is acknowledged: 1, or 0 after timeout_ms.
int WaitAck_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t command, uint32_t timeout_ms);
// Sends and waits for the answer (3000 ms while up, 20 ms while down): bytes
// 3-6 of the answer, byte 3 lowest, or 0.
uint32_t SendCmdAndWait_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub,
                                        uint8_t d0, uint8_t d1, uint8_t d2);
void SendBuffer_ZarkenoProtocol(ZarkenoProtocol* link, const uint8_t* bytes, int length);
// Raw bytes from the ring: up to length, within timeout_ms; the count taken.
int ReceiveBuffer_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t* buffer, int length, uint32_t timeout_ms);
// (send sequence - acknowledged sequence) mod 256
uint8_t Outstanding_ZarkenoProtocol(const ZarkenoProtocol* link);
