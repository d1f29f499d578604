/*
 * Loads the second family's working defaults in init(), which construction does not call, so an
 * owner that needs them must call it.
 */
#include "model_zorvparam.h"

#include <cstring>

model_zorvparam::model_zorvparam() = default;

void model_zorvparam::init() {
  timeoutMs = 3000;
  familyCode = 0x4100;
  std::memset(bytes16a, 0, sizeof bytes16a);
  name1.clear();
  outputFormat = 0;
  name2.clear();
  outputWidth = 1920;
  outputHeight = 1080;
  name3.clear();
  flag = 0;
  std::memset(inputFlags1, 0, sizeof inputFlags1);
  for (auto& name : inputNames) name.clear();
  std::memset(inputFlags2, 0, sizeof inputFlags2);
  std::memset(bypassMode, 0, sizeof bypassMode);
  value1 = 0;
  std::memset(bytes8, 0, sizeof bytes8);
  for (auto& record : inputProperty) {
    // Positions 13 to 19 get 50 and the rest 0; ModelKovaQuarn has 128 at 17 to 19 and 1 at 21.
    for (int i = 0; i < kPropertyValues; ++i) record[i] = (i >= 13 && i <= 19) ? 50 : 0;
  }
  std::memset(bytes16b, 0, sizeof bytes16b);
  for (auto& v : tens) v = 10;
  std::memset(bytes48, 0, sizeof bytes48);
  std::memset(dskRecords, 0, sizeof dskRecords);
}
