// The UDP command server on port 1000: one receive thread feeding the
// command channels, and the sender used for replies and notifications.
#pragma once
#include <cstdint>

constexpr uint16_t kUdpCommandPort = 1000;
constexpr int kUdpDatagramMax = 1152;  // outgoing datagrams are cut to this size

// Binds port 1000 and starts the receive thread; exits the process (1 socket,
// 2 bind) when the socket cannot be had.
void Udp_Init(void);
// Datagrams the receive thread has handed to the command channels so far.
uint64_t Udp_ReceivedCount(void);
// Sends bytes to a UDP source address in datagrams of at most 1152 bytes.
void Udp_SendTo(uint64_t address, const uint8_t* bytes, int count);
