// Entry points of the recording, streaming and device-output modules that
// the video modules call. Each has a do-nothing weak stand-in in outputs.cpp
// until its module lands.
#pragma once
#include <cstdint>

// Stores the programme's output-format code for the USB video gadget.
void uvc_setframe(uint32_t code);
