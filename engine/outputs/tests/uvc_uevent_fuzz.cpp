// Kernel uevent messages of any bytes and length into the monitor's parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "uvc_gadget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UvcUevent ev;
  const int r = uvc_uevent_parse(reinterpret_cast<const char*>(data), size, &ev);
  if ((size < 32 || size > 512) != (r < 0)) abort();
  if (!ev.considered && (ev.add || ev.video_id >= 0)) abort();
  return 0;
}
