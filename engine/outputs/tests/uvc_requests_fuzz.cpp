// Setup packets and data stages in any order against one node's request
// state: answers stay inside their buffer, records stay consistent.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "uvc_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UvcNodeState st;
  uvc_node_state_init(&st, int(size % 3) - 1);
  while (size >= 1) {
    const uint8_t kind = data[0];
    ++data;
    --size;
    if (kind & 1) {
      if (size < 8) break;
      usb_ctrlrequest req;
      memcpy(&req, data, 8);
      data += 8;
      size -= 8;
      uvc_request_data answer;
      memset(&answer, 0, sizeof answer);
      answer.length = -EL2HLT;
      uvc_events_process_setup(&st, &req, &answer);
      if (answer.length > UVC_ANSWER_MAX) abort();
    } else {
      uvc_request_data d;
      memset(&d, 0, sizeof d);
      const size_t n = size < 64 ? size : 64;
      d.length = int32_t(kind >> 1) - 4;  // also negative and too long
      memcpy(d.data, data, n < sizeof d.data ? n : sizeof d.data);
      data += n;
      size -= n;
      UvcCommit commit{};
      uvc_events_process_data(&st, &d, kind & 2, &commit);
      if (st.probe.bFormatIndex < 1 || st.probe.bFormatIndex > UVC_FORMAT_COUNT) abort();
      if (commit.requested && (commit.width != 1920 || commit.height != 1080)) abort();
    }
  }
  return 0;
}
