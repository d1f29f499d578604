// When two stream URLs name one stream.
#include "stream_url.h"

#include <gtest/gtest.h>

namespace {

struct SameCase {
  const char* a;
  const char* b;
  bool same;
};

const SameCase kCases[] = {
    SameCase{"rtmp://h/live/c1", "rtmp://h/live/c1", true},
    // The scheme and the host in any case.
    SameCase{"RTMP://h/live/c1", "rtmp://h/live/c1", true},
    SameCase{"rtmp://Host.Example/live/c1", "rtmp://host.example/live/c1", true},
    SameCase{"Rtmps://H:443/app/k", "rtmps://h/app/k", true},
    // The application and the key are the server's, told apart by case.
    SameCase{"rtmp://h/live/Key", "rtmp://h/live/key", false}, SameCase{"rtmp://h/Live/k", "rtmp://h/live/k", false},
    SameCase{"rtmp://h/live/k?Token=1", "rtmp://h/live/k?token=1", false},
    // Slashes at the end do not count; elsewhere they do.
    SameCase{"rtmp://h/live/c1/", "rtmp://h/live/c1", true}, SameCase{"rtmp://h/live/c1//", "rtmp://h/live/c1", true},
    SameCase{"rtmp://h/", "rtmp://h", true}, SameCase{"rtmp://h/live//c1", "rtmp://h/live/c1", false},
    // The scheme's own port is no port.
    SameCase{"rtmp://h:1935/live/c1", "rtmp://h/live/c1", true},
    SameCase{"rtmp://h:01935/live/c1", "rtmp://h/live/c1", true},
    SameCase{"rtmp://h:1936/live/c1", "rtmp://h/live/c1", false},
    SameCase{"rtmps://h/live/c1", "rtmp://h/live/c1", false}, SameCase{"rtmpt://h:80/l/k", "rtmpt://h/l/k", true},
    SameCase{"rtmp://h:/live/c1", "rtmp://h/live/c1", true}, SameCase{"rtmp://h:x/live/c1", "rtmp://h/live/c1", false},
    // IPv6 hosts, user parts.
    SameCase{"rtmp://[::1]:1935/live/c1", "rtmp://[::1]/live/c1", true},
    SameCase{"rtmp://[FE80::1]/live/c1", "rtmp://[fe80::1]/live/c1", true},
    SameCase{"rtmp://User:Pw@h/live/c1", "rtmp://user:pw@h/live/c1", false},
    SameCase{"rtmp://u@H/live/c1", "rtmp://u@h:1935/live/c1/", true},
    // Other hosts, no URL at all.
    SameCase{"rtmp://h1/live/c1", "rtmp://h2/live/c1", false}, SameCase{"abcdef", "ABCDEF", false},
    SameCase{"abcdef/", "abcdef", false}, SameCase{"", "", true}, SameCase{"rtmp://h/live/c1", "", false}};

TEST(StreamUrlSame, BothWays) {
  for (const SameCase& c : kCases) {
    EXPECT_EQ(stream_url_same(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(stream_url_same(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(StreamUrlSame, NullIsAnEmptyText) {
  EXPECT_TRUE(stream_url_same(nullptr, ""));
  EXPECT_FALSE(stream_url_same(nullptr, "rtmp://h/live/c1"));
}

}  // namespace
