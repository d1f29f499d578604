// This process's threads as /proc lists them, for the tests of what a stop or
// an exit leaves running.
#pragma once
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct ThreadEntry {
  pid_t tid;
  std::string name;  // "(unnamed)" for a thread that kept the program's name
};

inline std::string thread_name(const std::string& task) {
  std::string name;
  std::getline(std::ifstream("/proc/self/task/" + task + "/comm"), name);
  return name;
}

// Every thread but the caller's; one that ended while the list was read is
// left out.
inline std::vector<ThreadEntry> other_threads() {
  const std::string self = std::to_string(gettid());
  const std::string program = thread_name(std::to_string(getpid()));
  std::vector<ThreadEntry> threads;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return threads;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.' || entry->d_name == self) continue;
    const std::string name = thread_name(entry->d_name);
    if (!name.empty()) threads.push_back({pid_t(atoi(entry->d_name)), name == program ? "(unnamed)" : name});
  }
  closedir(tasks);
  return threads;
}

// Their names, each followed by a space.
inline std::string other_thread_names() {
  std::string names;
  for (const ThreadEntry& t : other_threads()) names += t.name + " ";
  return names;
}
