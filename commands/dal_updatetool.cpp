/*
 * Turns each call into a command record and passes it on for sending; a device's answer is not
 * handled here. Plain commands are built by f_SendCmd, image blocks by writeImageBlock and the
 * other data blocks by sendBlock. All three end in addToQueue, where bQueueDirect decides between
 * the device queue and the signal. The re-framing at the end stands apart: it only returns a new
 * record.
 */
#include "dal_updatetool.h"

#include <cstdio>

#include "biz_cmdswork.h"
#include "record_build.h"

using namespace truvo;

namespace {

// Sub-commands of command 0x9A by CHIP_ENUM: write block, read valid length, read version.
struct KindSubs {
  uint8_t write, validLength, version;
};
// Rows are indexed by CHIP_ENUM, so both must keep the same order. The codes do not rise with the
// kinds: EDID, row 4, has 0xAC while PICTURE, row 5, has 0xA8.
constexpr KindSubs kKinds[] = {{0xA0, 0xA1, 0xB1}, {0xA2, 0xA3, 0xB3}, {0xA4, 0xA5, 0xB5}, {0xA6, 0xA7, 0xB7},
                               {0xAC, 0xAD, 0xBD}, {0xA8, 0xA9, 0xB9}, {0xAA, 0xAB, 0xBB}};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

}  // namespace

Dal_UpdateTool::Dal_UpdateTool() = default;

// The sum goes to buffer[n], just past the n bytes it covers, so the buffer needs room for n + 1
// bytes.
void Dal_UpdateTool::setCheckSum(uchar* buffer, int n) {
  if (!buffer || n < 0) return;
  buffer[n] = sum8(reinterpret_cast<const char*>(buffer), n);
}

QByteArray Dal_UpdateTool::getBlock(const uchar* buffer, int n) { return bytesAt(buffer, n); }

// The time-out comes fifth here but first in makeRecord. All of these are plain ints, so a swapped
// order would compile without a warning.
void Dal_UpdateTool::f_SendCmd(int cmd, int d1, int d2, int d3, int d4, int timeout, const uchar* data, int len) {
  model_Protocoldata record = makeRecord(timeout, cmd, d1, d2, d3, d4);
  record.payload = bytesAt(data, len);
  addToQueue(record);
}

void Dal_UpdateTool::addToQueue(const model_Protocoldata& record) {
  if (bQueueDirect) {
    appendUncapped<biz_CMDSWork>(record);
    return;
  }
  // The signal takes a non-const pointer, so receivers get a local copy and cannot alter the
  // caller's record. The copy is gone once this method returns.
  model_Protocoldata copy = record;
  emit sigAddDataToSlaveQueue(&copy);
}

void Dal_UpdateTool::read_DeviceType(int t) { f_SendCmd(0x68, 0x01, 0, 0, 0, t); }
// The 0x6A reads differ only in their first parameter, which selects the item to read.
void Dal_UpdateTool::read_FPGA1_SoftWareVer(int t) { f_SendCmd(0x6A, 0x01, 0, 0, 0, t); }
void Dal_UpdateTool::read_ComBoard_SoftWareVer(int t) { f_SendCmd(0x6A, 0x03, 0, 0, 0, t); }
void Dal_UpdateTool::read_FPGA2_SoftWareVer(int t) { f_SendCmd(0x6A, 0x05, 0, 0, 0, t); }
void Dal_UpdateTool::read_CoreBoard_SoftWareVer(int t) { f_SendCmd(0x6A, 0x07, 0, 0, 0, t); }
void Dal_UpdateTool::read_SN(int t) { f_SendCmd(0x6A, 0x11, 0, 0, 0, t); }
void Dal_UpdateTool::read_QV8_HardwareVersion(int t) { f_SendCmd(0x6A, 0x19, 0, 0, 0, t); }
void Dal_UpdateTool::read_kovaSN(int t) { f_SendCmd(0xF1, 0x44, 0, 0, 0, t); }
void Dal_UpdateTool::read_TZ7RDeviceType(int) {}
void Dal_UpdateTool::read_MarvikNXDeviceType(int) {}
void Dal_UpdateTool::setJumpToBootloader(int slot, int t) { f_SendCmd(0x9A, 0x20, slot, 0, 0, t); }

