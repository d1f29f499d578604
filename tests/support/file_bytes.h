// The whole of a file in one read: a byte-wise stream iterator costs seconds
// a megabyte in the sanitizer build, and the tests read raw pictures of
// several megabytes. Empty when the file cannot be read.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
  std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) bytes.clear();
  return bytes;
}
