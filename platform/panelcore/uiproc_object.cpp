/*
 * Base of the objects the screens use: it makes their calls visible to the probe and lets the
 * probe answer for them. A derived method goes through call(), which records the member with its
 * arguments as text and returns the probe's override if there is one, otherwise the given answer.
 * Construction and destruction keep the probe's list of live objects up to date.
 */
#include "uiproc_object.h"

#include <QJSValue>
#include <QTimer>

#include "panelcore_link.h"
#include "panelcore_probe.h"

QString describeValue(const QVariant& value) {
  switch (int(value.type())) {
    case QVariant::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QVariant::String:
      return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QVariant::StringList:
    case QVariant::List: {
      QStringList items;
      for (const QVariant& item : value.toList()) items.append(describeValue(item));
      return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QVariant::Map: {
      const QVariantMap map = value.toMap();
      QStringList items;
      // QVariantMap iterates in key order, so equal maps give equal text.
      for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        items.append(it.key() + QStringLiteral(": ") + describeValue(it.value()));
      return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
      break;
  }
  // Values from QML can arrive wrapped in a QJSValue; they are unwrapped and described again as
  // plain variants.
  if (value.userType() == qMetaTypeId<QJSValue>()) return describeValue(value.value<QJSValue>().toVariant());
  return value.toString();
}

UiprocObject::UiprocObject(const char* type, QObject* parent) : QObject(parent), type_(type) {
  PanelcoreProbe::instance().record(QStringLiteral("create %1").arg(QLatin1String(type_)));
  PanelcoreProbe::instance().track(this);
}

UiprocObject::~UiprocObject() {
  PanelcoreProbe::instance().untrack(this);
  // Detaches just the objects still attached, so the link is not left holding one that is gone.
  if (attached_) PanelcoreLink::instance().setAttached(this, false);
}

QVariant UiprocObject::call(const char* member, const QVariantList& args, const QVariant& answer) {
  QStringList texts;
  for (const QVariant& arg : args) texts.append(describeValue(arg));
  QString name = QStringLiteral("%1.%2").arg(QLatin1String(type_), QLatin1String(member));
  PanelcoreProbe::instance().record(QStringLiteral("%1(%2)").arg(name, texts.join(QStringLiteral(", "))));
  QVariant value;
  // Overrides are looked up by type and member, without the arguments, so one applies whatever is
  // passed.
  return PanelcoreProbe::instance().overrideFor(name, &value) ? value : answer;
}

void UiprocObject::answerLater(const char* signal, const QVariantList& args) {
  QString name = QLatin1String(signal);
  // The signal goes out from the event loop, after the caller has returned. With `this` as
  // context, Qt drops the call if the object is destroyed first.
  QTimer::singleShot(0, this, [this, name, args] { PanelcoreProbe::emitOn(this, name, args); });
}

void UiprocObject::attach(const char* member, bool on) {
  call(member);
  attached_ = on;
  PanelcoreLink::instance().setAttached(this, on);
}
