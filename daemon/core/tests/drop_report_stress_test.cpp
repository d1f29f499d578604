// Drop counts from two receive threads while the main loop flushes: every
// dropped byte is reported exactly once, whoever prints the line.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "drop_report.h"
#include "systick.h"

namespace {

std::atomic<uint64_t> g_reported{0};
std::atomic<int> g_lines{0};
void count(uint32_t n) {
  g_reported += n;
  ++g_lines;
}

TEST(DropReportStress, TwoProducersAndAFlusherLoseAndDoubleNothing) {
  DropReport report{count};
  constexpr int kAdds = 200000;
  std::atomic<bool> done{false};
  std::thread flusher([&] {
    while (!done) DropReport_Flush(&report);
  });
  auto producer = [&] {
    for (int i = 0; i < kAdds; ++i) DropReport_Add(&report, uint32_t(1 + i % 3));
  };
  std::thread a(producer), b(producer);
  a.join();
  b.join();
  done = true;
  flusher.join();
  // What is still counted goes out once its second is over.
  for (int i = 0; i < 150 && report.pending.load() != 0; ++i) {
    systick_delayMs(10);
    DropReport_Flush(&report);
  }
  uint64_t expected = 0;
  for (int i = 0; i < kAdds; ++i) expected += 2 * uint64_t(1 + i % 3);
  EXPECT_EQ(g_reported.load(), expected);
  EXPECT_LE(g_lines.load(), 10);  // about one a second, not one per call
}

}  // namespace
