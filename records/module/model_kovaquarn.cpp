/*
 * Sets the switcher model's defaults, with the same reset for construction and reuse. devtype and
 * ptzHead are shared by all instances and lie outside that reset. devtype alone picks the folder
 * for recordings.
 */
#include "model_kovaquarn.h"

#include <cstring>

#include "devroot.h"

int ModelKovaQuarn::devtype = 1;
int ModelKovaQuarn::ptzHead = 1;

ModelKovaQuarn::ModelKovaQuarn() { initParam(); }

ModelKovaQuarn::~ModelKovaQuarn() = default;

void ModelKovaQuarn::initParam() {
  timeoutMs = 3000;
  for (auto& record : inputProperty) {
    for (int i = 0; i < kPropertyValues; ++i) {
      // The tests are cumulative, so each branch starts where the last one ended: 13 to 16 get 50,
      // 17 to 19 get 128 and only 21 gets 1.
      if (i <= 12)
        record[i] = 0;
      else if (i <= 16)
        record[i] = 50;
      else if (i <= 19)
        record[i] = 128;
      else if (i == 20)
        record[i] = 0;  // filled by the UI-process library
      else
        record[i] = 1;
    }
  }
  std::memset(inputFlags1, 0, sizeof inputFlags1);
  for (auto& name : inputNames) name.clear();
  std::memset(inputFlags2, 0, sizeof inputFlags2);
  std::memset(inputFlags3, 0, sizeof inputFlags3);
  std::memset(bytes16, 0, sizeof bytes16);
  for (auto& v : tens) v = 10;
  std::memset(bytes48, 0, sizeof bytes48);
  name1.clear();
  outputFormat = 0;
  name2.clear();
  outputWidth = 1920;
  outputHeight = 1080;
  name3.clear();
  std::memset(bytes8a, 0, sizeof bytes8a);
  value1 = 0;
  std::memset(area208, 0, sizeof area208);  // filled by the UI-process library
  for (auto& name : names3) name.clear();
  std::memset(bytes8b, 0, sizeof bytes8b);
}

QString ModelKovaQuarn::getSdCardPathByDevType() {
  // Any devtype other than 1, negative ones included, takes the second folder.
  const char* folder = devtype == 1 ? "/media/udisk0/kova-brel/" : "/media/udisk0/kova-quarn/";
  return QString::fromStdString(device_path(folder));
}
