/*
 * Carries register reads and writes to the HDMI chips: an accepted request first makes sure the
 * GPIO path leads to the chip's slot, then sends a head and data to the bridge node that the slot
 * table names. The nodes must be opened before a transfer, since a request on a closed node fails
 * with -EBADF. The port in use, the open flags and the selected slot are shared, unlocked state;
 * closing the nodes clears all three, so the next use chooses a port again and writes the whole
 * path.
 */
#include "gsv_transport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "av_hal.h"
#include "devroot.h"
#include "gsv_port.h"
#include "systick.h"
#if KV_SIMULATORS
#include "hdmichip_port.h"
#endif

const char* const kGsvNodePaths[kGsvNodes] = {"/dev/gsv0", "/dev/gsv1", "/dev/gsv2"};

// Slots on one node share GPIO lines and differ in their levels, so selecting one slot takes the
// path from another: slot 0 sets 104 high and 105 low, slot 1 the reverse. Steps are written in
// array order, and a pause of 0 means none.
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

bool g_open[kGsvNodes];
int g_selected = -1;             // slot whose path is selected
GsvPort* g_installed = nullptr;  // a test's port; else chosen by the environment
GsvPort* g_port = nullptr;       // the port the nodes are open on

GsvPort& choosePort() {
  if (g_installed) return *g_installed;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM") && std::getenv("DEVICE_SIM_HDMICHIP")) return HdmiChipSim_Port();
#endif
  return GsvPort_Linux();
}

GsvPort& port() {
  if (!g_port) g_port = &choosePort();
  return *g_port;
}

// One report a second at most; the failures in between are counted.
struct RateLimitedLog {
  uint32_t lastTick = 0;
  uint32_t suppressed = 0;
  // Tells a lastTick of 0 before any report from a real one, so the first failure is printed at
  // once.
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

}  // namespace

int GsvTransport_OpenNodes(void) {
  if (GsvTransport_NodesOpen()) return 0;
  GsvPort& p = port();
  for (int i = 0; i < kGsvNodes; ++i) {
    if (i > 0) systick_delayUs(100);
    g_open[i] = p.open(i, device_path(kGsvNodePaths[i])) == 0;
    if (!g_open[i]) {
      AvCorePrint("can't open gsv, fd: %d\n", -1);
      GsvTransport_CloseNodes();
      return -1;
    }
  }
  return 0;
}

bool GsvTransport_NodesOpen(void) {
  for (bool open : g_open)
    if (!open) return false;
  return true;
}

void GsvTransport_CloseNodes(void) {
  if (g_port)
    for (int i = 0; i < kGsvNodes; ++i)
      if (g_open[i]) g_port->close(i);
  for (bool& open : g_open) open = false;
  g_selected = -1;
  g_port = nullptr;  // chosen again by the next use
}

void GsvTransport_UsePort(GsvPort* p) {
  // Closing comes first because it must go through the port that opened the nodes.
  GsvTransport_CloseNodes();
  g_installed = p;
}

int Gsv_GpioWrite(int gpio, int level) { return port().gpioWrite(gpio, level); }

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
    // g_selected is still -1 here, so the next call writes the whole path again.
    if (r < 0) {
      reportFailure("path select", GsvAddressWord(slot), 0, 0, r);
      return -1;
    }
    if (s.path[i].pauseUs) systick_delayUs(s.path[i].pauseUs);
  }
  g_selected = slot;
  return 0;
}

// For address 0x0201B005 and register 0x10, the device is 0xB0 and the register address 0x0510:
// head[1] is 0xB0, head[5] 0x10, head[6] 0x05, the slot in head[11] 2 and the bus flag in head[12]
// 1.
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
  // The index is in range because Gsv_SelectPath refused slots from 7 up.
  const int node = kGsvSlotTable[address >> 24].node;
  uint8_t head[kGsvHeadBytes];
  Gsv_BuildHead(head, 1, address, reg, length);
  long r = g_open[node] ? g_port->write(node, head, sizeof head) : -EBADF;
  if (r == kGsvHeadBytes) {
    // The data lands here first, so a short read leaves dst zeroed instead of partly filled.
    uint8_t buf[kGsvMaxRead];
    r = g_port->read(node, buf, length);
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
  const int node = kGsvSlotTable[address >> 24].node;
  uint8_t buf[kGsvHeadBytes + kGsvMaxWrite];
  Gsv_BuildHead(buf, 0, address, reg, length);
  if (length) memcpy(buf + kGsvHeadBytes, src, length);
  // The count returned covers head and data together, so a partly accepted request is a failure.
  const long r = g_open[node] ? g_port->write(node, buf, size_t(kGsvHeadBytes) + length) : -EBADF;
  if (r == long(kGsvHeadBytes) + length) return 0;
  reportFailure("write", address, reg, length, r);
  return -1;
}
