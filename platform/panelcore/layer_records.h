// The layers' records as the switcher last reported them (or the screens
// last sent them): what getLayerParamFromModel answers without asking.
#pragma once
#include <QVariantMap>

namespace panelcore {

// Keeps `record` as layer `layer`'s (a screen layer index, E_LAYER_*).
void keepLayerRecord(int layer, const QVariantMap& record);
// The layer's record; every field 0 when nothing was reported yet.
QVariantMap layerRecord(int layer);
void forgetLayerRecords();

}  // namespace panelcore
