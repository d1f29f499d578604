// Runs a shell command for a test and collects what it prints.
#pragma once
#include <string>

struct CommandResult {
  int status;  // as pclose reports it; -1 when the command could not start
  std::string output;
};

CommandResult run_command(const std::string& command);

// Only the output.
inline std::string command_output(const std::string& command) { return run_command(command).output; }
