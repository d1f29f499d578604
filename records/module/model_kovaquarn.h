// State model of the switcher family, passed by value to its command builders.
// Field order follows the device model; the members keep their natural
// alignment because the model holds QStrings (a packed QString would sit at a
// misaligned address) and nothing reads the model as raw bytes.
#pragma once
#include <QString>
#include <cstdint>

class ModelKovaQuarn {
 public:
  static constexpr int kInputs = 5;
  static constexpr int kPropertyValues = 22;

  ModelKovaQuarn();
  ~ModelKovaQuarn();
  ModelKovaQuarn(const ModelKovaQuarn&) = default;
  ModelKovaQuarn& operator=(const ModelKovaQuarn&) = default;

  // Resets every field to its default.
  void initParam();
  // Disk folder of the recordings by device type.
  static QString getSdCardPathByDevType();

  static int devtype;  // 1 selects the "kova-brel" disk folder
  static int ptzHead;  // 1: direct PTZ camera commands carry the VISCA-over-IP header

  int32_t timeoutMs;
  int32_t inputProperty[kInputs][kPropertyValues];
  uint8_t inputFlags1[kInputs];
  QString inputNames[kInputs];
  uint8_t inputFlags2[kInputs];
  uint8_t inputFlags3[kInputs];
  uint8_t bytes16[16];
  int32_t tens[4];
  uint8_t bytes48[48];
  QString name1;
  uint8_t outputFormat;
  QString name2;
  int32_t outputWidth;
  int32_t outputHeight;
  QString name3;
  uint8_t bytes8a[8];
  int32_t value1;
  uint8_t area208[208];
  QString names3[3];
  uint8_t bytes8b[8];
};
