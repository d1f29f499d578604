/*
 * Points DEVICE_ROOT at a new temporary folder and restores the earlier value, or its absence, on
 * destruction. Device paths become host paths by appending them to the root as text.
 */
#include "device_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDeviceRoot::TempDeviceRoot() {
  if (const char* old = std::getenv("DEVICE_ROOT")) {
    had_previous_ = true;
    previous_ = old;
  }
  std::string pattern = (fs::temp_directory_path() / "kv-root-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  setenv("DEVICE_ROOT", root_.c_str(), 1);
}

TempDeviceRoot::~TempDeviceRoot() {
  if (had_previous_)
    setenv("DEVICE_ROOT", previous_.c_str(), 1);
  else
    unsetenv("DEVICE_ROOT");
  removeFolder();
}

void TempDeviceRoot::removeFolder() const {
  // With an error code remove_all reports failure without throwing, which the destructor needs; a
  // folder already gone is no error.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string TempDeviceRoot::prepare(const std::string& device_path) const {
  // Joined as strings because the path operator / would let an absolute device path replace the
  // root.
  fs::path host = root_ + device_path;
  fs::create_directories(host.parent_path());
  return host.string();
}

void TempDeviceRoot::writeFile(const std::string& device_path, const std::string& bytes) const {
  std::ofstream(prepare(device_path), std::ios::binary) << bytes;
}

std::string TempDeviceRoot::readFile(const std::string& device_path) const {
  std::ifstream in(root_ + device_path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TempDeviceRoot::exists(const std::string& device_path) const { return fs::exists(root_ + device_path); }
