// Command 0x9A: the update tool's control queries, board and FPGA versions
// and the numbered data blocks of the update stream.
#include <cstdio>

#include "board_link.h"
#include "channels.h"
#include "cmd_reply.h"
#include "fpga_link.h"
#include "update.h"
#include "update_targets.h"

namespace {

constexpr int kBlock = 1024;
constexpr int kHeader = 128;
constexpr int kBlockPolls = 1500;

// The stream's block numbering: the last block pushed, and the size of the
// stream's first image, which decides when a block is answered. A stream
// belongs to the sender of its block 0 and lasts while its blocks keep
// coming (the upload window).
bool g_streamStarted = false;
uint16_t g_lastBlock = 0;
uint32_t g_firstImageSize = 0;
CmdSource g_owner{kSourceFree, 0};

bool fromOwner() {
  const CmdSource s = Channel_CurrentSource();
  return s.type == g_owner.type && s.address == g_owner.address;
}

// A stream whose blocks stopped for the upload window is over: its image
// stays as far as it got, marked failed, and no later block continues it.
void abandonStream(uint16_t n) {
  printf("update block %d refused: the stream stopped at block %d, its image is unfinished\r\n", n, g_lastBlock);
  g_streamStarted = false;
  Update_SetResult(kUpdateBlockFailed);
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void replyVersion(uint16_t version) {
  Command_TypeDef* reply = ReplyRecord();
  const Command_TypeDef& req = *CurrentRequest();
  reply->subCommand = req.subCommand;
  reply->data0 = req.data0;
  reply->data1 = uint8_t(version);
  reply->data2 = uint8_t(version >> 8);
  SendReplyAndMirror();
}

void replyBlock() {
  if (Update_Result() == kUpdateOk)
    SendWriteRs232Command();
  else
    SendErrorReply();
}

void mcuVersion() {
  const uint8_t id = CurrentRequest()->data0;
  switch (id) {
    case 0:
      replyVersion(0x0202);
      return;
    case 1: {
      const uint16_t v = Board_ReadMcuVersion(0, 0);
      printf("input 1 vesion = 0x%x\r\n", v);
      replyVersion(v);
      return;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 20: {
      const uint16_t v = Board_ReadMcuVersion(1, id);
      printf("input 2 vesion = 0x%x\r\n", v);
      replyVersion(v);
      return;
    }
    default:
      SendWriteRs232Command();
      return;
  }
}

void fpgaVersion() {
  switch (CurrentRequest()->data0) {
    case 0:
    case 80:
      FPGA_WaitVersion(20);
      replyVersion(uint16_t(FPGA_GetVersionMajor() | FPGA_GetVersionMinor() << 8));
      return;
    case 81:
    case 82:
      replyVersion(Board_ReadFpgaVersion(1));
      return;
    default:
      SendWriteRs232Command();
      return;
  }
}

// Image kinds the daemon does not take still send their block after the
// request: read it off the channel so that it is not parsed as commands.
void dropBlock() {
  uint8_t block[kBlock + 1];
  receiveBufferFromPC(block, sizeof block, kBlock, kBlockPolls);
}

}  // namespace

void Update_ReceiveBlock(void) {
  const Command_TypeDef& req = *CurrentRequest();
  const uint16_t n = uint16_t(req.data1 | req.data2 << 8);
  uint8_t block[kBlock + 1];
  const int got = receiveBufferFromPC(block, sizeof block, kBlock, kBlockPolls);
  if (got != kBlock) {
    printf("<F:receive  %d data from pc fail>", got);
    SendErrorReply();
    return;
  }
  if (n == 0) {
    // Upload mode silences every other sender: only a real image header,
    // from no one else while a stream runs, starts it.
    if (!Update_IsImageHeader(block)) {
      printf("update block 0 refused: no image header\r\n");
      SendErrorReply();
      return;
    }
    if (g_streamStarted && Update_IsActive() && !fromOwner()) {
      printf("update block 0 refused: another sender's stream runs\r\n");
      SendErrorReply();
      return;
    }
    g_owner = Channel_CurrentSource();
    g_streamStarted = true;
    g_lastBlock = 0;
    g_firstImageSize = be32(block + 48);
    Update_Start();
    Update_Push(block, kBlock);
    replyBlock();
    return;
  }
  if (g_streamStarted && !Update_IsActive()) {
    abandonStream(n);
    SendErrorReply();
    return;
  }
  if (g_streamStarted && !fromOwner()) {
    printf("update block %d refused: not from the sender of block 0\r\n", n);
    SendErrorReply();
    return;
  }
  // Only the block just pushed (sent again) or the next one belong to the
  // stream; anything else would put bytes in the wrong place.
  if (!g_streamStarted || (n != g_lastBlock && n != uint16_t(g_lastBlock + 1))) {
    printf("update block %d refused: the last was %d\r\n", n, g_streamStarted ? g_lastBlock : -1);
    SendErrorReply();
    return;
  }
  // A block that does not hold the end of the first image is answered before
  // it is written, so the sender's next block overlaps the work; the one
  // holding the end, and every later one, after.
  const bool early = (uint64_t(n) + 1) * kBlock < uint64_t(g_firstImageSize) + kHeader;
  if (early) replyBlock();
  if (n != g_lastBlock) {
    Update_Push(block, kBlock);
    g_lastBlock = n;
  }
  if (!early) replyBlock();
}

void Update_Forget(void) {
  g_streamStarted = false;
  g_lastBlock = 0;
  g_firstImageSize = 0;
  g_owner = CmdSource{kSourceFree, 0};
  Update_Start();
  Update_EndActivity();
}

void Update_Command(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  switch (req.subCommand) {
    case 0x10:
      reply->subCommand = 0x10;
      reply->data0 = reply->data1 = reply->data2 = 0;
      SendReplyAndMirror();
      return;
    case 0x20:
      SendWriteRs232Command();
      return;
    case 0xA0:
    case 0xA2:
      Update_ReceiveBlock();
      return;
    case 0xA1:
    case 0xA3:
    case 0xA9:
      reply->subCommand = req.subCommand;
      reply->data0 = req.data0;
      reply->data1 = kBlock >> 8;
      reply->data2 = kBlock & 0xFF;
      SendReplyAndMirror();
      return;
    case 0xA8:
      dropBlock();
      return;
    case 0xA4:
    case 0xA6:
    case 0xAA:
    case 0xAC:
      dropBlock();
      SendErrorReply();
      return;
    case 0xB1:
      mcuVersion();
      return;
    case 0xB3:
      fpgaVersion();
      return;
    default:
      SendErrorReply();
      return;
  }
}
