// Answers of the questions the window asks now and then: the switcher's
// temperature (0x68 sub 43 with d2 set: whole degrees, tenths), the
// front-panel board's and the FPGA's versions (0x9A 0xB1 and 0xB3, a 16-bit
// value low byte first), the serial number (0xF1 0x44) and the count-up
// clocks of recording and streaming (0xF1 0xB2).
#include <QByteArray>

#include "reply_routes.h"
#include "running_times.h"

namespace panelcore {
namespace {

constexpr const char* kSystem = "CUiSystemSet_VESK_Desktop";
constexpr const char* kBoards = "CUiMCUSet_VESK_Desktop";
constexpr int kTemperature = 0x2B;
constexpr int kSerialBlock = 0x44;
constexpr int kClockBlock = 0xB2;
constexpr int kClockBytes = 5;  // run state, hours (big-endian), minutes, seconds
constexpr int kVersionUnknown = 0xFFFF;

// A board's version: its high byte, a dot, its low byte.
QString boardVersion(int value) { return QStringLiteral("%1.%2").arg(value >> 8).arg(value & 0xFF); }

// The serial number block: its text up to the first NUL, without the sum byte.
QString serialNumber(const QByteArray& block) {
  QByteArray text = block.left(block.size() - 1);
  const int end = text.indexOf('\0');
  if (end >= 0) text.truncate(end);
  return QString::fromLatin1(text).trimmed();
}

void clocks(const QByteArray& block) {
  if (block.size() < 2 * kClockBytes) return;
  for (int clock = 0; clock < 2; ++clock) {
    const auto at = [&block, clock](int i) { return int(uint8_t(block[clock * kClockBytes + i])); };
    const int seconds = (at(1) << 8 | at(2)) * 3600 + at(3) * 60 + at(4);
    setRunningSecondsFromDevice(clock == 0 ? RunningTime::Record : RunningTime::Stream, seconds);
  }
}

}  // namespace

void routeSystemReply(const model_Protocoldata& r) {
  if (r.command == 0x68 && r.subCommand == kTemperature && r.param3 != 0) {
    emitAttached(kSystem, "updateDevTemp", Q_ARG(QString, QStringLiteral("%1.%2").arg(r.param1).arg(r.param2 % 10)));
  } else if (r.command == 0x9A && r.subCommand == 0xB1 && r.param1 == 1) {
    const int value = r.param2 | r.param3 << 8;
    if (value != kVersionUnknown) emitAttached(kBoards, "sendMCUVersion", Q_ARG(QString, boardVersion(value)));
  } else if (r.command == 0x9A && r.subCommand == 0xB3 && r.param1 == 0) {
    emitAttached(kBoards, "sendFPGAVersion", Q_ARG(QString, QStringLiteral("%1.%2").arg(r.param2).arg(r.param3)));
  } else if (r.command == 0xF1 && r.subCommand == kSerialBlock && r.payload.size() > 1) {
    emitAttached(kSystem, "updateDeviceInfo", Q_ARG(QString, serialNumber(r.payload)));
  } else if (r.command == 0xF1 && r.subCommand == kClockBlock) {
    clocks(r.payload);
  }
}

}  // namespace panelcore
