// A UDP socket on 127.0.0.1 for the core tests (inside a private network
// namespace): sends to the daemon's port 1000 and collects what comes back.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

class UdpPeer {
 public:
  explicit UdpPeer(uint16_t port, const char* ip = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~UdpPeer() { close(fd_); }
  bool bound() const { return bound_; }
  void send(const std::string& bytes, uint16_t port = 1000) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0 && port == 1000)
      ++sentToDaemon;
  }
  // Datagrams all peers of this process have sent to the daemon's port.
  static inline std::atomic<uint64_t> sentToDaemon{0};
  // Datagrams that arrive within timeout_ms of each other.
  std::vector<std::string> receive(int timeout_ms = 200) const {
    std::vector<std::string> got;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return got;
      char buf[4096];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n < 0) return got;
      got.emplace_back(buf, size_t(n));
    }
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};
