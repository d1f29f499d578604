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
  // The audio keys, whose lamps show controld's audio state: controld fills
  // them into every table this program sends, which holds them only as last
  // reported.
  static constexpr int kFirstAudioKey = 7, kLastAudioKey = 18;
  struct Led {
    int state = 1;
    int red = 255, green = 255, blue = 255;
  };
  // The lamps this program drives: the layer keys, F1-F8, MENU, ONAIR, the
  // T-bar ends, and every key past the table (the Tisk panel's scene and
  // CUSTOM keys). Each has a lamp for nothing active (F, layer, MENU and
  // ONAIR keys white, the T-bar ends off, the keys past the table dark):
  // what a program holds for the key from its start, whatever the switcher
  // still holds from the program before, and what it leaves at its end.
  static bool drivesLamp(int key);
  static Led idleLamp(int key);
  // The last key with a lamp: the table's on the other panel, CUSTOM 10 on
  // the Tisk panel (the stored device version the window reads too).
  static int lastLampKey();
  // What this program sets here is its own: a table the switcher reports
  // later leaves those keys (and the brightness) as this program set them.
  // False for a key without an LED, and for every key once the panel was left.
  bool setLed(int key, const Led& led);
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
  // fills in the keys this program has not set, and the audio keys. The
  // answer may come after this program set a key (a restarted program asks
  // at its start, and the switcher still holds what the one before set), and
  // a key's own setting is never undone by it. With the first, the keys past
  // the table on the Tisk panel go as this program holds them.
  void takeReportedLeds(const QStringList& list);
  // Sends the whole table to the panel; every key dark while the panel
  // stands by. The audio keys go as controld's audio state makes them
  // (selector 254), unless `everyKey` (the factory tests light them too) or
  // the panel stands by (255). Before the switcher reported its table, the
  // keys this program does not drive are only a guess: the table is asked
  // for and goes once reported (`everyKey` sets every key: it goes at once).
  void sendLeds(bool everyKey = false);
  // Sends what a key shows: a key of the table with the table, a key past it
  // as its own block (brightness, state, red, green, blue).
  void sendLed(int key, bool everyKey = false);
  // Every key past the table that was set, again (dark while the panel stands by).
  void sendLedsPastTheTable();
  // The table and every key past it.
  void resendLeds();
  // controld came back (its power-on notice, or the first answer after it
  // fell silent): what this program set on the switcher and a restart loses
  // goes again: every key lamp as this program holds it (controld starts
  // with its stored table), and the count-up clocks. Before the table is
  // known here it is asked for first, and the lamps go once it is reported.
  void switcherBack();
  void setLedsDark(bool dark) { ledsDark_ = dark; }
  // The program ends: every lamp it drives goes to its idle lamp (the table,
  // once the switcher reported it, else the colours it gave keys alone; the
  // keys past it that were set), and nothing changes or goes after. Whether
  // anything went.
  bool leavePanel();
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
  void holdIdleLamps();
  void sendTable(bool everyKey);
  // Asks for the table (again when `askAgain`, else only if no send waits
  // for it yet); the table and the keys past it go once it is reported.
  void sendWhenReported(bool askAgain);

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
  // The table is known here once the switcher reported it: until then the
  // keys this program does not drive are only a guess.
  bool tableKnown_ = false;
  bool resendWhenReported_ = false;
  bool brightnessSetHere_ = false;
  bool panelLeft_ = false;
  std::array<bool, kLedKeys> ledsSetHere_{};
  bool shortcutDigits_ = false;
  bool digitLamps_ = false;  // what the CUSTOM keys' lamps show
  std::array<Led, kLedKeys> leds_{};
  std::map<int, Led> ledsPastTheTable_;
  // How long a joystick report may wait for the screens and still move.
  static constexpr std::chrono::milliseconds kJoystickFresh{1000};
};
