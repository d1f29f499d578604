#include "gsv_transport.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "av_hal.h"
#include "devroot.h"
#include "systick.h"

const char* const kGsvNodePaths[kGsvNodes] = {"/dev/gsv0", "/dev/gsv1", "/dev/gsv2"};

const GsvSlot kGsvSlotTable[kGsvSlots] = {
    {1, {{104, 1, 50}, {105, 0, 50}, {112, 1, 0}}, 3, 103},
    {1, {{104, 0, 50}, {105, 1, 50}, {112, 1, 0}}, 3, 102},
    {0, {{101, 1, 50}, {100, 0, 0}}, 2, 98},
    {0, {{101, 0, 50}, {100, 1, 0}}, 2, 99},
    {1, {{104, 1, 100}, {105, 1, 50}, {112, 0, 0}}, 3, 111},
    {2, {{136, 1, 100}, {137, 0, 0}}, 2, 135},
    {2, {{136, 0, 100}, {137, 1, 0}}, 2, 134},
};

namespace {

struct Node {
  int fd = -1;
  bool socket = false;  // a simulated bridge under DEVICE_SIM
};

Node g_nodes[kGsvNodes];
int g_selected = -1;  // slot whose path is selected

// One report a second at most; the failures in between are counted.
struct RateLimitedLog {
  uint32_t lastTick = 0;
  uint32_t suppressed = 0;
  bool reported = false;
};
RateLimitedLog g_failureLog;

void reportFailure(const char* what, uint32_t address, uint8_t reg, uint16_t length, long result) {
  RateLimitedLog& l = g_failureLog;
  if (l.reported && !isSysTickTimeout(l.lastTick, 1000)) {
    ++l.suppressed;
    return;
  }
  AvCorePrint("gsv %s failed: slot %u, register %02x:%02x, %u bytes, result %ld (%u more since the last report)\n",
              what, unsigned(address >> 24), unsigned(address & 0xFF), unsigned(reg), unsigned(length), result,
              unsigned(l.suppressed));
  l.lastTick = systick_getTick();
  l.suppressed = 0;
  l.reported = true;
}

Node openNode(const char* devicePath) {
  const std::string path = device_path(devicePath);
  Node n;
#if KV_SIMULATORS
  struct stat st;
  if (std::getenv("DEVICE_SIM") && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return n;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return n;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return n;
    }
    const timeval timeout{2, 0};  // a bridge that stops answering must not hold the device mutex
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    n.fd = fd;
    n.socket = true;
    return n;
  }
#endif
  n.fd = open(path.c_str(), O_RDWR | O_CLOEXEC, 0770);
  return n;
}

// write() of one request; on a simulated bridge a write request's result
// comes back as a 4-byte answer.
long nodeWrite(const Node& n, const uint8_t* buf, size_t length) {
  if (!n.socket) {
    const ssize_t r = write(n.fd, buf, length);
    return r < 0 ? -errno : long(r);
  }
  const ssize_t r = send(n.fd, buf, length, MSG_NOSIGNAL);
  if (r < 0) return -errno;
  if (buf[0] != 0) return long(r);  // a read head: its data is the answer
  uint8_t answer[4];
  const ssize_t a = recv(n.fd, answer, sizeof answer, 0);
  if (a != 4) return a < 0 ? -errno : -EIO;
  return long(
      int32_t(uint32_t(answer[0]) | uint32_t(answer[1]) << 8 | uint32_t(answer[2]) << 16 | uint32_t(answer[3]) << 24));
}

long nodeRead(const Node& n, uint8_t* buf, size_t length) {
  const ssize_t r = n.socket ? recv(n.fd, buf, length, 0) : read(n.fd, buf, length);
  return r < 0 ? -errno : long(r);
}

void closeNode(Node& n) {
  if (n.fd >= 0) close(n.fd);
  n = Node{};
}

}  // namespace

int GsvTransport_OpenNodes(void) {
  if (GsvTransport_NodesOpen()) return 0;
  for (int i = 0; i < kGsvNodes; ++i) {
    if (i > 0) systick_delayUs(100);
    g_nodes[i] = openNode(kGsvNodePaths[i]);
    if (g_nodes[i].fd < 0) {
      AvCorePrint("can't open gsv, fd: %d\n", g_nodes[i].fd);
      GsvTransport_CloseNodes();
      return -1;
    }
  }
  return 0;
}

