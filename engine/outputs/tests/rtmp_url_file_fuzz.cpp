// Any bytes as the URL file "/usr/bin/rtmp.ini", merged into a table the
// first byte lays out (per slot: empty, an old URL, an entry too short to be
// a URL, or what the last input left): the change check and the merge read it
// by their line rules, no URL ends in two slots (one stream each), the table
// keeps its count of the slots in use, and librtmp's parse of every slot (the
// check before a connect) takes whatever text a slot holds.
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

// The table before the merge, two bits a slot of the layout byte.
void layTable(uint8_t layout) {
  std::string urls[4];
  for (int slot = 0; slot < 4; ++slot) {
    switch ((layout >> (2 * slot)) & 3) {
      case 0: break;
      case 1: urls[slot] = "rtmp://old/" + std::to_string(slot); break;
      case 2: urls[slot] = "ab"; break;
      default: urls[slot] = rtmp_pusher_url_slot(slot);
    }
  }
  rtmp_pusher_all_url_config_change(urls[0].c_str(), urls[1].c_str(), urls[2].c_str(), urls[3].c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0) {
    layTable(data[0]);
    ++data;
    --size;
  }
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
    for (int before = 0; before < slot; ++before) {
      if (url.size() > 2 && rtmp_pusher_url_slot(before) == url) abort();  // one URL in two slots
    }
    rtmp_url_is_usable(url.c_str());
  }
  if (count != in_use || rtmp_pusher_url_count() != in_use) abort();
  return 0;
}
