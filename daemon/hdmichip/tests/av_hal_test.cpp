// Field operations over a register bus of plain memory, the static pool, the
// log writer and the byte helpers.
#include "av_hal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace {

// One chip's registers, and every transfer the field operations made.
struct Bus {
  uint8_t regs[256] = {};
  std::vector<std::string> transfers;  // "R reg len" / "W reg len"
  bool failReads = false;
};
// The register callbacks carry no context argument, so they reach the current test's bus through
// this pointer.
Bus* g_bus = nullptr;

// The transfer is recorded before a failure is returned, so failed reads count too. Register
// numbers wrap at 256: two bytes from 0xFF come from 0xFF and 0x00.
int busRead(uint32_t, uint8_t reg, uint8_t* dst, uint16_t len) {
  g_bus->transfers.push_back("R " + std::to_string(reg) + " " + std::to_string(len));
  if (g_bus->failReads) {
    memset(dst, 0, len);
    return -1;
  }
  for (int i = 0; i < len; ++i) dst[i] = g_bus->regs[uint8_t(reg + i)];
  return 0;
}
int busWrite(uint32_t, uint8_t reg, const uint8_t* src, uint16_t len) {
  g_bus->transfers.push_back("W " + std::to_string(reg) + " " + std::to_string(len));
  for (int i = 0; i < len; ++i) g_bus->regs[uint8_t(reg + i)] = src[i];
  return 0;
}

class Hal : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bus = &bus;
    AvHalReset();
    out = std::make_unique<CapturedOutput>();
    AvCoreInit(busRead, busWrite, nullptr, nullptr, nullptr, nullptr, nullptr);
    // AvCoreInit prints a banner, which is dropped so tests see only their own output.
    out->clear();
  }
  void TearDown() override {
    // Takes the callbacks out before the bus they point to goes away.
    AvHalReset();
    g_bus = nullptr;
  }
  Bus bus;
  std::unique_ptr<CapturedOutput> out;
};

// With mask 0xFF the shift of 3 is ignored: 0x21 arrives as it is, where shifting would leave 0x08
// in the byte.
TEST_F(Hal, FullMaskWritesTheValueUnshiftedWithoutReading) {
  EXPECT_EQ(AvHalWriteField(0, 0x40, 0xFF, 3, 0x21), 0);
  EXPECT_EQ(bus.regs[0x40], 0x21);
  EXPECT_EQ(bus.transfers, (std::vector<std::string>{"W 64 1"}));
}

// 0xFF without the bits of 0x70 is 0x8F, and 1 shifted by 4 adds 0x10, giving 0x9F.
TEST_F(Hal, MaskedWriteKeepsTheOtherBits) {
  bus.regs[0x10] = 0xFF;
  EXPECT_EQ(AvHalWriteField(0, 0x10, 0x70, 4, 1), 0);
  EXPECT_EQ(bus.regs[0x10], 0x9F);
  EXPECT_EQ(bus.transfers, (std::vector<std::string>{"R 16 1", "W 16 1"}));
}

// A failed read returns zeros, so merging into them and writing back would wipe the other bits:
// 0xF0 would become 0x01.
TEST_F(Hal, MaskedWriteAfterAFailedReadWritesNothing) {
  bus.regs[0x10] = 0xF0;
  bus.failReads = true;
  EXPECT_LT(AvHalWriteField(0, 0x10, 0x01, 0, 1), 0);
  EXPECT_LT(AvHalWriteMulti(0, 0x10, 0x1F, 0xFF, 0, 1, 2, 0x1234), 0);
  EXPECT_EQ(bus.regs[0x10], 0xF0);
  uint8_t field = 0xAA;
  EXPECT_LT(AvHalReadField(0, 0x10, 0xF0, 4, &field), 0);
  EXPECT_EQ(field, 0);
}

// The reset removes the callbacks that SetUp installed. A read without one still zeroes the
// destination, so the caller does not use old bytes.
TEST_F(Hal, EmptySlotsFailInsteadOfCalling) {
  AvHalReset();
  uint8_t b[2] = {1, 2};
  EXPECT_EQ(AvHalReadBytes(0, 0, 2, b), -1);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(AvHalWriteBytes(0, 0, 2, b), -1);
  EXPECT_TRUE(bus.transfers.empty());
}

struct MultiCase {
  std::vector<uint8_t> regs;
  uint8_t first, last, shift, order;
  uint32_t expected;
};

class HalMultiRead : public Hal, public ::testing::WithParamInterface<MultiCase> {};

