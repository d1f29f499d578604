// The daemon's format files ("out_format.sav", "pvw_format.sav") hold a
// format index as decimal text padded with zero bytes (3 bytes: "10\0",
// "124"). One parser for every reader of them.
#pragma once
#include <cstddef>

// The decimal number the bytes start with, every digit of it; fallback when
// they do not start with a digit.
int format_code_parse(const unsigned char* bytes, size_t length, int fallback);
// Reads the start of a format file (a device path, opened read-only); the
// fallback when it is missing, unreadable or holds no number.
int format_code_read_file(const char* device_path, int fallback);
