#include "uiproc_object.h"

#include <QTimer>

#include "panelcore_probe.h"

namespace {

QString describe(const QVariant& value) {
  if (value.type() == QVariant::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.type() == QVariant::String) return QLatin1Char('"') + value.toString() + QLatin1Char('"');
  return value.toString();
}

}  // namespace

UiprocObject::UiprocObject(const char* type, QObject* parent) : QObject(parent), type_(type) {
  PanelcoreProbe::instance().record(QStringLiteral("create %1").arg(QLatin1String(type_)));
  PanelcoreProbe::instance().track(this);
}

UiprocObject::~UiprocObject() { PanelcoreProbe::instance().untrack(this); }

QVariant UiprocObject::call(const char* member, const QVariantList& args, const QVariant& answer) {
  QStringList texts;
  for (const QVariant& arg : args) texts.append(describe(arg));
  QString name = QStringLiteral("%1.%2").arg(QLatin1String(type_), QLatin1String(member));
  PanelcoreProbe::instance().record(QStringLiteral("%1(%2)").arg(name, texts.join(QStringLiteral(", "))));
  QVariant value;
  return PanelcoreProbe::instance().overrideFor(name, &value) ? value : answer;
}

void UiprocObject::answerLater(const char* signal, const QVariantList& args) {
  QString name = QLatin1String(signal);
  QTimer::singleShot(0, this, [this, name, args] { PanelcoreProbe::emitOn(this, name, args); });
}
