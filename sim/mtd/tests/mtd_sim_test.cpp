/*
 * Tests the simulated flash from both sides: requests go through MtdSim, and the results are
 * checked in the backing file, in the returned error codes and in the log. The Flash fixture opens
 * a new 64 KiB flash for each test, and its helpers turn an erase or a positioned write into the
 * requests a real writer would send. Injected failures are tested both through the typed call and
 * through the text form.
 */
#include "mtd_sim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "device_root.h"

namespace {

// root is declared before sim, so the device root is there before the flash opens and is destroyed
// after the flash has closed its file.
class Flash : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sim.open("/dev/mtd0", O_RDWR | O_SYNC), 0); }
  std::string contents() const { return root.readFile("/dev/mtd0"); }
  int erase(uint32_t start, uint32_t length) {
    erase_info_user e{start, length};
    return sim.ioctl(MEMERASE, &e);
  }
  // Two requests, seek and then write, so a fault on either shows here. The result is that of the
  // write.
  ssize_t writeAt(off_t at, const std::string& bytes) {
    EXPECT_EQ(sim.seek(at), at);
    return sim.write(bytes.data(), bytes.size());
  }
  TempDeviceRoot root;
  MtdSim sim{64 * 1024};
};

TEST_F(Flash, ANewFlashIsAnErasedFileAtTheDevicePath) {
  EXPECT_EQ(sim.hostPath(), root.root() + "/dev/mtd0");
  EXPECT_EQ(contents(), std::string(64 * 1024, '\xFF'));
  mtd_info_user info{};
  ASSERT_EQ(sim.ioctl(MEMGETINFO, &info), 0);
  EXPECT_EQ(info.size, 64u * 1024);
  EXPECT_EQ(info.erasesize, 4096u);
  EXPECT_EQ(info.type, MTD_NORFLASH);
}

TEST(FlashDefault, Holds16MiB) {
  TempDeviceRoot root;
  MtdSim sim;
  ASSERT_EQ(sim.open("/dev/mtd0", O_RDWR), 0);
  EXPECT_EQ(root.readFile("/dev/mtd0").size(), 16u << 20);
}

TEST_F(Flash, WritesLandWhereSoughtAndReadBack) {
  EXPECT_EQ(writeAt(0x1000, "hello"), 5);
  EXPECT_EQ(contents().substr(0x1000, 6), std::string("hello\xFF"));
  ASSERT_EQ(sim.seek(0x1000), 0x1000);
  char back[5];
  EXPECT_EQ(sim.read(back, 5), 5);
  EXPECT_EQ(std::string(back, 5), "hello");
}

TEST_F(Flash, AWriteOverUnerasedBytesFailsAndChangesNothing) {
  ASSERT_EQ(writeAt(10, "AB"), 2);
  EXPECT_EQ(writeAt(8, "wxyz"), -EIO);  // "AB" lies under its last two bytes
  // The literal is split because a hex escape takes every hex digit that follows: \xFFAB would be
  // read as one escape.
  EXPECT_EQ(contents().substr(8, 6), std::string("\xFF\xFF"
                                                 "AB\xFF\xFF"));
  EXPECT_EQ(sim.log().back(), "write 0x00000008 4 -> not erased at 0x0000000a");
}

TEST_F(Flash, EraseSetsWholeBlocksBackTo0xFF) {
  // Byte 4095 is the last of block 0 and 4096 the first of block 1, so erasing block 0 removes the
  // a and keeps the b.
  ASSERT_EQ(writeAt(4095, "ab"), 2);  // across the first block boundary
  EXPECT_EQ(erase(0, 4096), 0);
  EXPECT_EQ(contents().substr(4095, 2), std::string("\xFF"
                                                    "b"));
  EXPECT_EQ(writeAt(4095, "c"), 1);
}

struct BadErase {
  uint32_t start, length;
};

class Misaligned : public Flash, public testing::WithParamInterface<BadErase> {};

TEST_P(Misaligned, EraseIsRefused) {
  ASSERT_EQ(writeAt(0x2000, "keep"), 4);
  EXPECT_EQ(erase(GetParam().start, GetParam().length), -EINVAL);
  EXPECT_EQ(contents().substr(0x2000, 4), "keep");
}

