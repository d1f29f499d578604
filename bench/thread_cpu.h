// CPU seconds (user + system) of this process, of the calling thread and of
// each of the process's threads by name, for benchmarks that put a path's
// cost beside its reference's in one run.
#pragma once
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline double processCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double threadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

using ThreadsCpu = std::map<std::string, double>;

// CPU seconds of each thread of this process, by name (threads of one name
// added up).
inline ThreadsCpu threadsCpu() {
  ThreadsCpu cpu;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return cpu;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    std::ifstream in(dir + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    if (comm.empty() || paren == std::string::npos) continue;
    std::istringstream fields(stat.substr(paren + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    cpu[comm] += double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  closedir(tasks);
  return cpu;
}

// CPU seconds of one name between two snapshots.
inline double threadCpuBetween(const ThreadsCpu& from, const ThreadsCpu& to, const std::string& name) {
  const auto f = from.find(name), t = to.find(name);
  return (t == to.end() ? 0 : t->second) - (f == from.end() ? 0 : f->second);
}

// CPU seconds per thread name between two snapshots divided by `per`, the
// busiest first.
inline std::string threadsText(const ThreadsCpu& from, const ThreadsCpu& to, double per) {
  std::vector<std::pair<double, std::string>> used;
  for (const auto& entry : to) {
    const double d = threadCpuBetween(from, to, entry.first);
    if (d > 0) used.push_back({d / per, entry.first});
  }
  std::sort(used.rbegin(), used.rend());
  std::string text;
  char item[96];
  for (const auto& [cpu, name] : used) {
    snprintf(item, sizeof item, "%s%s %.3f", text.empty() ? "" : ", ", name.c_str(), cpu);
    text += item;
  }
  return text;
}

// The machine's load average over the last minute, for the report beside the
// figures.
inline double loadAverage() {
  double load = 0;
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    if (fscanf(f, "%lf", &load) != 1) load = 0;
    fclose(f);
  }
  return load;
}
