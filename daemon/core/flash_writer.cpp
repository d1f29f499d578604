/*
 * Streams an image into the FPGA's configuration flash through an MtdPort, erasing blocks as the
 * writes reach them. One static Writer holds the port, the flash size and the progress of the
 * current image. Flash_Prepare opens the node, Flash_Begin resets the progress, and each
 * Flash_WriteSequential call appends a chunk. A failed step sets a flag that makes later writes
 * return 0 until Flash_Begin clears it.
 */
#include "flash_writer.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fpga_link.h"
#include "mtd_port.h"
#if KV_SIMULATORS
#include "mtd_sim.h"
#endif
#include "systick.h"

namespace {

constexpr const char* kFlashNode = "/dev/mtd0";

struct Writer {
  MtdPort* installed = nullptr;  // a test's port; else chosen by the environment
  MtdPort* port = nullptr;       // the port the node is open on
  uint32_t size = 0;             // of the flash, 0 when it did not say
  uint32_t writeOffset = 0;
  // A multiple of 4096, and not below writeOffset between calls.
  uint32_t erasedTo = 0;
  bool failed = false;
};
Writer g_flash;

MtdPort& choosePort() {
  if (g_flash.installed) return *g_flash.installed;
#if KV_SIMULATORS
  if (std::getenv("DEVICE_SIM")) return MtdSim_Board();
#endif
  return MtdPort_Linux();
}

bool isOpen() { return g_flash.port && g_flash.port->isOpen(); }

void openFlash() {
  MtdPort& port = choosePort();
  g_flash.port = &port;
  const int r = port.open(kFlashNode, O_RDWR | O_SYNC);
  if (r < 0) {
    printf("While trying to open %s for read/write access: %s\n", kFlashNode, strerror(-r));
    g_flash.failed = true;
    return;
  }
  mtd_info_user info{};
  g_flash.size = port.ioctl(MEMGETINFO, &info) >= 0 ? info.size : 0;
}

bool erase(uint32_t start) {
  erase_info_user e{start, kFlashEraseBlock};
  const int r = g_flash.port->ioctl(MEMERASE, &e);
  if (r < 0) {
    printf("While erasing blocks from 0x%.8x-0x%.8x on %s: %s\n", start, start + kFlashEraseBlock, kFlashNode,
           strerror(-r));
    return false;
  }
  return true;
}

}  // namespace

void Flash_Prepare(void) {
  FPGA_HoldFlashAccess();
  systick_delayMs(50);
  if (!isOpen()) openFlash();
  systick_delayMs(50);
}

void Flash_Begin(void) {
  g_flash.writeOffset = 0;
  g_flash.erasedTo = 0;
  g_flash.failed = false;
}

int Flash_WriteSequential(const uint8_t* data, int length) {
  // A length out of range is refused without failing the image, so a valid chunk may still follow.
  if (g_flash.failed || length < 0 || length > 1024) return 0;
  if (length == 0) return 1;
  // Flash_Begin may have cleared the failure of an earlier open, so the node is checked again
  // here.
  if (!isOpen()) {
    g_flash.failed = true;  // the open failed and was reported
    return 0;
  }
  const uint32_t end = g_flash.writeOffset + uint32_t(length);
  if (g_flash.size != 0 && end > g_flash.size) {
    printf("While writing data failed %s\n", strerror(ENOSPC));
    g_flash.failed = true;
    return 0;
  }
  // One block is enough, as a chunk has at most 1024 bytes. At offset 4000 with length 200, end is
  // 4200, so the block at 4096 is erased and erasedTo becomes 8192; a chunk ending exactly at 4096
  // needs no new block.
  if (g_flash.erasedTo < end) {
    if (!erase(g_flash.erasedTo)) {
      g_flash.failed = true;
      return 0;
    }
    g_flash.erasedTo += kFlashEraseBlock;
  }
  const off_t at = g_flash.port->seek(off_t(g_flash.writeOffset));
  if (at < 0) {
    printf("While seeking to start of %s: %s\n", kFlashNode, strerror(int(-at)));
    g_flash.failed = true;
    return 0;
  }
  const ssize_t written = g_flash.port->write(data, size_t(length));
  if (written < 0) {
    printf("While writing data failed %s\n", strerror(int(-written)));
    g_flash.failed = true;
    return 0;
  }
  if (written != length) {
    printf("Short write count returned writing data %s\n", strerror(0));
    g_flash.failed = true;
    return 0;
  }
  g_flash.writeOffset = end;
  return 1;
}

bool Flash_ImageFailed(void) { return g_flash.failed; }
uint32_t Flash_WriteOffset(void) { return g_flash.writeOffset; }

void Flash_UsePort(MtdPort* port) {
  // Closing and forgetting the port makes the next Flash_Prepare choose and open one afresh.
  if (g_flash.port) g_flash.port->close();
  g_flash.port = nullptr;
  g_flash.installed = port;
  g_flash.size = 0;
}
