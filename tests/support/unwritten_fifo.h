// A FIFO that nobody writes, as a USB disk with a Linux file system can hold
// one under a media file's name: a plain open of it for reading waits for a
// writer. From `release_after` on, a writer comes and goes every 100 ms, so
// code that wrongly opens it is let go (and the test fails on its times or
// results) instead of hanging; releases() counts the readers found.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class UnwrittenFifo {
 public:
  explicit UnwrittenFifo(std::string path, std::chrono::milliseconds release_after = std::chrono::seconds(3));
  ~UnwrittenFifo();  // stops the writer and removes the FIFO
  UnwrittenFifo(const UnwrittenFifo&) = delete;
  UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

  const std::string& path() const { return path_; }
  bool made() const { return made_; }
  int releases() const { return releases_.load(); }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<int> releases_{0};
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread writer_;
};
