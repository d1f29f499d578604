// A test encoder for LZMAT blocks, written from the format's description
// (no LZMAT coder is packaged): a block is the first byte, then tags of eight
// items, each a literal, a match (distance and length) or a stored run. The
// token form lets a test choose every form exactly; the greedy encoder makes
// realistic blocks from data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct LzmatToken {
  enum Kind { Literal, Match, Stored } kind;
  uint8_t byte = 0;                   // Literal
  uint32_t distance = 0, length = 0;  // Match
  std::vector<uint8_t> stored;        // Stored: a multiple of 8 bytes, at least 32
  uint32_t storedTop = 0;             // Stored: the top six bits of its distance field

  static LzmatToken literal(uint8_t b) { return {Literal, b, 0, 0, {}, 0}; }
  static LzmatToken match(uint32_t distance, uint32_t length) { return {Match, 0, distance, length, {}, 0}; }
  static LzmatToken run(std::vector<uint8_t> bytes, uint32_t top = 0) {
    return {Stored, 0, 0, 0, std::move(bytes), top};
  }
};

// Encodes the tokens after the first byte. A token the format cannot carry
// (a distance or length out of range, a stored run whose size the tag bits
// left cannot express) aborts the test program: the script is wrong.
std::vector<uint8_t> LzmatEncodeTokens(uint8_t first, const std::vector<LzmatToken>& tokens);
// What the tokens stand for, expanded directly (the reference for the decoder).
std::vector<uint8_t> LzmatExpandTokens(uint8_t first, const std::vector<LzmatToken>& tokens);
// Greedy encoder: the longest earlier match of 3 bytes or more, else a
// literal; stored runs for stretches of 32 bytes or more without a match when
// a tag begins (with_runs).
std::vector<uint8_t> LzmatEncode(const uint8_t* data, size_t length, bool with_runs = true);
// A record stream of blocks of at most 1024 bytes each: a block that does not
// shrink below 1024 bytes goes as a stored record (L = 1024, padded with
// zeros when the data ends inside it).
std::vector<uint8_t> LzmatEncodeRecords(const uint8_t* data, size_t length);
