// Test-side reader of FLV files: the header, every tag, and the AMF0 script
// data of "onMetaData". Written from the FLV layout, not from the writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FlvReadTag {
  uint8_t type = 0;
  uint32_t stamp = 0;  // with the extended byte
  uint64_t offset = 0;
  std::vector<uint8_t> data;
};

struct FlvRead {
  bool header_ok = false;
  uint8_t flags = 0;
  std::vector<FlvReadTag> tags;
  bool whole = false;  // the tags and their back-pointers end exactly at the end of the file
  uint64_t size = 0;
};

FlvRead read_flv(const std::string& path);

struct AmfValue {
  int type = -1;  // 0 number, 1 boolean, 2 string
  double number = 0;
  bool boolean = false;
  std::string text;
};

struct FlvMetadata {
  std::string name;    // "onMetaData"
  uint32_t count = 0;  // the ECMA array's count field
  std::vector<std::pair<std::string, AmfValue>> entries;
  uint64_t duration_offset = 0, filesize_offset = 0;  // within the tag data, of the doubles
  bool ended = false;                                 // the array closed with the empty key and 0x09
};

FlvMetadata parse_metadata(const FlvReadTag& script);
