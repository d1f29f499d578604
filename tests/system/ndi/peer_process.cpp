/*
 * Runs a program as a child over two pipes. The constructor hands it one pipe as standard input
 * and the other as standard output, waitReady collects that output until the first line is
 * complete, and stop closes the input and waits for the exit. The destructor also goes through
 * stop.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "spawn_program.h"

SenderPeer::SenderPeer(const std::string& program, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  child_ = Spawn(argv).giveDescriptor(in[0], STDIN_FILENO).giveDescriptor(out[1], STDOUT_FILENO).start();
  close(in[0]);
  // With this copy of the write end left open, read would not report end of file once the peer has
  // exited.
  close(out[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
}

SenderPeer::~SenderPeer() { stop(); }

std::string SenderPeer::waitReady(int timeout_ms) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{stdout_fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[256];
    const ssize_t n = read(stdout_fd_, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    const size_t nl = text.find('\n');
    if (nl != std::string::npos && text.rfind("ready ", 0) == 0) return text.substr(6, nl - 6);
  }
  return std::string();
}

int SenderPeer::stop() {
  if (!child_) return -1;
  close(stdin_fd_);
  int status = child_.wait(10000);
  if (status == -1) status = child_.kill();
  close(stdout_fd_);
  return status;
}
