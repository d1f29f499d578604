// The board transport of the HDMI chips: the kernel's three I2C bridge nodes,
// the GPIO lines that reset the chips and select which chip a bridge talks
// to, and the two register callbacks the driver core is given.
//
// A request is a 13-byte head (direction, I2C address, register address,
// length, slot, bus flag; little-endian) followed by the data of a write, in
// one write() to the node; a read is the head, then one read() of the data.
// The nodes and lines are reached through a port (gsv_port.h): the kernel's,
// or under DEVICE_SIM with DEVICE_SIM_HDMICHIP set the simulated chips in
// this process.
//
// Transport state has one owner: the thread holding the device mutex.
#pragma once
#include <cstdint>

constexpr int kGsvSlots = 7;
constexpr int kGsvNodes = 3;
constexpr int kGsvHeadBytes = 13;
constexpr uint16_t kGsvMaxWrite = 1016;
constexpr uint16_t kGsvMaxRead = 1024;

struct GsvPathStep {
  uint16_t gpio;
  uint8_t level;
  uint16_t pauseUs;  // after the write
};

struct GsvSlot {
  uint8_t node;  // 0 "/dev/gsv0", 1 "/dev/gsv1", 2 "/dev/gsv2"
  GsvPathStep path[3];
  uint8_t pathSteps;
  uint16_t resetGpio;
};
extern const GsvSlot kGsvSlotTable[kGsvSlots];
extern const char* const kGsvNodePaths[kGsvNodes];

// The address word of a chip: slot << 24 | bus flag << 16 | I2C address << 8 | page.
constexpr uint32_t GsvAddressWord(uint8_t slot, uint8_t page = 0) { return uint32_t(slot) << 24 | 0x1B000u | page; }

// Opens the three nodes, 100 us apart, unless they are open already (they are
// kept for the life of the process). When one cannot be opened it prints
// "can't open gsv, fd: %d\n", closes those this call opened and returns -1,
// so the next call tries again.
int GsvTransport_OpenNodes(void);
bool GsvTransport_NodesOpen(void);
void GsvTransport_CloseNodes(void);  // and forgets the selected path (tests)
class GsvPort;
// Test seam: the port the nodes are opened on next (nullptr: chosen by the
// environment). Closes the nodes first.
void GsvTransport_UsePort(GsvPort* port);

// "%d\n" into /sys/class/gpio/gpio<n>/value, the bytes `echo` writes, in one
// open-write-close. 0 or -errno.
int Gsv_GpioWrite(int gpio, int level);

// Selects a slot's path when it is not the selected one. -1 for a slot
// outside 0-6 ("yelb valid index") or a GPIO that could not be written.
int Gsv_SelectPath(uint8_t slot);

void Gsv_BuildHead(uint8_t head[kGsvHeadBytes], uint8_t direction, uint32_t address, uint8_t reg, uint16_t length);

// The core's register callbacks: 0, or -1 for a request refused (too long,
// bad slot) or failed on the node. A failed or short read leaves zeros in the
// destination. Failures are logged at most once a second, with a count.
int Gsv_I2cRead(uint32_t address, uint8_t reg, uint8_t* dst, uint16_t length);
int Gsv_I2cWrite(uint32_t address, uint8_t reg, const uint8_t* src, uint16_t length);
