// The simulated FPGA, driven with hand-built spidev requests and frames.
#include "fpga_sim.h"

#include <gtest/gtest.h>
#include <linux/spi/spidev.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device_root.h"
#include "fpga_state.h"
#include "systick_clock.h"

namespace {

class FpgaSimTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sim.open("/dev/spidev1.0"), 0); }

  int send(std::vector<uint8_t> tx, std::vector<uint8_t>* rx = nullptr) {
    if (rx) rx->assign(tx.size(), 0xEE);
    spi_ioc_transfer tr;
    memset(&tr, 0, sizeof tr);
    tr.tx_buf = uintptr_t(tx.data());
    tr.rx_buf = rx ? uintptr_t(rx->data()) : 0;
    tr.len = uint32_t(tx.size());
    return sim.ioctl(SPI_IOC_MESSAGE(1), &tr);
  }
  void writeReg(uint16_t addr, uint32_t v) {
    const uint16_t w = uint16_t(addr * 2 + 1);
    send({0x3A, 0x80, uint8_t(w >> 8), uint8_t(w), uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }
  uint32_t readReg(uint16_t addr) {
    const uint16_t w = uint16_t(addr * 2 + 1);
    std::vector<uint8_t> rx;
    send({0x3A, 0x81, uint8_t(w >> 8), uint8_t(w), 0xAA, 0xAA, 0xAA, 0xAA}, &rx);
    return uint32_t(rx[4]) << 24 | uint32_t(rx[5]) << 16 | uint32_t(rx[6]) << 8 | rx[7];
  }

  VirtualClock clock;
  FpgaSim sim;
};

TEST_F(FpgaSimTest, DecodesRegisterWriteAndRead) {
  EXPECT_EQ(send({0x3A, 0x80, 0x02, 0x53, 0x12, 0x34, 0x56, 0x78}), 8);  // page 1 register 0x29
  EXPECT_EQ(sim.reg(0x0129), 0x12345678u);
  std::vector<uint8_t> rx;
  EXPECT_EQ(send({0x3A, 0x81, 0x02, 0x53, 0xAA, 0xAA, 0xAA, 0xAA}, &rx), 8);
  EXPECT_EQ(rx, (std::vector<uint8_t>{0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}));
  const auto log = sim.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, SimTransfer::Write);
  EXPECT_EQ(log[1].kind, SimTransfer::Read);
  EXPECT_EQ(log[1].address, 0x0129);
  EXPECT_TRUE(log[0].well_formed && log[1].well_formed);
}

TEST_F(FpgaSimTest, FlagsFramesOffTheLayout) {
  send({0x3B, 0x80, 0x00, 0x21, 0, 0, 0, 1});     // wrong sync byte
  send({0x3A, 0x80, 0x00, 0x20, 0, 0, 0, 1});     // even wire address
  send({0x3A, 0x80, 0x00, 0x21, 0, 0, 0, 1, 0});  // register frame of 9 bytes
  send({0x3A, 0x81, 0x00, 0x21, 0x00, 0, 0, 0});  // read without the AA filler
  const auto log = sim.log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, SimTransfer::Bad);
  EXPECT_EQ(log[1].kind, SimTransfer::Bad);
  EXPECT_EQ(log[2].kind, SimTransfer::Bad);
  EXPECT_EQ(log[3].kind, SimTransfer::Read);
  EXPECT_FALSE(log[3].well_formed);
  EXPECT_EQ(sim.reg(0x0010), 0u);
}

TEST_F(FpgaSimTest, MemoryFramesLandByBankMemoryAndLine) {
  std::vector<uint8_t> f = {0x3A, 0x82, 0x80, 0x07, 0x00, 0x02, 0x04,
                            0x37, 1,    2,    3,    4,    5,    6};  // bank 2, id 7, line 1079
  send(f);
  EXPECT_EQ(sim.memLine(2, 7, 1079), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(sim.memLine(0, 7, 1079).empty());
  EXPECT_EQ(sim.memLines(2, 7), 1u);

  f.resize(f.size() + 63, 0);  // last line: 63 zero bytes after the data
  send(f);
  f.back() = 0x55;  // padding that is not zero
  send(f);
  std::vector<uint8_t> reserved = {0x3A, 0x82, 0x81, 0x07, 0x00, 0x01, 0x00, 0x00, 1, 2, 3};
  send(reserved);
  const auto log = sim.log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].padding, 63u);
  EXPECT_TRUE(log[0].well_formed && log[1].well_formed);
  EXPECT_FALSE(log[2].well_formed);
  EXPECT_FALSE(log[3].well_formed);
  EXPECT_EQ(log[3].bank, 2);
}

