/*
 * Converts the 8-byte command record to its text frame and back, and collects incoming frames one
 * character at a time. CmdFrame_Receive checks just the "<T" header and the length; digits, end
 * mark and checksum are left to its caller, which decodes the finished text with StrToRs232Command
 * and tests it with CheckSum. Data blocks bypass the parser: CmdFrame_ReadBlock pulls them from a
 * byte source.
 */
#include "cmdframe.h"

#include <cstdio>

#include "systick.h"

namespace {

// A character that is no hex digit is not reported here; it can only show up later as a checksum
// mismatch.
uint8_t hexValue(char c) {
  if (c >= '0' && c <= '9') return uint8_t(c - '0');
  if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
  return 0;
}

uint8_t sumOf(const uint8_t* bytes, int n) {
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = uint8_t(sum + bytes[i]);
  return sum;
}

const char kRequestHeader[] = "<T";

}  // namespace

uint8_t HexCharToByte(const char* two) { return uint8_t(hexValue(two[0]) << 4 | hexValue(two[1])); }

void ByteToHexChar(uint8_t byte, char* two) {
  static const char kDigits[] = "0123456789abcdef";
  two[0] = kDigits[byte >> 4];
  two[1] = kDigits[byte & 0x0F];
}

void StrToRs232Command(const char* text, Command_TypeDef* cmd) {
  uint8_t* bytes = CommandBytes(cmd);
  for (int i = 0; i < 8; ++i) bytes[i] = HexCharToByte(text + 2 + 2 * i);
}

// Writes neither the header, the end mark nor a terminator, so text must already hold them.
void Rs232CommandToStr(Command_TypeDef* cmd, char* text) {
  SetCheckSum(cmd);
  const uint8_t* bytes = CommandBytes(cmd);
  for (int i = 0; i < 8; ++i) ByteToHexChar(bytes[i], text + 2 + 2 * i);
}

void SetCheckSum(Command_TypeDef* cmd) { cmd->checksum = sumOf(CommandBytes(cmd), 7); }

bool CheckSum(const Command_TypeDef* cmd) {
  uint8_t sum = sumOf(CommandBytes(cmd), 7);
  if (sum == cmd->checksum) return true;
  printf("checksum=%d\r\n", sum);
  return false;
}

void SetBufferCheckSum(uint8_t* buffer, int n) {
  if (n <= 0) return;
  buffer[n - 1] = sumOf(buffer, n - 1);
}

void CmdFrame_ResetParser(CmdFrameParser* parser) {
  parser->state = 0;
  parser->position = 0;
  parser->text[0] = '\0';
}

int CmdFrame_Receive(CmdFrameParser* parser, char c) {
  // A '<' restarts the parser in every state, so after a frame that was cut short the next one is
  // still read from its start.
  if (c == '<') parser->state = 0;
  switch (parser->state) {
    case 0:
      parser->position = 0;
      parser->state = 1;
      [[fallthrough]];
    case 1:
      parser->text[parser->position] = c;
      if (c == kRequestHeader[parser->position]) {
        parser->text[++parser->position] = '\0';
        if (parser->position >= 2) parser->state = 2;
      } else {
        parser->state = 0;
      }
      return 1;
    case 2:
      parser->text[parser->position++] = c;
      parser->text[parser->position] = '\0';
      // Position 18 means 2 header characters and 16 digits are stored; the end mark then goes to
      // index 18 and the terminator to 19, the last byte of text.
      if (parser->position > 17) parser->state = 3;
      return 1;
    default:  // 3: the end mark; whatever it is, the frame is complete
      parser->text[parser->position++] = c;
      parser->text[parser->position] = '\0';
      parser->state = 0;
      return 0;
  }
}

int CmdFrame_ReadBlock(CmdByteSource source, void* context, uint8_t* buffer, size_t capacity, int n, int budget) {
  if (n <= 0 || size_t(n) + 1 > capacity) {
    printf("receiveBufferFromPC: length %d refused (buffer %zu)\r\n", n, capacity);
    return 0;
  }
  const int want = n + 1;
  int got = 0;
  int empty_polls = 0;
  while (got < want) {
    const int taken = source(context, &buffer[got], want - got);
    if (taken > 0) {
      got += taken;
      continue;
    }
    systick_delayMs(2);
    // With a budget of 1000 the wait ends on empty poll 1002, after about two seconds of sleep.
    if (++empty_polls > budget + 1) break;
  }
  // With got == n only the sum byte is missing; returning n would pass for a verified block.
  if (got < want) return got == n ? 0 : got;
  if (buffer[n] != sumOf(buffer, n)) {
    printf("re checksum error\r");
    return 0;
  }
  return n;
}

int CmdFrame_ReadBlock(_Pipe_t* ring, uint8_t* buffer, size_t capacity, int n, int budget) {
  auto fromRing = [](void* context, uint8_t* bytes, int max) {
    return pipe_readMany(static_cast<_Pipe_t*>(context), bytes, max);
  };
  return CmdFrame_ReadBlock(fromRing, ring, buffer, capacity, n, budget);
}
