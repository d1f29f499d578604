// The configuration text every NDI sender and receiver is created with.
#pragma once
#include <string>

const char* ndi_builtin_config_json(void);
// The receive path's configuration: the content of "/usr/bin/ndi_config" (at
// most 4095 bytes) when the file exists, else the built-in text.
std::string ndi_rx_config_json(void);
