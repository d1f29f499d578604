// Any bytes as the URL file "/usr/bin/rtmp.ini": the change check and the
// merge read it by their line rules, the table keeps its count of the slots
// in use, and librtmp's parse of every slot (the check before a connect)
// takes whatever text a slot holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rtmp_packetiser.h"
#include "rtmp_pusher.h"

namespace {

char g_root[] = "/dev/shm/kv-urlfuzz-XXXXXX";

const char* deviceRoot() {
  static const bool made = [] {
    if (!mkdtemp(g_root)) abort();
    std::filesystem::create_directories(std::string(g_root) + "/usr/bin");
    setenv("DEVICE_ROOT", g_root, 1);
    atexit([] { std::filesystem::remove_all(g_root); });
    return true;
  }();
  return made ? g_root : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen((std::string(deviceRoot()) + "/usr/bin/rtmp.ini").c_str(), "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  rtmp_url_change_from_u_file();
  const int count = rtmp_url_merge_from_file();
  int in_use = 0;
  for (int slot = 0; slot < 4; ++slot) {
    const std::string url = rtmp_pusher_url_slot(slot);
    if (url.size() > 1023) abort();
    in_use += !url.empty();
    rtmp_url_is_usable(url.c_str());
  }
  if (count != in_use) abort();
  return 0;
}
