/*
 * Carries register traffic to the platform callbacks held in g_hal, which AvCoreInit must fill
 * before an access can succeed. Masked and multi-byte fields are built on the two plain byte
 * transfers, so a partial write costs a read followed by a write. The unit also keeps a bump pool
 * that restarts as a whole, and the one printer that both text writers end in. The byte helpers at
 * the end touch none of this state.
 */
#include "av_hal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

AvHal g_hal{};

alignas(8) uint8_t g_pool[kAvPoolBytes];
uint32_t g_poolUsed = 0;
bool g_poolReset = true;  // the first allocation after load empties the pool

void stdoutPrinter(const char* text) { fputs(text, stdout); }
AvPrinter g_printer = stdoutPrinter;

constexpr const char* kDashes = "-------------------------------------------------------------------";

}  // namespace

int AvCoreInit(AvHalRead read, AvHalWrite write, AvHalAux slot3, AvHalAux slot4, AvHalMs ms, AvHalAux slot6,
               AvHalAux slot7) {
  g_hal = AvHal{read, write, slot3, slot4, ms, slot6, slot7};
  AvCoreLog(" ");
  AvCoreLog("%s", kDashes);
  AvCoreLog("    |> Audio/Video Software %s", "20220713");
  AvCoreLog("%s", kDashes);
  return 0;
}

// The pool is only marked here: its bytes stay as they are, and blocks handed out earlier get
// overwritten once allocation starts again.
void AvHalReset(void) {
  g_hal = AvHal{};
  g_poolReset = true;
}

const AvHal& AvHalTable(void) { return g_hal; }

int AvHalReadBytes(uint32_t address, uint8_t reg, uint16_t length, uint8_t* dst) {
  if (!g_hal.read) {
    // Zeros give callers defined data even when they ignore the -1.
    if (length) memset(dst, 0, length);
    return -1;
  }
  return g_hal.read(address, reg, dst, length);
}

int AvHalWriteBytes(uint32_t address, uint8_t reg, uint16_t length, const uint8_t* src) {
  if (!g_hal.write) return -1;
  return g_hal.write(address, reg, src, length);
}

// Register 0xA5 with mask 0x70 and shift 4 gives 0x20 >> 4 = 2.
int AvHalReadField(uint32_t address, uint8_t reg, uint8_t mask, uint8_t shift, uint8_t* dst) {
  uint8_t value = 0;
  const int r = AvHalReadBytes(address, reg, 1, &value);
  *dst = uint8_t((value & mask) >> shift);
  return r;
}

int AvHalWriteField(uint32_t address, uint8_t reg, uint8_t mask, uint8_t shift, uint8_t value) {
  // A full mask leaves no old bits to keep, so the read is skipped; shift is ignored on this path.
  if (mask == 0xFF) return AvHalWriteBytes(address, reg, 1, &value);
  uint8_t old = 0;
  const int r = AvHalReadBytes(address, reg, 1, &old);
  if (r < 0) return r;
  // Old 0xA5, mask 0x70, shift 4, value 3: 0x30 | 0x85 = 0xB5. Value bits that fall outside the
  // mask are dropped.
  const uint8_t v = uint8_t((mask & (value << shift)) | (old & ~mask));
  return AvHalWriteBytes(address, reg, 1, &v);
}

// The n bytes as one number, register 0 most significant (order 1) or least
// significant (order 0); the first-byte mask applies to the most significant
// byte and the last-byte mask to the least significant one.
int AvHalReadMulti(uint32_t address, uint8_t reg, uint8_t firstMask, uint8_t lastMask, uint8_t shift, uint8_t order,
                   uint8_t count, uint32_t* dst) {
  *dst = 0;
  if (count < 2 || count > 4) return -1;
  uint8_t b[4] = {};
  const int r = AvHalReadBytes(address, reg, count, b);
  uint64_t joined = 0;
  for (int i = 0; i < count; ++i) {
    const int reg_i = order == 1 ? i : count - 1 - i;  // most significant first
    uint8_t v = b[reg_i];
    if (i == 0) v &= firstMask;
    if (i == count - 1) v &= lastMask;
    // Order 1, bytes 0x12 0x34, masks 0x0F and 0xF0, shift 4: joined becomes 0x0230 and the result
    // 0x23.
    joined = (joined << 8) | v;
  }
  *dst = uint32_t(joined >> shift);
  return r;
}

