// Test probe of the UI-process stand-in: every call on a stand-in object is
// written to one call log, a test can set what a member returns, and it can make
// any live object emit one of its signals. Tests and the Quick Test runner reach
// it from C++ or, registered as a context property, from QML.
#pragma once
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <mutex>

class PanelcoreProbe : public QObject {
  Q_OBJECT
 public:
  static PanelcoreProbe& instance();

  // Appends one entry ("Type.member(arg, arg)", "create Type", ...) to the log.
  void record(const QString& entry);
  Q_INVOKABLE QStringList calls() const;
  // Empties the log, forgets the set returns and drops the records waiting
  // in the workers' queues.
  Q_INVOKABLE void clear();
  // Empties the log and the queues, keeping the set returns.
  Q_INVOKABLE void clearCalls();
  // Forgets what the device model stored, the layers' kept records and the
  // CUSTOM keys' digit mode (a fresh device for the next test).
  Q_INVOKABLE void resetStore();

  // The records waiting in the device and web queues, oldest first: one
  // record each {command, subCommand, param1, param2, param3, timeoutMs,
  // payload (lowercase hexadecimal), text, web}.
  Q_INVOKABLE QVariantList queuedRecords() const;

  // What "Type.member" returns from now on instead of the device model's answer.
  Q_INVOKABLE void setReturn(const QString& member, const QVariant& value);
  bool overrideFor(const QString& member, QVariant* value) const;

  // Emits `signal` (name only) with `args` on every live object of class `type`;
  // false when no such object or signal exists or an argument does not convert.
  Q_INVOKABLE bool emitSignal(const QString& type, const QString& signal, const QVariantList& args = {});
  static bool emitOn(QObject* object, const QString& signal, const QVariantList& args);

  // The switcher's reply to this program (command, sub-command, three data
  // bytes, the block that followed as hexadecimal), handled as one off the
  // link: the screens' signals follow from the device's own bytes.
  Q_INVOKABLE void deliverReply(int command, int subCommand, int d0, int d1, int d2, const QString& blockHex = {});
  // A notification of the switcher (its copy of another client's answer, or
  // a notice of its own), handled as one off the link.
  Q_INVOKABLE void deliverNotification(int command, int subCommand, int d0, int d1, int d2);

  // Hands the engine one 1920x1080 multiview frame of one flat colour, as
  // the multiview capture would (the engine takes at most one per 80 ms).
  Q_INVOKABLE void feedMultiviewFrame(int r, int g, int b);

  void track(QObject* object);
  void untrack(QObject* object);

 private:
  mutable std::mutex mutex_;
  static constexpr int kMaxLog = 100000;  // a running program keeps the newest entries
  QStringList log_;
  QHash<QString, QVariant> returns_;
  QVector<QObject*> live_;
};
