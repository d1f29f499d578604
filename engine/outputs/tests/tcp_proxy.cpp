/*
 * Carries each accepted loopback connection to the target port over a second socket: one thread
 * accepts, and one pump thread per pair copies bytes both ways. The threads poll for at most 50 ms
 * at a time, so they notice a changed flag soon. A carried pair is only shut down while pumps run;
 * its descriptors stay listed until the destructor has joined the threads and closes them.
 */
#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

sockaddr_in loopback_address(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

TcpProxy::TcpProxy(int listen_port, int target_port) : target_port_(target_port) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = loopback_address(listen_port);
  bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listen_fd_, 8);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpProxy::~TcpProxy() {
  run_ = false;
  shutdown(listen_fd_, SHUT_RDWR);
  close(listen_fd_);
  // Joined first, so that no pair or pump is added while the lists are walked below.
  acceptor_.join();
  dropAll();
  for (std::thread& t : pumps_) t.join();
  for (int fd : fds_) close(fd);
}

void TcpProxy::dropAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int fd : fds_) shutdown(fd, SHUT_RDWR);
}

void TcpProxy::acceptLoop() {
  while (run_) {
    pollfd pfd{listen_fd_, POLLIN, 0};
    if (poll(&pfd, 1, 50) != 1) continue;
    const int client = accept(listen_fd_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback_address(target_port_);
    if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(client);
      close(server);
      continue;
    }
    ++accepted_;
    std::lock_guard<std::mutex> lock(mutex_);
    fds_.push_back(client);
    fds_.push_back(server);
    pumps_.emplace_back([this, client, server] { pump(client, server); });
  }
}

void TcpProxy::pump(int client, int server) {
  char buf[65536];
  pollfd pfds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  bool open = true;
  while (open && run_) {
    // With no events asked for, poll still reports a hang-up or error, so a client that leaves is
    // noticed.
    pfds[0].events = reading_ ? POLLIN : 0;
    if (poll(pfds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2 && open; ++i) {
      if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (i == 0 && !reading_) {
        open = !(pfds[i].revents & (POLLHUP | POLLERR));  // the client gave up
        continue;
      }
      const ssize_t n = read(pfds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        open = false;
        break;
      }
      const int to = pfds[1 - i].fd;
      // One send may take only part: if 600 of 1000 bytes go, the next round sends 400 from offset
      // 600.
      for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (w <= 0) {
          open = false;
          break;
        }
        sent += w;
      }
    }
  }
  // Ending one side ends the other too. Closing here would let the numbers be reused while fds_
  // still lists them.
  std::lock_guard<std::mutex> lock(mutex_);
  shutdown(client, SHUT_RDWR);
  shutdown(server, SHUT_RDWR);
}
