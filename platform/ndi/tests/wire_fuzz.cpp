// The media connection's stream parser and message decoders on any bytes.
#include <cstddef>
#include <cstdint>

#include "wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ndi_rt;
  MessageAssembler in;
  in.append(data, size, [](MessageAssembler::Message&& m) {
    const uint8_t* b = m.body->data();
    const size_t n = m.body->size();
    HelloMsg h;
    SourceInfoMsg s;
    PtzMsg p;
    MediaMsg media;
    decodeHello(b, n, &h);
    decodeSourceInfo(b, n, &s);
    decodePtz(b, n, &p);
    if (decodeMedia(m.type, b, n, &media)) {
      // What a reader touches: every byte of data and extra.
      volatile uint8_t sum = 0;
      for (uint32_t i = 0; i < media.data_size; ++i) sum = uint8_t(sum + media.data[i]);
      for (uint32_t i = 0; i < media.extra_size; ++i) sum = uint8_t(sum + media.extra[i]);
    }
  });
  // The bodies alone, as each decoder would see them.
  HelloMsg h;
  SourceInfoMsg s;
  PtzMsg p;
  MediaMsg media;
  decodeHello(data, size, &h);
  decodeSourceInfo(data, size, &s);
  decodePtz(data, size, &p);
  decodeMedia(MsgType::kVideo, data, size, &media);
  decodeMedia(MsgType::kAudio, data, size, &media);
  return 0;
}
