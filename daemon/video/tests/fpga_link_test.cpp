// The SPI register link: exact bytes on the wire, boot, version wait and the
// link's failures, against the simulated FPGA.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "fpga_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// At most the first eight bytes, which is a whole register transfer or the header of a memory
// frame; a shorter transfer gives only what it has.
Bytes head(const SimTransfer& t) { return Bytes(t.head.begin(), t.head.begin() + std::min<size_t>(t.length, 8)); }

// The search resumes one character after each hit, so overlapping matches count too.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using FpgaLinkTest = FpgaFixture;

// The second byte tells a write (0x80) from a read (0x81), and address 0x0010 goes out as 2 * 0x10
// + 1 = 0x21. A read fills its four data bytes with 0xAA while the answer comes in.
TEST_F(FpgaLinkTest, RegisterWriteAndReadBytes) {
  FPGA_WriteReg(0x0010, 1);
  sim.setReg(0x0010, 0xCAFE0042);
  EXPECT_EQ(FPGA_ReadReg(0x0010), 0xCAFE0042u);
  auto regs = registerTransfers();
  ASSERT_GE(regs.size(), 2u);
  // The first access opened the link, which reads the version once.
  const SimTransfer& write = regs[regs.size() - 2];
  const SimTransfer& read = regs.back();
  EXPECT_EQ(head(write), (Bytes{0x3A, 0x80, 0x00, 0x21, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(head(read), (Bytes{0x3A, 0x81, 0x00, 0x21, 0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_TRUE(write.well_formed && read.well_formed);
  // Transfers use what the driver read back.
  EXPECT_EQ(write.speed_hz, 48000000u);
  EXPECT_EQ(write.bits, 8);
}

// The address as sent, high byte first: 0x0129 becomes 0x0253, so hi is 0x02 and lo is 0x53.
struct WireCase {
  uint16_t address;
  uint8_t hi, lo;
};
void PrintTo(const WireCase& c, std::ostream* os) { *os << std::hex << c.address; }
class WireAddress : public FpgaFixture, public ::testing::WithParamInterface<WireCase> {};

// Opening the link adds a version read before the write, so only the last transfer in the log is
// looked at.
TEST_P(WireAddress, IsTwiceTheAddressPlusOne) {
  const WireCase c = GetParam();
  FPGA_WriteReg(c.address, 0x01020304);
  const SimTransfer t = sim.log().back();
  EXPECT_EQ(head(t), (Bytes{0x3A, 0x80, c.hi, c.lo, 1, 2, 3, 4}));
  EXPECT_EQ(t.address, c.address);
}

// 0x7FFF is the largest address whose doubled form still fits the two bytes, as 0xFFFF.
INSTANTIATE_TEST_SUITE_P(Table, WireAddress,
                         ::testing::Values(WireCase{0x0129, 0x02, 0x53}, WireCase{0x0001, 0x00, 0x03},
                                           WireCase{0x1680, 0x2D, 0x01}, WireCase{0x7FFF, 0xFF, 0xFF}));

TEST_F(FpgaLinkTest, MemoryFrameHeaderAndLastLinePadding) {
  const int width = 4;
  std::vector<uint8_t> frame(kFpgaMemHeaderBytes + 3 * width + kFpgaLastLinePadding, 0);
  FPGA_PutMemHeader(frame.data(), 2, 7, width, 1079);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x3A, 0x82, 0x80, 0x07, 0x00, 0x04, 0x04, 0x37}));
  FPGA_PutMemHeader(frame.data(), 7, 300, 0x1234, 0x10000 + 5);  // bank, id and numbers cut to their bytes
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x3A, 0x82, 0xC0, 0x2C, 0x12, 0x34, 0x00, 0x05}));

  // Four pixels of three bytes make 12 data bytes, so the frame is 8 + 12 + 63 = 83 bytes. The
  // padding is sent but must not end up in the stored line.
  FPGA_PutMemHeader(frame.data(), 1, 3, width, 9);
  for (int i = 0; i < 3 * width; ++i) frame[8 + i] = uint8_t(i + 1);
  FPGA_WriteBulk(frame.data(), int(frame.size()));
  const SimTransfer t = sim.log().back();
  EXPECT_EQ(t.kind, SimTransfer::Memory);
  EXPECT_EQ(t.length, 8u + 12u + 63u);
  EXPECT_EQ(t.padding, 63u);
  EXPECT_TRUE(t.well_formed);
  EXPECT_EQ(sim.memLine(1, 3, 9), Bytes(frame.begin() + 8, frame.begin() + 20));
}

