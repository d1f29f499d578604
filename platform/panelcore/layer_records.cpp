/*
 * Keeps one field map per layer in a table shared by the whole process; incoming records are
 * merged into it and reads lay the kept fields over a full set of zeros.
 */
#include "layer_records.h"

#include <QHash>

namespace panelcore {
namespace {

QHash<int, QVariantMap>& records() {
  static QHash<int, QVariantMap> kept;
  return kept;
}

}  // namespace

void keepLayerRecord(int layer, const QVariantMap& record) {
  QVariantMap& kept = records()[layer];
  // Merged, not replaced: a record carrying only cropX leaves an earlier scaleW as it was.
  for (auto it = record.constBegin(); it != record.constEnd(); ++it) kept.insert(it.key(), it.value());
}

QVariantMap layerRecord(int layer) {
  QVariantMap record;
  for (const char* field :
       {"cropX", "cropY", "cropW", "cropH", "scaleX", "scaleY", "scaleW", "scaleH", "onOff", "selIndex"})
    record.insert(QLatin1String(field), 0);
  const QVariantMap kept = records().value(layer);
  for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) record.insert(it.key(), it.value());
  return record;
}

void forgetLayerRecords() { records().clear(); }

}  // namespace panelcore
