// Bytes that receive threads drop because a ring is full. A peer that sends
// faster than the main loop reads must not fill the log's disk: drops are
// counted and reported in one line with the count, at most once a second.
#pragma once
#include <atomic>
#include <cstdint>

struct DropReport {
  void (*print)(uint32_t count);  // prints the line with the count of bytes dropped
  std::atomic<uint32_t> pending{0};
  std::atomic<uint32_t> lastLine{0};
  std::atomic<bool> printedOnce{false};
};

// Counts dropped bytes (any thread) and prints when a line is due.
void DropReport_Add(DropReport* report, uint32_t count);
// Prints what is still counted once a second has passed since the last line,
// so the end of a burst is reported too (main loop).
void DropReport_Flush(DropReport* report);
