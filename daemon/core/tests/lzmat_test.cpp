#include "lzmat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lzmat_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
  int status;
  Bytes out;
};

Decoded decode(const Bytes& in, size_t limit = 1024) {
  Bytes out(limit + 1, 0xEE);
  size_t n = 99999;
  const int status = Lzmat_DecodeBlock(in.data(), in.size(), out.data(), limit, &n);
  EXPECT_EQ(out[limit], 0xEE) << "wrote past the output limit";
  out.resize(std::min(n, limit));
  return {status, out};
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes repeat(uint8_t b, size_t n) { return Bytes(n, b); }
Bytes counting(size_t n, uint8_t from = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i * 7);
  return b;
}
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Blocks worked out by hand from the format: nibbles low half first.
struct HandCase {
  const char* name;
  Bytes encoded;
  uint8_t first;
  std::vector<LzmatToken> tokens;
  Bytes decoded;
};

std::vector<HandCase> handCases() {
  const Bytes run32 = counting(32, 0x10);
  return {
      {"OneByte", {0x41}, 'A', {}, text("A")},
      // tag 0x20: two literals, then a match of distance 3 (field 04), length 6 (v = 3), a padding nibble.
      {"LiteralsThenOverlappingMatch",
       {0x61, 0x20, 0x62, 0x63, 0x04, 0x03},
       'a',
       {LzmatToken::literal('b'), LzmatToken::literal('c'), LzmatToken::match(3, 6)},
       text("abcabcabc")},
      // v = 15, w = 1: length 19 from distance 1.
      {"EightBitLength", {0x61, 0x80, 0x00, 0x1F, 0x00}, 'a', {LzmatToken::match(1, 19)}, repeat('a', 20)},
      // v = 15, w = 255, x = 26: length 299.
      {"SixteenBitLength",
       {0x61, 0x80, 0x00, 0xFF, 0xAF, 0x01, 0x00},
       'a',
       {LzmatToken::match(1, 299)},
       repeat('a', 300)},
      // Stored run at the first item of a tag, no tag bits left: 8 x (0 + 0 + 4) bytes,
      // after the length mark the reader stands on a high half and moves to the byte.
      {"StoredRun",
       concat({'X', 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x0F}, run32),
       'X',
       {LzmatToken::run(run32)},
       concat({'X'}, run32)},
  };
}

class HandWorked : public testing::TestWithParam<HandCase> {};

TEST_P(HandWorked, DecodesToItsBytes) {
  const Decoded d = decode(GetParam().encoded);
  EXPECT_EQ(d.status, kLzmatOk);
  EXPECT_EQ(d.out, GetParam().decoded);
}

