// Base of every stand-in object. A call is logged in the probe and answered
// from the probe's set return or the device model; a request is answered later
// by a signal, queued as the real library answers from its workers. Device
// actions go through the command builders of libtruvo (PanelcoreLink).
#pragma once
#include <QObject>
#include <QVariant>

class UiprocObject : public QObject {
  Q_OBJECT
 public:
  ~UiprocObject() override;

  // Whether the object is attached to the device (bizConnect / connectBIZ):
  // only attached objects hear the device's replies and panel events.
  bool attached() const { return attached_; }

 protected:
  UiprocObject(const char* type, QObject* parent);
  // Logs "Type.member(args)" and returns the probe's set return of
  // "Type.member", else `answer`.
  QVariant call(const char* member, const QVariantList& args = {}, const QVariant& answer = {});
  // Emits `signal` with `args` once the event loop runs again.
  void answerLater(const char* signal, const QVariantList& args);
  // Logs the attach or detach call and records the state.
  void attach(const char* member, bool on);

 private:
  const char* type_;
  bool attached_ = false;
};

// Text of one logged argument: texts quoted, lists in brackets, records in braces.
QString describeValue(const QVariant& value);

// Constructor of a stand-in type: QML creates it with a parent, start-up code without.
#define UIPROC_OBJECT_CONSTRUCTOR(Type) \
 public:                                \
  explicit Type(QObject* parent = nullptr) : UiprocObject(#Type, parent) {}
