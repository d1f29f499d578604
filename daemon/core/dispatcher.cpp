/*
 * Answers one request at a time from the current request record. The request is first copied into
 * the reply record, so handlers change only the fields that differ. A non-zero address then sends
 * it to a board and waits for the answer; address 0 runs the local handler from the command table.
 */
#include "dispatcher.h"

#include <cstdio>

#include "board_link.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "hdmichip/gsv.h"

namespace {

constexpr uint8_t kFirstCommand = 0x22;
constexpr uint8_t kLastCommand = 0xF1;

void forwardToBoard(const Command_TypeDef& req) {
  printf("addr =%d,cmd=0x%x\r\n", req.address - 1, req.command);
  // Address 1 is port 0; any other non-zero address goes to port 1.
  const uint8_t port = req.address == 1 ? 0 : 1;
  const uint32_t answer = Board_SendCmdAndWait(port, req.command, req.subCommand, req.data0, req.data1, req.data2);
  // A zero answer is ambiguous: four zero bytes from the board, or nothing at
  // all. Only a frame that was acknowledged counts as an answer.
  if (answer == 0 && !Board_WaitAck(port, 0)) {
    SendErrorReply();
    return;
  }
  Command_TypeDef* reply = ReplyRecord();
  // The answer is unpacked low byte first: 0x04030201 gives sub-command 1 and data 2, 3, 4.
  reply->subCommand = uint8_t(answer);
  reply->data0 = uint8_t(answer >> 8);
  reply->data1 = uint8_t(answer >> 16);
  reply->data2 = uint8_t(answer >> 24);
  SendReplyAndMirror();
}

}  // namespace

void ProcessCommand(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  reply->command = req.command;
  reply->subCommand = req.subCommand;
  reply->data0 = req.data0;
  reply->data1 = req.data1;
  reply->data2 = req.data2;

  if (req.address != 0) {
    forwardToBoard(req);
    return;
  }
  if (req.command < kFirstCommand || req.command > kLastCommand) {
    SendAckOrNack(0x15);
    return;
  }
  CommandGroupHandler handler = Dispatcher_Group(req.command);
  if (!handler) {
    SendAckOrNack(0x15);
    return;
  }
  handler();
}
