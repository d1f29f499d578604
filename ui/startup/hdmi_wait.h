// The wait for the processor's HDMI output before any window is shown.
#pragma once
#include <functional>

using SecondSleeper = std::function<void(unsigned seconds)>;

// Sleeps; a signal that interrupts the sleep does not shorten it.
void sleepSeconds(unsigned seconds);

// Polls `isConnected` until it is true, at most sdkInitTime + 11 times with a
// one-second sleep after each failed poll; a time of -11 or less polls not at
// all. Returns the number of polls made.
int waitForHdmiOutput(int sdkInitTime, const std::function<bool()>& isConnected, const SecondSleeper& sleep);