TEST_P(HalMultiRead, JoinsTheMaskedBytesInOneTransfer) {
  const MultiCase& c = GetParam();
  memcpy(bus.regs + 0x20, c.regs.data(), c.regs.size());
  // Starts non-zero, so bits the read fails to set would show in the result.
  uint32_t v = 0xDEADBEEF;
  EXPECT_EQ(AvHalReadMulti(0, 0x20, c.first, c.last, c.shift, c.order, uint8_t(c.regs.size()), &v), 0);
  EXPECT_EQ(v, c.expected);
  EXPECT_EQ(bus.transfers.size(), 1u);
}

// Order 1 puts the first register on top: 0x12 under 0x1F, then 0x34, is 0x1234. Order 0 starts
// from the last register, so the first mask applies to 0x34 and gives 0x14, then 0x12. In the last
// row 0x1230 shifted down by 4 is 0x123.
INSTANTIATE_TEST_SUITE_P(
    Table, HalMultiRead,
    ::testing::Values(MultiCase{{0x12, 0x34}, 0x1F, 0xFF, 0, 1, 0x1234},
                      MultiCase{{0x12, 0x34}, 0x1F, 0xFF, 0, 0, 0x1412},  // last register is the high byte
                      MultiCase{{0xFF, 0xFF}, 0x0F, 0xFF, 0, 1, 0x0FFF},
                      MultiCase{{0x03, 0x12, 0x34}, 0x03, 0xFF, 0, 1, 0x031234},
                      MultiCase{{0x9A, 0x12, 0x34, 0x56}, 0xFF, 0xFF, 0, 1, 0x9A123456},
                      MultiCase{{0x12, 0x34}, 0xFF, 0xF0, 4, 1, 0x123}));

struct RoundTrip {
  uint8_t count, first, last, shift, order;
};

