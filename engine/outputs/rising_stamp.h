// The time stamps of one track as players and muxers need them: strictly
// rising. Units that arrive within one millisecond (a burst after a stall,
// an audio thread catching up) or a clock put back on its count would share
// or reverse a stamp; such a stamp becomes the last one plus one.
#pragma once
#include <cstdint>

class RisingStamp {
 public:
  uint64_t next(uint64_t stamp) {
    if (have_ && stamp <= last_) stamp = last_ + 1;
    have_ = true;
    last_ = stamp;
    return stamp;
  }
  void reset() { have_ = false; }

 private:
  bool have_ = false;
  uint64_t last_ = 0;
};