TEST_F(FpgaSimTest, ModelledRegistersIgnoreWritesAndFollowHooks) {
  sim.setSdiStatus(2, 0x2413);
  sim.setAudioLevel(9, 0x00300040);
  sim.setLayerReady(8, false);
  writeReg(0x0350, 0xFFFF);  // SDI status of input 2 is read only
  writeReg(0x0001, 0x0900);  // version too
  writeReg(0x080F, 0x3);     // hold bit kept, ready bit the FPGA's
  EXPECT_EQ(readReg(0x0350), 0x2413u);
  EXPECT_EQ(readReg(0x0928), 0x00300040u);
  EXPECT_EQ(readReg(0x0001), 0x0105u);
  EXPECT_EQ(readReg(0x080F), 0x2u);
  sim.setLayerReady(8, true);
  EXPECT_EQ(readReg(0x080F), 0x3u);
}

TEST_F(FpgaSimTest, VersionAnswersAfterSilentPolls) {
  sim.setVersion(0x0203, 2, 0xFFFF);
  EXPECT_EQ(readReg(1), 0xFFFFu);
  EXPECT_EQ(sim.reg(1), 0xFFFFu);  // a peek is no poll
  EXPECT_EQ(readReg(1), 0xFFFFu);
  EXPECT_EQ(readReg(1), 0x0203u);
  EXPECT_EQ(sim.versionPolls(), 3u);
}

TEST_F(FpgaSimTest, TakeSwapsBanksAfterItsTime) {
  sim.setTakeTimeMs(100);
  sim.setReg(0x0011, 0x1);  // done from an earlier take, bank B on the programme output
  writeReg(0x0010, 0x601);  // go
  EXPECT_EQ(readReg(0x0011) & 3u, 0u);
  clock.advanceMs(99);
  EXPECT_EQ(readReg(0x0011) & 3u, 0u);
  clock.advanceMs(1);
  EXPECT_EQ(readReg(0x0011) & 3u, 3u);
  writeReg(0x0010, 0x600);  // go cleared: done stays until the next take
  writeReg(0x0010, 0x601);
  clock.advanceMs(100);
  EXPECT_EQ(readReg(0x0011) & 3u, 1u);  // bank A back off the programme output
  EXPECT_EQ(sim.takesCompleted(), 2u);
}

TEST_F(FpgaSimTest, TakeThatNeverCompletes) {
  sim.setTakeNever();
  writeReg(0x0010, 1);
  clock.advanceMs(10000);
  EXPECT_EQ(readReg(0x0011), 0u);
  EXPECT_EQ(sim.takesCompleted(), 0u);
}

TEST_F(FpgaSimTest, TakeTimeFollowsTheProgrammedSteps) {
  writeReg(0x0012, 5);   // mix
  writeReg(0x0015, 20);  // 1024 / 20 -> 52 frames at 60 Hz: 866 ms
  writeReg(0x0010, 1);
  clock.advanceMs(865);
  EXPECT_EQ(sim.takesCompleted(), 0u);
  clock.advanceMs(1);
  EXPECT_EQ(sim.takesCompleted(), 1u);

  writeReg(0x0010, 0);
  writeReg(0x0012, 1);  // half-size wipe over 1920 x 1080, steps 16 and 9: 60 frames
  writeReg(0x001E, 1920);
  writeReg(0x001F, 1080);
  writeReg(0x0013, 16);
  writeReg(0x0014, 9);
  writeReg(0x0010, 1);
  clock.advanceMs(999);
  EXPECT_EQ(sim.takesCompleted(), 1u);
  clock.advanceMs(1);
  EXPECT_EQ(sim.takesCompleted(), 2u);
}

