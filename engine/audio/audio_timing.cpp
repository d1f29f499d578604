/*
 * Keeps one shared record of waits and sleeps in slices, checking the run flag before each: 25 ms
 * is 10, 10, 5.
 */
#include "audio_timing.h"

#include "systick.h"

AudioTiming& audio_timing(void) {
  static AudioTiming timing;
  return timing;
}

bool audio_sleep_while(const std::atomic<bool>& run, uint32_t ms) {
  constexpr uint32_t kSlice = 10;
  while (ms > 0) {
    if (!run.load()) return false;
    const uint32_t step = ms < kSlice ? ms : kSlice;
    systick_delayMs(step);
    ms -= step;
  }
  return run.load();
}
