// The library's exported class; it holds nothing.
#pragma once

class ostra {
 public:
  ostra();
};
