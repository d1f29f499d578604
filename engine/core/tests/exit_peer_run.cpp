/*
 * Lays out a temporary device root, spawns the peer in it and judges its way out by the log it
 * writes and its wait status. run_exit_peer() polls the log for the "exiting at" line, times the
 * process from there and fills an ExitRun. The checks read only that struct, so one run can serve
 * several of them. The wording of the log lines is therefore a contract: a label changed in the
 * program that prints it must change here too.
 */
#include "exit_peer_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "command.h"
#include "device_root.h"
#include "picture_fixture.h"
#include "spawn_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for WebKit to start and draw its first page on a busy machine.
constexpr auto kStartLimit = std::chrono::seconds(150);
// The engine gives its own stop at exit 10 s before it leaves without it
// (which the log then says); what follows (static destruction, the
// sanitizer's leak check) can take long on a loaded machine, but a hang never
// ends.
constexpr auto kExitLimit = std::chrono::seconds(60);

// The simulated card for the HDMI output, a USB camera as "/dev/video3" on the
// device's own controller, a v4l2-ctl that does nothing, WebKit's folders.
void layOut(const TempDeviceRoot& root) {
  root.writeFile("/dev/dri/card0", "");
  root.prepare("/sys/class/drm/card0-HDMI-A-1/status");
  root.writeFile("/dev/video3", "");
  std::filesystem::create_directories(root.prepare("/sys/bus/usb/devices/1-1/video4linux/video3"));
  // The relative target keeps the link inside the root: two levels up from /sys/class/video4linux
  // is /sys. layOut does not create the target; the link's text carries the controller's path.
  std::filesystem::create_directory_symlink(
      "../../devices/platform/fd000000.dwc3/xhci-hcd.0.auto/usb1/1-1/video4linux/video3",
      root.prepare("/sys/class/video4linux/video3"));
  root.writeFile("/bin/v4l2-ctl", "#!/bin/sh\nexit 0\n");
  // Without the execute bit a PATH lookup would pass over the script.
  std::filesystem::permissions(root.prepare("/bin/v4l2-ctl"), std::filesystem::perms::owner_all);
  root.prepare("/tmp/xdg/cache/x");
  root.prepare("/tmp/xdg/data/x");
}

// Splits the rest of the label's first line at white space: "threads left: a b a" gives {a, a, b}.
// A missing label and an empty list both give an empty set, so a caller that must tell them apart
// has to search the log itself.
std::multiset<std::string> threadsAfter(const std::string& log, const std::string& label) {
  std::multiset<std::string> names;
  const size_t at = log.find(label);
  if (at == std::string::npos) return names;
  std::istringstream line(log.substr(at + label.size(), log.find('\n', at) - at - label.size()));
  for (std::string name; line >> name;) names.insert(name);
  return names;
}

// The simulated board's own threads, which live as long as the process, as
// hardware would: not the engine's.
const std::set<std::string> kSimulatorThreads = {"uvc_sim", "hdmi_frames_sim"};

}  // namespace

const ExitPeerMedia& exit_peer_media() {
  // Built on the first call only. The directory object is static so that it outlives the lambda.
  static const ExitPeerMedia* media = [] {
    static ScratchDir dir;
    auto* m = new ExitPeerMedia;
    m->camera_units = dir.file("camera.h264");
    m->clip = dir.file("clip.mp4");
    m->picture = dir.file("picture.jpg");
    m->song = dir.file("song.wav");
    const std::string page = dir.file("page.html");
    m->page_url = "file://" + page;
    // The peer shows these units in turn and begins again after the last one; -g 1 makes each a
    // key frame, so the wrap needs no earlier picture.
    EXPECT_TRUE(
        run_tool("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 6 -c:v libx264 "
                 "-preset ultrafast -g 1 -bsf:v h264_metadata=aud=insert -f h264 " +
                 m->camera_units));
    EXPECT_TRUE(
        run_tool("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=640x480:rate=30 -f lavfi -i "
                 "sine=sample_rate=48000 -t 20 -c:v libx264 -preset ultrafast -crf 40 -pix_fmt yuv420p "
                 "-c:a aac -shortest " +
                 m->clip));
    EXPECT_TRUE(run_tool("ffmpeg -nostdin -y -f lavfi -i color=red:s=320x180 -frames:v 1 " + m->picture));
    EXPECT_TRUE(run_tool("ffmpeg -nostdin -y -f lavfi -i sine=sample_rate=48000 -t 20 -ac 2 " + m->song));
    std::ofstream(page) << "<!DOCTYPE html><html><body style=\"margin:0;background:#ff0000\"></body></html>";
    return m;
  }();
  return *media;
}

