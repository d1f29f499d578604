// The record stream of a compressed FPGA image: records of a 16-bit
// little-endian length L and L bytes. L = 1024 carries 1024 bytes as they
// are; 1 <= L < 1024 one LZMAT block that decodes to at most 1024 bytes; 0 and
// anything above 1024 are errors. A record may be split anywhere between two
// feeds: its bytes are held until it is whole.
#pragma once
#include <cstdint>

constexpr int kLzmatRecordMax = 1024;  // a record's data bytes, and a block's decoded bytes

// Where decoded bytes go (at most 1024 a call).
typedef void (*LzmatOutput)(void* context, const uint8_t* data, int length);

struct LzmatRecordDecoder {
  LzmatOutput output;
  void* context;
  int held;  // bytes of the partial record (length bytes included)
  uint8_t record[2 + kLzmatRecordMax];
  uint8_t decoded[kLzmatRecordMax];
};

// Results of a feed.
enum : int {
  kLzmatRecordsDone = 0,           // every record of the feed was whole and written
  kLzmatRecordsHeldNew = 1,        // a record begun in this feed is held
  kLzmatRecordsHeldMore = 2,       // a held record is still not whole
  kLzmatRecordsHeldLength = 4,     // one byte of a length is held
  kLzmatRecordsBadLength = -3,     // L = 0 or above 1024 ("buf[0-1]: ...")
  kLzmatRecordsBadBlock = -4,      // a block that did not decode ("LZMAT: decode error ...")
  kLzmatRecordsBadHeldBlock = -5,  // the same for a record held across feeds
};

void LzmatRecords_Init(LzmatRecordDecoder* decoder, LzmatOutput output, void* context);
void LzmatRecords_Reset(LzmatRecordDecoder* decoder);  // drops a held partial record
// Feeds length bytes; records that complete are decoded and passed on in
// order. On an error the partial record is dropped and the rest of the feed
// is not read: the stream has lost its place.
int LzmatRecords_Feed(LzmatRecordDecoder* decoder, const uint8_t* data, int length);
