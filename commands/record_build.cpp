/*
 * Builds the byte-level parts of a command record: integers in either byte order, copied payload
 * bytes, 8-bit sums and the hexadecimal text frame. putBlock joins some of them: it checks the
 * length, stores the data with its sum through withSum, and can write that length into two
 * parameter bytes. The functions work on their arguments alone and touch no queue.
 */
#include "record_build.h"

#include <cstdio>

namespace truvo {

uint8_t sum8(const char* data, int n) {
  // If the 32-bit total wraps, the result is still right, because 2^32 is a multiple of 256. Bytes
  // ff 02 total 0x101 and return 0x01.
  uint32_t sum = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  for (int i = 0; i < n; ++i) sum += bytes[i];
  return uint8_t(sum);
}

QByteArray withSum(const QByteArray& data) {
  QByteArray out(data.size() + 1, Qt::Uninitialized);
  memcpy(out.data(), data.constData(), size_t(data.size()));
  out[data.size()] = char(sum8(data));
  return out;
}

QByteArray bytesAt(const uchar* data, int len) {
  if (!data || len <= 0) return QByteArray();
  return QByteArray(reinterpret_cast<const char*>(data), len);
}

void appendLe16(QByteArray& out, int value) {
  out.append(char(value & 0xFF));
  out.append(char((value >> 8) & 0xFF));
}

void appendBe16(QByteArray& out, int value) {
  out.append(char((value >> 8) & 0xFF));
  out.append(char(value & 0xFF));
}

void appendLe32(QByteArray& out, int32_t value) {
  const auto v = uint32_t(value);
  for (int shift = 0; shift < 32; shift += 8) out.append(char((v >> shift) & 0xFF));
}

void appendBe32(QByteArray& out, int32_t value) {
  const auto v = uint32_t(value);
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
}

QString twoDigits(int value) { return QString::asprintf("%02d", value); }

QByteArray textFrame(const QByteArray& bytes) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray out;
  out.reserve(2 * bytes.size() + 3);
  out.append("<F");
  for (char c : bytes) {
    const auto b = uint8_t(c);
    out.append(kHex[b >> 4]);
    out.append(kHex[b & 0x0F]);
  }
  out.append('>');
  return out;
}

bool putBlock(model_Protocoldata& record, const QByteArray& data, bool lengthInParams, const char* caller) {
  // The sum byte counts too: 65534 data bytes still fit, while 65535 are refused before the record
  // is changed.
  const int length = data.size() + 1;
  if (length > kMaxBlockLength) {
    printf("%s: block of %d bytes does not fit a 16-bit length, not sent\n", caller, length);
    return false;
  }
  record.payload = withSum(data);
  if (lengthInParams) {
    // Low byte first: 256 data bytes make a length of 257 (0x0101), so both parameters become
    // 0x01.
    record.param2 = uint8_t(length);
    record.param3 = uint8_t(length >> 8);
  }
  return true;
}

}  // namespace truvo