TEST_F(FpgaSimTest, TBarWipeEndsAtTheShapedArea) {
  writeReg(0x0012, 1);  // half-size wipe
  writeReg(0x001E, 1920);
  writeReg(0x001F, 1080);
  writeReg(0x001A, 300);  // the bar is already part-way when manual mode starts
  writeReg(0x0010, 0x4);  // manual wipe
  EXPECT_EQ(readReg(0x0011) & 0xD, 0u);
  writeReg(0x001A, 960);
  EXPECT_EQ(sim.takesCompleted(), 0u);
  writeReg(0x001B, 540);
  EXPECT_EQ(readReg(0x0011) & 0xB, 0xBu);
  EXPECT_EQ(sim.takesCompleted(), 1u);
}

TEST_F(FpgaSimTest, TBarCompletesTheTakeAtItsEnd) {
  writeReg(0x0012, 5);
  writeReg(0x0010, 0x2);                   // manual mix
  EXPECT_EQ(readReg(0x0011) & 0xD, 0x4u);  // at its start
  writeReg(0x0016, 512);
  EXPECT_EQ(readReg(0x0011) & 0xF, 0u);
  writeReg(0x0016, 1024);
  EXPECT_EQ(readReg(0x0011) & 0xF, 0xBu);  // done, bank A on the programme output, at its end
  writeReg(0x0016, 1024);
  EXPECT_EQ(sim.takesCompleted(), 1u);  // staying at the end is one take
  writeReg(0x0010, 0x0);
  EXPECT_EQ(readReg(0x0011) & 0xF, 0x3u);
}

TEST_F(FpgaSimTest, CaptureCountsRisingEdges) {
  writeReg(0x000F, 0x10000);
  writeReg(0x000F, 0x10000);
  writeReg(0x000F, 0);
  writeReg(0x000F, 0x10000);
  EXPECT_EQ(sim.captures(), 2u);
}

TEST_F(FpgaSimTest, DriverSettingsReadBack) {
  uint32_t mode = 0, speed = 48000000;
  uint8_t bits = 8;
  EXPECT_EQ(sim.ioctl(SPI_IOC_WR_MODE32, &mode), 0);
  EXPECT_EQ(sim.ioctl(SPI_IOC_WR_BITS_PER_WORD, &bits), 0);
  EXPECT_EQ(sim.ioctl(SPI_IOC_WR_MAX_SPEED_HZ, &speed), 0);
  uint32_t mode_back = 7, speed_back = 0;
  uint8_t bits_back = 0;
  EXPECT_EQ(sim.ioctl(SPI_IOC_RD_MODE32, &mode_back), 0);
  EXPECT_EQ(sim.ioctl(SPI_IOC_RD_BITS_PER_WORD, &bits_back), 0);
  EXPECT_EQ(sim.ioctl(SPI_IOC_RD_MAX_SPEED_HZ, &speed_back), 0);
  EXPECT_EQ(mode_back, 0u);
  EXPECT_EQ(bits_back, 8);
  EXPECT_EQ(speed_back, 48000000u);
}

TEST_F(FpgaSimTest, NodeAndLinkFaults) {
  std::vector<uint8_t> big(8200, 0);
  big[0] = 0x3A;
  big[1] = 0x82;
  EXPECT_EQ(send(big), -EMSGSIZE);  // beyond the driver's buffer
  sim.setBufSize(16384);
  EXPECT_EQ(send(big), 8200);
  sim.failTransfers(EIO);
  EXPECT_EQ(send({0x3A, 0x80, 0x00, 0x21, 0, 0, 0, 1}), -EIO);
  sim.failTransfers(0);
  sim.close();
  EXPECT_EQ(send({0x3A, 0x80, 0x00, 0x21, 0, 0, 0, 1}), -EBADF);
  EXPECT_EQ(sim.open("/dev/spidev0.0"), -ENOENT);
  sim.setNodePresent(false);
  EXPECT_EQ(sim.open("/dev/spidev1.0"), -ENOENT);
  sim.setNodePresent(true);
  EXPECT_EQ(sim.open("/tmp/root/dev/spidev1.0"), 0);
}

TEST_F(FpgaSimTest, TransferDelayRunsOnTheSystemClock) {
  sim.setTransferDelayMs(2);
  const uint32_t start = systick_getTick();
  readReg(1);
  readReg(1);
  EXPECT_EQ(systick_getTick() - start, 4u);
}

