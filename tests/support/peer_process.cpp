/*
 * Starts a helper program with its output captured in a log file, then lets a test poll until it
 * is ready: by text in that log, or by a local TCP port that accepts. Both waits sleep between
 * tries and give up at a steady-clock deadline.
 */
#include "peer_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "spawn_program.h"

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::string& log,
                         const std::vector<std::string>& env)
    : child_(Spawn(argv).env(env).outputTo(log).start()), log_(log) {}

bool PeerProcess::running() const { return child_.running(); }

std::string PeerProcess::log() const { return readText(log_); }

bool PeerProcess::waitForLog(const std::string& text, int ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (log().find(text) != std::string::npos) return true;
    // Comes after the search, so a program whose log already holds the text counts even if it has
    // ended; otherwise its end cuts the wait short.
    if (!running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool waitForTcpPort(int port, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // Each try takes a fresh socket, as one whose connect failed cannot portably be used again.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
