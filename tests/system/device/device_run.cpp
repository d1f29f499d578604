#include "device_run.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "spawn_program.h"

DeviceRun::DeviceRun(const std::string& script, const std::string& tree, const std::string& root,
                     const std::vector<std::string>& env)
    : log_(root + ".run.log") {
  // In a process group of its own, as a terminal's shell starts a command:
  // the group is what the terminal's Ctrl-C reaches (and SIGINT acts on the
  // script, see Spawn::start). Nor does a Ctrl-C to the test reach it: a
  // test that ends by a signal or a crash, never reaching the destructor's
  // stop, has the script stop its device on SIGTERM, its parent's death signal.
  child_ = Spawn({"setpriv", "--pdeathsig", "TERM", "setsid", script})
               .env({"KV_RUN_TREE=" + tree, "KV_RUN_ROOT=" + root})
               .env(env)
               .outputTo(log_)
               .start();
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

bool DeviceRun::signalGroup(int sig) {
  // setsid made the script its group's leader: the group's id is its pid.
  return child_.running() && kill(-child_.pid(), sig) == 0;
}

namespace {
// The fields of /proc/PID/stat after the name: state, parent, group, session, ...;
// empty when the process is gone.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream in(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; fields.size() < 4 && in >> field;) fields.push_back(field);
  return fields;
}
}  // namespace

bool processAlive(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return !fields.empty() && fields[0] != "Z";
}

std::vector<pid_t> sessionMembers(const std::vector<pid_t>& leaders) {
  std::vector<pid_t> members;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(name));
    const std::vector<std::string> fields = statFields(pid);
    if (fields.size() < 4 || fields[0] == "Z") continue;
    if (std::find(leaders.begin(), leaders.end(), pid_t(std::stol(fields[3]))) != leaders.end()) members.push_back(pid);
  }
  return members;
}

std::string processName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}
