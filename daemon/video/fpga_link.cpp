/*
 * Carries register and memory traffic to the FPGA as SPI messages and keeps the state of that
 * link. Register reads and writes build an 8-byte frame and, like bulk writes, go through
 * transfer, which opens the link on demand. The port behind it is an installed one, the simulator
 * or the Linux device, chosen at each open. Failures are logged at a limited rate and most callers
 * are not told of them. FPGA_Init runs the start-up sequence: open, version wait, control pulse,
 * output enable.
 */
#include "fpga_link.h"

#include <linux/spi/spidev.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devroot.h"
#include "fpga_regmap.h"
#if KV_SIMULATORS
#include "fpga_sim.h"
#endif
#include "spi_port.h"
#include "systick.h"

namespace {

constexpr const char* kSpiNode = "/dev/spidev1.0";
constexpr uint32_t kSpiMode = 0;  // mode 0, MSB first, one data line, chip select active low
constexpr uint8_t kSpiBits = 8;
constexpr uint32_t kSpiSpeedHz = 48000000;
constexpr uint16_t kSpiDelayUs = 0;
// A link that is down is tried again at most this often, and its failures
// are printed at most this often (each access fails while it lasts).
constexpr uint32_t kReopenIntervalMs = 1000;
// Longer than the reopen interval, so several failed attempts can fall under one printed line and
// show up in its count.
constexpr uint32_t kLogIntervalMs = 5000;

// The one link's state. Port stays null until the first open, and mode, bits and speed hold what
// the driver reported rather than what was asked for. The version bytes keep their last good
// reading until FPGA_ResetLinkState clears them.
struct Link {
  SpiPort* installed = nullptr;  // a test's port; else chosen by the environment
  SpiPort* port = nullptr;       // the port the link is open on
  bool open = false;
  bool tried = false;  // an open has been attempted
  uint32_t last_try = 0;
  uint32_t mode = kSpiMode;  // as read back from the driver
  uint8_t bits = kSpiBits;
  uint32_t speed_hz = kSpiSpeedHz;
  uint8_t major = 0, minor = 0;
  bool logged = false;  // failure log: a line has been printed
  uint32_t last_log = 0;
  unsigned not_shown = 0;
};

// Register accesses are made on the main-loop thread only: no lock.
Link g_link;

// An installed port wins over the environment. For the simulator the variable just has to exist;
// its value is not looked at.
SpiPort& choosePort() {
  if (g_link.installed) return *g_link.installed;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM")) return FpgaSim_Board();
#endif
  return SpiPort_Linux();
}

// Prints "what: error" as perror does, at once for the first failure and
// then at most once every kLogIntervalMs, counting the lines left out.
void logFailure(const char* what, int err) {
  // The logged flag lets the first failure through whatever the tick count is, as last_log means
  // nothing before then.
  if (g_link.logged && !isSysTickTimeout(g_link.last_log, kLogIntervalMs)) {
    ++g_link.not_shown;
    return;
  }
  if (g_link.not_shown)
    fprintf(stderr, "%s: %s (%u more link failures not shown)\n", what, strerror(-err), g_link.not_shown);
  else
    fprintf(stderr, "%s: %s\n", what, strerror(-err));
  g_link.logged = true;
  g_link.last_log = systick_getTick();
  g_link.not_shown = 0;
}

// Closes the half-configured port and hands the error back. The open flag is still false here, so
// a later access starts the whole setup again.
int failOpen(const char* what, int err) {
  logFailure(what, err);
  g_link.port->close();
  return err;
}

// The first access opens at once. After a failed open, accesses within the next second fail
// straight away instead of each repeating the attempt.
bool linkUp() {
  if (g_link.open) return true;
  if (g_link.tried && !isSysTickTimeout(g_link.last_try, kReopenIntervalMs)) return false;
  return FPGA_SpiOpen() == 0;
}

bool transfer(const uint8_t* tx, uint8_t* rx, size_t length) {
  if (!linkUp()) return false;
  spi_ioc_transfer tr;
  // The structure has more fields than are set below, and the driver would read stack garbage from
  // them.
  memset(&tr, 0, sizeof tr);
  tr.tx_buf = uintptr_t(tx);
  tr.rx_buf = uintptr_t(rx);
  tr.len = uint32_t(length);
  tr.speed_hz = g_link.speed_hz;
  tr.delay_usecs = kSpiDelayUs;
  tr.bits_per_word = g_link.bits;
  int r = g_link.port->ioctl(SPI_IOC_MESSAGE(1), &tr);
  // The ioctl returns the number of bytes moved, so 0 counts as a failure too and is reported as
  // EIO. A failed message leaves the link open, and the next access sends without reopening.
  if (r > 0) return true;
  logFailure("can't send spi message", r < 0 ? r : -EIO);
  return false;
}

// The address travels shifted left by one with the low bit set, high byte first: 0x1234 goes out
// as 0x24 0x69. Bit 15 is lost in the shift, so addresses have to stay below 0x8000 to be
// distinct.
void putAddress(uint8_t* frame, uint8_t kind, uint16_t address) {
  const uint16_t wire = uint16_t(address * 2u + 1u);
  frame[0] = 0x3A;
  frame[1] = kind;
  frame[2] = uint8_t(wire >> 8);
  frame[3] = uint8_t(wire);
}

// SPI sends and receives at the same time, so four filler bytes are clocked out while the value
// comes in, high byte first. The ok flag separates a failed transfer from a register that holds 0.
uint32_t readReg(uint16_t address, bool* ok) {
  uint8_t tx[8], rx[8] = {};
  putAddress(tx, 0x81, address);
  memset(tx + 4, 0xAA, 4);
  *ok = transfer(tx, rx, sizeof tx);
  if (!*ok) return 0;
  return uint32_t(rx[4]) << 24 | uint32_t(rx[5]) << 16 | uint32_t(rx[6]) << 8 | rx[7];
}

}  // namespace

