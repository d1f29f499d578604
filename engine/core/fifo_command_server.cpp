#include "fifo_command_server.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "cmdframe.h"
#include "fifo_link.h"
#include "pipe.h"
#include "rtmp_pusher.h"
#include "systick.h"

namespace {

constexpr int kChannels = 4;
constexpr uint16_t kRingBytes = 36864;
constexpr int32_t kSourceFifo = 3;
constexpr int32_t kSourceFree = 4;

// A 0xF0 block (data bytes and their sum) is read into this buffer whole.
constexpr int kBlockBytes = 4096;
constexpr int kBlockBudget = 1000;  // empty polls of 2 ms

constexpr uint8_t kWriteSetting = 0xF0;
constexpr uint8_t kReadSetting = 0xF1;
constexpr uint8_t kStreamUrls = 0xAF;
constexpr int kUrlSlots = 4;
constexpr size_t kUrlMax = 1023;

struct Channel {
  int32_t type;
  uint64_t address;
  std::atomic<uint32_t> last_activity;
  _Pipe_t ring;
  uint8_t buffer[kRingBytes];
  CmdFrameParser parser;  // server thread only
};

struct Connection {
  bool connected;
  uint32_t last_send;
};

// The reader thread binds channels and appends under g_binding; the server
// thread reads the rings (one consumer each) and the bindings under it.
std::mutex g_binding;
Channel g_channels[kChannels];
Connection g_connections[kChannels];
char g_reply_text[kCommandFrameLen + 1];
Command_TypeDef g_request;
int g_current = 0;
uint32_t g_last_connect_check = 0;

int findChannel(int32_t type, uint64_t address) {
  for (int i = 0; i < kChannels; ++i)
    if (g_channels[i].type == type && g_channels[i].address == address) return i;
  return -1;
}

// The first free channel, else the one whose last valid frame lies furthest
// back (a wrapped tick counts one less).
int bindChannel(int32_t type, uint64_t address) {
  int chosen = -1;
  for (int i = 0; i < kChannels && chosen < 0; ++i)
    if (g_channels[i].type == kSourceFree) chosen = i;
  if (chosen < 0) {
    const uint32_t now = GetSysTick();
    uint32_t oldest = 0;
    chosen = 0;
    for (int i = 0; i < kChannels; ++i) {
      const uint32_t last = g_channels[i].last_activity.load(std::memory_order_relaxed);
      uint32_t elapsed = now - last;
      if (now < last) elapsed -= 1;
      if (elapsed > oldest) {
        oldest = elapsed;
        chosen = i;
      }
    }
  }
  g_channels[chosen].type = type;
  g_channels[chosen].address = address;
  return chosen;
}

void initChannels() {
  std::lock_guard<std::mutex> lock(g_binding);
  memset(g_reply_text, 0, sizeof g_reply_text);
  g_reply_text[0] = '<';
  g_reply_text[1] = 'F';
  g_reply_text[18] = '>';
  for (int i = 0; i < kChannels; ++i) {
    Channel& ch = g_channels[i];
    ch.type = kSourceFree;
    ch.address = 0;
    ch.last_activity.store(0, std::memory_order_relaxed);
    pipe_init(&ch.ring, ch.buffer, kRingBytes);
    CmdFrame_ResetParser(&ch.parser);
    g_connections[i] = Connection{false, 0};
  }
  g_current = 0;
}

void appendToChannel(int32_t type, uint64_t address, const uint8_t* bytes, int count) {
  std::lock_guard<std::mutex> lock(g_binding);
  int index = findChannel(type, address);
  if (index < 0) {
    index = bindChannel(type, address);
    printf("getFreeChannel from=%d, type=%d, port=%d\n", index, type, int(uint32_t(address)));
  }
  _Pipe_t* ring = &g_channels[index].ring;
  int taken = 0;
  while (taken < count && !pipe_isFull(ring)) pipe_write(ring, bytes[taken++]);
  if (taken < count)
    printf("IsrReceiveBuffer error: type=0x%x, port=0x%x, %d bytes dropped\n", unsigned(type),
           unsigned(uint32_t(address)), count - taken);
}

int32_t channelType(int index) {
  std::lock_guard<std::mutex> lock(g_binding);
  return g_channels[index].type;
}

// Only a FIFO source can be answered; replies to any other are dropped.
void sendToChannel(int index, const char* text) {
  if (channelType(index) == kSourceFifo)
    zark_fifo_server_send(reinterpret_cast<const unsigned char*>(text), kCommandFrameLen);
}

// Address, sequence and command are always the request's.
void sendReply(uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef reply{g_request.address, g_request.sequence, g_request.command, sub, d0, d1, d2, 0};
  Rs232CommandToStr(&reply, g_reply_text);
  sendToChannel(g_current, g_reply_text);
}

void sendPositive() { sendReply(g_request.subCommand, g_request.data0, g_request.data1, g_request.data2); }
void sendNegative() { sendReply(0xFF, 0xFF, 0xFF, 0xFF); }

// Splits "url1;url2;url3;url4" (a fourth ';' ends it, a zero byte too) into
// the slots; false when a URL does not fit its 1023 characters.
bool splitUrls(const uint8_t* text, int length, char (&urls)[kUrlSlots][kUrlMax + 1]) {
  memset(urls, 0, sizeof urls);
  int slot = 0;
  size_t used = 0;
  for (int i = 0; i < length && text[i] != 0; ++i) {
    if (text[i] == ';') {
      if (++slot == kUrlSlots) break;
      used = 0;
      continue;
    }
    if (used == kUrlMax) return false;
    urls[slot][used++] = char(text[i]);
  }
  return true;
}

void setStreamUrls(const uint8_t* block, int length) {
  char urls[kUrlSlots][kUrlMax + 1];
  if (!splitUrls(block, length, urls)) {
    printf("stream url longer than %zu characters: block refused\n", kUrlMax);
    sendNegative();
    return;
  }
  printf("---wyl url1:%s,   url2:%s,   url3:%s,  url4:%s \n", urls[0], urls[1], urls[2], urls[3]);
  const char* slots[kUrlSlots];
  for (int i = 0; i < kUrlSlots; ++i) slots[i] = urls[i][0] ? urls[i] : nullptr;  // empty: absent
  rtmp_pusher_all_url_config_change(slots[0], slots[1], slots[2], slots[3]);
  sendPositive();
}

void writeSetting() {
  // The block length counts the sum byte: at least one data byte and the sum,
  // and no more than the block buffer holds. Otherwise nothing is read.
  const int length = g_request.data1 + 256 * g_request.data2;
  if (length < 2 || length > kBlockBytes) {
    printf("write setting: block length %d refused\n", length);
    sendNegative();
    return;
  }
  uint8_t block[kBlockBytes];
  const int data = length - 1;
  if (CmdFrame_ReadBlock(&g_channels[g_current].ring, block, sizeof block, data, kBlockBudget) != data) {
    sendNegative();
    return;
  }
  printf("====commandToLED.data_1 : %02x, ThreadId : %lu\n", g_request.subCommand, (unsigned long)pthread_self());
  switch (g_request.subCommand) {
    case 0x62:
    case 0x67:
    case 0x69:
      return;  // taken without an answer
    case kStreamUrls:
      setStreamUrls(block, data);
      return;
    default:
      sendNegative();
  }
}

void dispatch() {
  switch (g_request.command) {
    case kWriteSetting:
      writeSetting();
      return;
    case kReadSetting:
      g_current = 0;  // nothing to read here: no answer
      return;
    default:
      return;  // not served over the FIFO: dropped without a reply
  }
}

// Serves at most one frame of the channel.
void serveChannel(int index) {
  g_current = index;
  Channel& ch = g_channels[index];
  bool complete = false;
  uint8_t c;
  while (!complete && pipe_read(&ch.ring, &c)) complete = CmdFrame_Receive(&ch.parser, char(c)) == 0;
  if (!complete) return;

  // The parser completes only frames that open with "<T".
  const char* text = ch.parser.text;
  StrToRs232Command(text, &g_request);
  if (text[kCommandFrameLen - 1] != '>') {
    // Answered once, negatively, with the frame's own address, sequence and
    // command; a frame without its end mark is not run.
    sendNegative();
    printf("error end\r");
    return;
  }
  if (!CheckSum(&g_request)) {
    sendNegative();
    printf("error checksum\r");
    return;
  }
  ch.last_activity.store(GetSysTick(), std::memory_order_relaxed);
  dispatch();
}

void servePass() {
  for (int i = 0; i < kChannels; ++i) serveChannel(i);
}

void notifyConnected(uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef note{0, 0, command, sub, d0, d1, d2, 0};
  char text[kCommandFrameLen + 1] = "<F................>";
  Rs232CommandToStr(&note, text);
  for (int i = 0; i < kChannels; ++i) {
    if (!g_connections[i].connected) continue;
    sendToChannel(i, text);
    g_connections[i].last_send = GetSysTick();
  }
}

void checkConnections() {
  if (!isSysTickTimeout(g_last_connect_check, 500)) return;
  g_last_connect_check = GetSysTick();
  for (int i = 0; i < kChannels; ++i) {
    if (g_connections[i].connected && isSysTickTimeout(g_connections[i].last_send, 3000)) {
      g_connections[i].connected = false;
      printf("disble udp ch=%d\r\n", i);
    }
  }
}

}  // namespace

void InitRs232CommandVariable(void) { initChannels(); }

void rs232command_rfifo_server_recv_process(unsigned char* bytes, int length) {
  appendToChannel(kSourceFifo, 0, bytes, length);
}

void TaskCommand(void) { servePass(); }

void SendCmdToPC(uint8_t command, uint8_t sub, uint8_t data0, uint8_t data1, uint8_t data2) {
  notifyConnected(command, sub, data0, data1, data2);
}

void Task_CheckPcConnect(void) { checkConnections(); }
