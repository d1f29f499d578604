// A recording whose process is killed (SIGKILL: no stop, no trailer) still
// plays up to about its last second, FLV and MP4 alike: the child records
// through the engine API onto a disk a fake `df` lists, feeding the
// programme at its rate the way the encoder's fan-out and the programme
// audio do, and reports each picture it hands over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "castkit_api.h"
#include "child_process.h"
#include "command.h"
#include "device_root.h"
#include "fake_df.h"
#include "recording_control.h"
#include "recording_media.h"
#include "udisk_ctrl.h"

namespace {

// The child: start recording, then feed 30 pictures a second until killed.
// Writes the file's path as its first line, then one line per picture.
[[noreturn]] void recordUntilKilled(int out, bool flv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  udisk_ctrl_get_mount_udisk_info();
  castkit_set_record_flv_or_mp4(flv);
  const MediaFixture& clip = MediaFixture::get();
  if (!castkit_start_record(clip.width, clip.height, clip.fps, 2, 48000)) _exit(2);
  const std::string path = kovavesk_get_current_media_file_name();
  dprintf(out, "%s\n", path.c_str());
  auto due = std::chrono::steady_clock::now();
  size_t frame = 0;
  for (uint64_t n = 0;; ++n) {
    const auto& unit = clip.video_units[n % clip.video_units.size()];
    kovavesk_record_media_file_packet_video(unit.data(), uint32_t(unit.size()));
    for (; frame * 1024 * 30 < (n + 1) * 48000; ++frame) {
      const auto& f = clip.aac_frames[frame % clip.aac_frames.size()];
      kovavesk_record_media_file_packet_audio(f.data(), uint32_t(f.size()));
    }
    dprintf(out, "%llu\n", static_cast<unsigned long long>(n + 1));
    due += std::chrono::microseconds(1000000 / 30);
    std::this_thread::sleep_until(due);
  }
}

class KilledRecording : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.root() + "/media/udisk0");
    df_.list("/dev/sdx1 30G 1.0G 29G 4% " + root_.root() + "/media/udisk0\n");
  }

  TempDeviceRoot root_;
  FakeDf df_{root_};
};

TEST_P(KilledRecording, PlaysUpToAboutItsLastSecond) {
  const bool flv = GetParam();
  MediaFixture::get();  // made before the fork, so the child only records
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t forked = fork();
  ASSERT_GE(forked, 0);
  if (forked == 0) {
    close(pipe_fds[0]);
    recordUntilKilled(pipe_fds[1], flv);
  }
  Child recorder(forked);  // killed and reaped on every way out
  close(pipe_fds[1]);
  FILE* reports = fdopen(pipe_fds[0], "r");
  char line[4096];
  ASSERT_NE(fgets(line, sizeof line, reports), nullptr);
  const std::string path = std::string(line, strcspn(line, "\n"));
  // Three and a half seconds of programme, then the power goes.
  unsigned long long fed = 0;
  while (fed < 105 && fgets(line, sizeof line, reports)) fed = strtoull(line, nullptr, 10);
  const int status = recorder.kill();
  while (fgets(line, sizeof line, reports)) fed = strtoull(line, nullptr, 10);
  fclose(reports);
  ASSERT_TRUE(WIFSIGNALED(status));

  const ProbedPackets probed = probe_packets(path);
  const size_t pictures = probed.video_keys.size();
  EXPECT_LE(pictures, fed);
  EXPECT_GE(pictures + 30 + 10, fed) << "fed " << fed << ", readable " << pictures;  // a second and the queue
  const DecodedFile decoded = decode_file(path);
  EXPECT_EQ(decoded.picture_hashes.size(), pictures);
  EXPECT_EQ(decoded.errors, "");
}

TEST_P(KilledRecording, AnOrderlyExitFinishesTheFile) {
  const bool flv = GetParam();
  MediaFixture::get();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t forked = fork();
  ASSERT_GE(forked, 0);
  if (forked == 0) {
    // Records two seconds and leaves through exit() with the recording running.
    close(pipe_fds[0]);
    udisk_ctrl_get_mount_udisk_info();
    castkit_set_record_flv_or_mp4(flv);
    const MediaFixture& clip = MediaFixture::get();
    if (!castkit_start_record(clip.width, clip.height, clip.fps, 2, 48000)) _exit(2);
    dprintf(pipe_fds[1], "%s\n", kovavesk_get_current_media_file_name());
    const auto start = std::chrono::steady_clock::now();
    auto due = start;
    for (size_t n = 0; n < clip.video_units.size(); ++n) {
      kovavesk_record_media_file_packet_video(clip.video_units[n].data(), uint32_t(clip.video_units[n].size()));
      if (n + 1 == clip.video_units.size()) break;
      due += std::chrono::microseconds(1000000 / 30);
      std::this_thread::sleep_until(due);
    }
    // The time the pictures took to hand over, as the recording's stamps saw it.
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dprintf(pipe_fds[1], "%.3f\n", took);
    exit(0);
  }
  Child recorder(forked);
  close(pipe_fds[1]);
  FILE* reports = fdopen(pipe_fds[0], "r");
  char line[4096] = {}, took[64] = {};
  const bool named = fgets(line, sizeof line, reports) != nullptr;
  const bool timed = fgets(took, sizeof took, reports) != nullptr;
  fclose(reports);
  const int status = recorder.wait();
  ASSERT_TRUE(named && timed);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string path = std::string(line, strcspn(line, "\n"));
  // Every picture is in, and the closing figures are filled in.
  EXPECT_EQ(probe_packets(path).video_keys.size(), MediaFixture::get().video_units.size());
  const std::string duration =
      command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'");
  EXPECT_NEAR(atof(duration.c_str()), atof(took), 0.15) << duration;
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledRecording, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Flv" : "Mp4"); });

}  // namespace
