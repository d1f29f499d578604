/*
 * Checks that the record decoder gives the same output and the right status however its stream is
 * cut into feeds. The Records fixture ties one decoder to a Sink that gathers what it writes, and
 * the decoder keeps an unfinished record between feeds. Streams come from LzmatEncodeRecords for
 * realistic data or from record() for bytes set by hand. The Feeds cases run short scripts of
 * feeds and compare the status of each one, the output and the printed message.
 */
#include "lzmat_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzmat.h"
#include "lzmat_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sink {
  Bytes bytes;
  std::vector<int> writes;  // length of each output call
};

void collect(void* context, const uint8_t* data, int length) {
  auto* sink = static_cast<Sink*>(context);
  sink->bytes.insert(sink->bytes.end(), data, data + length);
  sink->writes.push_back(length);
}

// Each test gets a fresh decoder and sink; the decoder holds the sink's address, so tests replace
// the sink's contents and not the object.
class Records : public testing::Test {
 protected:
  void SetUp() override { LzmatRecords_Init(&decoder, collect, &sink); }
  int feed(const Bytes& b) { return LzmatRecords_Feed(&decoder, b.data(), int(b.size())); }
  int feed(const Bytes& b, size_t from, size_t to) {
    return LzmatRecords_Feed(&decoder, b.data() + from, int(to - from));
  }
  LzmatRecordDecoder decoder;
  Sink sink;
};

// Puts the length in front, low byte first: a 1024-byte body gets the header 00 04.
Bytes record(const Bytes& body) {
  Bytes r(2 + body.size());
  r[0] = uint8_t(body.size());
  r[1] = uint8_t(body.size() >> 8);
  std::copy(body.begin(), body.end(), r.begin() + 2);
  return r;
}

// i * i modulo 251 repeats every 251 bytes, so longer patterns hold long matches and compress
// well. The seed also sets the range of values: seed 3 gives 0 to 9.
Bytes pattern(size_t n, int seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * i + size_t(seed)) % 251 % (seed + 7));
  return b;
}

TEST_F(Records, A1024ByteRecordIsWrittenUnchanged) {
  Bytes stored(1024);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 31 + 7);
  EXPECT_EQ(feed(record(stored)), kLzmatRecordsDone);
  EXPECT_EQ(sink.bytes, stored);
  EXPECT_EQ(sink.writes, std::vector<int>{1024});
}

TEST_F(Records, CompressedRecordsAreDecodedInOrder) {
  const Bytes a = pattern(1024, 3), b = pattern(500, 11);
  const Bytes stream = LzmatEncodeRecords(a.data(), a.size());
  const Bytes tail = LzmatEncodeRecords(b.data(), b.size());
  ASSERT_LT(stream.size(), 1024u);  // compressed, not stored
  EXPECT_EQ(feed(stream), kLzmatRecordsDone);
  EXPECT_EQ(feed(tail), kLzmatRecordsDone);
  Bytes both = a;
  both.insert(both.end(), b.begin(), b.end());
  EXPECT_EQ(sink.bytes, both);
}

// A stream of several records (compressed and stored) cut at every byte into
// two feeds decodes as if it had come whole.
TEST_F(Records, ASplitAtEveryByteDecodesAsTheWhole) {
  Bytes data = pattern(1024, 5);
  Bytes noise(1024);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 2654435761u) >> 13);
  data.insert(data.end(), noise.begin(), noise.end());
  const Bytes more = pattern(700, 9);
  data.insert(data.end(), more.begin(), more.end());
  const Bytes stream = LzmatEncodeRecords(data.data(), data.size());
  // Both ends are included, so the first and last cuts make one of the two feeds empty.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    // Drops any held record but must keep the output callback, since Init is not called again.
    LzmatRecords_Reset(&decoder);
    sink = Sink{};
    const int first = feed(stream, 0, cut);
    const int second = feed(stream, cut, stream.size());
    // The first feed may end inside a record, so any status that is not an error will do; the
    // second must finish the stream.
    ASSERT_GE(first, 0) << "cut " << cut;
    ASSERT_EQ(second, kLzmatRecordsDone) << "cut " << cut;
    ASSERT_EQ(sink.bytes, data) << "cut " << cut;
  }
}

