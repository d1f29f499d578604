// Discovery datagrams: round trip, cutting of long texts, refusal of
// anything malformed.
#include <gtest/gtest.h>

#include "announce.h"

using namespace ndi_rt;

// An announce and a goodbye carry the same full set of fields. A query stops after the id, so its
// size is checked as well.
TEST(NdiAnnounce, AnnouncesQueriesAndGoodbyesRoundTrip) {
  Announce a;
  a.kind = AnnounceKind::kAnnounce;
  a.id = 0x1122334455667788ull;
  a.port = 40123;
  a.ptz = true;
  a.name = "KOVA 192.168.1.20";
  a.url = "127.0.0.1:40123";
  a.groups = "public";
  for (AnnounceKind kind : {AnnounceKind::kAnnounce, AnnounceKind::kGoodbye}) {
    a.kind = kind;
    const auto bytes = encodeAnnounce(a);
    Announce b;
    ASSERT_TRUE(parseAnnounce(bytes.data(), bytes.size(), &b));
    EXPECT_EQ(b.kind, kind);
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.port, 40123);
    EXPECT_TRUE(b.ptz);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.url, a.url);
    EXPECT_EQ(b.groups, a.groups);
  }
  Announce q;
  q.kind = AnnounceKind::kQuery;
  q.id = 5;
  const auto bytes = encodeAnnounce(q);
  // Sixteen bytes is the part up to and including the id. The PTZ flag at offset 18 and the name
  // length at 19 have no place in a query.
  EXPECT_EQ(bytes.size(), 16u);
  Announce r;
  ASSERT_TRUE(parseAnnounce(bytes.data(), bytes.size(), &r));
  EXPECT_EQ(r.kind, AnnounceKind::kQuery);
  EXPECT_EQ(r.id, 5u);
}

// Both texts are over the limit, one by 100 and one by a single byte. The url comes back whole
// only if the length written for the name is that of the cut text.
TEST(NdiAnnounce, TextsLongerThanTheLimitAreCut) {
  Announce a;
  a.name = std::string(kAnnounceMaxText + 100, 'n');
  a.url = std::string(kAnnounceMaxText + 1, 'u');
  const auto bytes = encodeAnnounce(a);
  Announce b;
  ASSERT_TRUE(parseAnnounce(bytes.data(), bytes.size(), &b));
  EXPECT_EQ(b.name, std::string(kAnnounceMaxText, 'n'));
  EXPECT_EQ(b.url, std::string(kAnnounceMaxText, 'u'));
}

TEST(NdiAnnounce, MalformedDatagramsAreRefused) {
  Announce a;
  a.name = "cam";
  a.url = "127.0.0.1:1";
  const auto good = encodeAnnounce(a);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"magic", 1, 0}, {"version", 4, 2}, {"kind 0", 5, 0}, {"kind 4", 5, 4},
               {"zero bytes", 6, 1}, {"PTZ flag", 18, 7}, {"name length past the end", 19, 0xff}};
  // Each case changes one byte of a datagram that is otherwise valid, so a refusal has one cause.
  // The offsets follow the encoded layout, so a change to the layout must move them too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bad = good;
    bad[c.at] = c.value;
    Announce out;
    EXPECT_FALSE(parseAnnounce(bad.data(), bad.size(), &out));
  }
  Announce out;
  EXPECT_FALSE(parseAnnounce(good.data(), good.size() - 1, &out)) << "cut short";
  // The parser must use up the whole datagram, which is also what lets the fuzzer demand identical
  // bytes on encoding again.
  auto longer = good;
  longer.push_back(0);
  EXPECT_FALSE(parseAnnounce(longer.data(), longer.size(), &out)) << "trailing byte";
  EXPECT_FALSE(parseAnnounce(good.data(), 0, &out));
}
