/*
 * Searches the lines of /proc/self/maps for the name, stopping at the first match.
 */
#include "mapped_libraries.h"

#include <fstream>

bool library_mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}
