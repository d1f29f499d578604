// The transmitter side against the simulated chips: an output from reset to
// Stable, scrambling and the sink's SCDC, the AVI the daemon's output format
// names, the default audio, and what a lost or broken PLL does.
#include <gtest/gtest.h>

#include <string>

#include "chip_fixture.h"
#include "gsv2k11_internal.h"
#include "gsv_board.h"
#include "out_format.h"
#include "video_format.h"

namespace {

class Transmitter : public ChipFixture {
 protected:
  void stableOutputs() {
    start();
    ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable && plugTx(1) == PlugTxStable; }, 40));
    rounds(2);
  }
  uint8_t reg(int output, uint8_t page, uint8_t r) { return sim_->reg(5 + output, page, r); }
  // The AVI the output sends: header at 42:1F, PB0 (checksum) at 42:22.
  std::vector<uint8_t> avi(int output) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 17; ++i) b.push_back(reg(output, 0x42, uint8_t(0x1F + i)));
    return b;
  }
  int lineIndex(const std::string& line, int from = 0) {
    const auto& lines = out_->lines();
    for (int i = from; i < int(lines.size()); ++i)
      if (lines[size_t(i)] == line) return i;
    return -1;
  }
};

TEST_F(Transmitter, OutputWithoutASinkReachesStableAndTransmits) {
  sim_->setSink(0, false);
  stableOutputs();
  EXPECT_EQ(reg(0, 0x70, 0xF2), 0xFF);  // TMDS on
  EXPECT_EQ(reg(0, 0x70, 0xD1) & 0xF0, 0xF0);
  EXPECT_EQ(port(5, kOutTx)->txLink->hpdState, 1);  // present, whatever the pin says
  EXPECT_EQ(sim_->scdc(0, 0x20), 0);                // nobody to write the SCDC to
  EXPECT_EQ(out_->count("Port[5][5]: PlugTxStable"), 1);
  EXPECT_EQ(reg(0, 0x40, 0x52) & 0xC0, 0x80);  // AV mute released
}

// Above 340 MHz the output scrambles and tells the sink so over SCDC on
// pass 5, with TMDS off around the write; at 148.5 MHz it does not. The
// 4K60 picture comes from the FPGA at 297 MHz, two pixels a clock.
TEST_F(Transmitter, ScramblingAndTheSinksScdcFollowTheTmdsClock) {
  sim_->setOutput(0, 297, true);
  stableOutputs();
  EXPECT_EQ(port(5, kOutVideoIn)->video->tmdsClock, 297);
  EXPECT_EQ(port(5, kOutTx)->video->tmdsClock, 594);
  EXPECT_EQ(reg(0, 0x70, 0xF1) & 0xA0, 0xA0);
  EXPECT_EQ(reg(0, 0x70, 0xD4), 0x84);
  EXPECT_EQ(sim_->scdc(0, 0x20), 3);
  EXPECT_EQ(sim_->scdc(0, 0x01), 1);
  const int freq = lineIndex("Port 5: Tx Pixel Frequency = 594");
  ASSERT_GE(freq, 0);
  const int off = lineIndex("Port 5: Set TMDS to 0...", freq), on = lineIndex("Port 5: Set TMDS to 1...", freq);
  EXPECT_TRUE(off > freq && on > off) << freq << " " << off << " " << on;

  EXPECT_EQ(reg(1, 0x70, 0xF1) & 0xA0, 0);  // output 1 at 148 MHz
  EXPECT_EQ(reg(1, 0x70, 0xD4), 0x80);
  EXPECT_EQ(sim_->scdc(1, 0x20), 0);
  EXPECT_EQ(sim_->scdc(1, 0x01), 1);  // written all the same
  EXPECT_EQ(port(6, kOutTx)->video->tmdsClock, 148);
}

TEST_F(Transmitter, TheDaemonsOutputFormatReachesTheAviWithinOnePass) {
  stableOutputs();
  const std::vector<uint8_t> before = avi(0);
  EXPECT_EQ((std::vector<uint8_t>(before.begin(), before.begin() + 3)), (std::vector<uint8_t>{0x82, 0x02, 0x0D}));
  EXPECT_EQ(before[7], OutFmt_GetVideoCode());  // PB4
  VideoFormatIndex f720 = 0;
  while (f720 < 125 && std::string(VidFmt_GetName(f720)) != "1280x720x60") ++f720;
  ASSERT_LT(f720, 125);
  OutFmt_SetPixelClock(f720);
  ASSERT_EQ(OutFmt_GetVideoCode(), 4);
  rounds(1);  // the output chip's pass takes the code from the daemon
  ASSERT_EQ(port(5, kOutVideoIn)->video->vic, 4);
  rounds(1);  // and its next pass sends it
  const std::vector<uint8_t> after = avi(0);
  EXPECT_EQ(after[7], 4);
  EXPECT_EQ(after[5] & 0x30, 0x20);  // 16:9 from the VIC
  uint8_t sum = 0;
  for (uint8_t b : after) sum = uint8_t(sum + b);
  EXPECT_EQ(sum, 0);  // header, checksum and payload
  EXPECT_EQ(avi(1)[7], 4);
}

