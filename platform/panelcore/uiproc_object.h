// Base of every stand-in object. A call is logged in the probe and answered
// from the probe's set return or the device model; a request is answered later
// by a signal, queued as the real library answers from its workers.
#pragma once
#include <QObject>
#include <QVariant>

class UiprocObject : public QObject {
  Q_OBJECT
 public:
  ~UiprocObject() override;

 protected:
  UiprocObject(const char* type, QObject* parent);
  // Logs "Type.member(args)" and returns the probe's set return of
  // "Type.member", else `answer`.
  QVariant call(const char* member, const QVariantList& args = {}, const QVariant& answer = {});
  // Emits `signal` with `args` once the event loop runs again.
  void answerLater(const char* signal, const QVariantList& args);

 private:
  const char* type_;
};

// Constructor of a stand-in type: QML creates it with a parent, start-up code without.
#define UIPROC_OBJECT_CONSTRUCTOR(Type) \
 public:                                \
  explicit Type(QObject* parent = nullptr) : UiprocObject(#Type, parent) {}
