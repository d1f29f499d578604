// Runs the launcher in-process on a fresh device root with a restart that
// only counts, and lays out what the device has: "/userdata", a misc
// partition full of known bytes and an empty recovery partition.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_root.h"

struct LauncherRun {
  int status;       // what main returns
  std::string out;  // everything printed
  int restarts;     // calls of the restart seam
};

class LauncherTest : public ::testing::Test {
 public:
  static constexpr size_t kMiscSize = 32768;
  static constexpr char kMisc[] = "/dev/block/by-name/misc";
  static constexpr char kRecovery[] = "/dev/block/by-name/recovery";
  static constexpr char kCommandFile[] = "/userdata/recovery/command";
  static constexpr char kLogFile[] = "/userdata/recovery/log";

  void SetUp() override;

  // update with args (without the program name).
  LauncherRun run(const std::vector<std::string>& args);
  // Calls f with stdout captured and the counting restart bound.
  LauncherRun capture(const std::function<int()>& f);

  // Places a link at a device path, leading to `target`.
  void link(const std::string& device_path, const std::string& target);
  std::string host(const std::string& device_path) const { return root.root() + device_path; }

  TempDeviceRoot root;
  std::string misc_before;
  int restart_result = 0;  // what the restart seam reports
};

// The 2048-byte bootloader message the recovery reads for command, built from
// the message layout.
std::string expected_bootloader_message(const std::string& command);
// Lines of text (line feeds removed).
std::vector<std::string> lines(const std::string& text);
