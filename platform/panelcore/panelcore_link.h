// The device side of the UI-process library, one per process: the command
// builders of libtruvo with the models they read, the queue workers of
// libostra and the record carrier that owns them (started with the network
// side), the key LED table, and the switcher's notifications and replies
// turned into Qt signals on the GUI thread.
#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <chrono>
#include <map>
#include <memory>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "dal_vesk.h"
#include "model_kovaquarn.h"
#include "model_scene.h"
#include "record_carrier.h"

class PanelcoreLink : public QObject {
  Q_OBJECT
 public:
  static PanelcoreLink& instance();
  ~PanelcoreLink() override;

  // Builders, used on the GUI thread only.
  dal_vesk& vesk() { return vesk_; }
  ModelKovaQuarn& model() { return model_; }
  ModelScene& scene() { return scene_; }

  // The network side: binds the local port 1001, where the switcher sends
  // its notifications, opens the LED sending card's serial link (kLedNode,
  // when present) and starts the workers' loops. Until then records wait in
  // the workers' queues. False when the port cannot be bound.
  bool startNetwork();
  void stopNetwork();
  bool networkRunning() const { return carrier_ && carrier_->running(); }
  // Whether the switcher took every record of the device path: none waiting,
  // and the last one answered (or given up).
  static bool deviceRecordsTaken();
  // The serial node of the LED sending card (a USB serial adapter).
  static constexpr const char* kLedNode = "/dev/ttyUSB0";

  // Key LED table of the device: brightness, then for keys 0-36 state (light
  // type), red, green, blue. The keys past it up to 253 (the Tisk panel's
  // scene and CUSTOM keys among them) are kept here alone and go to the panel
  // one at a time.
  static constexpr int kLedKeys = 37;
  static constexpr int kLastLedKey = 253;
  struct Led {
    int state = 1;
    int red = 255, green = 255, blue = 255;
  };
  // What this program sets here is its own: a table the switcher reports
  // later leaves those keys (and the brightness) as this program set them.
  bool setLed(int key, const Led& led);  // false for a key without an LED
  Led led(int key) const;
  void setLedBrightness(int brightness) {
    ledBrightness_ = brightness;
    brightnessSetHere_ = true;
  }
  // The brightness, then four hexadecimal texts a key for keys 0 to
  // `lastKey`: by default the table as the device block carries it (149
  // texts); past it, the keys past the table as they are kept here.
  QStringList ledList(int lastKey = kLedKeys - 1) const;
  // Takes such a list of this program's own (a table saved and written
  // back), which may go on with the keys past the table.
  void applyLedList(const QStringList& list);
  // The table the switcher reported (its answer to getButtonColor(255)): it
  // fills in the keys this program has not set. The answer may come after
  // this program set a key (a restarted program asks at its start, and the
  // switcher still holds what the one before set), and a key's own setting
  // is never undone by it.
  void takeReportedLeds(const QStringList& list);
  // Sends the whole table to the panel; every key dark while the panel stands by.
  void sendLeds();
  // Sends what a key shows: a key of the table with the table, a key past it
  // as its own block (brightness, state, red, green, blue).
  void sendLed(int key);
  // Every key past the table that was set, again (dark while the panel stands by).
  void sendLedsPastTheTable();
  // controld came back (its power-on notice, or the first answer after it
  // fell silent): what this program set on the switcher and a restart loses
  // goes again: every key lamp as this program holds it (controld starts
  // with its stored table), and the count-up clocks. Before the table is
  // known here it is asked for first, and the lamps go once it is reported.
  void switcherBack();
  void setLedsDark(bool dark) { ledsDark_ = dark; }
  // The CUSTOM keys type digits (the shortcut group mode E_KEY_SC_NUMBER)
  // while a text field has the focus; held for the running program only.
  // Their lamps follow once the focus has settled (lit white as digit keys,
  // dark as shortcut keys), so focus moving from one field to the next sends
  // nothing.
  bool shortcutDigits() const { return shortcutDigits_; }
  void setShortcutDigits(bool digits);
  // A fresh program's panel (tests): the table as it starts, nothing set or
  // learned here, no digit mode; nothing sent.
  void forgetPanel();

  // Objects attached to the device (bizConnect): they hear replies and panel events.
  void setAttached(QObject* object, bool attached);
  QList<QObject*> attachedObjects(const char* type) const;

 signals:
  // Panel events of the front-panel board as the switcher notifies them: a
  // key event (a knob's turn is its key with the direction as the state and
  // the detents as the step), an analog channel, the joystick (direction
  // type and two magnitudes) and the T-bar.
  void panelKey(int key, int state, int step);
  void panelAnalog(int channel, int value);
  void panelJoystick(int type, int x, int y);
  void tbarReport(int flag, int position);
  // Any other notification, and each reply the device worker passed on.
  void notification(int command, int subCommand, int d0, int d1, int d2);
  void deviceReply(model_Protocoldata reply);

 private:
  PanelcoreLink();
  void onNotification(const uint8_t* frame);
  void closeLedLink();
  // Takes a list's keys (all, or only those not set here) and its brightness.
  void takeLedList(const QStringList& list, bool reported);
  void resendLeds();

  dal_vesk vesk_;
  ModelKovaQuarn model_;
  ModelScene scene_;
  biz_CMDSWork device_;
  biz_CMDWork_web web_;
  std::unique_ptr<RecordCarrier> carrier_;
  int ledFd_ = -1;
  QList<QPointer<QObject>> attached_;
  int ledBrightness_ = 100;
  bool ledsDark_ = false;
  // The table is known here once it was reported or sent whole: until
  // then the keys this program did not set are only a guess.
  bool tableKnown_ = false;
  bool resendWhenReported_ = false;
  bool brightnessSetHere_ = false;
  std::array<bool, kLedKeys> ledsSetHere_{};
  bool shortcutDigits_ = false;
  bool digitLamps_ = false;  // what the CUSTOM keys' lamps show
  std::array<Led, kLedKeys> leds_{};
  std::map<int, Led> ledsPastTheTable_;
  // How long a joystick report may wait for the screens and still move.
  static constexpr std::chrono::milliseconds kJoystickFresh{1000};
};
