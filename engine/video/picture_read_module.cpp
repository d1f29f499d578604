#include "picture_read_module.h"

#include <opencv2/imgcodecs.hpp>

extern "C" void castkit_imdecode_bgr(const uint8_t* bytes, size_t size, cv::Mat* out) {
  out->release();
  if (!bytes || size == 0 || size > size_t(INT32_MAX)) return;
  try {
    // The bytes are only read: the matrix wraps them without a copy.
    const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<uint8_t*>(bytes));
    *out = cv::imdecode(encoded, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    fprintf(stderr, "picture reader: %s\n", e.what());
    out->release();
  }
}
