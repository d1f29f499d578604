// The HDMI output's mode machine as a function of (mode, t1, t2, blocks, now).
#include <gtest/gtest.h>

#include "hdmitx_audio.h"

namespace {

constexpr uint64_t kNow = 1700000000ull * 1000000 + 500000;  // some wall time, in microseconds

// A negative ms gives a time after kNow, as the clock-back cases need: ago(-3600000) is one hour
// ahead. The signed arithmetic keeps that from wrapping.
constexpr uint64_t ago(int64_t ms) { return uint64_t(int64_t(kNow) - ms * 1000); }

struct ModeCase {
  const char* name;
  int mode;
  uint64_t t1, t2;
  bool has1, has2;
  int mode_after;
  uint64_t t1_after, t2_after;
  bool clock_change;
  // Stays last, since the rows are filled in by position and all but one leave it out to get kNow.
  uint64_t now = kNow;
};

constexpr uint64_t kSecond = kNow - 500000;  // a whole second of the wall clock

// The rows pin both sides of the 70 ms limit: at 70 the mode holds, at 71 it falls. A fall from 3
// can go straight through 2 in the same call: with t2 71 ms old and t1 100 ms old the result is 1.
TEST(HdmitxMode, Transitions) {
  const ModeCase cases[] = {
      {"mic block raises 1 to 3", 1, 0, 0, false, true, 3, 0, kNow, false},
      {"mic block raises 2 to 3, t1 kept", 2, ago(5), ago(30), true, true, 3, ago(5), kNow, false},
      {"media block raises 1 to 2", 1, 0, 0, true, false, 2, kNow, 0, false},
      {"nothing in mode 1", 1, ago(500), ago(500), false, false, 1, ago(500), ago(500), false},
      {"mode 3 waits 70 ms for the mic", 3, ago(500), ago(70), true, false, 3, ago(500), ago(70), false},
      {"mode 3 at 71 ms: media leads", 3, ago(500), ago(71), true, false, 2, kNow, ago(71), false},
      {"mode 3 at 71 ms, media 30 ms ago: 2", 3, ago(30), ago(71), false, false, 2, ago(30), ago(71), false},
      {"mode 3 to 1 in one pass", 3, ago(100), ago(71), false, false, 1, ago(100), ago(71), false},
      {"mode 3, same millisecond: kept", 3, ago(100), kNow, false, false, 3, ago(100), kNow, false},
      {"mode 3, clock back an hour", 3, ago(10), ago(-3600000), false, false, 2, ago(10), kNow, false},
      {"mode 2 keeps 70 ms", 2, ago(70), 0, false, false, 2, ago(70), 0, false},
      {"mode 2 at 71 ms falls to 1", 2, ago(71), 0, false, false, 1, ago(71), 0, false},
      {"mode 2, same millisecond: kept", 2, kNow, 0, false, false, 2, kNow, 0, false},
      {"mode 2, clock back an hour", 2, ago(-3600000), 0, false, false, 1, kNow, 0, true},
      {"mode 2, media block renews t1", 2, ago(40), 0, true, false, 2, kNow, 0, false},
      // S-1.999500 to S.070400 is 70.9 ms, but (1 x 1000) + (70400 - 999500) / 1000 = 71: falls.
      {"milliseconds by the seconds formula", 2, kSecond - 500, 0, false, false, 1, kSecond - 500, 0, false,
       kSecond + 70400},
  };
  for (const auto& c : cases) {
    HdmitxMixMode m;
    m.mode = c.mode;
    m.t1_us = c.t1;
    m.t2_us = c.t2;
    // A preset that no row expects, so the check for -3600000 passes only if the call itself
    // stored the interval.
    int64_t interval = 12345;
    const uint64_t now = c.now;
    EXPECT_EQ(hdmitx_audio_update_mode(&m, c.has1, c.has2, now, &interval), c.clock_change) << c.name;
    EXPECT_EQ(m.mode, c.mode_after) << c.name;
    // An expected time of kNow means "stamped with the current time", so it is swapped for the
    // row's own now; other values are compared as they stand.
    EXPECT_EQ(m.t1_us, c.t1_after == kNow ? now : c.t1_after) << c.name;
    EXPECT_EQ(m.t2_us, c.t2_after == kNow ? now : c.t2_after) << c.name;
    // The interval is signed milliseconds: a stamp one hour ahead of now gives -3600000.
    if (c.clock_change) {
      EXPECT_EQ(interval, -3600000) << c.name;
    }
  }
}

TEST(HdmitxMode, ElapsedBySecondsAndMicroseconds) {
  const uint64_t s5 = 5000000;
  // Seconds and microseconds are subtracted separately and the division truncates toward zero:
  // 1000 + (100 - 999900) / 1000 = 1000 - 999 = 1. Swapping the arguments mirrors this to -1.
  EXPECT_EQ(hdmitx_audio_elapsed_ms(s5 - 100, s5 + 100), 1);  // 0.2 ms apart, across a second
  EXPECT_EQ(hdmitx_audio_elapsed_ms(s5 + 100, s5 - 100), -1);
  EXPECT_EQ(hdmitx_audio_elapsed_ms(s5, s5 + 999), 0);
  EXPECT_EQ(hdmitx_audio_elapsed_ms(s5, s5 + 71000), 71);
  EXPECT_EQ(hdmitx_audio_elapsed_ms(0, s5), 5000);
}

}  // namespace
