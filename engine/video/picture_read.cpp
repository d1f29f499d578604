#include "picture_read.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "picture_read_module.h"

namespace {

PictureReadFn g_read = nullptr;
std::once_flag g_opened;

// The module sits in the folder of the object holding this code (the engine
// library, or a test program that compiles it in).
void openModule() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&picture_read_bgr), &self) || !self.dli_fname) {
    fprintf(stderr, "picture reader: cannot locate the engine library\n");
    return;
  }
  const std::string object = self.dli_fname;
  const size_t slash = object.rfind('/');
  const std::string path =
      (slash == std::string::npos ? std::string(".") : object.substr(0, slash)) + "/" + kPictureReadModule;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept open for the life of the process
  if (!module) {
    fprintf(stderr, "picture reader: %s\n", dlerror());
    return;
  }
  g_read = reinterpret_cast<PictureReadFn>(dlsym(module, kPictureReadSymbol));
  if (!g_read) fprintf(stderr, "picture reader: %s\n", dlerror());
}

}  // namespace

cv::Mat picture_read_bgr(const char* path) {
  std::call_once(g_opened, openModule);
  cv::Mat picture;
  if (g_read && path) g_read(path, &picture);
  return picture;
}
