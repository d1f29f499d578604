#include "engine_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "engine_start.h"

void* engine_module_symbol(const char* module, const char* symbol, const char* who) {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&engine_module_symbol), &self) || !self.dli_fname) {
    fprintf(stderr, "%s: cannot locate the engine library\n", who);
    return nullptr;
  }
  const std::string object = self.dli_fname;
  const size_t slash = object.rfind('/');
  const std::string path = (slash == std::string::npos ? std::string(".") : object.substr(0, slash)) + "/" + module;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    fprintf(stderr, "%s: %s\n", who, dlerror());
    return nullptr;
  }
  // The module's file-level objects go at exit before the engine's stop
  // registered so far would run: it is registered again, to run first.
  engine_register_stop_at_exit();
  void* address = dlsym(handle, symbol);
  if (!address) fprintf(stderr, "%s: %s\n", who, dlerror());
  return address;
}
