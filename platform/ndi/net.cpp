/*
 * Opens and uses the sockets of the runtime: one UDP multicast socket for announcements, and TCP
 * sockets for media, all IPv4. Functions that open a socket return a descriptor the caller must
 * close, or -1 after closing whatever they had opened. The announcement socket stays non-blocking
 * so that a reader can drain it, while connectTo returns a blocking one, which suits the loop in
 * writeAll.
 */
#include "net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "announce.h"

namespace ndi_rt {

int openAnnounceSocket() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Lets several finders and senders on one host bind the same port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kAnnouncePort);
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ip_mreq mreq{};
  inet_pton(AF_INET, kAnnounceGroup, &mreq.imr_multiaddr);
  mreq.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  unsigned char loop = 1, ttl = 1;
  // Joining on loopback covers receiving; the interface option steers sending there too, and the
  // loop option lets sockets on this host hear what is sent.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void sendToGroup(int fd, const std::vector<uint8_t>& datagram) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kAnnouncePort);
  inet_pton(AF_INET, kAnnounceGroup, &to.sin_addr);
  // Lost datagrams are made good by the next announce.
  (void)sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

int listenLoopback(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port was left at zero, so bind picks a free one and getsockname reads it back for the
  // caller.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

// Takes a dotted IPv4 address and a port, no host names. The address comes back in network byte
// order, the port in host order, and both are written only on success.
bool parseUrl(const std::string& url, uint32_t* address_be, uint16_t* port) {
  const size_t colon = url.rfind(':');
  // The length includes the colon, so at most five digits pass and p cannot overflow: ":65535" is
  // accepted, while ":65536" fails the range check below.
  if (colon == std::string::npos || colon + 1 >= url.size() || url.size() - colon > 6) return false;
  const std::string host = url.substr(0, colon);
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
  unsigned long p = 0;
  for (size_t i = colon + 1; i < url.size(); ++i) {
    if (url[i] < '0' || url[i] > '9') return false;
    p = p * 10 + unsigned(url[i] - '0');
  }
  if (p == 0 || p > 65535) return false;
  *address_be = a.s_addr;
  *port = uint16_t(p);
  return true;
}

int connectTo(const std::string& url, int timeout_ms) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  uint16_t port = 0;
  if (!parseUrl(url, &addr.sin_addr.s_addr, &port)) return -1;
  addr.sin_port = htons(port);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded. A timeout
    // leaves rc non-zero.
    if (poll(&p, 1, timeout_ms) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
  }
  if (rc != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  // Sends small messages at once instead of holding them back to fill a segment.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// send may take only part of the data, so the loop goes on from there. After false, some bytes may
// already have gone out, so the stream cannot be resumed at a message boundary. MSG_NOSIGNAL turns
// a closed peer into an error instead of SIGPIPE.
bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

}  // namespace ndi_rt
