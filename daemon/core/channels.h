// Command channels: five sources (UDP senders, serial port 0) each bound to a
// channel with its own byte ring and frame parser. Receive threads bind and
// append; the main loop reads, parses and replies to the channel it serves.
#pragma once
#include <cstdint>

#include "cmdframe.h"
#include "pipe.h"

enum CmdSourceType : int32_t { kSourceUdp = 0, kSourceSerial = 2, kSourceFifo = 4, kSourceFree = 5 };
constexpr int kCmdChannelCount = 5;
constexpr int kCmdChannelRingSize = 4096;
constexpr uint8_t kNoChannel = 255;

struct CmdSource {
  int32_t type;      // CmdSourceType
  uint64_t address;  // UDP: port << 32 | IPv4 (first address byte lowest); serial: port number
};

// UDP source address of an IPv4 address in network byte order and a port.
uint64_t Udp_MakeAddress(uint32_t ipv4_network_order, uint16_t port);
constexpr uint64_t kLocalPort1001 = (uint64_t(1001) << 32) | 0x0100007Fu;  // 127.0.0.1:1001
constexpr uint64_t kLocalPort1002 = (uint64_t(1002) << 32) | 0x0100007Fu;  // 127.0.0.1:1002

// Creates the channels and the reply text buffer; a second call does nothing.
void InitRs232CommandVariable(void);

// Receive threads: the channel bound to (type, address), binding one when
// there is none, then the bytes into its ring. Bytes that do not fit are
// dropped and counted: one line with the count at most once a second.
void IsrReceiveBuffer(int32_t type, uint64_t address, const uint8_t* bytes, int count);
// Main loop: the line for drops still counted, once its second is over.
void Channels_ReportDrops(void);
uint8_t getUsedChannel(int32_t type, uint64_t address);  // index or 255
uint8_t getFreeChannel(int32_t type, uint64_t address);  // binds and returns the index

// Main loop. A visit of a channel takes its binding at the start: bytes that
// an earlier source left behind are discarded when the channel was taken
// over, and only bytes that arrived under this binding are read in the visit,
// so every frame is answered to the source that sent it.
void Channel_BeginVisit(int index);
int Channel_ReadByte(uint8_t* byte);  // from the visited channel; 1 or 0 (nothing more)
int Channel_Read(uint8_t* bytes, int max);  // the same for up to max bytes at once; the count
CmdFrameParser* Channel_Parser(void);
int Channel_Current(void);              // index of the visited channel
CmdSource Channel_CurrentSource(void);  // the source its frames came from
void Channel_MarkActive(void);          // a valid frame: last activity := now
CmdSource Channel_Binding(int index);
uint32_t Channel_LastActivity(int index);

// Sends bytes to the source of the frame being served: serial port or UDP
// sender; FIFO and free channels send nothing.
void SendToChannel(const uint8_t* bytes, int count);

// Notification frame (address 1, sequence 0) to 127.0.0.1:1001 (kind 1),
// 1002 (kind 2) or both (any other kind).
void SendCmdToLocal(int kind, uint8_t command, uint8_t sub, uint8_t d0, uint8_t d1, uint8_t d2);
// Copies a reply to the local port(s) that did not ask; nothing for serial.
void MirrorToLocal(const Command_TypeDef* reply);

// The reply text buffer: "<F", 16 digits, ">" and a zero.
char* ReplyText(void);
