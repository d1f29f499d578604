// Two media starts through the engine's export from two threads, as the
// operator's worker threads may call it: the second 20 to 30 ms after the
// first (by round), no stop between them. What each returned.
#pragma once
#include <chrono>
#include <thread>
#include <utility>

#include "castkit_api.h"

inline std::pair<int, int> startTwoMediaFilesAtOnce(char* first, char* second, int round) {
  int taken_first = 0, taken_second = 0;
  std::thread a([&] { taken_first = castkit_start_play_media_file(first); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20 + 5 * (round % 3)));
  std::thread b([&] { taken_second = castkit_start_play_media_file(second); });
  a.join();
  b.join();
  return {taken_first, taken_second};
}
