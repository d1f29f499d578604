// A rectangle in a picture: x, y, width, height in pixels from the top-left
// corner.
#pragma once

struct _image_rect {
  int x;
  int y;
  int width;
  int height;
};
