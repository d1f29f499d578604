// A daemon thread drives the simulated FPGA while the test thread pokes its
// hooks and reads its log, as system tests do.
#include <gtest/gtest.h>
#include <linux/spi/spidev.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "fpga_sim.h"

TEST(FpgaSimStress, HooksAndLogWhileTransfersRun) {
  FpgaSim sim;
  ASSERT_EQ(sim.open("/dev/spidev1.0"), 0);
  std::atomic<bool> stop{false};
  std::thread driver([&] {
    uint8_t tx[8] = {0x3A, 0x81, 0x00, 0xA1, 0xAA, 0xAA, 0xAA, 0xAA}, rx[8];  // SDI status of input 0
    for (int i = 0; i < 20000; ++i) {
      spi_ioc_transfer tr;
      memset(&tr, 0, sizeof tr);
      tr.tx_buf = uintptr_t(tx);
      tr.rx_buf = uintptr_t(rx);
      tr.len = sizeof tx;
      ASSERT_EQ(sim.ioctl(SPI_IOC_MESSAGE(1), &tr), 8);
    }
    stop = true;
  });
  size_t logged = 0;
  for (uint32_t word = 0; !stop; ++word) {
    sim.setSdiStatus(0, word);
    sim.setLayerReady(8, word & 1);
    const size_t now = sim.log().size();
    EXPECT_GE(now, logged);  // the log only grows while nobody clears it
    logged = now;
  }
  driver.join();
  EXPECT_EQ(sim.transferCount(), 20000u);
  EXPECT_EQ(sim.log().size(), 20000u);
}
