// A fresh device root for one test: a temporary folder named by DEVICE_ROOT
// for the test's lifetime, removed afterwards.
#pragma once
#include <string>

class TempDeviceRoot {
 public:
  TempDeviceRoot();
  ~TempDeviceRoot();
  TempDeviceRoot(const TempDeviceRoot&) = delete;
  TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

  const std::string& root() const { return root_; }
  // Host path of a device path, creating its parent folders.
  std::string prepare(const std::string& device_path) const;
  // Writes a file at a device path (parents created).
  void writeFile(const std::string& device_path, const std::string& bytes) const;
  // Reads a file at a device path; empty when missing.
  std::string readFile(const std::string& device_path) const;
  bool exists(const std::string& device_path) const;
  // Removes the folder now and leaves DEVICE_ROOT naming it: for a root kept
  // to the end of the process because threads still use it (so it is never
  // deleted), from the TearDown of a test environment.
  void removeFolder() const;

 private:
  std::string root_;
  std::string previous_;
  bool had_previous_ = false;
};
