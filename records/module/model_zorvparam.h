// State model of the second device family, passed by value to its builders.
#pragma once
#include <QString>
#include <cstdint>

class model_zorvparam {
 public:
  static constexpr int kInputs = 5;
  static constexpr int kPropertyValues = 22;

  // Empty strings, a 3000 ms time-out and zeros; init() sets the defaults.
  model_zorvparam();
  void init();

  int32_t timeoutMs = 3000;
  int32_t familyCode = 0;
  uint8_t bytes16a[16] = {};
  QString name1;
  uint8_t outputFormat = 0;
  QString name2;
  int32_t outputWidth = 0;
  int32_t outputHeight = 0;
  QString name3;
  uint8_t flag = 0;
  uint8_t inputFlags1[kInputs] = {};
  QString inputNames[kInputs];
  uint8_t inputFlags2[kInputs] = {};
  uint8_t bypassMode[kInputs] = {};  // bypass mode of each input
  int32_t value1 = 0;
  uint8_t bytes8[8] = {};
  int32_t inputProperty[kInputs][kPropertyValues] = {};  // laid out as ModelKovaQuarn's
  uint8_t bytes16b[16] = {};
  int32_t tens[4] = {};
  uint8_t bytes48[48] = {};
  int32_t dskRecords[5][10] = {};
};
