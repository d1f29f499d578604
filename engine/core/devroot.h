// The device root: every absolute device path ("/usr/sddata/...", "/dev/...",
// "/tmp/...", also inside shell command texts) goes through device_path(). On
// the device DEVICE_ROOT is unset and paths are unchanged; on a host it names
// the folder that stands for "/". Header-only so that tools which link nothing
// of the system can use it too.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

inline std::string device_path(const char* path) {
  const char* root = std::getenv("DEVICE_ROOT");
  if (!path) return std::string();
  if (!root || !*root || path[0] != '/') return path;
  size_t n = std::strlen(root);
  while (n > 1 && root[n - 1] == '/') --n;  // "/x/" and "/x" are the same root
  if (n == 1 && root[0] == '/') return path;  // "/" is no root at all
  // A path already under the root is not mapped twice.
  if (std::strncmp(path, root, n) == 0 && (path[n] == '/' || path[n] == '\0')) return path;
  return std::string(root, n) + path;
}

inline std::string device_path(const std::string& path) { return device_path(path.c_str()); }
