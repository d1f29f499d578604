/*
 * Puts a script named df ahead of the real one on PATH; it prints a text file found through
 * DEVICE_ROOT, so list() changes what later runs of df show.
 */
#include "fake_df.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

FakeDf::FakeDf(const TempDeviceRoot& root) : root_(root), old_path_(getenv("PATH")) {
  root_.writeFile("/fake/bin/df", "#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
  chmod((root_.root() + "/fake/bin/df").c_str(), 0755);
  setenv("PATH", (root_.root() + "/fake/bin:" + old_path_).c_str(), 1);
  std::filesystem::create_directories(root_.root() + "/tmp");
  list("");
}

FakeDf::~FakeDf() { setenv("PATH", old_path_.c_str(), 1); }

void FakeDf::list(const std::string& lines) const { root_.writeFile("/fake/df.txt", lines); }
