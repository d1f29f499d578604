#include "picture_read.h"

#include <mutex>
#include <vector>

#include "engine_module.h"
#include "picture_read_module.h"

cv::Mat picture_read_bgr(const char* path, const PictureBound& bound) {
  static PictureDecodeFn decode = nullptr;
  static std::once_flag opened;
  std::call_once(opened, [] {
    decode = reinterpret_cast<PictureDecodeFn>(
        engine_module_symbol(kPictureReadModule, kPictureReadSymbol, "picture reader"));
  });
  cv::Mat picture;
  // Decoded from the bytes read: OpenCV never opens the name a second time,
  // which may name a FIFO by then.
  std::vector<uint8_t> bytes;
  if (decode && picture_file_read(path, bound, &bytes)) decode(bytes.data(), bytes.size(), &picture);
  return picture;
}
