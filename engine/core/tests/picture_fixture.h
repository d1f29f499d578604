// Helpers for picture tests: a scratch folder, outside tools (ffmpeg, ffprobe)
// run on files in it, and PSNR between two byte pictures.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "file_bytes.h"

class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvpic.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs an outside tool quietly; true when it exits with 0. Paths come from
// ScratchDir and carry no shell characters.
inline bool run_tool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a command and returns what it prints.
inline std::string tool_output(const std::string& command) {
  return command_output("timeout 120 " + command + " </dev/null 2>/dev/null");
}

inline std::vector<uint8_t> read_bytes(const std::string& path) { return file_bytes(path); }

inline void write_bytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
}

// PSNR in dB over n bytes; 999 for identical data.
inline double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) {
    double d = double(a[i]) - double(b[i]);
    se += d * d;
  }
  if (se == 0) return 999;
  return 10 * std::log10(255.0 * 255.0 * double(n) / se);
}
