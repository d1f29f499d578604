#include <cstdio>

#include "channels.h"
#include "cmd_reply.h"
#include "dispatcher.h"
#include "update.h"

namespace {

constexpr uint8_t kFirmwareUpload = 0x9A;

Command_TypeDef g_request;
Command_TypeDef g_reply;
int g_uploadChannel = 0;

void sendReplyFrame(bool mirror) {
  // Address, sequence and command are the request's, whatever a handler wrote.
  g_reply.address = g_request.address;
  g_reply.sequence = g_request.sequence;
  g_reply.command = g_request.command;
  char* text = ReplyText();
  Rs232CommandToStr(&g_reply, text);
  SendToChannel(reinterpret_cast<const uint8_t*>(text), kCommandFrameLen);
  if (mirror) MirrorToLocal(&g_reply);
}

int readChannel(void*, uint8_t* bytes, int max) { return Channel_Read(bytes, max); }

// Serves complete frames of the visited channel until its bytes run out or a
// frame fails its checksum.
void serveChannel(int index) {
  for (;;) {
    bool complete = false;
    uint8_t c;
    while (Channel_ReadByte(&c)) {
      if (ReceiveCommand(char(c)) == 0) {
        complete = true;
        break;
      }
    }
    if (!complete) return;

    const char* text = Channel_Parser()->text;
    StrToRs232Command(text, &g_request);
    if (text[kCommandFrameLen - 1] != '>') {
      // Answered once, negatively, with the rejected frame's own address,
      // sequence and command; a frame without its end mark is not run.
      SendErrorReply();
      printf("error end:%s\r\n", text);
      continue;
    }
    if (!CheckSum(&g_request)) {
      SendErrorReply();
      printf("error checksum:%s:%d\r\n", text, kCommandFrameLen);
      return;  // the rest waits for the next pass
    }
    Channel_MarkActive();
    if (g_request.address == 0 && g_request.command == kFirmwareUpload) g_uploadChannel = index;
    ProcessCommand();
  }
}

}  // namespace

Command_TypeDef* CurrentRequest(void) { return &g_request; }
Command_TypeDef* ReplyRecord(void) { return &g_reply; }
int Cmd_UploadChannel(void) { return g_uploadChannel; }

int ReceiveCommand(char c) { return CmdFrame_Receive(Channel_Parser(), c); }

void TaskCommand(void) {
  const bool upload = Update_IsActive();
  for (int i = 0; i < kCmdChannelCount; ++i) {
    if (upload && i != g_uploadChannel) continue;
    Channel_BeginVisit(i);
    serveChannel(i);
  }
  Channels_ReportDrops();
}

void SendReplyAndMirror(void) { sendReplyFrame(true); }
void SendReply(void) { sendReplyFrame(false); }

void SendWriteRs232Command(void) {
  g_reply.subCommand = g_request.subCommand;
  g_reply.data0 = g_request.data0;
  g_reply.data1 = g_request.data1;
  g_reply.data2 = g_request.data2;
  SendReplyAndMirror();
}

void SendErrorReply(void) {
  g_reply.subCommand = 0xFF;
  g_reply.data0 = 0xFF;
  g_reply.data1 = 0xFF;
  g_reply.data2 = 0xFF;
  SendReplyAndMirror();
}

void SendAckOrNack(uint8_t code) {
  if (code == 6)
    SendWriteRs232Command();
  else
    SendErrorReply();
}

int receiveBufferFromPC(uint8_t* buffer, size_t capacity, int n, int budget) {
  return CmdFrame_ReadBlock(readChannel, nullptr, buffer, capacity, n, budget);
}
