/*
 * Supplies NDI configuration text, either a fixed literal or the content of a file on the device,
 * with the literal used only when that file cannot be opened.
 */
#include "ndi_config.h"

#include <cstdio>

#include "devroot.h"

const char* ndi_builtin_config_json(void) {
  // Machine name, source metadata, groups and the transports used to send and
  // receive.
  return R"({
  "machine": "KOVA",
  "source_metadata": "<kova_source product=\"switcher\"/>",
  "groups": {"send": "public", "receive": "public"},
  "transports": {
    "rudp": {"send": true, "receive": true},
    "multicast": {"send": false, "receive": false},
    "tcp": {"send": true, "receive": true},
    "unicast": {"send": true, "receive": true}
  }
})";
}

std::string ndi_rx_config_json(void) {
  FILE* f = fopen(device_path("/usr/bin/ndi_config").c_str(), "rb");
  if (!f) return ndi_builtin_config_json();
  char buf[4096];
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  // The explicit length makes a terminator unnecessary; an empty file gives an empty string.
  return std::string(buf, n);
}