// Mirrors AvHalReadMulti. Writing 0x56 over 0x12 0x34 with masks 0x0F and 0xF0, shift 4, places
// 0x0560 and stores 0x15 0x64. Bytes between the first and the last are replaced whole.
int AvHalWriteMulti(uint32_t address, uint8_t reg, uint8_t firstMask, uint8_t lastMask, uint8_t shift, uint8_t order,
                    uint8_t count, uint32_t value) {
  if (count < 2 || count > 4) return -1;
  uint8_t b[4] = {};
  const int r = AvHalReadBytes(address, reg, count, b);
  if (r < 0) return r;
  const uint64_t placed = uint64_t(value) << shift;
  for (int i = 0; i < count; ++i) {  // i: significance rank, 0 most significant
    const int reg_i = order == 1 ? i : count - 1 - i;
    const uint8_t v = uint8_t(placed >> (8 * (count - 1 - i)));
    uint8_t mask = 0xFF;
    if (i == 0) mask = firstMask;
    if (i == count - 1) mask = lastMask;
    b[reg_i] = uint8_t((v & mask) | (b[reg_i] & ~mask));
  }
  return AvHalWriteBytes(address, reg, count, b);
}

// Unsigned subtraction survives a wrap of the counter: start 0xFFFFFFF0 and now 0x10 give 32. With
// no clock a timeout based on this does not expire.
uint32_t AvHalElapsedMs(uint32_t start) { return g_hal.ms ? g_hal.ms() - start : 0; }

void AvHalUptime(AvUptime* out) {
  // 90061000 ms is 90061 s: 1 day, 1 hour, 1 minute, 1 second. The 32-bit count limits days to 49.
  uint32_t s = g_hal.ms ? g_hal.ms() / 1000u : 0;
  out->days = s / 86400u;
  s %= 86400u;
  out->hours = s / 3600u;
  s %= 3600u;
  out->minutes = s / 60u;
  out->seconds = s % 60u;
}

int AvCorePoolAlloc(uint32_t size, void** dst) {
  if (g_poolReset) {
    g_poolUsed = 0;
    g_poolReset = false;
  }
  // The 64-bit sum keeps a huge size from wrapping past the test. From an empty pool 4787 bytes
  // fit and 4788 do not; on failure *dst is left untouched.
  if (uint64_t(g_poolUsed) + size > kAvPoolBytes - 1) {
    AvCoreLog("ERROR: global static buffer exhausted.");
    return -3;
  }
  *dst = g_pool + g_poolUsed;
  // Rounding to 4 cannot pass the end, because kAvPoolBytes is itself a multiple of 4. Blocks are
  // not cleared, so after a restart they hold old data.
  g_poolUsed += AvPoolRound(size);
  return 0;
}

uint32_t AvCorePoolUsed(void) { return g_poolReset ? 0 : g_poolUsed; }

void AvCoreSetPrinter(AvPrinter printer) { g_printer = printer ? printer : stdoutPrinter; }

void AvCoreLog(const char* format, ...) {
  char line[128];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  // Two bytes more than line, so the line end still fits after a text cut at 127 characters.
  char out[sizeof line + 2];
  snprintf(out, sizeof out, "%s\r\n", line);
  g_printer(out);
}

void AvCorePrint(const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  g_printer(text);
}

int AvLibCopy(void* dst, const void* src, uint32_t n) {
  if (n == 0) return 1;
  if (!dst || !src) return 0;
  // memmove, so the two ranges may overlap.
  memmove(dst, src, n);
  return 1;
}

int AvLibFill(void* dst, uint8_t value, uint32_t n) {
  if (n == 0) return 1;
  if (!dst) return 0;
  memset(dst, value, n);
  return 1;
}

// Non-zero means different. The value is the first difference modulo 65536, so 1 against 2 gives
// 0xFFFF.
uint16_t AvLibCompare(const void* a, const void* b, uint32_t n) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (uint32_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return uint16_t(x[i] - y[i]);
  return 0;
}

// Returns a byte offset, not an entry number. The table must hold a or b at a multiple of stride,
// since a match is what ends the loop.
uint16_t AvLibFindByte(const uint8_t* table, uint8_t a, uint8_t b, uint16_t stride) {
  uint16_t i = 0;
  while (table[i] != a && table[i] != b) i = uint16_t(i + stride);
  return i;
}

void AvLibChecksum(uint8_t* buffer, uint32_t length, uint32_t position) {
  // Cleared first so the old checksum does not count. Bytes summing to 0x30 get 0xD0, and the
  // block then sums to 0 modulo 256.
  buffer[position] = 0;
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum = uint8_t(sum + buffer[i]);
  buffer[position] = uint8_t(-sum);
}

char AvLibCharClass(char c) {
  if (c >= 'A' && c <= 'Z') return c;
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '?') return c;
  return 0;
}

// One bad character makes the whole result 0, the same as a parsed zero. Beyond eight digits the
// leading ones are shifted out.
uint32_t AvLibHexParse(const char* text, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const char c = text[i];
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = uint32_t(c - 'A' + 10);
    else
      return 0;
    v = (v << 4) | d;
  }
  return v;
}

uint16_t AvLibStrCompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = AvLibCharClass(*a), y = AvLibCharClass(*b);
    // Any character without a class, the terminator included, ends the comparison as equal, so
    // "RX" matches "rx2" and an empty text matches everything.
    if (!x || !y) return 0;
    if (x != y) return uint16_t(x - y);
  }
}