// 8 header bytes, 7680 data bytes and 63 of padding make 7751. The frame must not be split, since
// only its start carries a header.
TEST_F(FpgaLinkTest, LongestFrameIsOneTransfer) {
  std::vector<uint8_t> frame(kFpgaMaxFrameBytes, 0);
  ASSERT_EQ(kFpgaMaxFrameBytes, 7751);
  FPGA_PutMemHeader(frame.data(), 0, 5, kFpgaMaxPictureWidth, 0);
  FPGA_WriteBulk(frame.data(), int(frame.size()));
  EXPECT_EQ(sim.log().back().length, 7751u);
  EXPECT_EQ(sim.memLine(0, 5, 0).size(), 7680u);
}

TEST_F(FpgaLinkTest, OpenSetsModeBitsAndSpeed) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(FPGA_SpiOpen(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sim.mode(), 0u);
  EXPECT_EQ(sim.bitsPerWord(), 8);
  EXPECT_EQ(sim.maxSpeedHz(), 48000000u);
  EXPECT_NE(out.find("spi mode: 0x0\nbits per word: 8\nmax speed: 48000000 Hz (48000 KHz)\nread FPGA 0x01: 0x105\n"),
            std::string::npos)
      << out;
}

// Two reads answer 0. Opening the link uses up the first, so the wait prints one 0x0 and then
// 0x105, three polls in all. The high byte is the major version and the low byte the minor; 261 is
// 0x105 in decimal.
TEST_F(FpgaLinkTest, VersionAnsweredAfterTwoPolls) {
  sim.setVersion(0x0105, 2, 0);
  testing::internal::CaptureStdout();
  FPGA_WaitVersion(20);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(FPGA_GetVersionMajor(), 1);
  EXPECT_EQ(FPGA_GetVersionMinor(), 5);
  EXPECT_EQ(sim.versionPolls(), 3u + 0u) << "opening the link reads the version once more";
  EXPECT_NE(out.find("FAPG 0X01:0x0\r\nFAPG 0X01:0x105\r\n200T SPI 261 V1.05\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Time Out"), std::string::npos);
}

// The parameter is the value read in place of a version; 0 and 0xFFFF both have to count as no
// answer.
class VersionNeverAnswers : public FpgaFixture, public ::testing::WithParamInterface<uint32_t> {};

// The first wait stores version 2.3, which the failed second wait must leave alone. At 1 ms a
// poll, a 20 ms wait makes 20 reads, and the time-out is printed once.
TEST_P(VersionNeverAnswers, TimesOutAfterTheWaitAndKeepsTheVersion) {
  sim.setVersion(0x0203);
  FPGA_WaitVersion(20);
  sim.setVersion(GetParam());  // 0, or a floating 0xFFFF
  sim.setTransferDelayMs(1);   // each poll costs a millisecond of the virtual clock
  testing::internal::CaptureStdout();
  const uint32_t start = systick_getTick();
  FPGA_WaitVersion(20);
  const uint32_t took = systick_getTick() - start;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(took, 20u);
  EXPECT_LE(took, 21u);
  EXPECT_EQ(count(out, "200T Version Time Out!\r\n"), 1);
  EXPECT_EQ(count(out, "FAPG 0X01:"), 20);
  EXPECT_EQ(FPGA_GetVersionMajor(), 2);
  EXPECT_EQ(FPGA_GetVersionMinor(), 3);
}

INSTANTIATE_TEST_SUITE_P(Values, VersionNeverAnswers, ::testing::Values(0u, 0xFFFFu));

