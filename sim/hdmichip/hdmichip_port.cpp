#include "hdmichip_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hdmichip_control.h"

HdmiChipSimPort::~HdmiChipSimPort() {
  for (int n = 0; n < 3; ++n) close(n);
}

int HdmiChipSimPort::open(int node, const std::string&) {
  close(node);
  sim_.connect(node);
  open_[node] = true;
  return 0;
}

void HdmiChipSimPort::close(int node) {
  if (!open_[node]) return;
  sim_.disconnect(node);
  open_[node] = false;
  pending_[node] = -1;
}

long HdmiChipSimPort::write(int node, const uint8_t* buf, size_t length) {
  if (!open_[node]) return -EBADF;
  uint8_t answer[1024];
  const int n = sim_.request(node, buf, length, answer);
  if (length > 0 && buf[0] != 0) {  // a read head: its data is what the next read() takes
    pending_[node] = n;
    if (n > 0) memcpy(answer_[node], answer, size_t(n));
    return long(length);
  }
  if (n != 4) return n < 0 ? -EAGAIN : -EIO;  // the socket's receive would time out, or be short
  return long(
      int32_t(uint32_t(answer[0]) | uint32_t(answer[1]) << 8 | uint32_t(answer[2]) << 16 | uint32_t(answer[3]) << 24));
}

long HdmiChipSimPort::read(int node, uint8_t* buf, size_t length) {
  if (!open_[node]) return -EBADF;
  const int n = pending_[node];
  if (n < 0) return -EAGAIN;  // nothing was asked: the socket's receive would time out
  pending_[node] = -1;
  const size_t taken = std::min(size_t(n), length);  // a message is cut to the receive buffer
  memcpy(buf, answer_[node], taken);
  return long(taken);
}

int HdmiChipSimPort::gpioWrite(int gpio, int level) {
  if (gpio < 0 || gpio > 255) return -ENOENT;
  sim_.setGpio(gpio, level);
  return 0;
}

GsvPort& HdmiChipSim_Port() {
  struct Board {
    Board() : root(std::getenv("DEVICE_ROOT") ? std::getenv("DEVICE_ROOT") : ""), sim(root), port(sim) {
      HdmiChipSim_SetBoardDefaults(sim, root);
      if (!control.start(sim, root + "/dev/hdmichip.ctl"))
        fprintf(stderr, "hdmichip_sim: no command file in %s/dev\n", root.c_str());
    }
    std::string root;
    HdmiChipSim sim;
    HdmiChipSimPort port;
    HdmiChipControl control;
  };
  static Board* board = new Board;  // lives as long as the process: the monitor may poll until exit
  return board->port;
}