class HalMultiRoundTrip : public Hal, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(HalMultiRoundTrip, WriteThenReadGivesTheValueAndKeepsBitsOutsideTheMasks) {
  const RoundTrip& c = GetParam();
  std::mt19937 rng(c.count * 131 + c.shift * 7 + c.order);
  // The field's width: whole middle bytes plus the masked end bytes.
  uint64_t fieldMask = 0;
  // For two bytes with masks 0x0F and 0xF0 and a shift of 4 this gives 0x0FF0, then 0xFF, so trial
  // values fit in eight bits. Bits beyond the field would be lost in the write and make the
  // comparison fail.
  for (int i = 0; i < c.count; ++i) {
    const uint8_t m = i == 0 ? c.first : i == c.count - 1 ? c.last : 0xFF;
    fieldMask = (fieldMask << 8) | m;
  }
  fieldMask >>= c.shift;
  for (int trial = 0; trial < 50; ++trial) {
    uint8_t before[5];
    // Five registers are filled because the widest field has four; the one after the field must
    // stay unchanged.
    for (int i = 0; i < 5; ++i) before[i] = bus.regs[0x30 + i] = uint8_t(rng());
    const uint32_t value = uint32_t(rng()) & uint32_t(fieldMask);
    ASSERT_EQ(AvHalWriteMulti(0, 0x30, c.first, c.last, c.shift, c.order, c.count, value), 0);
    uint32_t back = 0;
    ASSERT_EQ(AvHalReadMulti(0, 0x30, c.first, c.last, c.shift, c.order, c.count, &back), 0);
    EXPECT_EQ(back, value);
    // Only bits under the masks changed: rank 0 (most significant) under the
    // first mask, the last rank under the last mask.
    for (int rank = 0; rank < c.count; ++rank) {
      const int reg = c.order == 1 ? rank : c.count - 1 - rank;
      const uint8_t mask = rank == 0 ? c.first : rank == c.count - 1 ? c.last : 0xFF;
      EXPECT_EQ(bus.regs[0x30 + reg] & ~mask, before[reg] & ~mask) << "register " << reg;
    }
    EXPECT_EQ(bus.regs[0x30 + c.count], before[c.count]) << "past the field";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HalMultiRoundTrip,
                         ::testing::Values(RoundTrip{2, 0x1F, 0xFF, 0, 1}, RoundTrip{2, 0x0F, 0xF0, 4, 1},
                                           RoundTrip{2, 0x07, 0xFF, 0, 0}, RoundTrip{2, 0x3F, 0xFC, 2, 0},
                                           RoundTrip{3, 0x03, 0xFF, 0, 1}, RoundTrip{4, 0x0F, 0xFF, 0, 1},
                                           RoundTrip{4, 0xFF, 0xF8, 3, 1}));

// A request fits when the bytes used plus its unrounded size stay below 4788, and the use then
// grows in steps of 4. So 4784 plus 3 fits at 4787 and fills the pool, while 4784 plus 4 is
// refused.
TEST(HalPool, LastBytesAndExhaustion) {
  CapturedOutput out;
  struct Case {
    uint32_t first, second;
    bool secondFits;
  } cases[] = {
      {4784, 3, true},   // ends at 4787
      {4784, 4, false},  // would end exactly at the pool's last byte
      {4784, 5, false}, {0, 4787, true}, {0, 4788, false},
  };
  for (const Case& c : cases) {
    AvHalReset();
    void* a = nullptr;
    void* b = nullptr;
    if (c.first) {
      ASSERT_EQ(AvCorePoolAlloc(c.first, &a), 0);
    }
    EXPECT_EQ(AvCorePoolAlloc(c.second, &b), c.secondFits ? 0 : -3) << c.first << "+" << c.second;
    if (c.secondFits) {
      EXPECT_EQ(static_cast<uint8_t*>(b) - (a ? static_cast<uint8_t*>(a) : static_cast<uint8_t*>(b)),
                c.first ? ptrdiff_t(c.first) : 0);
      void* d = nullptr;
      EXPECT_EQ(AvCorePoolAlloc(1, &d), -3);  // full now
    }
  }
  // Three second requests do not fit, and the two that do are each followed by a refused single
  // byte, which makes five messages.
  EXPECT_GE(out.count("ERROR: global static buffer exhausted."), 5);
  // A reset starts from the pool's beginning again.
  AvHalReset();
  void* first = nullptr;
  void* again = nullptr;
  ASSERT_EQ(AvCorePoolAlloc(10, &first), 0);
  AvHalReset();
  ASSERT_EQ(AvCorePoolAlloc(10, &again), 0);
  EXPECT_EQ(first, again);
  EXPECT_EQ(AvCorePoolUsed(), 12u);  // rounded to 4
}

TEST(HalLog, BannerAndLineLimit) {
  CapturedOutput out;
  AvCoreInit(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  const std::string dashes(67, '-');
  EXPECT_EQ(out.lines(), (std::vector<std::string>{" ", dashes, "    |> Audio/Video Software 20220713", dashes}));
  out.clear();
  AvCoreLog("%s", std::string(300, 'x').c_str());
  ASSERT_EQ(out.lines().size(), 1u);
  EXPECT_EQ(out.lines()[0], std::string(127, 'x'));
  AvHalReset();
}

// 0xFFFF is minus one in 16 bits and means the first operand sorts lower. AvLibFindByte steps by 2
// and returns a byte index, so 9 is found at 4. The block's first seven bytes add up to 0x60, so a
// checksum byte of 0xA0 brings the sum to 0x100, which is 0 in eight bits.
TEST(HalLib, ByteHelpers) {
  EXPECT_EQ(AvLibCompare("AB", "AB", 2), 0);
  EXPECT_EQ(AvLibCompare("AB", "AC", 2), 0xFFFF);
  EXPECT_EQ(AvLibCompare("AC", "AB", 2), 1);
  uint8_t buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(AvLibCopy(nullptr, buf, 2), 0);
  EXPECT_EQ(AvLibCopy(buf, nullptr, 0), 1);
  EXPECT_EQ(AvLibFill(nullptr, 0, 3), 0);
  EXPECT_EQ(AvLibFill(buf, 9, 2), 1);
  EXPECT_EQ(buf[1], 9);
  EXPECT_EQ(buf[2], 3);
  const uint8_t table[] = {5, 0, 7, 0, 9, 0, 255, 0};
  EXPECT_EQ(AvLibFindByte(table, 9, 255, 2), 4);
  EXPECT_EQ(AvLibFindByte(table, 8, 255, 2), 6);  // not found: the terminator
  uint8_t block[8] = {0x10, 0x20, 0x30, 0, 0, 0, 0, 0x55};
  AvLibChecksum(block, 8, 7);
  uint8_t sum = 0;
  for (uint8_t b : block) sum = uint8_t(sum + b);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(AvLibHexParse("1aF", 3), 0x1AFu);
  EXPECT_EQ(AvLibHexParse("1G", 2), 0u);
  EXPECT_EQ(AvLibCharClass('q'), 'Q');
  EXPECT_EQ(AvLibCharClass('?'), '?');
  EXPECT_EQ(AvLibCharClass(' '), 0);
  EXPECT_EQ(AvLibStrCompare("jvk", "JVK"), 0);
  EXPECT_EQ(AvLibStrCompare("JVA", "JVB"), 0xFFFF);
  EXPECT_EQ(AvLibStrCompare("AB CD", "AB XY"), 0);  // stops at the space
}

}  // namespace
