// The class-wide state of both workers as a freshly loaded library has it,
// restored between tests that share one process.
#pragma once
#include <mutex>

// The state a freshly loaded library has.
template <class W>
void resetClassState() {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  W::queueHexCmd.clear();
  W::bRetFlag = true;
  W::iSN = 1;
  W::iTimeoutCount = 0;
  W::iWatchdogSleepCnt = 0;
  W::deviceType = 0x410100;
  std::lock_guard<std::mutex> receiveLock(W::receiveHexCmdlock);
  W::receivequeueHexCmd.clear();
}
