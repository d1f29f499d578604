// The driver's only view of the board: a table of seven platform callbacks
// (slot 1 register read, slot 2 register write, slot 5 a millisecond count,
// the rest unused here), the register field operations over them, the static
// pool the port records come from, the log writer and small byte helpers.
// Everything runs on the thread that drives the chips.
#pragma once
#include <cstdint>

// Register callbacks: 0 on success, negative on failure (a failed read leaves
// zeros in the destination).
using AvHalRead = int (*)(uint32_t address, uint8_t reg, uint8_t* data, uint16_t length);
using AvHalWrite = int (*)(uint32_t address, uint8_t reg, const uint8_t* data, uint16_t length);
using AvHalMs = uint32_t (*)(void);
using AvHalAux = int (*)(uint32_t arg);

struct AvHal {
  AvHalRead read;    // slot 1
  AvHalWrite write;  // slot 2
  AvHalAux slot3;
  AvHalAux slot4;
  AvHalMs ms;  // slot 5
  AvHalAux slot6;
  AvHalAux slot7;
};

int AvCoreInit(AvHalRead read, AvHalWrite write, AvHalAux slot3, AvHalAux slot4, AvHalMs ms, AvHalAux slot6,
               AvHalAux slot7);
void AvHalReset(void);
const AvHal& AvHalTable(void);

// Field operations. Each returns the callback's result (-1 when the slot is
// empty). A masked write reads the register first and writes nothing when
// that read fails, so bits outside the mask are never replaced by zeros.
int AvHalReadBytes(uint32_t address, uint8_t reg, uint16_t length, uint8_t* dst);
int AvHalWriteBytes(uint32_t address, uint8_t reg, uint16_t length, const uint8_t* src);
int AvHalReadField(uint32_t address, uint8_t reg, uint8_t mask, uint8_t shift, uint8_t* dst);
int AvHalWriteField(uint32_t address, uint8_t reg, uint8_t mask, uint8_t shift, uint8_t value);
// Fields over 2-4 consecutive registers; order 1 most significant byte first.
int AvHalReadMulti(uint32_t address, uint8_t reg, uint8_t firstMask, uint8_t lastMask, uint8_t shift, uint8_t order,
                   uint8_t count, uint32_t* dst);
int AvHalWriteMulti(uint32_t address, uint8_t reg, uint8_t firstMask, uint8_t lastMask, uint8_t shift, uint8_t order,
                    uint8_t count, uint32_t value);

uint32_t AvHalElapsedMs(uint32_t start);  // 0 while slot 5 is empty
struct AvUptime {
  uint32_t days, hours, minutes, seconds;
};
void AvHalUptime(AvUptime* out);

// Static pool: blocks are never freed one by one; the first allocation after
// AvHalReset (or load) starts from an empty pool.
constexpr uint32_t kAvPoolBytes = 4788;
int AvCorePoolAlloc(uint32_t size, void** dst);  // 0, or -3 with "ERROR: global static buffer exhausted."
uint32_t AvCorePoolUsed(void);
constexpr uint32_t AvPoolRound(uint32_t size) { return (size + 3u) & ~3u; }

// Output: one log line (at most 127 characters) ending in "\r\n", and raw
// text for the board glue's own messages. Both go to the printer, stdout
// unless a test installs another.
void AvCoreLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AvCorePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
using AvPrinter = void (*)(const char* text);
void AvCoreSetPrinter(AvPrinter printer);  // nullptr: stdout

// Byte helpers.
int AvLibCopy(void* dst, const void* src, uint32_t n);  // 1, or 0 for a missing pointer
int AvLibFill(void* dst, uint8_t value, uint32_t n);    // 1, or 0 for a missing pointer
uint16_t AvLibCompare(const void* a, const void* b, uint32_t n);
uint16_t AvLibFindByte(const uint8_t* table, uint8_t a, uint8_t b, uint16_t stride);
void AvLibChecksum(uint8_t* buffer, uint32_t length, uint32_t position);
char AvLibCharClass(char c);
uint32_t AvLibHexParse(const char* text, uint32_t n);
uint16_t AvLibStrCompare(const char* a, const char* b);
