// Helpers the builders share: the default record of a command, payload bytes
// and sums, the text frame form and the queue appenders. Internal to libtruvo.
#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <mutex>

#include "model_protocoldata.h"

namespace truvo {

constexpr int kKovaDeviceType = 0x410100;  // the switcher and the second family
constexpr int kQueueCap = 100;             // more waiting than this flushes the queue first
constexpr int kMaxBlockLength = 0xFFFF;    // a block's length, sum byte included, is 16 bits

// 8-bit sum (modulo 256) of n bytes.
uint8_t sum8(const char* data, int n);
inline uint8_t sum8(const QByteArray& bytes) { return sum8(bytes.constData(), bytes.size()); }

// The bytes followed by their 8-bit sum.
QByteArray withSum(const QByteArray& data);

// Copy of len bytes at data; nothing for a null pointer or a length of 0 or
// less (never read as a C string).
QByteArray bytesAt(const uchar* data, int len);

void appendLe16(QByteArray& out, int value);
void appendBe16(QByteArray& out, int value);
void appendLe32(QByteArray& out, int32_t value);
void appendBe32(QByteArray& out, int32_t value);

// Decimal number with at least two digits ("%02d").
QString twoDigits(int value);

// "<F", two lowercase hexadecimal digits per byte, ">".
QByteArray textFrame(const QByteArray& bytes);

// A default record with the command byte, the four parameter bytes (low 8
// bits of each) and the time-out; seq and broadcast stay 0.
inline model_Protocoldata makeRecord(int timeout, int cmd, int d1, int d2, int d3, int d4) {
  model_Protocoldata record;
  record.timeoutMs = timeout;
  record.command = uint8_t(cmd);
  record.subCommand = uint8_t(d1);
  record.param1 = uint8_t(d2);
  record.param2 = uint8_t(d3);
  record.param3 = uint8_t(d4);
  return record;
}

// Fills a block command's payload (data then its sum) and, when lengthInParams
// is set, its length with the sum byte into param2/param3. False, with a log
// line naming the caller, when the length does not fit 16 bits.
bool putBlock(model_Protocoldata& record, const QByteArray& data, bool lengthInParams, const char* caller);

// Appends under the worker class's HexCmdlock. The capped form first flushes
// a queue holding more than kQueueCap commands with the worker's own
// clearQueue() (drop all, free the channel, advance the sequence).
template <class Worker>
void appendCapped(const model_Protocoldata& record) {
  {
    std::lock_guard<std::mutex> lock(Worker::HexCmdlock);
    if (Worker::queueHexCmd.size() <= kQueueCap) {
      Worker::queueHexCmd.enqueue(record);
      return;
    }
  }
  Worker::clearQueue();
  std::lock_guard<std::mutex> lock(Worker::HexCmdlock);
  Worker::queueHexCmd.enqueue(record);
}

template <class Worker>
void appendUncapped(const model_Protocoldata& record) {
  std::lock_guard<std::mutex> lock(Worker::HexCmdlock);
  Worker::queueHexCmd.enqueue(record);
}

}  // namespace truvo
