/*
 * Each call opens what it needs for itself, a grab its own X connection and a touch an xdotool
 * command, so no state is kept between calls.
 */
#include "screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "command.h"

std::vector<uint8_t> grabScreen(const std::string& display, int width, int height) {
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return {};
  std::vector<uint8_t> rgb;
  // The area must lie within the root window, or the server answers with a BadMatch error instead
  // of an image.
  XImage* image = XGetImage(connection, DefaultRootWindow(connection), 0, 0, unsigned(width), unsigned(height),
                            AllPlanes, ZPixmap);
  if (image && image->bits_per_pixel == 32) {
    rgb.resize(size_t(width) * size_t(height) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Each mask's trailing zeros give its shift: with red_mask 0xff0000, pixel 0x123456 gives
        // 0x120000 >> 16 = 0x12.
        const unsigned long pixel = XGetPixel(image, x, y);
        *out++ = uint8_t((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
        *out++ = uint8_t((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
        *out++ = uint8_t((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
      }
  }
  if (image) XDestroyImage(image);
  XCloseDisplay(connection);
  return rgb;
}

void touchScreen(const std::string& display, int x, int y) {
  run_command("DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}
