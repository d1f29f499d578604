// Format-file bytes and df size fields come from outside the engine: any
// input must parse without reading past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "format_code.h"
#include "output_format.h"
#include "udisk_ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int code = format_code_parse(data, size, 10);
  int width, height;
  float fps;
  output_format_from_code(code, &width, &height, &fps);
  const std::string field(reinterpret_cast<const char*>(data), size);
  udisk_ctrl_size_to_kb(field.c_str());
  return 0;
}
