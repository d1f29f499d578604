// The panel-input block and the time of the last panel event.
#include <atomic>

#include "power.h"
#include "systick.h"

namespace {

constexpr uint32_t kQuietMs = 2000;

// The one value the services share with another thread: the receive thread
// of serial port 0 reads it for every read it makes.
std::atomic<uint8_t> g_blocked{0};
bool g_marked = false;  // a panel event has happened
uint32_t g_lastEvent = 0;

}  // namespace

void SetPanelInputBlocked(uint8_t flag) { g_blocked.store(flag, std::memory_order_relaxed); }
uint8_t GetPanelInputBlocked(void) { return g_blocked.load(std::memory_order_relaxed); }

void PanelKey_MarkTime(void) {
  g_lastEvent = GetSysTick();
  g_marked = true;
}

int PanelKey_IsQuiet(void) {
  if (g_marked && !isSysTickTimeout(g_lastEvent, kQuietMs)) return 1;
  SetPanelInputBlocked(0);
  return 0;
}

void PanelKey_ResetForTests(void) {
  g_blocked.store(0);
  g_marked = false;
  g_lastEvent = 0;
}