// Reads are left out because the version is polled between the writes. What counts is the order, a
// pulse on register 2 and then the mixer start, and the gaps between them on the virtual clock.
TEST_F(FpgaLinkTest, BootPulsesControlAndStartsTheMixer) {
  testing::internal::CaptureStdout();
  FPGA_Init();
  testing::internal::GetCapturedStdout();
  std::vector<SimTransfer> writes;
  for (const SimTransfer& t : sim.log())
    if (t.kind == SimTransfer::Write) writes.push_back(t);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].address, 0x0002);
  EXPECT_EQ(writes[0].value, 1u);
  EXPECT_EQ(writes[1].address, 0x0002);
  EXPECT_EQ(writes[1].value, 0u);
  EXPECT_EQ(writes[2].address, 0x0029);
  EXPECT_EQ(writes[2].value, 1u);
  EXPECT_EQ(writes[1].tick - writes[0].tick, 50u);
  EXPECT_EQ(writes[2].tick - writes[1].tick, 250u);  // 50 after the pulse, then 200
  EXPECT_EQ(FPGA_GetVersionMajor(), 1);
}

// A missing node must not stop the boot: the error is printed, the version wait runs out and reads
// give 0.
TEST_F(FpgaLinkTest, MissingNodeAtStartUpIsReportedAndTheLinkComesBack) {
  sim.setNodePresent(false);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  FPGA_Init();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(err.find("can't open device: No such file or directory\n"), std::string::npos) << err;
  EXPECT_NE(out.find("200T Version Time Out!"), std::string::npos);
  EXPECT_EQ(FPGA_ReadReg(1), 0u);

  sim.setNodePresent(true);
  // No test code reopens the link. Once the node is back and a second has passed, the next
  // register read has to do it by itself.
  clock.advanceMs(1000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(FPGA_ReadReg(1), 0x0105u);
  testing::internal::GetCapturedStdout();
  FPGA_WriteReg(0x0029, 1);
  EXPECT_EQ(sim.reg(0x0029), 1u);
}

// The good read first opens the link, so the later errors come from transfers and not from the
// open.
TEST_F(FpgaLinkTest, FailedTransfersAreLoggedRateLimitedAndReadAsZero) {
  sim.setReg(0x0105, 77);
  EXPECT_EQ(FPGA_ReadReg(0x0105), 77u);
  sim.failTransfers(EIO);
  testing::internal::CaptureStderr();
  // Each round fails twice, which makes 200 failures. The first is printed and 199 are held back;
  // the failure after the 5 s pause is printed with that number, giving two messages in total.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(FPGA_ReadReg(0x0105), 0u);
    FPGA_WriteReg(0x0105, 1);
  }
  clock.advanceMs(5000);
  FPGA_ReadReg(0x0105);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "can't send spi message: Input/output error"), 2) << err;
  EXPECT_NE(err.find("(199 more link failures not shown)"), std::string::npos) << err;
  sim.failTransfers(0);
  EXPECT_EQ(FPGA_ReadReg(0x0105), 77u);
}

// Dropping the fixture's port makes the link choose one itself, and DEVICE_SIM has to be set
// before the first access that does so. FpgaSim_Board gives the same simulator each time, so the
// value set here is the one read back.
TEST_F(FpgaLinkTest, DeviceSimSelectsTheBoardSimulator) {
  FPGA_UsePort(nullptr);
  setenv("DEVICE_SIM", "1", 1);
  FpgaSim_Board().setReg(0x0203, 0x5A5A);
  testing::internal::CaptureStdout();
  EXPECT_EQ(FPGA_ReadReg(0x0203), 0x5A5Au);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(FpgaSim_Board().isOpen());
  unsetenv("DEVICE_SIM");
}

// The open returns the negative errno, and a read on the closed link gives 0 instead of failing
// the caller.
TEST_F(FpgaLinkTest, WithoutTheSimulatorTheRealNodeIsOpenedUnderTheDeviceRoot) {
  FPGA_UsePort(nullptr);
  unsetenv("DEVICE_SIM");
  testing::internal::CaptureStderr();
  EXPECT_EQ(FPGA_SpiOpen(), -ENOENT);  // the device root holds no spidev node
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("can't open device: No such file or directory"), std::string::npos);
  EXPECT_EQ(FPGA_ReadReg(1), 0u);
}

}  // namespace
