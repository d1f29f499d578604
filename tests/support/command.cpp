/*
 * Collects a command's standard output through popen, reading to the end before pclose fetches the
 * exit status.
 */
#include "command.h"

#include <cstdio>

CommandResult run_command(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return result;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.output.append(buf, n);
  result.status = pclose(p);
  return result;
}