bool GsvTransport_NodesOpen(void) {
  for (const Node& n : g_nodes)
    if (n.fd < 0) return false;
  return true;
}

void GsvTransport_CloseNodes(void) {
  for (Node& n : g_nodes) closeNode(n);
  g_selected = -1;
}

int Gsv_GpioWrite(int gpio, int level) {
  char devicePath[64];
  snprintf(devicePath, sizeof devicePath, "/sys/class/gpio/gpio%d/value", gpio);
  const std::string path = device_path(devicePath);
  // The value is always one digit and a line end, so it is written over the
  // old one without truncating (a sysfs file ignores truncation; a plain
  // file on the host would flush on every truncate-and-rewrite). Non-blocking:
  // a simulated line with nobody reading it fails at once.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  char text[8];
  const int n = snprintf(text, sizeof text, "%d\n", level);
  const ssize_t w = write(fd, text, size_t(n));
  const int err = errno;
  close(fd);
  if (w != n) return w < 0 ? -err : -EIO;
  return 0;
}

int Gsv_SelectPath(uint8_t slot) {
  if (slot >= kGsvSlots) {
    AvCorePrint("yelb valid index\n");
    return -1;
  }
  if (g_selected == slot) return 0;
  g_selected = -1;  // until every level is written
  const GsvSlot& s = kGsvSlotTable[slot];
  for (int i = 0; i < s.pathSteps; ++i) {
    const int r = Gsv_GpioWrite(s.path[i].gpio, s.path[i].level);
    if (r < 0) {
      reportFailure("path select", GsvAddressWord(slot), 0, 0, r);
      return -1;
    }
    if (s.path[i].pauseUs) systick_delayUs(s.path[i].pauseUs);
  }
  g_selected = slot;
  return 0;
}

void Gsv_BuildHead(uint8_t head[kGsvHeadBytes], uint8_t direction, uint32_t address, uint8_t reg, uint16_t length) {
  const uint32_t device = (address >> 8) & 0xFF;
  const uint32_t regAddress = (address & 0xFF) << 8 | reg;
  head[0] = direction;
  for (int i = 0; i < 4; ++i) {
    head[1 + i] = uint8_t(device >> (8 * i));
    head[5 + i] = uint8_t(regAddress >> (8 * i));
  }
  head[9] = uint8_t(length);
  head[10] = uint8_t(length >> 8);
  head[11] = uint8_t(address >> 24);
  head[12] = ((address >> 16) & 0xFF) != 0 ? 1 : 0;
}

int Gsv_I2cRead(uint32_t address, uint8_t reg, uint8_t* dst, uint16_t length) {
  if (length) memset(dst, 0, length);
  if (length > kGsvMaxRead) {
    reportFailure("read (longer than 1024 bytes, refused)", address, reg, length, -EMSGSIZE);
    return -1;
  }
  if (Gsv_SelectPath(uint8_t(address >> 24)) != 0) return -1;
  const Node& n = g_nodes[kGsvSlotTable[address >> 24].node];
  uint8_t head[kGsvHeadBytes];
  Gsv_BuildHead(head, 1, address, reg, length);
  long r = nodeWrite(n, head, sizeof head);
  if (r == kGsvHeadBytes) {
    uint8_t buf[kGsvMaxRead];
    r = nodeRead(n, buf, length);
    if (r == length) {
      if (length) memcpy(dst, buf, length);
      return 0;
    }
  }
  reportFailure("read", address, reg, length, r);
  return -1;
}

int Gsv_I2cWrite(uint32_t address, uint8_t reg, const uint8_t* src, uint16_t length) {
  if (length > kGsvMaxWrite) {
    reportFailure("write (longer than 1016 bytes, refused)", address, reg, length, -EMSGSIZE);
    return -1;
  }
  if (Gsv_SelectPath(uint8_t(address >> 24)) != 0) return -1;
  const Node& n = g_nodes[kGsvSlotTable[address >> 24].node];
  uint8_t buf[kGsvHeadBytes + kGsvMaxWrite];
  Gsv_BuildHead(buf, 0, address, reg, length);
  if (length) memcpy(buf + kGsvHeadBytes, src, length);
  const long r = nodeWrite(n, buf, size_t(kGsvHeadBytes) + length);
  if (r == long(kGsvHeadBytes) + length) return 0;
  reportFailure("write", address, reg, length, r);
  return -1;
}
