#include "channels.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "drop_report.h"
#include "systick.h"
#include "uart.h"
#include "udp.h"

namespace {

struct CmdChannel {
  // Binding and the takeover mark: written by receive threads, read by the
  // main loop, always under g_bindingLock.
  int32_t type;
  uint64_t address;
  uint32_t generation;  // +1 on every takeover
  uint8_t* takeoverAt;  // ring write position when the channel was last taken over
  // Ring over the channel's own buffer: receive threads append (one at a
  // time, under the lock), the main loop reads.
  _Pipe_t ring;
  uint8_t buffer[kCmdChannelRingSize];
  // Written by the main loop, read by receive threads when they pick a channel.
  std::atomic<uint32_t> lastActivity;
  // Main loop only.
  CmdFrameParser parser;
  uint32_t seenGeneration;
  uint8_t* visitLimit;  // read no further than this in the current visit
  CmdSource visitSource;
};

std::mutex g_bindingLock;
CmdChannel g_channels[kCmdChannelCount];
bool g_initialised = false;
char g_replyText[kCommandFrameLen + 1];
int g_current = 0;

uint8_t findChannel(int32_t type, uint64_t address) {
  for (int i = 0; i < kCmdChannelCount; ++i)
    if (g_channels[i].type == type && g_channels[i].address == address) return uint8_t(i);
  return kNoChannel;
}

bool hasUnreadBytes(const CmdChannel& ch) {
  return ch.ring.read.load(std::memory_order_acquire) != ch.ring.write.load(std::memory_order_relaxed);
}

uint8_t bindChannel(int32_t type, uint64_t address) {
  const uint32_t now = GetSysTick();
  int chosen = -1;
  for (int i = 0; i < kCmdChannelCount && chosen < 0; ++i)
    if (g_channels[i].type == kSourceFree) chosen = i;
  if (chosen < 0) {
    // The least recently active channel (a wrapped tick counts one less),
    // among those with nothing unread while there are any: a request still
    // waiting for the main loop is not lost to a newcomer.
    uint32_t oldest = 0;
    bool chosenWaits = true;
    for (int i = 0; i < kCmdChannelCount; ++i) {
      const uint32_t last = g_channels[i].lastActivity.load(std::memory_order_relaxed);
      uint32_t elapsed = now - last;
      if (now < last) elapsed -= 1;
      const bool waits = hasUnreadBytes(g_channels[i]);
      if (chosen < 0 || (chosenWaits && !waits) || (waits == chosenWaits && elapsed > oldest)) {
        oldest = elapsed;
        chosen = i;
        chosenWaits = waits;
      }
    }
    // The former source's unread bytes are not the new source's: mark where
    // they end so the main loop drops them.
    CmdChannel& ch = g_channels[chosen];
    ch.generation++;
    ch.takeoverAt = ch.ring.write.load(std::memory_order_relaxed);
  }
  g_channels[chosen].type = type;
  g_channels[chosen].address = address;
  // Its source has just sent: the next newcomer takes another channel, not
  // this one before the main loop read what came.
  g_channels[chosen].lastActivity.store(now, std::memory_order_relaxed);
  return uint8_t(chosen);
}

// The source whose bytes were dropped last, named in the drop line.
std::atomic<int32_t> g_dropType{0};
std::atomic<uint32_t> g_dropPort{0};

void printChannelDrops(uint32_t count) {
  printf("IsrReceiveBuffer error: type=0x%x, port=0x%x, %u bytes dropped\n", unsigned(g_dropType.load()),
         unsigned(g_dropPort.load()), unsigned(count));
}
DropReport g_channelDrops{printChannelDrops};

void sendNotification(uint64_t port_address) {
  Udp_SendTo(port_address, reinterpret_cast<const uint8_t*>(g_replyText), kCommandFrameLen);
}

}  // namespace

uint64_t Udp_MakeAddress(uint32_t ipv4_network_order, uint16_t port) {
  // The first address byte lowest, whatever the host's byte order.
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&ipv4_network_order);
  uint32_t ip = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return uint64_t(port) << 32 | ip;
}

void InitRs232CommandVariable(void) {
  if (g_initialised) return;
  g_initialised = true;
  std::memset(g_replyText, 0, sizeof g_replyText);
  g_replyText[0] = '<';
  g_replyText[1] = 'F';
  g_replyText[18] = '>';
  for (CmdChannel& ch : g_channels) {
    ch.type = kSourceFree;
    ch.address = 0;
    ch.generation = 0;
    pipe_init(&ch.ring, ch.buffer, sizeof ch.buffer);
    ch.takeoverAt = ch.buffer;
    ch.lastActivity.store(0, std::memory_order_relaxed);
    CmdFrame_ResetParser(&ch.parser);
    ch.seenGeneration = 0;
    ch.visitLimit = ch.buffer;
    ch.visitSource = CmdSource{kSourceFree, 0};
  }
}

uint8_t getUsedChannel(int32_t type, uint64_t address) {
  std::lock_guard<std::mutex> lock(g_bindingLock);
  return findChannel(type, address);
}

uint8_t getFreeChannel(int32_t type, uint64_t address) {
  std::lock_guard<std::mutex> lock(g_bindingLock);
  return bindChannel(type, address);
}

