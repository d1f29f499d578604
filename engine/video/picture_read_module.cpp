#include "picture_read_module.h"

#include <opencv2/imgcodecs.hpp>

extern "C" void castkit_imread_bgr(const char* path, cv::Mat* out) {
  try {
    *out = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    fprintf(stderr, "picture reader: %s: %s\n", path, e.what());
    out->release();
  }
}
