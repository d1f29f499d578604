// controld: brings the board and the daemon's modules up, powers the device
// on and runs the main loop forever.
#include <cstdio>

#include "crash_handler.h"
#include "main_loop.h"
#include "power.h"

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  CrashHandler_Install();
  System_Init();
  Power_On();
  for (;;) MainLoop_Pass();
}