ExitRun run_exit_peer(std::vector<std::string> args, int status) {
  // The media are made only when an argument names one, so a run without them needs no ffmpeg.
  for (std::string& a : args) {
    if (a == "CAMERA") a = exit_peer_media().camera_units;
    if (a == "CLIP") a = exit_peer_media().clip;
    if (a == "PICTURE") a = exit_peer_media().picture;
    if (a == "SONG") a = exit_peer_media().song;
    if (a == "PAGE") a = exit_peer_media().page_url;
  }
  TempDeviceRoot root;
  layOut(root);
  // The device's sound cards, as scripts/run lays them out.
  std::string sound_config = command_output(std::string(ALSA_SIM_SETUP) + " '" + root.root() + "'");
  // Drops the trailing newlines. If there is nothing else, npos + 1 wraps to 0 and the string
  // becomes empty.
  sound_config.erase(sound_config.find_last_not_of('\n') + 1);
  const std::string log = root.prepare("/peer.log");
  // NDI names its source after eth0's address: one in a network of its own.
  std::vector<std::string> argv = {
      "unshare",
      "-rn",
      "sh",
      "-c",
      "ip link set lo up && ip link add eth0 type veth peer name eth0p && ip addr add 192.168.7.2/24 dev eth0 && "
      "ip link set eth0 up && exec \"$0\" \"$@\"",
      EXIT_PEER};
  // sh takes EXIT_PEER as $0 and these as "$@". unshare and sh each replace themselves by exec, so
  // the wait status is the peer's own.
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--status", std::to_string(status)});
  // The root's bin comes first in PATH, so the v4l2-ctl from layOut is found before an installed
  // one.
  Child peer =
      Spawn(argv)
          .env({"DEVICE_SIM=1", "ALSA_CONFIG_PATH=" + sound_config, "PATH=" + root.root() + "/bin:" + getenv("PATH"),
                "XDG_CACHE_HOME=" + root.prepare("/tmp/xdg/cache/x"),
                "XDG_DATA_HOME=" + root.prepare("/tmp/xdg/data/x")})
          .outputTo(log)
          .start();
  ExitRun run;
  const auto readLog = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string kExiting = "exiting at ";
  for (const auto end = Clock::now() + kStartLimit; !run.started && peer.running() && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string text = readLog();
    // The line counts only with its newline: a half-written "exiting at 12" would otherwise be
    // read as the whole time.
    run.started = text.find(kExiting) != std::string::npos && text.find('\n', text.find(kExiting)) != std::string::npos;
  }
  if (run.started) {
    const auto end = Clock::now() + kExitLimit;
    while (peer.running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto ended_at = Clock::now();
    run.ended = !peer.running();
    run.log = readLog();
    const size_t at = run.log.find(kExiting) + kExiting.size();
    // Both processes read the steady clock, which on Linux has one origin for them all, so the
    // times can be subtracted: 5000000 us to 5012500 us gives 12.5 ms. The 5 ms poll above adds to
    // the result.
    const auto called = std::chrono::microseconds(std::strtoull(run.log.c_str() + at, nullptr, 10));
    run.exit_ms =
        double(std::chrono::duration_cast<std::chrono::microseconds>(ended_at.time_since_epoch() - called).count()) /
        1000.0;
  }
  // Only a peer that called exit() and outlived the bound is killed; one that never got that far
  // is waited for.
  run.wait_status = run.ended || !run.started ? peer.wait(kExitLimit.count() * 1000) : peer.kill();
  // Read again now that the peer has been waited for or killed; for a run that never started this
  // is the only read kept.
  run.log = readLog();
  run.running = threadsAfter(run.log, "threads running: ");
  run.left = threadsAfter(run.log, "threads left: ");
  return run;
}

void check_clean_exit(const ExitRun& run, int status, const char* shows, const std::set<std::string>& foreign) {
  EXPECT_TRUE(run.started) << "the sources did not start:\n" << run.log;
  if (!run.started) return;
  EXPECT_TRUE(run.ended) << "exit() did not end the process within " << kExitLimit.count() << " s:\n" << run.log;
  // WEXITSTATUS has a meaning only after WIFEXITED: status 3 arrives as 768, while a signal leaves
  // no exit status.
  EXPECT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == status)
      << "wait status " << run.wait_status << "\n"
      << run.log;
  EXPECT_EQ(run.log.find("terminate called"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("ran out of time"), std::string::npos) << run.log;
  // Had the source's thread never run, its absence at exit would prove nothing.
  EXPECT_GT(run.running.count(shows), 0u) << shows << " did not run:\n" << run.log;
  EXPECT_NE(run.log.find("threads left: "), std::string::npos) << run.log;
  std::string left;
  // Names must match exactly, so "rx_thread(web)" in foreign does not excuse a leftover
  // "rx_thread".
  for (const std::string& thread : run.left)
    if (!kSimulatorThreads.count(thread) && !foreign.count(thread)) left += thread + " ";
  EXPECT_EQ(left, "") << "engine threads left at exit:\n" << run.log;
}

void expect_clean_exit(const std::string& name, const std::vector<std::string>& args, int status, const char* shows,
                       const std::set<std::string>& foreign) {
  const ExitRun run = run_exit_peer(args, status);
  check_clean_exit(run, status, shows, foreign);
  const size_t handlers = run.log.find("exit handlers took ");
  printf(
      "%s: exit() to the end of the process: %.0f ms (%s)\n", name.c_str(), run.exit_ms,
      handlers == std::string::npos ? "" : run.log.substr(handlers, run.log.find('\n', handlers) - handlers).c_str());
}

void expect_starts_refused_after_the_stop(const ExitRun& run, const char* started) {
  const size_t stopped = run.log.find("castkit: engine stopped at exit");
  ASSERT_NE(stopped, std::string::npos) << run.log;
  // Searched from the stop onwards, so an earlier refusal does not count. The peer's last handler
  // waits up to 10 s for two more loop rounds (from 7 to 9), as the round under way may have made
  // its start before the stop.
  EXPECT_NE(run.log.find("refused: the program is exiting", stopped), std::string::npos) << run.log;
  if (started)
    EXPECT_EQ(run.log.find(started, stopped), std::string::npos) << "a start after the engine's stop at exit:\n"
                                                                 << run.log;
}
