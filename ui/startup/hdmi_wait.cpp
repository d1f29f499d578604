/*
 * Polls a caller-supplied check about once a second through an injected sleeper until it succeeds
 * or the count runs out.
 */
#include "hdmi_wait.h"

#include <cerrno>
#include <ctime>

void sleepSeconds(unsigned seconds) {
  timespec left{static_cast<time_t>(seconds), 0};
  // nanosleep writes the unslept remainder back into left, so each retry sleeps only that.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int waitForHdmiOutput(int sdkInitTime, const std::function<bool()>& isConnected, const SecondSleeper& sleep) {
  long long n = static_cast<long long>(sdkInitTime) + 10;  // a stored INT_MAX must not overflow
  int polls = 0;
  while (n >= 0) {
    ++polls;
    if (isConnected()) break;
    --n;
    sleep(1);
  }
  return polls;
}
