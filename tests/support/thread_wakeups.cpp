/*
 * Finds this process's threads by name under /proc/self/task and sums a figure from each one's
 * files. A result of 0 means threads matched with nothing to count, -1 that none matched.
 */
#include "thread_wakeups.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Calls `each` with the /proc folder of every thread of this process named
// `name`; whether there was one.
bool forThreadsNamed(const std::string& name, const std::function<void(const std::filesystem::path&)>& each) {
  bool found = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string n;
    // A thread that ended since the listing may have no comm to read and is passed over.
    if (!std::getline(comm, n) || n != name) continue;
    found = true;
    each(task.path());
  }
  return found;
}

}  // namespace

long voluntarySwitches(const std::string& name) {
  long total = 0;
  const bool found = forThreadsNamed(name, [&](const std::filesystem::path& task) {
    std::ifstream status(task / "status");
    // The prefix must stand at the line's start, or nonvoluntary_ctxt_switches would count too; 24
    // is its length, colon included.
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
  });
  return found ? total : -1;
}

long threadChildren(const std::string& name) {
  long total = 0;
  const bool found = forThreadsNamed(name, [&](const std::filesystem::path& task) {
    std::ifstream children(task / "children");
    for (long pid; children >> pid;) ++total;
  });
  return found ? total : -1;
}
