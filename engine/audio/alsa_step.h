// One step of setting up a PCM: a failing ALSA call prints which step failed
// and makes the set-up function return false.
#pragma once
#include <cstdio>

#define ALSA_STEP(call, what)      \
  do {                             \
    if ((call) < 0) {              \
      printf(" Error %s\n", what); \
      return false;                \
    }                              \
  } while (0)
