// Runs the exit peer (exit_peer.cpp), a program linked against the engine,
// in a device root of its own with the simulated board (HDMI output, sound
// cards, a USB camera plugged in sysfs) and an "eth0" in a network namespace
// of its own, and watches how it leaves: its status, the time from its exit()
// to its end, and the threads it still had when its last exit handler ran.
#pragma once
#include <set>
#include <string>
#include <vector>

struct ExitRun {
  bool started = false;                      // the peer reached its exit() call
  bool ended = false;                        // it ended within the bound after that
  int wait_status = -1;                      // as waitpid reports it
  double exit_ms = -1;                       // from exit() to the process's end
  std::string log;                           // its standard output and error
  std::multiset<std::string> running, left;  // thread names before exit() and at its last exit handler
};

// Test media, made once per process: an H.264 camera stream of key frames at
// 1920x1080 with access-unit delimiters, a 640x480 clip with sound, a still
// picture, a song, a page.
struct ExitPeerMedia {
  std::string camera_units, clip, picture, song, page_url;
};
const ExitPeerMedia& exit_peer_media();

// Runs the peer with these arguments and "--status <status>"; "CAMERA",
// "CLIP", "PICTURE", "SONG" and "PAGE" stand for the test media.
ExitRun run_exit_peer(std::vector<std::string> args, int status);

// One case: the peer with these arguments leaves by exit() with `status`
// within the bound, nothing terminates it or runs the engine's stop out of
// time, the thread `shows` ran before exit(), and no thread is left at its
// last exit handler but the simulated board's and those named in `foreign`
// (a library's own). Prints the time exit() took.
void expect_clean_exit(const std::string& name, const std::vector<std::string>& args, int status, const char* shows,
                       const std::set<std::string>& foreign = {});
// The same checks on a run already made, printing nothing.
void check_clean_exit(const ExitRun& run, int status, const char* shows, const std::set<std::string>& foreign = {});

// A peer run with --loop: the engine stopped at exit, the loop's start was
// refused after that, and `started` (a line the start prints once it got past
// the refusal; null for none) never came after it.
void expect_starts_refused_after_the_stop(const ExitRun& run, const char* started);
