#include "picture_read.h"

#include <mutex>

#include "engine_module.h"
#include "picture_read_module.h"
#include "regular_file.h"

cv::Mat picture_read_bgr(const char* path) {
  static PictureReadFn read = nullptr;
  static std::once_flag opened;
  std::call_once(opened, [] {
    read =
        reinterpret_cast<PictureReadFn>(engine_module_symbol(kPictureReadModule, kPictureReadSymbol, "picture reader"));
  });
  cv::Mat picture;
  // A FIFO or a device node under a picture's name would hold or feed the reader.
  if (read && path && !is_special_file(path)) read(path, &picture);
  return picture;
}
