/*
 * Runs a Python script as a child process and exchanges text lines with it over two pipes, one to
 * its standard input and one from its standard output. Bytes read past the first newline stay in
 * pending_ for the next ask, so replies pair with commands by order alone.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "spawn_program.h"

FifoPeer::FifoPeer() {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  child_ = Spawn({"python3", PEER_DIR "/fifo_peer.py"})
               .giveDescriptor(in[0], STDIN_FILENO)
               .giveDescriptor(out[1], STDOUT_FILENO)
               .start();
  // The child's ends must be closed here, or a read would not see end of file after the peer
  // exits.
  close(in[0]);
  close(out[1]);
  to_peer_ = in[1];
  from_peer_ = out[0];
}

FifoPeer::~FifoPeer() {
  if (!child_) return;
  ask("quit", 0);
  close(to_peer_);
  close(from_peer_);
  // A peer stuck in an open of a FIFO does not read its quit.
  if (child_.wait(1000) == -1) child_.kill();
}

std::string FifoPeer::ask(const std::string& command, int timeout_ms) {
  const std::string line = command + "\n";
  if (write(to_peer_, line.data(), line.size()) != ssize_t(line.size())) return "eof";
  if (timeout_ms == 0) return "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string result = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return result;
    }
    // Recomputed on each pass, so a reply arriving in pieces cannot stretch the total wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "timeout";
    pollfd p{from_peer_, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(from_peer_, buffer, sizeof buffer);
    if (n <= 0) return "eof";
    pending_.append(buffer, size_t(n));
  }
}