TEST_F(Transmitter, DefaultAudioGoesOutAs48kHzEightChannels) {
  stableOutputs();
  for (int n = 0; n < 2; ++n) {
    const uint32_t nValue = uint32_t(reg(n, 0x40, 0x05) & 0x0F) << 16 | reg(n, 0x40, 0x06) << 8 | reg(n, 0x40, 0x07);
    EXPECT_EQ(nValue, 6144u) << n;
    EXPECT_EQ(reg(n, 0x42, 0x3E), 0x84) << n;      // audio InfoFrame
    EXPECT_EQ(reg(n, 0x42, 0x42) & 7, 7) << n;     // CC: 8 channels
    EXPECT_EQ(reg(n, 0x42, 0x45), 0x13) << n;      // speaker allocation
    EXPECT_EQ(reg(n, 0x40, 0x18) & 0x0F, 2) << n;  // 48 kHz
    const uint16_t enabled = uint16_t(reg(n, 0x42, 0xFB) | reg(n, 0x42, 0xFC) << 8);
    EXPECT_EQ(enabled & 0x1C03, 0x1C03) << n;  // AVI, audio InfoFrame, channel status, samples, N/CTS
  }
}

TEST_F(Transmitter, LostParallelBusSwitchesTmdsOffAndComesBack) {
  stableOutputs();
  out_->clear();
  sim_->setOutput(1, 0);
  ASSERT_TRUE(roundsUntil([&] { return plugTx(1) == PlugTxVideoUnlocked; }, 5));
  EXPECT_EQ(out_->count("Port 30: PAR PLL Unlock"), 1);
  EXPECT_EQ(out_->count("Port 5: PllUnlock"), 1);
  EXPECT_EQ(reg(1, 0x70, 0xF2), 0x70);  // TMDS off
  sim_->setOutput(1, 148);
  ASSERT_TRUE(roundsUntil([&] { return plugTx(1) == PlugTxStable; }, 30));
  EXPECT_EQ(reg(1, 0x70, 0xF2), 0xFF);
  EXPECT_EQ(plugTx(0), PlugTxStable);
}

// A transmitter PLL whose divider reads 0 (a chip without power, a failed
// read) gives TMDS clock 0 instead of a division by zero.
TEST_F(Transmitter, ZeroPllDividerGivesClockZero) {
  stableOutputs();
  out_->clear();
  sim_->setTxDivider(0, 0);
  rounds(3);
  EXPECT_EQ(port(5, kOutTx)->video->tmdsClock, 0);
  EXPECT_EQ(out_->count("Port 5: PllUnlock"), 1);  // the clock changed: the video was invalid
  sim_->setTxDivider(0, 1);
  ASSERT_TRUE(roundsUntil([&] { return plugTx(0) == PlugTxStable; }, 30));
  EXPECT_EQ(port(5, kOutTx)->video->tmdsClock, 148);
}

// A received packet whose length byte is beyond its area is clamped before
// it is parsed and before it is written at a transmitter: the registers
// after the transmitter's area keep their values.
TEST_F(Transmitter, ReceivedPacketLongerThanItsAreaIsClampedBeforeParsingAndSending) {
  source(0, "2160p30 hdmivic 1");
  stableOutputs();
  ASSERT_TRUE(roundsUntil([&] { return plugRx(0) == PlugRxStable; }, 80));
  rounds(2);
  AvPort* rx = port(0, kInRx);
  AvPort* tx = port(5, kOutTx);
  ASSERT_EQ(rx->video->vic, 95);
  // The input's receiver feeds output 0 directly (not this board's wiring).
  ASSERT_EQ(AvCoreConnect(rx, tx, 0), 0);
  sim_->setReg(0, 0x24, 0x62, 0xFF);  // the vendor InfoFrame claims 255 bytes
  sim_->setReg(0, 0x24, 0x68, 0x02);  // and HDMI VIC 2 in its bytes
  const uint8_t kept[3] = {reg(0, 0x40, 0x9E), reg(0, 0x40, 0xA0), reg(0, 0x40, 0xA5)};
  gsv2k11::PacketUpdate(rx, 9, tx);
  EXPECT_EQ(rx->video->vic, 94);           // parsed within the clamped length
  EXPECT_EQ(reg(0, 0x40, 0x7F), 0x81);     // sent into the vendor area
  EXPECT_EQ(reg(0, 0x40, 0x81), 27);       // its length byte fits the area
  EXPECT_EQ(reg(0, 0x40, 0x9E), kept[0]);  // nothing written past the area
  EXPECT_EQ(reg(0, 0x40, 0xA0), kept[1]);
  EXPECT_EQ(reg(0, 0x40, 0xA5), kept[2]);
  EXPECT_EQ(tx->video->infoFlags & 0x0200, 0x0200);
}

}  // namespace
