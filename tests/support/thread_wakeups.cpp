#include "thread_wakeups.h"

#include <filesystem>
#include <fstream>

long voluntarySwitches(const std::string& name) {
  long total = -1;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string n;
    if (!std::getline(comm, n) || n != name) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total = (total < 0 ? 0 : total) + std::stol(line.substr(24));
  }
  return total;
}