// The block number travels as two bytes, low byte first: block 300 is sent as 0x2C, 0x01. Higher
// bits are dropped, so 65536 would go out as block 0. When putBlock refuses the bytes, no record
// is queued.
bool Dal_UpdateTool::writeImageBlock(int sub, int slot, int n, const QByteArray& bytes, int t, const char* caller) {
  model_Protocoldata record = makeRecord(t, 0x9A, sub, slot, n & 0xFF, (n >> 8) & 0xFF);
  if (!putBlock(record, bytes, false, caller)) return false;
  addToQueue(record);
  return true;
}

// The writers named after a kind drop the result of writeImageBlock; a caller that must know
// whether the block was queued needs write_Data.
void Dal_UpdateTool::write_MCU_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[MCU].write, slot, n, bytes, t, "write_MCU_Data");
}
void Dal_UpdateTool::write_FPGA_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[FPGA].write, slot, n, bytes, t, "write_FPGA_Data");
}
void Dal_UpdateTool::write_VIDEO_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[VIDEO].write, slot, n, bytes, t, "write_VIDEO_Data");
}
void Dal_UpdateTool::write_FONT_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[FONT].write, slot, n, bytes, t, "write_FONT_Data");
}
void Dal_UpdateTool::write_EDID_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[EDID].write, slot, n, bytes, t, "write_EDID_Data");
}
void Dal_UpdateTool::write_PICTURE_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[PICTURE].write, slot, n, bytes, t, "write_PICTURE_Data");
}
void Dal_UpdateTool::write_OSD_Data(int slot, int n, const QByteArray& bytes, int t) {
  writeImageBlock(kKinds[OSD].write, slot, n, bytes, t, "write_OSD_Data");
}

void Dal_UpdateTool::read_MCU_ValidDataLen(int slot, int t) { f_SendCmd(0x9A, kKinds[MCU].validLength, slot, 0, 0, t); }
void Dal_UpdateTool::read_FPGA_ValidDataLen(int slot, int t) {
  f_SendCmd(0x9A, kKinds[FPGA].validLength, slot, 0, 0, t);
}
void Dal_UpdateTool::read_VIDEO_ValidDataLen(int slot, int t) {
  f_SendCmd(0x9A, kKinds[VIDEO].validLength, slot, 0, 0, t);
}
void Dal_UpdateTool::read_FONT_ValidDataLen(int slot, int t) {
  f_SendCmd(0x9A, kKinds[FONT].validLength, slot, 0, 0, t);
}
void Dal_UpdateTool::read_EDID_ValidDataLen(int slot, int t) {
  f_SendCmd(0x9A, kKinds[EDID].validLength, slot, 0, 0, t);
}
void Dal_UpdateTool::read_PICTURE_ValidDataLen(int slot, int t) {
  f_SendCmd(0x9A, kKinds[PICTURE].validLength, slot, 0, 0, t);
}
// This sends OSD's own code 0xAB, while read_ValidDataLen with kind 6 sends PICTURE's 0xA9.
void Dal_UpdateTool::read_OSD_ValidDataLen(int slot, int t) { f_SendCmd(0x9A, kKinds[OSD].validLength, slot, 0, 0, t); }

void Dal_UpdateTool::read_MCU_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[MCU].version, slot, 0, 0, t); }
void Dal_UpdateTool::read_FPGA_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[FPGA].version, slot, 0, 0, t); }
void Dal_UpdateTool::read_VIDEO_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[VIDEO].version, slot, 0, 0, t); }
void Dal_UpdateTool::read_FONT_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[FONT].version, slot, 0, 0, t); }
void Dal_UpdateTool::read_EDID_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[EDID].version, slot, 0, 0, t); }
void Dal_UpdateTool::read_PICTURE_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[PICTURE].version, slot, 0, 0, t); }
void Dal_UpdateTool::read_OSD_VerSion(int slot, int t) { f_SendCmd(0x9A, kKinds[OSD].version, slot, 0, 0, t); }