TEST_P(HandWorked, TheTestEncoderWritesTheSameBytes) {
  EXPECT_EQ(LzmatEncodeTokens(GetParam().first, GetParam().tokens), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Blocks, HandWorked, testing::ValuesIn(handCases()),
                         [](const testing::TestParamInfo<HandCase>& i) { return std::string(i.param.name); });

// Every literal, distance, length and stored-run form through the decoder,
// against the tokens expanded directly.
struct FormCase {
  const char* name;
  std::vector<LzmatToken> tokens;
  size_t limit;
};

std::vector<LzmatToken> literals(size_t n) {
  std::vector<LzmatToken> t;
  for (size_t i = 0; i < n; ++i) t.push_back(LzmatToken::literal(uint8_t(i * 13 + 1)));
  return t;
}
std::vector<LzmatToken> plus(std::vector<LzmatToken> a, const std::vector<LzmatToken>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
using T = LzmatToken;

std::vector<FormCase> formCases() {
  const auto lit300 = literals(300);
  // Beyond 2176 bytes output the long distance forms apply.
  const std::vector<LzmatToken> long3000 = plus(literals(200), {T::match(200, 2900)});
  return {
      {"LiteralsOverSeveralTags", literals(30), 1024},
      {"ShortDistance1And128", plus(literals(130), {T::match(1, 3), T::match(128, 5)}), 1024},
      {"MidDistance129And299", plus(lit300, {T::match(129, 4), T::match(299, 9)}), 1024},
      {"LengthEdges",
       plus(literals(20),
            {T::match(4, 3), T::match(4, 17), T::match(4, 18), T::match(4, 272), T::match(4, 273), T::match(1, 300)}),
       1024},
      {"MatchFillsTheLimitExactly", plus(literals(3), {T::match(2, 1020)}), 1024},
      {"StoredRunsAtLaterItems",
       plus(literals(1), {T::run(counting(32 + 16)), T::literal(9), T::run(counting(32, 3)),            // items 1 and 1
                          T::literal(1), T::literal(2), T::literal(3), T::run(counting(32 + 64, 5))}),  // item 3
       1024},
      {"StoredRunNearlyFillsTheBlock", plus(plus(literals(8), {T::run(counting(1008))}), literals(7)), 1024},
      {"LongForms8And12Bit", plus(long3000, {T::match(1, 5), T::match(64, 5), T::match(65, 5), T::match(1088, 5)}),
       8192},
      {"LongForms16Bit", plus(long3000, {T::match(1089, 7), T::match(3000, 7)}), 8192},
      {"LongForms20Bit", plus(plus(literals(100), {T::match(100, 20000)}), {T::match(17473, 6), T::match(20100, 6)}),
       40000},
      {"StoredRunSizedByItsDistanceField", plus(long3000, {T::match(7, 7), T::run(counting(8 * (128 + 4)), 1)}), 8192},
  };
}

class Forms : public testing::TestWithParam<FormCase> {};

TEST_P(Forms, DecodeAsTheTokensExpand) {
  const FormCase& c = GetParam();
  const Bytes expected = LzmatExpandTokens(0x5A, c.tokens);
  ASSERT_LE(expected.size(), c.limit);
  const Decoded d = decode(LzmatEncodeTokens(0x5A, c.tokens), c.limit);
  EXPECT_EQ(d.status, kLzmatOk);
  EXPECT_EQ(d.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Tokens, Forms, testing::ValuesIn(formCases()),
                         [](const testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

TEST(LzmatGreedy, RoundTripsDataOfEveryCharacter) {
  std::mt19937 rng(7);
  std::vector<Bytes> samples{repeat(0, 1024), repeat(0xFF, 1000), counting(1024)};
  Bytes random(1024), mixed;
  for (auto& b : random) b = uint8_t(rng());
  samples.push_back(random);
  while (mixed.size() < 1024) {
    const std::string word = std::to_string(rng() % 50) + (rng() % 3 ? " fpga " : " lut ");
    mixed.insert(mixed.end(), word.begin(), word.end());
    for (int i = 0; i < int(rng() % 40); ++i) mixed.push_back(uint8_t(rng()));
  }
  mixed.resize(1024);
  samples.push_back(mixed);
  for (const Bytes& s : samples) {
    for (bool runs : {false, true}) {
      const Bytes block = LzmatEncode(s.data(), s.size(), runs);
      const Decoded d = decode(block);
      EXPECT_EQ(d.status, kLzmatOk);
      EXPECT_EQ(d.out, s);
    }
  }
}

// Malformed blocks: each stops with its status and the bytes output so far,
// and never reads or writes outside its buffers (AddressSanitizer watches
// the exact-size copies made here).
struct BadCase {
  const char* name;
  Bytes in;
  size_t limit;
  int status;
  size_t output;
};

Bytes withExtraMatchBit(std::vector<LzmatToken> tokens, int item, const Bytes& tail) {
  // Encodes tokens whose nibble count is even, then marks the tag's next item
  // a match and appends a tail that the test wants decoded as that item.
  Bytes b = LzmatEncodeTokens('a', tokens);
  b[1] = uint8_t(b[1] | (0x80 >> item));
  return concat(b, tail);
}

std::vector<BadCase> badCases() {
  const Bytes stored = concat({'X', 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x0F}, counting(32));
  // match(1, 3000) then match(1, 3): 14 nibbles after the first byte, output 3004.
  const std::vector<LzmatToken> long3004{T::match(1, 3000), T::match(1, 3)};
  return {
      {"TwelveBitDistanceCut", {0x61, 0x80, 0x01}, 1024, kLzmatDistanceCut, 1},
      {"TwentyBitDistanceCut", withExtraMatchBit(long3004, 2, {0x03, 0x00}), 8192, kLzmatDistanceCut, 3004},
      {"LengthNibbleMissing", {0x61, 0x80, 0x00}, 1024, kLzmatLengthCut, 1},
      {"EightBitLengthCut", {0x61, 0x80, 0x00, 0x0F}, 1024, kLzmatLengthCut, 1},
      {"SixteenBitLengthCut", {0x61, 0x80, 0x00, 0xFF, 0x0F}, 1024, kLzmatLongLengthCut, 1},
      {"DistanceBeforeTheStart", {0x61, 0x80, 0x02, 0x00}, 1024, kLzmatDistanceTooFar, 1},
      {"MatchPastTheLimit", {0x61, 0x20, 0x62, 0x63, 0x04, 0x03}, 5, kLzmatMatchTooLong, 3},
      {"LiteralPastTheLimit", {0x61, 0x00, 0x62, 0x63}, 2, kLzmatMatchTooLong, 2},
      {"FirstByteWithoutRoom", {0x61}, 0, kLzmatMatchTooLong, 0},
      {"StoredRunPastTheLimit", stored, 20, kLzmatStoredRunTooLong, 1},
      {"StoredRunPastTheInput", Bytes(stored.begin(), stored.end() - 1), 1024, kLzmatStoredRunTooLong, 1},
      // Top bits 1 in the distance field: 8 x (128 + 4) bytes cannot fit 1024.
      {"StoredRunSizedPast1024", concat({'X', 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0x0F}, counting(1056)), 1024,
       kLzmatStoredRunTooLong, 1},
      {"EmptyInputIsEmptyOutput", {}, 1024, kLzmatOk, 0},
  };
}

class Malformed : public testing::TestWithParam<BadCase> {};

TEST_P(Malformed, StopsWithItsStatus) {
  const BadCase& c = GetParam();
  const Decoded d = decode(c.in, c.limit);
  EXPECT_EQ(d.status, c.status);
  EXPECT_EQ(d.out.size(), c.output);
}

INSTANTIATE_TEST_SUITE_P(Blocks, Malformed, testing::ValuesIn(badCases()),
                         [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(LzmatBounds, EveryTruncationOfAValidBlockStaysInsideItsInput) {
  const Bytes data = concat(counting(600), repeat(3, 424));
  const Bytes block = LzmatEncode(data.data(), data.size());
  for (size_t cut = 0; cut < block.size(); ++cut) {
    const Bytes part(block.begin(), block.begin() + long(cut));  // exact size: ASan sees any overread
    const Decoded d = decode(part);
    if (d.status == kLzmatOk) {
      EXPECT_LE(d.out.size(), data.size());
    }
    EXPECT_TRUE(std::equal(d.out.begin(), d.out.end(), data.begin())) << "cut " << cut;
  }
}

}  // namespace
