// CPU seconds (user + system) a program took to run to its end: the figure
// most references are. Started through the tests' one owner of children, so
// a program that cannot start waits for no other child.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>

#include "spawn_program.h"

// -1 when the program could not start or did not exit with 0.
inline double program_cpu_seconds(const Spawn& program) {
  Child child = program.start();
  rusage used{};
  const int status = child.waitWithUsage(&used);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}
