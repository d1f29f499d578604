/*
 * Exchanges eight-byte frames with a board as hex text: sends number, sum and encode them, and
 * received bytes run through a small state machine that rebuilds them. A frame from the board that
 * echoes a sent sequence number moves ackSequence up towards sendSequence. The waiting sends poll
 * the receive task themselves, so the frame handler can run inside a send call. A timeout marks
 * the link down until a complete frame arrives.
 */
#include "zarkeno_protocol.h"

#include <cstdio>
#include <cstring>

#include "cmdframe.h"
#include "systick.h"

namespace {

constexpr char kFrom[] = "<F";

uint8_t sum7(const uint8_t* bytes) {
  uint8_t sum = 0;
  for (int i = 0; i < 7; ++i) sum = uint8_t(sum + bytes[i]);
  return sum;
}

// A frame acknowledges the frames sent up to the sequence it echoes, but only
// a sequence inside the outstanding window counts: a frame of the board's own
// (a key, a report) may carry any sequence byte, 0 included, and must not
// move the window back and stall every later send.
void acknowledge(ZarkenoProtocol* link, uint8_t sequence) {
  const uint8_t outstanding = Outstanding_ZarkenoProtocol(link);
  // Both distances are modulo 256, so wrap-around works: sent 1 and acknowledged 254 give 3
  // outstanding; an echo of 255 is 2 behind and counts, one of 254 is 3 behind and does not.
  const uint8_t behind = uint8_t(link->sendSequence - sequence);
  if (behind < outstanding) link->ackSequence = sequence;
}

void completeFrame(ZarkenoProtocol* link) {
  // Idle before the handler runs, since a handler that sends and waits feeds this decoder again.
  link->state = 0;
  if (sum7(link->decoding) != link->decoding[7]) {
    ++link->checksumErrors;
    printf("board frame checksum error: %02x, expected %02x (%u so far)\r\n", link->decoding[7],
           sum7(link->decoding), unsigned(link->checksumErrors));
  }
  acknowledge(link, link->decoding[1]);
  std::memcpy(link->lastFrame, link->decoding, sizeof link->lastFrame);
  link->linkUp = 1;
  if (link->onFrame) {
    // The handler gets its own copy, because such a nested receive overwrites decoding.
    uint8_t frame[8];
    std::memcpy(frame, link->decoding, sizeof frame);
    link->onFrame(link, frame);
  }
}

bool windowOpen(const ZarkenoProtocol* link) { return Outstanding_ZarkenoProtocol(link) < kZarkenoWindow; }

// After a send: waits while the window is full and the link is up.
int windowedWait(ZarkenoProtocol* link, uint8_t command, const char* tag) {
  const uint32_t start = GetSysTick();
  // A link already down skips the loop and returns 1: the result says that no timeout occurred,
  // not that the board answered.
  while (!windowOpen(link) && link->linkUp) {
    Task_ZarkenoProtocol(link);
    if (link->ackSequence == link->sendSequence) return 1;
    if (isSysTickTimeout(start, kZarkenoWaitUpMs)) {
      printf("%s can't receive %d = %d\r\n", tag, command, link->sendSequence);
      link->linkUp = 0;
      return 0;
    }
    systick_delayMs(1);
  }
  return 1;
}

}  // namespace

void Init_ZarkenoProtocol(ZarkenoProtocol* link, _Pipe_t* ring, ZarkenoFrameHandler on_frame,
                          ZarkenoSendHandler send) {
  std::memset(link, 0, sizeof *link);
  link->source = ring;
  link->onFrame = on_frame;
  link->send = send;
}

uint8_t Outstanding_ZarkenoProtocol(const ZarkenoProtocol* link) {
  return uint8_t(link->sendSequence - link->ackSequence);
}

int ReceiveByte_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t c) {
  // '<' is no hex digit, so it can restart decoding in any state; a frame cut short costs only
  // itself, not the next one.
  if (c == '<') link->state = 0;
  switch (link->state) {
    case 0:
      if (c == '<') {
        link->position = 1;
        link->state = 1;
      }
      return 0;
    case 1:
      if (char(c) != kFrom[link->position]) {
        link->state = 0;
        return 0;
      }
      if (++link->position > 1) {
        link->state = 2;
        link->position = 0;
      }
      return 0;
    case 2:
      if (link->position % 2 == 0) {
        link->digitHigh = c;
      } else {
        link->digitLow = c;
        const char two[2] = {char(link->digitHigh), char(link->digitLow)};
        // Sixteen digits make eight bytes: those at positions 4 and 5 fill decoding[2], the
        // command.
        link->decoding[link->position / 2] = HexCharToByte(two);
      }
      if (++link->position > 15) {
        link->state = 3;
        link->position = 0;
      }
      return 0;
    default:
      if (c != '>') {
        link->state = 0;  // the frame is dropped
        return 0;
      }
      completeFrame(link);
      return 1;
  }
}

