// Socket helpers of the runtime: the discovery group on the loopback
// interface and the TCP media connections.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ndi_rt {

// A non-blocking UDP socket bound to the discovery port, member of the group
// on the loopback interface, sending to it there; -1 on failure.
int openAnnounceSocket();
void sendToGroup(int fd, const std::vector<uint8_t>& datagram);

// A listening TCP socket on 127.0.0.1 with a port the system picks; -1 on failure.
int listenLoopback(uint16_t* port);
// "a.b.c.d:port" -> a connected TCP socket (blocking, no delay), or -1 after
// timeout_ms or when the text is not such an address.
int connectTo(const std::string& url, int timeout_ms);
bool parseUrl(const std::string& url, uint32_t* address_be, uint16_t* port);

// Writes everything (blocking socket); false when the peer is gone.
bool writeAll(int fd, const uint8_t* p, size_t n);

}  // namespace ndi_rt
