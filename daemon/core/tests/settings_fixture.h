// A fresh device root with the settings folder, zeroed records and default
// neighbours for each test.
#pragma once
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "device_root.h"
#include "file.h"
#include "settings.h"
#include "settings_neighbours.h"

inline std::string sd(const std::string& name) { return "/usr/sddata/" + name; }

template <typename T>
std::string bytesOf(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Byte-for-byte equality of two records, reporting the first differing offset.
inline ::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  size_t i = 0;
  while (a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "first difference at byte " << i << ": " << int(uint8_t(a[i])) << " and "
                                       << int(uint8_t(b[i]));
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    neighbours() = Neighbours{};
    Settings_ResetForTests();
    SdData_MakeDir();
  }
  // Runs the start-up load with its printed lines captured.
  std::string init() {
    testing::internal::CaptureStdout();
    Settings_Init();
    return testing::internal::GetCapturedStdout();
  }
  TempDeviceRoot root;
};

// Counts the opens of files in one folder, as the kernel reports them.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Close events keep consecutive opens of one file from being coalesced.
    inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE);
  }
  ~OpenCounter() { close(fd_); }
  int opens(const std::string& name) {
    alignas(inotify_event) char buf[8192];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        if (ev->len && (ev->mask & IN_OPEN)) ++counts_[ev->name];
        p += sizeof(inotify_event) + ev->len;
      }
    }
    return counts_[name];
  }

 private:
  int fd_;
  std::map<std::string, int> counts_;
};
