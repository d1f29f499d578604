/*
 * Sets up the default inputs and runs a thread that turns bytes from a command FIFO into calls of
 * HdmiChipSim::command. The thread sleeps in poll on the FIFO and a wake pipe; stop() writes the
 * pipe, joins the thread and only then closes the descriptors it was using. The simulator is held
 * by reference, so it must outlive the thread.
 */
#include "hdmichip_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

void HdmiChipSim_SetBoardDefaults(HdmiChipSim& sim, const std::string& root) {
  sim.setEdidFolder(root + "/sim/hdmichip");
  for (int n = 0; n < 4; ++n) sim.command("input " + std::to_string(n) + " 1080p60");
}

bool HdmiChipControl::start(HdmiChipSim& sim, const std::string& fifo) {
  stop();
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0666) != 0) {
    perror(("hdmichip_sim: mkfifo " + fifo).c_str());
    return false;
  }
  fd_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // read-write: writers may come and go
  if (fd_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    perror(("hdmichip_sim: " + fifo).c_str());
    stop();
    return false;
  }
  thread_ = std::thread([this, &sim] { serve(sim); });
  return true;
}

void HdmiChipControl::stop() {
  if (thread_.joinable()) {
    const char c = 0;
    if (write(wake_[1], &c, 1) != 1) perror("hdmichip_sim: wake");
    thread_.join();
  }
  for (int* fd : {&fd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void HdmiChipControl::serve(HdmiChipSim& sim) {
  // Kept across reads, so a command split between two of them is joined; text without its newline
  // waits here.
  std::string line;
  char buf[512];
  for (;;) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
          line += buf[i];
          continue;
        }
        if (!sim.command(line)) printf("hdmichip_sim: not understood: %s\n", line.c_str());
        fflush(stdout);
        line.clear();
      }
    }
  }
}
