/*
 * Cuts a byte stream that arrives in arbitrary pieces into length-prefixed records and passes
 * their contents, decoded where needed, to the output callback. A record that lies whole in one
 * feed is read straight from the caller's buffer; a cut-off tail is copied into record, with held
 * counting its bytes. The next feed completes that tail before it walks its own records.
 */
#include "lzmat_records.h"

#include <cstdio>
#include <cstring>

#include "lzmat.h"

namespace {

// Decodes (or passes on) one whole record of `length` data bytes.
int emit(LzmatRecordDecoder* d, const uint8_t* data, int length, bool was_held) {
  if (length == kLzmatRecordMax) {
    d->output(d->context, data, length);
    return kLzmatRecordsDone;
  }
  // The callback gets a pointer into decoded, which the next block overwrites.
  size_t out = 0;
  const int status = Lzmat_DecodeBlock(data, size_t(length), d->decoded, sizeof d->decoded, &out);
  if (status != kLzmatOk) {
    printf("LZMAT: decode error %d\n", status);
    return was_held ? kLzmatRecordsBadHeldBlock : kLzmatRecordsBadBlock;
  }
  d->output(d->context, d->decoded, int(out));
  return kLzmatRecordsDone;
}

bool lengthOk(uint8_t low, uint8_t high) {
  const int length = low | high << 8;
  if (length >= 1 && length <= kLzmatRecordMax) return true;
  printf("buf[0-1]: 0x%x, 0x%x\r\n", low, high);
  return false;
}

int fail(LzmatRecordDecoder* d, int result) {
  d->held = 0;
  return result;
}

}  // namespace

void LzmatRecords_Init(LzmatRecordDecoder* decoder, LzmatOutput output, void* context) {
  decoder->output = output;
  decoder->context = context;
  decoder->held = 0;
}

void LzmatRecords_Reset(LzmatRecordDecoder* decoder) { decoder->held = 0; }

int LzmatRecords_Feed(LzmatRecordDecoder* d, const uint8_t* data, int length) {
  int result = kLzmatRecordsDone;
  int i = 0;
  if (d->held > 0) {
    if (d->held == 1) {
      if (length == 0) return kLzmatRecordsHeldLength;
      d->record[d->held++] = data[i++];
      if (!lengthOk(d->record[0], d->record[1])) return fail(d, kLzmatRecordsBadLength);
    }
    // Both length bytes are present here and have passed lengthOk, so want is at most 1026, the
    // size of record. With length bytes 05 00, want is 7; if 3 bytes are held and 10 arrive, 4 are
    // taken and the loop below starts at i = 4.
    const int want = 2 + (d->record[0] | d->record[1] << 8);
    const int take = want - d->held < length - i ? want - d->held : length - i;
    std::memcpy(d->record + d->held, data + i, size_t(take));
    d->held += take;
    i += take;
    if (d->held < want) return kLzmatRecordsHeldMore;
    d->held = 0;
    result = emit(d, d->record + 2, want - 2, true);
    if (result != kLzmatRecordsDone) return fail(d, result);
  }
  while (i < length) {
    if (length - i == 1) {
      d->record[0] = data[i];
      d->held = 1;
      return kLzmatRecordsHeldLength;
    }
    if (!lengthOk(data[i], data[i + 1])) return fail(d, kLzmatRecordsBadLength);
    const int record = data[i] | data[i + 1] << 8;
    // The tail is shorter than 2 + record, so at most 1025 bytes are held.
    if (length - i - 2 < record) {
      std::memcpy(d->record, data + i, size_t(length - i));
      d->held = length - i;
      return kLzmatRecordsHeldNew;
    }
    result = emit(d, data + i + 2, record, false);
    if (result != kLzmatRecordsDone) return fail(d, result);
    i += 2 + record;
  }
  return result;
}