// An unaligned start, an unaligned length, a length of zero, and a range past the end: 61440 +
// 8192 is 69632, more than 65536.
INSTANTIATE_TEST_SUITE_P(Requests, Misaligned,
                         testing::Values(BadErase{0x2001, 4096}, BadErase{0x2000, 100}, BadErase{0x2000, 0},
                                         BadErase{60 * 1024, 8192}));

TEST_F(Flash, AWritePastTheEndIsCutThere) {
  EXPECT_EQ(writeAt(64 * 1024 - 2, "abcd"), 2);
  EXPECT_EQ(sim.write("x", 1), 0);
}

TEST_F(Flash, InjectedFailuresHitTheirCallsOnceOrAlways) {
  sim.injectFailure(MtdSim::Op::Erase, EIO);
  EXPECT_EQ(erase(0, 4096), -EIO);
  EXPECT_EQ(erase(0, 4096), 0);
  sim.injectFailure(MtdSim::Op::Seek, ESPIPE, -1);
  EXPECT_EQ(sim.seek(0), -ESPIPE);
  EXPECT_EQ(sim.seek(0), -ESPIPE);
  // The seek fault has no end of its own and would hit the seek inside writeAt.
  sim.clearFailures();
  sim.injectFailure(MtdSim::Op::Write, EROFS);
  EXPECT_EQ(writeAt(0, "z"), -EROFS);
  EXPECT_EQ(contents()[0], '\xFF');
  sim.injectShortWrite(3);
  EXPECT_EQ(writeAt(0, "abcdef"), 3);
  EXPECT_EQ(contents().substr(0, 4), std::string("abc\xFF"));
  sim.injectFailure(MtdSim::Op::Read, EIO);
  char c;
  EXPECT_EQ(sim.read(&c, 1), -EIO);
  sim.close();
  sim.injectFailure(MtdSim::Op::Open, ENOENT);
  EXPECT_EQ(sim.open("/dev/mtd0", O_RDWR), -ENOENT);
  EXPECT_EQ(sim.open("/dev/mtd0", O_RDWR), 0);
  EXPECT_EQ(contents().substr(0, 3), "abc");  // an existing flash keeps its bytes
}

// The environment's form: every call of the named request fails once the
// given number of them succeeded.
TEST_F(Flash, AFailureNamedByTextStartsAfterItsCount) {
  ASSERT_TRUE(sim.injectFailure("write@2"));
  EXPECT_EQ(writeAt(0, "a"), 1);
  EXPECT_EQ(writeAt(1, "b"), 1);
  EXPECT_EQ(writeAt(2, "c"), -EIO);
  EXPECT_EQ(writeAt(3, "d"), -EIO);
  EXPECT_EQ(contents().substr(0, 4), std::string("ab\xFF\xFF"));
  // Faults are kept per op, so this one stands beside the write fault.
  ASSERT_TRUE(sim.injectFailure("erase"));
  EXPECT_EQ(erase(0, 4096), -EIO);
  for (const char* bad : {"", "flash", "write@", "write@x", "write@-1", "write:2"}) {
    SCOPED_TRACE(bad);
    // Drops the lasting erase fault from above, or from an earlier round, so that the erase below
    // shows whether the text injected something.
    sim.clearFailures();
    EXPECT_FALSE(sim.injectFailure(std::string(bad)));
    EXPECT_EQ(erase(0, 4096), 0) << "nothing injected";
  }
}

TEST_F(Flash, EveryRequestIsLogged) {
  sim.clearLog();
  erase(0x1000, 4096);
  // The seek in writeAt leaves no line: a seek is logged only when it fails.
  writeAt(0x1000, "ab");
  sim.injectFailure(MtdSim::Op::Erase, EIO);
  erase(0x2000, 4096);
  EXPECT_EQ(sim.log(), (std::vector<std::string>{"erase 0x00001000 4096", "write 0x00001000 2",
                                                 "erase 0x00002000 4096 -> Input/output error"}));
}

}  // namespace
