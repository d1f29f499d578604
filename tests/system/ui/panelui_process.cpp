/*
 * Starts the program with a prepared settings file and gathers its output through a pipe. The
 * constructor leaves the read end in fd_, and waitFor drains it into output_, which only grows.
 * Text still in the pipe after terminate can therefore be read by a later waitFor.
 */
#include "panelui_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "spawn_program.h"

PanelUiProcess::PanelUiProcess(const std::string& program, const std::string& deviceRoot,
                               const std::vector<std::string>& env, int sdkInitTime) {
  const std::string sddata = deviceRoot + "/usr/sddata";
  std::filesystem::create_directories(sddata);
  std::ofstream(sddata + "/panelcore.ini") << "[General]\nsdkInitTime=" << sdkInitTime << "\n";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // Standard output too: the engine library prints there.
  child_ = Spawn({program}).env({"DEVICE_ROOT=" + deviceRoot}).env(env).outputTo(fds[1]).start();
  // With the parent's write end closed, read can report end of output once the child's copies are
  // gone.
  close(fds[1]);
  fd_ = fds[0];
}

PanelUiProcess::~PanelUiProcess() {
  // It ends in order on SIGTERM, within its own bounds; one that hangs is killed.
  if (child_.signal(SIGTERM) && child_.wait(60000) == -1) child_.kill();
  if (fd_ >= 0) close(fd_);
}

bool PanelUiProcess::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Searching the whole buffer finds text that arrived earlier or was split between two reads.
  while (output_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the deadline check.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
  }
  return true;
}

bool PanelUiProcess::running() { return child_.running(); }

int PanelUiProcess::terminate(int sig) {
  child_.signal(sig);
  return child_.wait();
}
