// LZMAT blocks, as the FPGA image records of the firmware update carry them.
//
// The input is a stream of 4-bit steps, the low half of each byte first; a
// field of 8, 12, 16 or 20 bits starts on either half of a byte and is read
// little-endian from there. The first byte is copied; then each 8-bit tag
// says, from its top bit down, whether the next item is a literal byte (0) or
// a match (1): a distance field, a length, then a copy from that far back.
// The longest length (65808) marks a run of bytes stored as they are instead.
//
// Every read and copy stays inside the input and the output: an input that
// ends inside an item or names bytes outside either buffer gives a status,
// never a read past its end.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int {
  kLzmatOk = 0,
  kLzmatDistanceCut = 257,       // the input ends inside a distance field
  kLzmatLengthCut = 258,         // ... inside the 4- or 8-bit part of a length
  kLzmatLongLengthCut = 259,     // ... inside the 16-bit part of a length
  kLzmatDistanceTooFar = 260,    // a match reaches before the first output byte
  kLzmatStoredRunTooLong = 272,  // a stored run passes the output limit or the input's end
  kLzmatMatchTooLong = 273,      // a match, or any item, passes the output limit
};

// Decodes one block of in_length bytes into at most out_limit bytes of out.
// Returns a status; *out_length holds the bytes output (also on a failure:
// those written before it).
int Lzmat_DecodeBlock(const uint8_t* in, size_t in_length, uint8_t* out, size_t out_limit, size_t* out_length);