void IsrReceiveBuffer(int32_t type, uint64_t address, const uint8_t* bytes, int count) {
  // Binding and appending under one lock: two receive threads never bind the
  // same channel, and a ring has one producer at a time.
  std::lock_guard<std::mutex> lock(g_bindingLock);
  uint8_t index = findChannel(type, address);
  if (index == kNoChannel) {
    index = bindChannel(type, address);
    printf("getFreeChannel from=%d, type=%d, port=%d\n", index, type, int(uint32_t(address)));
  }
  _Pipe_t* ring = &g_channels[index].ring;
  int taken = 0;
  while (taken < count && !pipe_isFull(ring)) pipe_write(ring, bytes[taken++]);
  if (taken < count) {
    g_dropType.store(type, std::memory_order_relaxed);
    g_dropPort.store(uint32_t(address), std::memory_order_relaxed);
    DropReport_Add(&g_channelDrops, uint32_t(count - taken));
  }
}

void Channels_ReportDrops(void) { DropReport_Flush(&g_channelDrops); }

void Channel_BeginVisit(int index) {
  g_current = index;
  CmdChannel& ch = g_channels[index];
  std::lock_guard<std::mutex> lock(g_bindingLock);
  if (ch.generation != ch.seenGeneration) {
    // Taken over since the last visit: everything before the takeover mark
    // belongs to the former source, and so does a half-received frame.
    ch.seenGeneration = ch.generation;
    ch.ring.read.store(ch.takeoverAt, std::memory_order_release);
    CmdFrame_ResetParser(&ch.parser);
  }
  ch.visitLimit = ch.ring.write.load(std::memory_order_acquire);
  ch.visitSource = CmdSource{ch.type, ch.address};
}

int Channel_ReadByte(uint8_t* byte) {
  CmdChannel& ch = g_channels[g_current];
  if (ch.ring.read.load(std::memory_order_relaxed) == ch.visitLimit) {
    // More may have come from the same source since the visit began (data
    // blocks stream in while they are read); after a takeover, nothing.
    std::lock_guard<std::mutex> lock(g_bindingLock);
    if (ch.generation != ch.seenGeneration) return 0;
    ch.visitLimit = ch.ring.write.load(std::memory_order_acquire);
    if (ch.ring.read.load(std::memory_order_relaxed) == ch.visitLimit) return 0;
  }
  return pipe_read(&ch.ring, byte);
}

int Channel_Read(uint8_t* bytes, int max) {
  CmdChannel& ch = g_channels[g_current];
  const long size = long(ch.ring.end - ch.ring.start);
  int taken = 0;
  while (taken < max) {
    uint8_t* r = ch.ring.read.load(std::memory_order_relaxed);
    if (r == ch.visitLimit) {
      std::lock_guard<std::mutex> lock(g_bindingLock);
      if (ch.generation != ch.seenGeneration) return taken;
      ch.visitLimit = ch.ring.write.load(std::memory_order_acquire);
      if (r == ch.visitLimit) return taken;
    }
    const int allowed = int((ch.visitLimit - r + size) % size);
    const int n = pipe_readMany(&ch.ring, bytes + taken, allowed < max - taken ? allowed : max - taken);
    if (n == 0) return taken;
    taken += n;
  }
  return taken;
}

CmdFrameParser* Channel_Parser(void) { return &g_channels[g_current].parser; }
int Channel_Current(void) { return g_current; }
CmdSource Channel_CurrentSource(void) { return g_channels[g_current].visitSource; }
void Channel_MarkActive(void) { g_channels[g_current].lastActivity.store(GetSysTick(), std::memory_order_relaxed); }

CmdSource Channel_Binding(int index) {
  std::lock_guard<std::mutex> lock(g_bindingLock);
  return CmdSource{g_channels[index].type, g_channels[index].address};
}

uint32_t Channel_LastActivity(int index) { return g_channels[index].lastActivity.load(std::memory_order_relaxed); }

char* ReplyText(void) { return g_replyText; }

void SendToChannel(const uint8_t* bytes, int count) {
  const CmdSource source = Channel_CurrentSource();
  if (source.type == kSourceSerial)
    UARTSendBuffer(int(source.address), bytes, count);
  else if (source.type == kSourceUdp)
    Udp_SendTo(source.address, bytes, count);
}

void SendCmdToLocal(int kind, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef note{1, 0, command, sub, d0, d1, d2, 0};
  Rs232CommandToStr(&note, g_replyText);
  if (kind != 2) sendNotification(kLocalPort1001);
  if (kind != 1) sendNotification(kLocalPort1002);
}

void MirrorToLocal(const Command_TypeDef* reply) {
  const CmdSource source = Channel_CurrentSource();
  if (source.type == kSourceSerial) return;
  Command_TypeDef note{1, 0, reply->command, reply->subCommand, reply->data0, reply->data1, reply->data2, 0};
  Rs232CommandToStr(&note, g_replyText);
  if (source.address != kLocalPort1001) sendNotification(kLocalPort1001);
  if (source.address != kLocalPort1002) sendNotification(kLocalPort1002);
}
