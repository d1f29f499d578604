/*
 * Carries bytes and commands between the daemon and two boards, with one protocol link, one
 * receive ring and one drop counter per port. Incoming bytes go through Board_PushBytes into a
 * ring; BoardLink_Task runs the links over these rings, and a frame reaches BoardLink_OnFrame
 * tagged with its port. Outgoing commands go through the same link, whose send callback writes to
 * the matching UART. BoardLink_Init has to run first, because it joins rings, links and callbacks.
 */
#include "board_link.h"

#include <cstdio>
#include <cstring>

#include "drop_report.h"
#include "panel_input.h"
#include "systick.h"
#include "uart.h"

namespace {

// The ring points into the buffer beside it, so an initialised port must stay where it is and not
// be copied.
struct BoardPort {
  ZarkenoProtocol link;
  _Pipe_t ring;
  uint8_t buffer[kBoardRingSize];
};
BoardPort g_ports[2];

uint8_t g_block[kBoardBlockMax + 1];  // one firmware block and its sum

// The report callback receives just a count, so each port has its own function to name it.
void printPort0Drops(uint32_t count) { printf("pipe_write error: board port 0, %u bytes dropped\n", unsigned(count)); }
void printPort1Drops(uint32_t count) { printf("pipe_write error: board port 1, %u bytes dropped\n", unsigned(count)); }
DropReport g_drops[2] = {DropReport{printPort0Drops}, DropReport{printPort1Drops}};

void sendPort0(const uint8_t* bytes, int length) { UARTSendBuffer(0, bytes, length); }
void sendPort1(const uint8_t* bytes, int length) { UARTSendBuffer(1, bytes, length); }

// BoardLink_OnFrame gets nothing but the frame, so the port number travels in byte 0, replacing
// what was there.
void framePort0(ZarkenoProtocol*, uint8_t* frame) {
  frame[0] = 0;
  BoardLink_OnFrame(frame);
}
void framePort1(ZarkenoProtocol*, uint8_t* frame) {
  frame[0] = 1;
  BoardLink_OnFrame(frame);
}

ZarkenoProtocol* link(uint8_t port) { return &g_ports[Board_PortIndex(port)].link; }

// The upper half of a packed answer: 0x12345678 gives 0x1234.
uint16_t bytes56(uint32_t answer) { return uint16_t(answer >> 16); }

}  // namespace

uint8_t Board_PortIndex(uint8_t port) { return port == 0 ? 0 : 1; }
ZarkenoProtocol* Board_Link(uint8_t port) { return link(port); }

void BoardLink_Init(void) {
  for (BoardPort& p : g_ports) pipe_init(&p.ring, p.buffer, sizeof p.buffer);
  Init_ZarkenoProtocol(&g_ports[0].link, &g_ports[0].ring, framePort0, sendPort0);
  Init_ZarkenoProtocol(&g_ports[1].link, &g_ports[1].ring, framePort1, sendPort1);
}

void BoardLink_Task(void) {
  Task_ZarkenoProtocol(&g_ports[0].link);
  Task_ZarkenoProtocol(&g_ports[1].link);
  DropReport_Flush(&g_drops[0]);
  DropReport_Flush(&g_drops[1]);
}

void Board_PushBytes(uint8_t port, const uint8_t* bytes, int count) {
  const uint8_t p = Board_PortIndex(port);
  _Pipe_t* ring = &g_ports[p].ring;
  int taken = 0;
  while (taken < count && !pipe_isFull(ring)) pipe_write(ring, bytes[taken++]);
  // The start of the burst is kept and its tail is lost: with room for 4 of 10 bytes, 6 are
  // counted.
  if (taken < count) DropReport_Add(&g_drops[p], uint32_t(count - taken));
}

int Board_SendCmd(uint8_t port, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  const uint8_t p = Board_PortIndex(port);
  // The waiting send is used just while the link is up; otherwise the command still goes out,
  // without the wait.
  if (link(p)->linkUp) return SendCmd_ZarkenoProtocol(link(p), p, command, sub, d0, d1, d2);
  return SendCmdNoWait_ZarkenoProtocol(link(p), p, command, sub, d0, d1, d2);
}

int Board_SendCmdNoWait(uint8_t port, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  const uint8_t p = Board_PortIndex(port);
  return SendCmdNoWait_ZarkenoProtocol(link(p), p, command, sub, d0, d1, d2);
}