bool Dal_UpdateTool::write_Data(int kind, int slot, int n, const QByteArray& bytes, int t) {
  // Kinds outside 0 to 6 have no row in kKinds, so they must be turned away before the lookup.
  if (kind < 0 || kind >= kKindCount) return false;
  return writeImageBlock(kKinds[kind].write, slot, n, bytes, t, "write_Data");
}

void Dal_UpdateTool::read_ValidDataLen(int kind, int slot, int t) {
  if (kind < 0 || kind >= kKindCount) return;
  f_SendCmd(0x9A, kKinds[kind == OSD ? PICTURE : kind].validLength, slot, 0, 0, t);
}

void Dal_UpdateTool::read_ChipVersion(int kind, int slot, int t) {
  if (kind < 0 || kind >= kKindCount) return;
  f_SendCmd(0x9A, kKinds[kind == OSD ? PICTURE : kind].version, slot, 0, 0, t);
}

// The slot is the third parameter for command 0xA0, not the second as in the 0x9A commands.
void Dal_UpdateTool::saveOSDToDevice(int slot, int t) { f_SendCmd(0xA0, 0x02, 0, slot, 0, t); }
void Dal_UpdateTool::clearOSDToDevice(int slot, int t) { f_SendCmd(0xA0, 0x04, 0, slot, 0, t); }

// A block that putBlock refuses is dropped here, and callers get no result to tell them.
void Dal_UpdateTool::sendBlock(int sub, const QByteArray& bytes, int t, const char* caller) {
  model_Protocoldata record = makeRecord(t, 0xF0, sub, 0, 0, 0);
  if (putBlock(record, bytes, true, caller)) addToQueue(record);
}

void Dal_UpdateTool::setOSDParams(const QByteArray& bytes, int t) { sendBlock(0x0F, bytes, t, "setOSDParams"); }
void Dal_UpdateTool::setOSDData(const QByteArray& bytes, int t) { sendBlock(0x10, bytes, t, "setOSDData"); }
void Dal_UpdateTool::wrie_Supplier_Data(int sub, const QByteArray& bytes, int t) {
  sendBlock(sub, bytes, t, "wrie_Supplier_Data");
}
void Dal_UpdateTool::wrie_Supplier_EndData(int t) { f_SendCmd(0xF0, 0x57, 0, 0, 0, t); }

// The time-out is the first argument here, unlike in the other setters.
void Dal_UpdateTool::setDeviceSN(int t, const QString& text) {
  QByteArray field = text.toLatin1().left(20);
  // The cut to 20 above keeps this count from going negative. A 12-character serial number gets 8
  // zero bytes.
  field.append(20 - field.size(), char(0));
  sendBlock(0x44, field, t, "setDeviceSN");
}

model_Protocoldata Dal_UpdateTool::transformBufToQStringForMarvikNX(const model_Protocoldata& record) {
  // The 4 counts the bytes 00 00 00 01 that follow the length field, so the largest payload that
  // fits is 65531 bytes. A 10-byte payload gives 14, sent as 00 0E, in a frame of 25 bytes.
  const int length = record.payload.size() + 4;
  if (length > 0xFFFF) {
    printf("transformBufToQStringForMarvikNX: payload of %d bytes does not fit, record left as it is\n",
           record.payload.size());
    return record;
  }
  // QByteArrayLiteral takes its size from the literal, so the zero bytes inside are kept; a plain
  // C string would end at the first one.
  QByteArray framed = QByteArrayLiteral("\x68\x00\x00\x00\x01\x68\x0C");
  appendBe16(framed, length);
  framed.append(QByteArrayLiteral("\x00\x00\x00\x01"));
  framed.append(record.payload);
  // The sum must be taken before the closing 0x16 is added, because it covers everything from the
  // first 0x68 to the end of the payload.
  framed.append(char(sum8(framed)));
  framed.append(char(0x16));
  // Only the payload is replaced; the command, parameters and time-out stay as they were. Nothing
  // is queued, so the caller has to pass the result on.
  model_Protocoldata out = record;
  out.payload = framed;
  return out;
}
