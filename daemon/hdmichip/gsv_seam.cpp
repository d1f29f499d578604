/*
 * Keeps one atomic pointer to the driver in use; storing null restores the real driver, so readers
 * never get null.
 */
#include <atomic>

#include "gsv.h"

namespace {
const HdmiChipDriver kRealDriver{Gsv_Init, Gsv_PollStep};
std::atomic<const HdmiChipDriver*> g_driver{&kRealDriver};
}  // namespace

const HdmiChipDriver* HdmiChip_Driver(void) { return g_driver.load(std::memory_order_acquire); }

void HdmiChip_SetDriver(const HdmiChipDriver* driver) {
  g_driver.store(driver ? driver : &kRealDriver, std::memory_order_release);
}