// What the simulated capture nodes render from: the bank on the programme
// output and the video layers, republished when they change and only then.
// Another process (a system test) sets audio levels through a file under the
// device root; a rewrite is seen at the next read, pages out of range and
// registers other than the level are left alone.
TEST_F(FpgaSimTest, AudioLevelsFromTheLevelsFileUnderTheDeviceRoot) {
  TempDeviceRoot root;
  sim.setAudioLevel(9, 0x00100010);
  EXPECT_EQ(readReg(0x0928), 0x00100010u) << "no file: the level set in the simulator";
  root.writeFile(kFpgaLevelsFile, "9 0x00030005\n200 7\n");
  EXPECT_EQ(readReg(0x0928), 0x00030005u);
  EXPECT_EQ(readReg(0x0926), 0u) << "only the level register";
  const std::string host = root.root() + kFpgaLevelsFile;
  root.writeFile(std::string(kFpgaLevelsFile) + ".new", "9 0x003C003C\n3 42\n");
  ASSERT_EQ(rename((host + ".new").c_str(), host.c_str()), 0);
  EXPECT_EQ(readReg(0x0928), 0x003C003Cu);
  EXPECT_EQ(readReg(0x0328), 42u);
}

TEST_F(FpgaSimTest, PublishesTheVideoStateUnderTheDeviceRoot) {
  TempDeviceRoot root;
  FpgaVideoState s;
  EXPECT_FALSE(fpga_state_read(&s)) << "nothing changed yet";
  writeReg(0x000C, 0x0031);  // layer sources: page 8 input 1, page 9 input 3
  writeReg(0x0800, 1);       // page 8 on
  writeReg(0x0804, uint32_t(uint16_t(-8)) << 16 | 20);
  writeReg(0x0805, 960u << 16 | 540);
  writeReg(0x080A, 256);
  writeReg(0x0082, 1920);  // output active size
  writeReg(0x0087, 1080);
  ASSERT_TRUE(fpga_state_read(&s));
  EXPECT_FALSE(s.bank_a_on_programme);
  EXPECT_EQ(s.output_width, 1920);
  EXPECT_EQ(s.output_height, 1080);
  const FpgaLayerState& l = s.layers[0];
  EXPECT_TRUE(l.on);
  EXPECT_EQ(l.input, 1);
  EXPECT_EQ(l.x, -8);
  EXPECT_EQ(l.y, 20);
  EXPECT_EQ(l.width, 960);
  EXPECT_EQ(l.height, 540);
  EXPECT_EQ(l.alpha, 256);
  EXPECT_EQ(s.layers[1].input, 3);
  EXPECT_FALSE(s.layers[1].on);
  EXPECT_EQ(&s.layer(false, 0), &s.layers[0]) << "bank A composes the preset while bank B is on the programme output";

  // A take swaps the banks when it completes; the file follows.
  sim.setTakeTimeMs(50);
  writeReg(0x0010, 0x601);
  clock.advanceMs(50);
  EXPECT_EQ(sim.takesCompleted(), 1u);
  ASSERT_TRUE(fpga_state_read(&s));
  EXPECT_TRUE(s.bank_a_on_programme);
  EXPECT_EQ(s.layer(true, 0).input, 1);
  EXPECT_FALSE(root.exists(std::string(kFpgaStateFile) + ".tmp")) << "written beside, then renamed";

  // Registers that do not change what is shown leave the file alone.
  const std::string host = root.root() + kFpgaStateFile;
  struct stat before {};
  ASSERT_EQ(stat(host.c_str(), &before), 0);
  writeReg(0x0012, 5);                                  // effect
  writeReg(0x0804, uint32_t(uint16_t(-8)) << 16 | 20);  // same window
  struct stat after {};
  ASSERT_EQ(stat(host.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(FpgaStateText, RoundTripsAndRefusesPartialText) {
  FpgaVideoState s;
  s.bank_a_on_programme = true;
  s.output_width = 1280;
  s.output_height = 720;
  s.layers[3] = FpgaLayerState{true, 4, -10, 5, 640, 360, 128};
  FpgaVideoState back;
  ASSERT_TRUE(fpga_state_parse(fpga_state_format(s), &back));
  EXPECT_TRUE(back == s);
  const std::string text = fpga_state_format(s);
  EXPECT_FALSE(fpga_state_parse(text.substr(0, text.size() / 2), &back)) << "half a file";
  EXPECT_FALSE(fpga_state_parse("layer 12 1 0 0 0 1 1 256\n" + text, &back)) << "page outside 8-11";
  EXPECT_FALSE(fpga_state_parse(text + "speed 5\n", &back));
}

}  // namespace

namespace {

// Label window 12: page 2, registers 48-51. Words count only while the load
// bit is set; setting it again starts a new bitmap.
TEST_F(FpgaSimTest, ReassemblesLabelWindowsFromTheirDataWords) {
  const uint16_t ctrl = 0x0230, data = 0x0231, pos = 0x0232, size = 0x0233;
  writeReg(pos, 100u << 16 | 200);
  writeReg(size, 40u << 16 | 2);
  writeReg(data, 0xDEADBEEF);  // before any load: stray
  writeReg(ctrl, 0x8001 | 2);
  writeReg(data, 0x04030201);
  writeReg(data, 0x08070605);
  writeReg(ctrl, 0x8001);
  writeReg(data, 0xCAFEF00D);  // after the load: stray
  FpgaSim::LabelImage im = sim.labelImage(12);
  EXPECT_EQ(im.x, 100);
  EXPECT_EQ(im.y, 200);
  EXPECT_EQ(im.width, 40);
  EXPECT_EQ(im.stride(), 8);
  EXPECT_EQ(im.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(im.pixel(0, 0)) << "bit 0 of the first byte is the leftmost pixel";
  EXPECT_FALSE(im.pixel(1, 0));
  EXPECT_TRUE(im.pixel(9, 0));
  EXPECT_EQ(sim.labelStrayWords(), 2u);
  EXPECT_TRUE(sim.labelImage(2).bytes.empty()) << "window 2 shares the page, not the registers";

  writeReg(ctrl, 0x8001 | 2);
  writeReg(data, 0x11);
  EXPECT_EQ(sim.labelImage(12).bytes, (std::vector<uint8_t>{0x11, 0, 0, 0}));

  // Window 6: page 6, registers 32-35.
  writeReg(0x0620, 2);
  writeReg(0x0621, 0xFF);
  EXPECT_EQ(sim.labelImage(6).bytes.size(), 4u);
}

// Under a device root the windows that are on are published, whole: not
// while a bitmap loads, and again when what one shows changes.
TEST_F(FpgaSimTest, PublishesTheLabelWindowsThatAreOn) {
  TempDeviceRoot root;
  const uint16_t ctrl = 0x0130, data = 0x0131, pos = 0x0132, size = 0x0133;  // window 11
  std::vector<FpgaLabel> shown;
  writeReg(pos, 1120u << 16 | 897);
  writeReg(size, 32u << 16 | 1);
  writeReg(ctrl, 2u << 2 | 2);  // style 2, loading
  writeReg(data, 0x0000F00F);
  writeReg(ctrl, 2u << 2 | 2 | 1);  // switched on while it loads
  ASSERT_TRUE(fpga_labels_read(&shown));
  EXPECT_TRUE(shown.empty()) << "nothing shown while the bitmap loads";
  writeReg(ctrl, 2u << 2);
  ASSERT_TRUE(fpga_labels_read(&shown));
  EXPECT_TRUE(shown.empty()) << "loaded, but off";
  writeReg(ctrl, 2u << 2 | 1);
  ASSERT_TRUE(fpga_labels_read(&shown));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].window, 11);
  EXPECT_EQ(shown[0].x, 1120);
  EXPECT_EQ(shown[0].y, 897);
  EXPECT_EQ(shown[0].style, 2);
  EXPECT_EQ(shown[0].bytes, (std::vector<uint8_t>{0x0F, 0xF0, 0, 0}));

  writeReg(ctrl, 3u << 2 | 1);  // the blink's other style
  ASSERT_TRUE(fpga_labels_read(&shown));
  EXPECT_EQ(shown.at(0).style, 3);
  const std::string host = root.root() + kFpgaLabelsFile;
  struct stat before {};
  ASSERT_EQ(stat(host.c_str(), &before), 0);
  writeReg(pos, 1120u << 16 | 897);  // the same place again
  struct stat after {};
  ASSERT_EQ(stat(host.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "not written again";
  writeReg(ctrl, 3u << 2);
  ASSERT_TRUE(fpga_labels_read(&shown));
  EXPECT_TRUE(shown.empty());
}

}  // namespace
