// Scene, bank and layer model, passed by value to the scene builders.
#pragma once
#include <QVector>
#include <cstdint>

// One layer's window record: values 0-3 and 4-7 are the two groups of four that
// the layer builder sends; values 8-14 belong to the UI-process library.
struct _LayerParam_Desktop {
  static constexpr int kValues = 15;
  int32_t values[kValues] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};

  bool operator==(const _LayerParam_Desktop& other) const;
};

class ModelScene {
 public:
  ModelScene();
  // Resets every field to its default, the layer list included.
  void initParam();
  int getMaxBankCount() const { return maxBankCount; }
  int getMaxBankNameLength() const { return maxBankNameLength; }
  int getMaxLayerCount() const { return maxLayerCount; }

  int32_t timeoutMs;  // reply time-out of the scene records
  int32_t values2[2];
  // A value container: the model is copied by value into every builder, so
  // each copy owns its own layers.
  QVector<_LayerParam_Desktop> layers;
  _LayerParam_Desktop layerSlots[4];
  int32_t vfaWords[3];
  int32_t vfaBytes[6];
  int32_t vfaEntries[9][5];
  int32_t dskRecords[5][10];
  int32_t maxBankCount;
  int32_t maxBankNameLength;
  int32_t maxLayerCount;
};