int Task_ZarkenoProtocol(ZarkenoProtocol* link) {
  if (!link->source) return 0;
  uint8_t c;
  // Stops after one frame and leaves the rest in the pipe, so the caller can use lastFrame before
  // the next frame replaces it.
  while (pipe_read(link->source, &c))
    if (ReceiveByte_ZarkenoProtocol(link, c)) return 1;
  return 0;
}

void SendFrame_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub, uint8_t d0,
                               uint8_t d1, uint8_t d2) {
  // Counted up first, so the first frame after Init carries 1. The checksum covers the sequence
  // and must be computed after it.
  ++link->sendSequence;
  uint8_t bytes[8] = {address, link->sendSequence, command, sub, d0, d1, d2, 0};
  bytes[7] = sum7(bytes);
  char text[kCommandFrameLen];
  text[0] = '<';
  text[1] = 'T';
  for (int i = 0; i < 8; ++i) ByteToHexChar(bytes[i], text + 2 + 2 * i);
  text[kCommandFrameLen - 1] = '>';
  if (link->send) link->send(reinterpret_cast<const uint8_t*>(text), kCommandFrameLen);
}

int SendCmdNoWait_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub, uint8_t d0,
                                  uint8_t d1, uint8_t d2) {
  SendFrame_ZarkenoProtocol(link, address, command, sub, d0, d1, d2);
  return 1;
}

int SendCmd_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub, uint8_t d0,
                            uint8_t d1, uint8_t d2) {
  SendFrame_ZarkenoProtocol(link, address, command, sub, d0, d1, d2);
  return windowedWait(link, command, "1.");
}

int SendCmdAndDataBlock_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub,
                                        uint8_t d0, uint8_t d1, uint8_t d2, uint8_t* block, int length) {
  SendFrame_ZarkenoProtocol(link, address, command, sub, d0, d1, d2);
  if (length > 0) {
    // Works on the caller's buffer, and must come before the send so that the sum goes out with
    // the data.
    SetBufferCheckSum(block, length);
    SendBuffer_ZarkenoProtocol(link, block, length);
  }
  windowedWait(link, command, "4.");
  return link->linkUp;
}

int WaitAck_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t command, uint32_t timeout_ms) {
  const uint32_t start = GetSysTick();
  // Waits for all outstanding frames, not just for room in the window as windowedWait does.
  while (link->ackSequence != link->sendSequence) {
    Task_ZarkenoProtocol(link);
    if (link->ackSequence == link->sendSequence) return 1;
    if (isSysTickTimeout(start, timeout_ms)) {
      printf("3. can't receive %d = %d %d\r\n", command, link->sendSequence, link->ackSequence);
      link->linkUp = 0;
      std::memset(link->decoding, 0, sizeof link->decoding);
      // Cleared so that an old answer is not taken for the one that never came.
      std::memset(link->lastFrame, 0, sizeof link->lastFrame);
      return 0;
    }
    systick_delayMs(10);
  }
  return 1;
}

uint32_t SendCmdAndWait_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t address, uint8_t command, uint8_t sub,
                                        uint8_t d0, uint8_t d1, uint8_t d2) {
  SendFrame_ZarkenoProtocol(link, address, command, sub, d0, d1, d2);
  if (!WaitAck_ZarkenoProtocol(link, command, link->linkUp ? kZarkenoWaitUpMs : kZarkenoWaitDownMs)) return 0;
  const uint8_t* f = link->lastFrame;
  // The sub-command is the lowest byte: 1, 2, 0, 0 gives 0x201. A timeout also returns 0, so an
  // answer of four zero bytes looks the same.
  return uint32_t(f[3]) | uint32_t(f[4]) << 8 | uint32_t(f[5]) << 16 | uint32_t(f[6]) << 24;
}

void SendBuffer_ZarkenoProtocol(ZarkenoProtocol* link, const uint8_t* bytes, int length) {
  if (link->send && length > 0) link->send(bytes, length);
}

int ReceiveBuffer_ZarkenoProtocol(ZarkenoProtocol* link, uint8_t* buffer, int length, uint32_t timeout_ms) {
  if (!link->source) return 0;
  const uint32_t start = GetSysTick();
  int taken = 0;
  while (taken < length) {
    if (pipe_read(link->source, &buffer[taken])) {
      ++taken;
      continue;
    }
    // One limit for the whole buffer, checked only while the pipe is empty; a short count tells
    // the caller that time ran out.
    if (isSysTickTimeout(start, timeout_ms)) break;
    systick_delayMs(1);
  }
  return taken;
}
