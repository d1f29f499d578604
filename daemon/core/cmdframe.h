// Text command frames: the 8-byte command record, its 19-character text form,
// the hex codec, checksums, the per-channel receive state machine and the
// reader of the raw data blocks that may follow a request. Built into both
// controld and libcastkit; nothing here knows about channels or sockets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pipe.h"

struct Command_TypeDef {
  uint8_t address;     // 0 this device, 1+ a board behind a board link
  uint8_t sequence;    // chosen by the sender, echoed in the reply
  uint8_t command;     // command group
  uint8_t subCommand;  // operation within the group
  uint8_t data0;
  uint8_t data1;
  uint8_t data2;
  uint8_t checksum;  // (sum of bytes 0-6) mod 256
};
static_assert(sizeof(Command_TypeDef) == 8, "the record is 8 bytes on the wire");

constexpr int kCommandFrameLen = 19;  // "<T" or "<F", 16 hex digits, ">"

inline uint8_t* CommandBytes(Command_TypeDef* cmd) { return reinterpret_cast<uint8_t*>(cmd); }
inline const uint8_t* CommandBytes(const Command_TypeDef* cmd) { return reinterpret_cast<const uint8_t*>(cmd); }

// Codec.
uint8_t HexCharToByte(const char* two);                   // non-hex digits count as 0
void ByteToHexChar(uint8_t byte, char* two);              // two lowercase digits
void StrToRs232Command(const char* text, Command_TypeDef* cmd);  // characters 2-17
void Rs232CommandToStr(Command_TypeDef* cmd, char* text);  // sets the checksum, writes 2-17
void SetCheckSum(Command_TypeDef* cmd);
bool CheckSum(const Command_TypeDef* cmd);  // prints "checksum=%d" on a mismatch
void SetBufferCheckSum(uint8_t* buffer, int n);  // byte n-1 := sum of bytes 0..n-2

// Receive state machine of one channel.
struct CmdFrameParser {
  uint8_t state;     // 0 idle, 1 in header, 2 in hex digits, 3 at the end mark
  uint8_t position;  // index of the next character (0-18)
  char text[kCommandFrameLen + 1];  // the characters so far, zero-terminated
};

void CmdFrame_ResetParser(CmdFrameParser* parser);
// Feeds one character; 0 when it completed a frame (parser->text holds it), 1 otherwise.
int CmdFrame_Receive(CmdFrameParser* parser, char c);

// Reads a data block of n bytes and its sum byte from a ring into buffer,
// which holds capacity bytes (n + 1 must fit); nothing after the block is
// taken. When the ring is empty it sleeps 2 ms and counts an empty poll,
// giving up after budget + 1 of them (counted over the whole block).
// Returns n for a complete block with a good
// sum; 0 for a bad sum ("re checksum error"), for a block missing only its
// sum byte and for a length that is 0 or does not fit the buffer (nothing is
// read then); otherwise the number of bytes that arrived.
// A source gives up to max bytes at once: the count, 0 when none are there.
typedef int (*CmdByteSource)(void* context, uint8_t* bytes, int max);
int CmdFrame_ReadBlock(CmdByteSource source, void* context, uint8_t* buffer, size_t capacity, int n, int budget);
int CmdFrame_ReadBlock(_Pipe_t* ring, uint8_t* buffer, size_t capacity, int n, int budget);