// Statuses of the partial and malformed streams, fed in pieces.
struct FeedCase {
  const char* name;
  std::vector<Bytes> feeds;
  // As the cases expect: 0 is done, 4 a lone length byte held, 1 a new record held, 2 a held
  // record still short. -3 is a bad length, -4 a block that fails within one feed, -5 one that
  // fails after being held.
  std::vector<int> results;  // one per feed
  Bytes output;
  const char* printed;  // expected on stdout, "" for nothing
};

Bytes good() { return record({'Q'}); }  // a one-byte block: 'Q'

std::vector<FeedCase> feedCases() {
  // Tag 0x80 makes the first item a match, and field 0x02 means distance (2 >> 1) + 1 = 2 when
  // only one byte has been output.
  Bytes bad260 = record({0x61, 0x80, 0x02, 0x00});  // distance before the start
  return {
      {"OneLengthByteHeld", {{0x01}, {0x00, 'Q'}}, {4, 0}, {'Q'}, ""},
      {"NewRecordHeldThenCompleted", {{0x02, 0x00, 'a'}, {0x00}}, {1, 0}, {'a'}, ""},
      {"HeldRecordNeedsMoreThanOneFeed", {{0x03, 0x00}, {0x61}, {0x20}, {0x62}}, {1, 2, 2, 0}, {'a', 'b'}, ""},
      {"LengthZero", {{0x00, 0x00}}, {-3}, {}, "buf[0-1]: 0x0, 0x0\r\n"},
      {"LengthAbove1024", {{0x01, 0x04, 1, 2}}, {-3}, {}, "buf[0-1]: 0x1, 0x4\r\n"},
      {"HeldLengthZero", {{0x00}, {0x00, 'x'}}, {4, -3}, {}, "buf[0-1]: 0x0, 0x0\r\n"},
      {"BadBlock", {bad260}, {-4}, {}, "LZMAT: decode error 260\n"},
      {"BadBlockHeldAcrossFeeds",
       {Bytes(bad260.begin(), bad260.begin() + 3), Bytes(bad260.begin() + 3, bad260.end())},
       {1, -5},
       {},
       "LZMAT: decode error 260\n"},
      {"GoodRecordsBeforeABadOneAreWritten",
       {[] {
         Bytes b = good();
         // The feed is now 01 00 'Q' 00 00: a whole record, then a zero length. The status reports
         // the error although 'Q' has been written.
         b.push_back(0);
         b.push_back(0);
         return b;
       }()},
       {-3},
       {'Q'},
       "buf[0-1]: 0x0, 0x0\r\n"},
      {"ErrorDropsTheHeldRecord",
       {{0x04, 0x00, 0x61, 0x80}, {0x02, 0x00}, good()},
       {1, -5, 0},
       {'Q'},
       "LZMAT: decode error 260\n"},
  };
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from Records.
class Feeds : public Records, public testing::WithParamInterface<FeedCase> {};

TEST_P(Feeds, ReturnTheirStatuses) {
  const FeedCase& c = GetParam();
  testing::internal::CaptureStdout();
  std::vector<int> results;
  // All feeds of a case go to the same decoder in order, so each status depends on what the
  // earlier feeds left held.
  for (const Bytes& f : c.feeds) results.push_back(feed(f));
  // Ends the capture before the checks, so that their failure messages reach the real stdout.
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(results, c.results);
  EXPECT_EQ(sink.bytes, c.output);
  if (*c.printed) {
    EXPECT_EQ(out, c.printed);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Feeds, testing::ValuesIn(feedCases()),
                         [](const testing::TestParamInfo<FeedCase>& i) { return std::string(i.param.name); });

TEST_F(Records, AfterAnErrorTheNextFeedStartsAtARecord) {
  EXPECT_EQ(feed({0x00, 0x00}), kLzmatRecordsBadLength);
  EXPECT_EQ(feed(good()), kLzmatRecordsDone);
  EXPECT_EQ(sink.bytes, Bytes{'Q'});
}

}  // namespace