// Configures the port and returns 0 or a negative error. Each parameter is set and then read back,
// since the driver may settle on another value, and transfer uses the one read back.
int FPGA_SpiOpen(void) {
  SpiPort& port = choosePort();
  if (g_link.port && g_link.port != &port) g_link.port->close();
  g_link.port = &port;
  g_link.open = false;
  g_link.tried = true;
  g_link.last_try = systick_getTick();

  int r = port.open(device_path(kSpiNode));
  if (r < 0) return failOpen("can't open device", r);
  uint32_t mode = kSpiMode;
  if ((r = port.ioctl(SPI_IOC_WR_MODE32, &mode)) < 0) return failOpen("can't set spi mode", r);
  if ((r = port.ioctl(SPI_IOC_RD_MODE32, &mode)) < 0) return failOpen("can't get spi mode", r);
  uint8_t bits = kSpiBits;
  if ((r = port.ioctl(SPI_IOC_WR_BITS_PER_WORD, &bits)) < 0) return failOpen("can't set bits per word", r);
  if ((r = port.ioctl(SPI_IOC_RD_BITS_PER_WORD, &bits)) < 0) return failOpen("can't get bits per word", r);
  uint32_t speed = kSpiSpeedHz;
  if ((r = port.ioctl(SPI_IOC_WR_MAX_SPEED_HZ, &speed)) < 0) return failOpen("can't set max speed hz", r);
  if ((r = port.ioctl(SPI_IOC_RD_MAX_SPEED_HZ, &speed)) < 0) return failOpen("can't get max speed hz", r);

  g_link.mode = mode;
  g_link.bits = bits;
  g_link.speed_hz = speed;
  // Must precede the version read below: with the link still marked closed, linkUp would see a
  // recent attempt and refuse the access.
  g_link.open = true;
  printf("spi mode: 0x%x\n", mode);
  printf("bits per word: %d\n", bits);
  printf("max speed: %d Hz (%d KHz)\n", int(speed), int(speed / 1000));
  printf("read FPGA 0x01: 0x%x\n", FPGA_ReadReg(G_VERSION));
  return 0;
}

