// One live URL (nginx) beside each kind of bad one: a server that never
// answers, a refused port, a name whose resolver never answers, a server that
// answers the handshake and then stops reading, one that stops reading in the
// middle of the stream, and URLs librtmp cannot use (a host name of 300
// characters, none at all). The live URL must keep its rate: at least 0.95
// of the frames it receives alone, and no gap near the bad URLs' time-outs
// (none above 500 ms). Every case, the one alone included, runs at the same
// time in a network namespace of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bad_rtmp_urls.h"
#include "child_process.h"
#include "media_fixture.h"
#include "netns.h"

namespace {

constexpr int kSeconds = 15;

struct BadCase {
  const char* name;
  std::vector<BadUrl> bad;
};

// Starts a case in a child process in its own network namespace; one the
// test leaves early (an assertion) is killed and reaped with its owner.
Child startCase(const std::function<void()>& body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!enter_private_netns()) _exit(3);
    body();
    fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  return Child(pid);
}

}  // namespace

TEST(RtmpBadUrls, ALiveUrlKeepsItsRateBesideEachKindOfBadOne) {
  const BadCase cases[] = {
      {"alone", {}},
      {"silent", {BadUrl::Silent}},
      {"refused", {BadUrl::Refused}},
      {"unresolvable", {BadUrl::Unresolvable}},
      {"handshake then deaf", {BadUrl::HandshakeThenDeaf}},
      {"stops reading mid-stream", {BadUrl::StopsReadingMidStream}},
      {"host over 255 characters, no host", {BadUrl::Unusable}},
  };
  // A clip of a high enough rate that a server that stops reading fills the
  // socket buffers within seconds.
  static const MediaFixture& clip = *MediaFixture::make(320, 240, 30, 2, 4000);
  char tmpl[] = "/tmp/kv-badurls-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<Child> children;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string result = dir + "/" + std::to_string(i);
    children.push_back(startCase([&, i, result] {
      const ReceivedVideo r = stream_beside_bad_urls(cases[i].bad, clip, kSeconds, PEER_DIR);
      EXPECT_EQ(r.error, "");
      std::ofstream(result) << r.frames << " " << r.max_gap_ms << "\n";
    }));
  }
  std::vector<ReceivedVideo> got(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(children[i]) << cases[i].name << ": no process for the case";
    const int status = children[i].wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cases[i].name << ": the case failed";
    std::ifstream(dir + "/" + std::to_string(i)) >> got[i].frames >> got[i].max_gap_ms;
  }
  std::filesystem::remove_all(dir);

  for (size_t i = 0; i < std::size(cases); ++i)
    printf("%-36s %4d frames, largest gap %6.1f ms\n", cases[i].name, got[i].frames, got[i].max_gap_ms);
  const ReceivedVideo& alone = got[0];
  ASSERT_GT(alone.frames, kSeconds * clip.fps / 2) << "the live URL alone got the stream";
  // A bad URL that held the others up would cost seconds (a name lookup, a
  // connect or send time-out: 4 s). 500 ms leaves a loaded machine's
  // scheduling room (seven cases run at once: one reached 202 ms while the
  // one alone stayed under 200); where the live URL alone had a longer gap
  // in the same run, 300 ms beyond that.
  const double gap_limit = std::max(alone.max_gap_ms, 200.0) + 300.0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_GE(got[i].frames, alone.frames * 95 / 100)
        << got[i].frames << " frames beside it, " << alone.frames << " alone";
    EXPECT_LE(got[i].max_gap_ms, gap_limit);
  }
}
