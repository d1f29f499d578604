// How often this process's threads of one name have blocked: a thread that
// polls wakes (and blocks again) many times a second, one that waits for its
// event hardly at all.
#pragma once
#include <string>

// Voluntary context switches of this process's threads named `name`, summed;
// -1 when no thread has that name.
long voluntarySwitches(const std::string& name);
// The child processes of this process's threads named `name` (the commands
// they run), counted; -1 when no thread has that name.
long threadChildren(const std::string& name);