// A failed write is logged but not returned, so a caller that depends on the value has to read it
// back.
void FPGA_WriteReg(uint16_t address, uint32_t value) {
  uint8_t tx[8];
  putAddress(tx, 0x80, address);
  tx[4] = uint8_t(value >> 24);
  tx[5] = uint8_t(value >> 16);
  tx[6] = uint8_t(value >> 8);
  tx[7] = uint8_t(value);
  transfer(tx, nullptr, sizeof tx);
}

// Gives 0 when the transfer fails, which looks the same as a register holding 0.
uint32_t FPGA_ReadReg(uint16_t address) {
  bool ok;
  return readReg(address, &ok);
}

// The caller supplies the whole frame, with the header from FPGA_PutMemHeader at its start.
// Anything shorter than a header is dropped without a message.
void FPGA_WriteBulk(const uint8_t* frame, int length) {
  if (!frame || length < kFpgaMemHeaderBytes) return;
  transfer(frame, nullptr, size_t(length));
}

void FPGA_PutMemHeader(uint8_t* frame, int bank, int mem_id, int line_units, int line) {
  frame[0] = 0x3A;
  frame[1] = 0x82;
  frame[2] = uint8_t((bank & 3) << 6);
  frame[3] = uint8_t(mem_id);
  frame[4] = uint8_t(line_units >> 8);
  frame[5] = uint8_t(line_units);
  frame[6] = uint8_t(line >> 8);
  frame[7] = uint8_t(line);
}

void FPGA_WaitVersion(int timeout_ms) {
  const uint32_t start = systick_getTick();
  for (;;) {
    if (isSysTickTimeout(start, uint32_t(timeout_ms))) break;
    bool ok;
    const uint32_t value = readReg(FpgaAddr(kPageGlobal, G_VERSION), &ok);
    // A link that does not transfer will not answer within the wait either;
    // polling it would only repeat the failure.
    if (!ok) break;
    printf("FAPG 0X01:0x%X\r\n", value);
    // Both values count as no answer yet, and polling goes on without a pause until the time is
    // up.
    if (value == 0xFFFF || value == 0) continue;
    g_link.major = uint8_t(F_VERSION_MAJOR.get(value));
    g_link.minor = uint8_t(F_VERSION_MINOR.get(value));
    printf("200T SPI %d V%d.%02d\r\n", int(value), g_link.major, g_link.minor);
    return;
  }
  printf("200T Version Time Out!\r\n");
}

uint8_t FPGA_GetVersionMajor(void) { return g_link.major; }
uint8_t FPGA_GetVersionMinor(void) { return g_link.minor; }

void FPGA_PulseControl(void) {
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_CONTROL), 1);
  systick_delayMs(50);
  FPGA_WriteReg(FpgaAddr(kPageGlobal, G_CONTROL), 0);
  systick_delayMs(50);
}

void FPGA_SetOutputEnable(bool on) { FPGA_WriteReg(FpgaAddr(kPageGlobal, G_RUN), on ? 1 : 0); }

// Blocks for some 300 ms in delays plus up to 20 ms of version polling. Neither a failed open nor
// a version timeout stops the sequence.
void FPGA_Init(void) {
  FPGA_SpiOpen();
  FPGA_WaitVersion(20);
  FPGA_PulseControl();
  systick_delayMs(200);
  FPGA_SetOutputEnable(true);
}

// Clearing tried lets the next access open the new port at once. Only the pointer is kept, so the
// port must outlive its use here; null returns the choice to the environment.
void FPGA_UsePort(SpiPort* port) {
  if (g_link.port) g_link.port->close();
  g_link.installed = port;
  g_link.port = nullptr;
  g_link.open = false;
  g_link.tried = false;
}

// The port is closed before the state is wiped, because the pointer needed to close it is lost
// with the state. The installed port is carried over.
void FPGA_ResetLinkState(void) {
  SpiPort* installed = g_link.installed;
  FPGA_UsePort(installed);
  g_link = Link{};
  g_link.installed = installed;
  FPGA_ForgetFlashDriver();
}
