/*
 * Adds dropped bytes to a shared atomic count and prints the total when a line is due. Both entry
 * points take the same path.
 */
#include "drop_report.h"

#include "systick.h"

namespace {

constexpr uint32_t kLineIntervalMs = 1000;

// Claims the line by moving its time forward, so two threads never print the
// same count.
bool claimLine(DropReport* report) {
  const uint32_t now = GetSysTick();
  uint32_t last = report->lastLine.load(std::memory_order_relaxed);
  // Until something was printed, lastLine is no real time, so the first report skips the wait.
  if (report->printedOnce.load(std::memory_order_acquire) && !isSysTickTimeout(last, kLineIntervalMs)) return false;
  if (!report->lastLine.compare_exchange_strong(last, now, std::memory_order_acq_rel)) return false;
  report->printedOnce.store(true, std::memory_order_release);
  return true;
}

void printDue(DropReport* report) {
  if (report->pending.load(std::memory_order_relaxed) == 0 || !claimLine(report)) return;
  // Reading and clearing in one step loses no bytes added meanwhile; they wait for the next line.
  const uint32_t count = report->pending.exchange(0, std::memory_order_acq_rel);
  if (count) report->print(count);
}

}  // namespace

void DropReport_Add(DropReport* report, uint32_t count) {
  if (count == 0) return;
  report->pending.fetch_add(count, std::memory_order_acq_rel);
  printDue(report);
}

void DropReport_Flush(DropReport* report) { printDue(report); }
