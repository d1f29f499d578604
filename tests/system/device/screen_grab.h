// panelui's screen read from its X display by the test itself: a grab is a
// few milliseconds, where an ffmpeg process a grab took seconds and most of a
// core, taken from the device under test on a small machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The display's top-left width x height as RGB24 rows (the pointer is not
// drawn); empty when the display cannot be opened or read.
std::vector<uint8_t> grabScreen(const std::string& display, int width, int height);
// A touch (a click of the pointer) at x, y of the display, through xdotool.
void touchScreen(const std::string& display, int x, int y);