uint32_t Board_SendCmdAndWait(uint8_t port, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  const uint8_t p = Board_PortIndex(port);
  return SendCmdAndWait_ZarkenoProtocol(link(p), p, command, sub, d0, d1, d2);
}

int Board_WaitAck(uint8_t port, uint32_t timeout_ms) { return WaitAck_ZarkenoProtocol(link(port), 0, timeout_ms); }

int Board_WaitAckAndCheck(uint8_t port, uint16_t expected, uint32_t timeout_ms) {
  ZarkenoProtocol* l = link(port);
  WaitAck_ZarkenoProtocol(l, 0, timeout_ms);
  uint16_t answer = 0xFFFF;
  // The wait's own result is not used; matching sequence numbers decide whether lastFrame is the
  // answer. Bytes 0x34, 0x12 then read as 0x1234.
  if (l->ackSequence == l->sendSequence) answer = uint16_t(l->lastFrame[5] | l->lastFrame[6] << 8);
  return answer == expected ? 1 : 0;
}

int Board_ReceiveBuffer(uint8_t port, uint8_t* buffer, int length, uint32_t timeout_ms) {
  return ReceiveBuffer_ZarkenoProtocol(link(port), buffer, length, timeout_ms);
}

void Board_SendBuffer(uint8_t port, const uint8_t* bytes, int length) {
  SendBuffer_ZarkenoProtocol(link(port), bytes, length);
}

int Board_SendBlock(uint8_t port, uint8_t sub, uint8_t device, uint16_t block, const uint8_t* data, int length) {
  // The block buffer holds 1024 data bytes and the sum; a longer block would
  // run past it.
  if (length < 0 || length > kBoardBlockMax) {
    printf("Board_SendBlock: length %d refused (at most %d)\r\n", length, kBoardBlockMax);
    return 0;
  }
  // Clearing first keeps an earlier, longer block's bytes out of the padding. Both ports share
  // this buffer, so calls must not overlap.
  std::memset(g_block, 0, sizeof g_block);
  if (length > 0) std::memcpy(g_block, data, size_t(length));
  const uint8_t p = Board_PortIndex(port);
  // The full 1025 bytes are passed whatever the length. Block 0x0102 goes out as 0x02, then 0x01.
  SendCmdAndDataBlock_ZarkenoProtocol(link(p), p, 0x9A, sub, device, uint8_t(block), uint8_t(block >> 8), g_block,
                                      int(sizeof g_block));
  return 1;
}

int Board_EnterUpdate(uint8_t port, uint8_t device) {
  // Unlike the other calls, a port above 1 is refused here instead of being mapped to port 1.
  if (port > 1) return 0;
  Board_SendCmd(port, 0x9A, 0x20, device, 0, 0);
  Board_WaitAck(port, 1000);
  systick_delayMs(1000);
  Board_SendCmd(port, 0x9A, 0x20, device, 0, 0);
  // The second wait alone decides the result; the first one's outcome is ignored.
  return Board_WaitAck(port, 1000);
}

uint16_t Board_ReadDeviceType(uint8_t port) {
  const uint32_t answer = Board_SendCmdAndWait(port, 0x68, 1, 0, 0, 0);
  // The two bytes swap places: an answer of 0x00341200 gives 0x1234.
  return uint16_t(((answer >> 8) & 0xFF) * 256 + ((answer >> 16) & 0xFF));
}

uint16_t Board_ReadMcuVersion(uint8_t port, uint8_t device) {
  return bytes56(Board_SendCmdAndWait(port, 0x9A, 0xB1, device, 0, 0));
}

uint16_t Board_ReadFpgaVersion(uint8_t port) { return bytes56(Board_SendCmdAndWait(port, 0x9A, 0xB3, 0, 0, 0)); }

uint16_t Board_ReadAdc(uint8_t port, uint8_t channel) {
  return bytes56(Board_SendCmdAndWait(port, 0x68, 0x57, channel, 0, 0));
}

uint32_t Board_AdcCalibrate(uint8_t port, uint8_t channel, uint8_t step) {
  // Drops the lowest byte and keeps the other three: 0x12345678 gives 0x123456.
  return Board_SendCmdAndWait(port, 0x68, 0x56, channel, step, 0) >> 8;
}
