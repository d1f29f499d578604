// The main-loop side of the command protocol: the current request, the reply
// record, the reply operations, the channel drain (TaskCommand) and the data
// block reader. Main-loop thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cmdframe.h"

Command_TypeDef* CurrentRequest(void);  // the last decoded request
Command_TypeDef* ReplyRecord(void);     // bytes 3-6 as the handler left them

// Feeds one character to the current channel's parser; 0 when a frame completed.
int ReceiveCommand(char c);
// One main-loop pass over the five channels: every complete, valid frame is
// dispatched; while a firmware upload is active only its channel is served.
void TaskCommand(void);
// The channel that carries the firmware upload (the last one a 0x9A came on).
int Cmd_UploadChannel(void);

void SendReplyAndMirror(void);     // reply to the requester, copied to the local ports
void SendReply(void);              // the same without the copy
void SendWriteRs232Command(void);  // positive: the request's bytes 2-6 echoed
void SendErrorReply(void);         // negative: FF FF FF FF in bytes 3-6
void SendAckOrNack(uint8_t code);  // 6 positive, anything else negative

// Reads a data block (n bytes and their sum byte) that follows the request on
// the current channel into buffer (capacity bytes; n + 1 must fit); see
// CmdFrame_ReadBlock for the results.
int receiveBufferFromPC(uint8_t* buffer, size_t capacity, int n, int budget);
