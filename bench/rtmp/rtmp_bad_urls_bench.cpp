// Frames a second reaching a live nginx while three bad URLs (a server that
// never answers, a name whose resolver never answers, a server that stops
// reading mid-stream) sit in the slots before it, beside the rate with the
// live URL alone, measured in the same run: rounds alternate alone and
// beside, each in a fresh process and network namespace, fed 1080p60 at its
// own pace.
//
// Environment: KV_RTMP_BENCH_SECONDS (default 20) a round, KV_RTMP_BENCH_ROUNDS
// (default 2) rounds of each.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bad_rtmp_urls.h"
#include "child_process.h"
#include "media_fixture.h"
#include "netns.h"

namespace {

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// One round in a child process; what nginx received of the live stream.
ReceivedVideo round(const std::vector<BadUrl>& bad, const MediaFixture& clip, int seconds) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return ReceivedVideo{0, 0, "no pipe"};
  fflush(nullptr);
  const pid_t forked = fork();
  if (forked == 0) {
    close(pipe_fds[0]);
    ReceivedVideo r{0, 0, "no private network namespace"};
    if (enter_private_netns()) r = stream_beside_bad_urls(bad, clip, seconds, PEER_DIR);
    const std::string line = std::to_string(r.frames) + " " + std::to_string(r.max_gap_ms) + " " + r.error;
    (void)!write(pipe_fds[1], line.data(), line.size());
    _exit(0);
  }
  Child process(forked);  // none after a failed fork: then no other child is waited for
  close(pipe_fds[1]);
  std::string line;
  char buf[256];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) line.append(buf, size_t(n));
  close(pipe_fds[0]);
  if (!process) return ReceivedVideo{0, 0, "no process for the round"};
  process.wait();
  ReceivedVideo r;
  char error[200] = "";
  if (sscanf(line.c_str(), "%d %lf %199[^\n]", &r.frames, &r.max_gap_ms, error) < 2) r.error = "the round died";
  if (error[0]) r.error = error;
  return r;
}

}  // namespace

int main() {
  const int seconds = envInt("KV_RTMP_BENCH_SECONDS", 20), rounds = envInt("KV_RTMP_BENCH_ROUNDS", 2);
  printf("making a 2 s 1920x1080p60 clip at 8 Mbit/s with AAC, pushed round and round...\n");
  const MediaFixture* clip = MediaFixture::make(1920, 1080, 60, 2, 8000);
  const std::vector<BadUrl> bad = {BadUrl::Silent, BadUrl::Unresolvable, BadUrl::StopsReadingMidStream};
  double alone_fps = 0, beside_fps = 0;
  for (int i = 0; i < rounds; ++i) {
    for (bool with_bad : {false, true}) {
      const ReceivedVideo r = round(with_bad ? bad : std::vector<BadUrl>{}, *clip, seconds);
      if (!r.error.empty()) {
        fprintf(stderr, "round failed: %s\n", r.error.c_str());
        return 1;
      }
      const double fps = double(r.frames) / seconds;
      printf("round %d %-28s %6.2f frames/s, largest gap %6.1f ms\n", i + 1,
             with_bad ? "beside three bad URLs:" : "alone:", fps, r.max_gap_ms);
      (with_bad ? beside_fps : alone_fps) += fps / rounds;
    }
  }
  printf("live URL beside three bad URLs: %.2f frames/s; alone: %.2f frames/s; ratio %.3f\n", beside_fps, alone_fps,
         alone_fps > 0 ? beside_fps / alone_fps : 0.0);
  return 0;
}
