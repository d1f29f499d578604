/*
 * Receives command datagrams on one detached thread and sends replies through the same socket.
 * Udp_Init binds the socket before the thread starts; the thread hands each non-empty datagram to
 * the command channels with its sender packed into 64 bits, the form Udp_SendTo unpacks to answer.
 */
#include "udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <thread>

#include "channels.h"

namespace {

constexpr int kReceiveMax = 4047;
int g_socket = -1;
std::atomic<uint64_t> g_received{0};

void udp_receive_fun() {
  static uint8_t buffer[kReceiveMax + 1];
  std::memset(buffer, 0, sizeof buffer);
  for (;;) {
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    // A datagram longer than kReceiveMax is cut to that length and its remainder discarded.
    ssize_t n = recvfrom(g_socket, buffer, kReceiveMax, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0) {
      usleep(10);
      continue;
    }
    IsrReceiveBuffer(kSourceUdp, Udp_MakeAddress(from.sin_addr.s_addr, ntohs(from.sin_port)), buffer, int(n));
    // Counted after the handover; the release pairs with the acquire in Udp_ReceivedCount, so
    // whoever sees the new count also sees the handover's writes.
    g_received.fetch_add(1, std::memory_order_release);
  }
}

}  // namespace

void Udp_Init(void) {
  g_socket = socket(AF_INET, SOCK_DGRAM, 0);
  if (g_socket < 0) {
    perror("socket");
    exit(1);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(kUdpCommandPort);
  if (bind(g_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
    perror("bind");
    exit(2);
  }
  std::thread(udp_receive_fun).detach();
}

void Udp_SendTo(uint64_t address, const uint8_t* bytes, int count) {
  if (g_socket < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(address >> 32));
  const uint32_t ip = uint32_t(address);
  uint8_t* b = reinterpret_cast<uint8_t*>(&to.sin_addr.s_addr);  // first address byte lowest
  b[0] = uint8_t(ip);
  b[1] = uint8_t(ip >> 8);
  b[2] = uint8_t(ip >> 16);
  b[3] = uint8_t(ip >> 24);
  // One buffer serves every call, so calls must not overlap. A count of 2500 goes out as 1152,
  // 1152 and 196 bytes; zero sends nothing.
  static uint8_t staging[kUdpDatagramMax];
  for (int sent = 0; sent < count; sent += kUdpDatagramMax) {
    const int n = count - sent < kUdpDatagramMax ? count - sent : kUdpDatagramMax;
    std::memcpy(staging, bytes + sent, size_t(n));
    sendto(g_socket, staging, size_t(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);  // errors ignored
  }
}

uint64_t Udp_ReceivedCount(void) { return g_received.load(std::memory_order_acquire); }
