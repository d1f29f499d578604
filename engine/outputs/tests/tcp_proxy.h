// A TCP proxy on loopback that forwards to a server and can drop every
// connection it carries on command: a link that fails under a live stream.
#pragma once
#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// 127.0.0.1 at a port, for the tests' own sockets.
sockaddr_in loopback_address(int port);

class TcpProxy {
 public:
  TcpProxy(int listen_port, int target_port);
  ~TcpProxy();
  // Closes every connection now; new connections are still accepted.
  void dropAll();
  // From now on nothing more is read from the clients (new ones included):
  // a server that stopped reading, whose connections stay open.
  void stopReading() { reading_ = false; }
  int accepted() const { return accepted_.load(); }

 private:
  void acceptLoop();
  void pump(int client, int server);

  int listen_fd_ = -1;
  int target_port_;
  std::atomic<bool> run_{true};
  std::atomic<bool> reading_{true};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> fds_;
  std::vector<std::thread> pumps_;
};
