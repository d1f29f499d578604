// Fuzzes the frame receiver and the data-block reader with arbitrary bytes:
// the first byte picks a block length, the rest is the channel's stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cmdframe.h"
#include "systick_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VirtualClock clock;  // the reader's empty polls cost no real time
  if (size == 0) return 0;
  static uint8_t storage[4096];
  _Pipe_t ring;
  pipe_init(&ring, storage, sizeof storage);
  const int block_len = int(int8_t(data[0]));  // negative and zero lengths too
  CmdFrameParser parser;
  CmdFrame_ResetParser(&parser);
  for (size_t i = 1; i < size; ++i) {
    if (CmdFrame_Receive(&parser, char(data[i])) == 0) {
      if (parser.position != kCommandFrameLen || parser.text[kCommandFrameLen] != 0) __builtin_trap();
      Command_TypeDef cmd;
      StrToRs232Command(parser.text, &cmd);
      CheckSum(&cmd);
      char reply[kCommandFrameLen + 1] = "<F................>";
      Rs232CommandToStr(&cmd, reply);
      if (!CheckSum(&cmd)) __builtin_trap();
      // What follows a frame may be a data block.
      for (size_t j = i + 1; j < size && !pipe_isFull(&ring); ++j) pipe_write(&ring, data[j]);
      uint8_t block[64];
      int got = CmdFrame_ReadBlock(&ring, block, sizeof block, block_len, 2);
      if (got < 0 || got > 64) __builtin_trap();
      while (!pipe_isEmpty(&ring)) {
        uint8_t b;
        pipe_read(&ring, &b);
      }
    }
  }
  return 0;
}
