// Commands of the firmware and asset update screens and the factory tools:
// version and serial-number reads, the jump to the boot loader, image blocks
// per kind of chip or asset (command 0x9A), on-screen-display and supplier
// blocks, the device serial number, and the re-framing of a record's payload
// for devices of another product line. Records keep device type -1.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include "model_protocoldata.h"

// The kind of chip or asset an image block is for.
enum CHIP_ENUM { MCU = 0, FPGA = 1, VIDEO = 2, FONT = 3, EDID = 4, PICTURE = 5, OSD = 6 };

class Dal_UpdateTool : public QObject {
  Q_OBJECT

 public:
  Dal_UpdateTool();

  // true: records go to the device queue; false: sigAddDataToSlaveQueue.
  bool bQueueDirect = true;

  void setCheckSum(uchar* buffer, int n);
  QByteArray getBlock(const uchar* buffer, int n);
  // Note the time-out after the parameters. A length of 0 or less means no payload.
  void f_SendCmd(int cmd, int d1, int d2, int d3, int d4, int timeout, const uchar* data = nullptr, int len = 0);
  void addToQueue(const model_Protocoldata& record);

  void read_DeviceType(int t);
  void read_FPGA1_SoftWareVer(int t);
  void read_ComBoard_SoftWareVer(int t);
  void read_FPGA2_SoftWareVer(int t);
  void read_CoreBoard_SoftWareVer(int t);
  void read_SN(int t);
  void read_QV8_HardwareVersion(int t);
  void read_kovaSN(int t);
  void read_TZ7RDeviceType(int t);      // queues nothing
  void read_MarvikNXDeviceType(int t);  // queues nothing
  void setJumpToBootloader(int slot, int t);

  // One numbered block of an image (the caller cuts the image; the switcher
  // expects 1024 data bytes a block, numbered from 0), then its sum.
  void write_MCU_Data(int slot, int n, const QByteArray& bytes, int t);
  void write_FPGA_Data(int slot, int n, const QByteArray& bytes, int t);
  void write_VIDEO_Data(int slot, int n, const QByteArray& bytes, int t);
  void write_FONT_Data(int slot, int n, const QByteArray& bytes, int t);
  void write_EDID_Data(int slot, int n, const QByteArray& bytes, int t);
  void write_PICTURE_Data(int slot, int n, const QByteArray& bytes, int t);
  void write_OSD_Data(int slot, int n, const QByteArray& bytes, int t);
  void read_MCU_ValidDataLen(int slot, int t);
  void read_FPGA_ValidDataLen(int slot, int t);
  void read_VIDEO_ValidDataLen(int slot, int t);
  void read_FONT_ValidDataLen(int slot, int t);
  void read_EDID_ValidDataLen(int slot, int t);
  void read_PICTURE_ValidDataLen(int slot, int t);
  void read_OSD_ValidDataLen(int slot, int t);
  void read_MCU_VerSion(int slot, int t);
  void read_FPGA_VerSion(int slot, int t);
  void read_VIDEO_VerSion(int slot, int t);
  void read_FONT_VerSion(int slot, int t);
  void read_EDID_VerSion(int slot, int t);
  void read_PICTURE_VerSion(int slot, int t);
  void read_OSD_VerSion(int slot, int t);

  // Dispatchers by CHIP_ENUM. write_Data is false when nothing was queued
  // (unknown kind, or a block whose length does not fit 16 bits). For kind 6
  // the read dispatchers use the PICTURE reads.
  bool write_Data(int kind, int slot, int n, const QByteArray& bytes, int t);
  void read_ValidDataLen(int kind, int slot, int t);
  void read_ChipVersion(int kind, int slot, int t);

  void saveOSDToDevice(int slot, int t);
  void clearOSDToDevice(int slot, int t);
  void setOSDParams(const QByteArray& bytes, int t);
  void setOSDData(const QByteArray& bytes, int t);
  void wrie_Supplier_Data(int sub, const QByteArray& bytes, int t);
  void wrie_Supplier_EndData(int t);
  void setDeviceSN(int t, const QString& text);  // cut to its 20-byte field

  // A copy of the record whose payload is framed for the other product line:
  // 68 00 00 00 01 68 0C, the old length + 4 (big-endian), 00 00 00 01, the
  // old payload, the sum of all these, 0x16. A payload whose length + 4 does
  // not fit 16 bits returns the record unchanged.
  model_Protocoldata transformBufToQStringForMarvikNX(const model_Protocoldata& record);

 signals:
  // Emitted instead of queuing when bQueueDirect is false; parameterSend points
  // to the record, valid only during the emission. Connect it only with a
  // direct connection, and copy the record before returning.
  void sigAddDataToSlaveQueue(void* parameterSend);

 private:
  // write block `sub` of command 0x9A; false when nothing was queued.
  bool writeImageBlock(int sub, int slot, int n, const QByteArray& bytes, int t, const char* caller);
  void sendBlock(int sub, const QByteArray& bytes, int t, const char* caller);
};
