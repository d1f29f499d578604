#include "panelcore_probe.h"

#include <QMetaMethod>

PanelcoreProbe& PanelcoreProbe::instance() {
  static PanelcoreProbe probe;
  return probe;
}

void PanelcoreProbe::record(const QString& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.append(entry);
}

QStringList PanelcoreProbe::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void PanelcoreProbe::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  returns_.clear();
}

void PanelcoreProbe::setReturn(const QString& member, const QVariant& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  returns_.insert(member, value);
}

bool PanelcoreProbe::overrideFor(const QString& member, QVariant* value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = returns_.constFind(member);
  if (it == returns_.constEnd()) return false;
  *value = it.value();
  return true;
}

void PanelcoreProbe::track(QObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.append(object);
}

void PanelcoreProbe::untrack(QObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.removeAll(object);
}

bool PanelcoreProbe::emitSignal(const QString& type, const QString& signal, const QVariantList& args) {
  QVector<QObject*> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (QObject* object : live_)
      if (type == QLatin1String(object->metaObject()->className())) targets.append(object);
  }
  bool emitted = !targets.isEmpty();
  for (QObject* object : targets) emitted = emitOn(object, signal, args) && emitted;
  return emitted;
}

bool PanelcoreProbe::emitOn(QObject* object, const QString& signal, const QVariantList& args) {
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    QMetaMethod method = meta->method(i);
    if (method.methodType() != QMetaMethod::Signal || method.name() != signal.toLatin1() ||
        method.parameterCount() != args.size())
      continue;
    QVariantList converted = args;
    QGenericArgument generic[10];
    if (args.size() > 10) return false;
    for (int a = 0; a < args.size(); ++a) {
      int type = method.parameterType(a);
      if (type != QMetaType::QVariant && !converted[a].convert(type)) return false;
      generic[a] = type == QMetaType::QVariant ? QGenericArgument("QVariant", &converted[a])
                                               : QGenericArgument(QMetaType::typeName(type), converted[a].constData());
    }
    return method.invoke(object, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3], generic[4],
                         generic[5], generic[6], generic[7], generic[8], generic[9]);
  }
  return false;
}
