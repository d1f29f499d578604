#include "device_run.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "spawn_program.h"

DeviceRun::DeviceRun(const std::string& script, const std::string& tree, const std::string& root)
    : log_(root + ".run.log") {
  // In a process group of its own, as a terminal's shell starts a command:
  // the group is what the terminal's Ctrl-C reaches (and SIGINT acts on the
  // script, see Spawn::start).
  child_ = Spawn({"setsid", script}).env({"KV_RUN_TREE=" + tree, "KV_RUN_ROOT=" + root}).outputTo(log_).start();
}

DeviceRun::~DeviceRun() {
  // Past scripts/run's own 30 s for panelui's end.
  if (child_ && interrupt(60000) == -1) child_.kill();
  unlink(log_.c_str());
}

std::string DeviceRun::output() const {
  std::ifstream in(log_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {
// The first group of `pattern` in `text`; empty when it is not there.
std::string firstGroup(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}
}  // namespace

pid_t DeviceRun::programPid(const std::string& program) const {
  const std::string pid = firstGroup(output(), program + ": pid ([0-9]+)");
  return pid.empty() ? -1 : pid_t(std::stol(pid));
}

std::string DeviceRun::display() const { return firstGroup(output(), "window on X display (:[0-9]+)"); }

bool DeviceRun::waitForOutput(const std::string& text, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (output().find(text) == std::string::npos) {
    if (!child_.running()) return output().find(text) != std::string::npos;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::vector<pid_t> DeviceRun::programs() const {
  std::vector<pid_t> pids;
  const std::string text = output();
  static const std::regex pid_re("\\bpid ([0-9]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), pid_re), end; it != end; ++it)
    pids.push_back(pid_t(std::stol((*it)[1])));
  return pids;
}

int DeviceRun::interrupt(int ms) { return sendInterrupt() ? child_.wait(ms) : -1; }

bool DeviceRun::sendInterrupt() {
  // setsid made the script its group's leader: the group's id is its pid.
  return child_.running() && kill(-child_.pid(), SIGINT) == 0;
}

bool processAlive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}
