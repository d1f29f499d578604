// The two board links: port 0 the front-panel board on serial port 0 (shared
// with the command channel), port 1 the audio effect board on serial port 1.
// Every port number given here passes through Board_PortIndex first: 0 stays
// 0, anything else is the audio board.
#pragma once
#include <cstdint>

#include "zarkeno_protocol.h"

constexpr int kBoardRingSize = 4096;
constexpr int kBoardBlockMax = 1024;  // data bytes of one 0x9A block

uint8_t Board_PortIndex(uint8_t port);
ZarkenoProtocol* Board_Link(uint8_t port);

// Rings and links of both ports; once at start-up, before the serial receive
// threads start.
void BoardLink_Init(void);
// One main-loop pass: at most one frame of port 0, then of port 1.
void BoardLink_Task(void);

// Serial receive threads: received bytes into the port's ring. A full ring
// drops them; the drops are counted and reported at most once a second.
void Board_PushBytes(uint8_t port, const uint8_t* bytes, int count);

int Board_SendCmd(uint8_t port, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2);
int Board_SendCmdNoWait(uint8_t port, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2);
uint32_t Board_SendCmdAndWait(uint8_t port, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2);
int Board_WaitAck(uint8_t port, uint32_t timeout_ms);
// Waits like Board_WaitAck, then compares answer bytes 5-6 (byte 5 low) with
// expected; an unacknowledged frame has no answer (0xFFFF).
int Board_WaitAckAndCheck(uint8_t port, uint16_t expected, uint32_t timeout_ms);
int Board_ReceiveBuffer(uint8_t port, uint8_t* buffer, int length, uint32_t timeout_ms);
void Board_SendBuffer(uint8_t port, const uint8_t* bytes, int length);
// One firmware block: 0x9A sub, device, block number (low, high), then up to
// 1024 data bytes padded with zeros and their sum. 1 when sent; 0, nothing
// sent, for a length outside 0-1024.
int Board_SendBlock(uint8_t port, uint8_t sub, uint8_t device, uint16_t block, const uint8_t* data, int length);
// Asks the board to enter its loader (0x9A sub 0x20), twice, 1000 ms apart.
int Board_EnterUpdate(uint8_t port, uint8_t device);

uint16_t Board_ReadDeviceType(uint8_t port);
uint16_t Board_ReadMcuVersion(uint8_t port, uint8_t device);
uint16_t Board_ReadFpgaVersion(uint8_t port);
uint16_t Board_ReadAdc(uint8_t port, uint8_t channel);
uint32_t Board_AdcCalibrate(uint8_t port, uint8_t channel, uint8_t step);

// The last 0xF1 data block a board sent (see panel_input.h) and its length
// without the sum byte; 0 when the last block failed.
uint8_t* Board_GetBlock(void);
int Board_GetBlockLength(void);
