// The overlay's GPU read-back on the device: binds an exported EGL image to a
// texture and reads its 1280 x 720 pixels as R, G, B, A. Runs in rx_thread,
// where the overlay's EGL context is current.
#pragma once
#include <cstdint>

void overlay_read_egl_image(void* egl_image, uint8_t* rgba);
