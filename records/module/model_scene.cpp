/*
 * Compares layer records value by value and gives the scene model its defaults, at construction or
 * on a later reset.
 */
#include "model_scene.h"

#include <algorithm>
#include <cstring>

bool _LayerParam_Desktop::operator==(const _LayerParam_Desktop& other) const {
  return std::equal(std::begin(values), std::end(values), std::begin(other.values));
}

ModelScene::ModelScene() { initParam(); }

void ModelScene::initParam() {
  timeoutMs = 3000;
  values2[0] = values2[1] = 0;
  maxBankCount = 16;
  maxBankNameLength = 16;
  maxLayerCount = 2;
  // Sized from maxLayerCount, so that must be set first; assigning a new vector drops any earlier
  // layers.
  layers = QVector<_LayerParam_Desktop>(maxLayerCount);
  for (auto& slot : layerSlots) slot = _LayerParam_Desktop();
  std::memset(vfaWords, 0, sizeof vfaWords);
  std::memset(vfaBytes, 0, sizeof vfaBytes);
  for (int i = 0; i < 9; ++i) {
    const int32_t entry[5] = {i, -20, 0, 1, 1};
    std::copy(std::begin(entry), std::end(entry), vfaEntries[i]);
  }
  std::memset(dskRecords, 0, sizeof dskRecords);
}
