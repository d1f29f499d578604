#include "panelcore_link.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "device_model.h"
#include "devroot.h"
#include "reply_routes.h"
#include "running_times.h"
#include "uiproc_enum.h"

namespace {

constexpr int kNotifyPort = 1001;  // where the switcher sends notifications and replies
// The clocks' states sent as the network side starts come before the
// screens' first requests, and controld may not be up yet: they hold the
// queue only briefly (a controld that answers later gets them again, as one
// that came back).
constexpr int kStartClocksTimeoutMs = 500;

void stopAtExit() { PanelcoreLink::instance().stopNetwork(); }

// The LED sending card's serial link (115200 8N1, raw); -1 when no card is attached.
int openLedLink() {
  const std::string path = device_path(PanelcoreLink::kLedNode);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios attrs{};
  if (tcgetattr(fd, &attrs) == 0) {
    cfmakeraw(&attrs);
    cfsetispeed(&attrs, B115200);
    cfsetospeed(&attrs, B115200);
    tcsetattr(fd, TCSANOW, &attrs);
  }
  return fd;
}

// One byte of an LED block as the builder takes it: a hexadecimal text.
QString hexByte(int v) { return QString::number(v & 0xFF, 16); }

}  // namespace

PanelcoreLink& PanelcoreLink::instance() {
  static PanelcoreLink link;
  return link;
}

PanelcoreLink::PanelcoreLink() {
  model_.timeoutMs = 3000;
  holdIdleLamps();
  connect(this, &PanelcoreLink::deviceReply, this,
          [](const model_Protocoldata& reply) { panelcore::routeReply(reply); });
  connect(this, &PanelcoreLink::notification, this,
          [](int command, int sub, int d0, int d1, int d2) { panelcore::routeNotification(command, sub, d0, d1, d2); });
  connect(this, &PanelcoreLink::panelKey, this, [](int key, int state, int) { panelcore::routeTakeKey(key, state); });
}

PanelcoreLink::~PanelcoreLink() { stopNetwork(); }

bool PanelcoreLink::startNetwork() {
  if (networkRunning()) return true;
  CarrierRoutes routes;
  routes.localPort = kNotifyPort;
  ledFd_ = openLedLink();
  routes.ledFd = ledFd_;
  carrier_ = std::make_unique<RecordCarrier>(routes);
  carrier_->setNotificationHandler([this](const uint8_t* frame) { onNotification(frame); });
  carrier_->setSwitcherBackHandler([this] {
    QMetaObject::invokeMethod(
        this, [this] { switcherBack(); }, Qt::QueuedConnection);
  });
  carrier_->setPassedOnHandler([this](const model_Protocoldata& reply, bool webPath) {
    if (webPath) return;
    QMetaObject::invokeMethod(
        this, [this, reply] { emit deviceReply(reply); }, Qt::QueuedConnection);
  });
  if (!carrier_->start(device_, web_)) {
    fprintf(stderr, "panelcore: network side not started (UDP port %d)\n", kNotifyPort);
    carrier_.reset();
    closeLedLink();
    return false;
  }
  // The recording and the stream of an earlier run of this program ended
  // with it: controld may still run their clocks.
  panelcore::sendRunningTimes(kStartClocksTimeoutMs);
  static bool registered = false;
  if (!registered && QCoreApplication::instance()) {
    qAddPostRoutine(stopAtExit);
    registered = true;
  }
  return true;
}

void PanelcoreLink::stopNetwork() {
  if (carrier_) carrier_->stop();
  carrier_.reset();
  closeLedLink();
}

void PanelcoreLink::closeLedLink() {
  if (ledFd_ >= 0) close(ledFd_);
  ledFd_ = -1;
}

void PanelcoreLink::onNotification(const uint8_t* frame) {
  const int command = frame[2], sub = frame[3], d0 = frame[4], d1 = frame[5], d2 = frame[6];
  if (command == 0x22 && sub == 3) {
    // The panel repeats the joystick's report while it is held and stops when
    // it is let go; each report is one step of the layer. Reports that queued
    // up behind a busy screen would move the layer on long after that: a
    // report that waited past kJoystickFresh moves nothing.
    const auto received = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(
        this,
        [this, received, d0, d1, d2] {
          if (std::chrono::steady_clock::now() - received > kJoystickFresh) return;
          emit panelJoystick(d0, d1, d2);
        },
        Qt::QueuedConnection);
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this, command, sub, d0, d1, d2] {
        if (command == 0x22 && sub == 1) {
          emit panelKey(d0, d1, d2);
        } else if (command == 0x22 && sub == 2) {
          emit panelAnalog(d0, d2 << 8 | d1);
        } else if (command == 0xA2 && sub == 24) {
          emit tbarReport(d0, d2 << 8 | d1);
        } else {
          emit notification(command, sub, d0, d1, d2);
        }
      },
      Qt::QueuedConnection);
}

bool PanelcoreLink::drivesLamp(int key) {
  using K = UiprocEnum;
  return (key >= K::E_KEY_LAYER_1 && key <= K::E_KEY_LAYER_6) || (key >= K::E_KEY_F1 && key <= K::E_KEY_F8) ||
         key == K::E_KEY_MENU || key == K::E_KEY_ONAIR || key == K::E_KEY_TBAR_TOP || key == K::E_KEY_TBAR_BOTTOM ||
         (key >= kLedKeys && key <= kLastLedKey);
}

PanelcoreLink::Led PanelcoreLink::idleLamp(int key) {
  using K = UiprocEnum;
  if (key >= kLedKeys) return Led{K::E_LED_LIGHT_OFF, 0, 0, 0};
  if (key == K::E_KEY_TBAR_TOP || key == K::E_KEY_TBAR_BOTTOM) return Led{K::E_LED_LIGHT_OFF, 255, 255, 255};
  return Led{};
}

int PanelcoreLink::lastLampKey() {
  constexpr int kTiskPanel = 1;  // the stored device version of the Tisk panel
  return panelcore::stored(QStringLiteral("devVersion"), 0).toInt() == kTiskPanel ? int(UiprocEnum::E_KEY_CUSTOM_10)
                                                                                  : kLedKeys - 1;
}

// The lamps this program drives are its own from the start; the others are
// learned from the switcher.
void PanelcoreLink::holdIdleLamps() {
  for (int key = 0; key < kLedKeys; ++key) {
    leds_[size_t(key)] = idleLamp(key);
    ledsSetHere_[size_t(key)] = drivesLamp(key);
  }
}

bool PanelcoreLink::setLed(int key, const Led& led) {
  if (key < 0 || key > kLastLedKey || panelLeft_) return false;
  if (key < kLedKeys) {
    leds_[size_t(key)] = led;
    ledsSetHere_[size_t(key)] = true;
  } else {
    ledsPastTheTable_[key] = led;
  }
  return true;
}

// A key past the table not set yet is lit white, as the table's keys start.
PanelcoreLink::Led PanelcoreLink::led(int key) const {
  if (key >= 0 && key < kLedKeys) return leds_[size_t(key)];
  if (key < 0 || key > kLastLedKey) return Led{0, 0, 0, 0};
  const auto it = ledsPastTheTable_.find(key);
  return it != ledsPastTheTable_.end() ? it->second : Led{};
}

QStringList PanelcoreLink::ledList(int lastKey) const {
  QStringList list;
  list.append(hexByte(ledBrightness_));
  for (int key = 0; key <= std::min(lastKey, kLastLedKey); ++key) {
    const Led l = led(key);
    list << hexByte(l.state) << hexByte(l.red) << hexByte(l.green) << hexByte(l.blue);
  }
  return list;
}

void PanelcoreLink::applyLedList(const QStringList& list) { takeLedList(list, false); }

void PanelcoreLink::takeReportedLeds(const QStringList& list) {
  takeLedList(list, true);
  const bool first = !tableKnown_;
  tableKnown_ = true;
  if (first)  // the keys past the table as this program holds them: an ended one's (a CUSTOM key's flash) go
    for (int key = kLedKeys; key <= lastLampKey(); ++key)
      if (!ledsPastTheTable_.count(key)) ledsPastTheTable_[key] = idleLamp(key);
  if (resendWhenReported_) {
    resendWhenReported_ = false;
    resendLeds();
  } else if (first) {
    sendLedsPastTheTable();
  }
}

void PanelcoreLink::takeLedList(const QStringList& list, bool reported) {
  bool ok = false;
  if (list.isEmpty()) return;
  const int brightness = list[0].toInt(&ok, 16);
  if (ok && !reported)
    setLedBrightness(brightness);
  else if (ok && !brightnessSetHere_)
    ledBrightness_ = brightness;
  for (int key = 0; key <= kLastLedKey && 4 * key + 4 < list.size(); ++key) {
    Led l;
    int* fields[4] = {&l.state, &l.red, &l.green, &l.blue};
    bool all = true;
    for (int f = 0; f < 4; ++f) {
      *fields[f] = list[4 * key + 1 + f].toInt(&ok, 16);
      all = all && ok;
    }
    if (!all) continue;
    const bool audioKey = key >= kFirstAudioKey && key <= kLastAudioKey;
    if (!reported)
      setLed(key, l);
    else if (key < kLedKeys && (!ledsSetHere_[size_t(key)] || audioKey))
      leds_[size_t(key)] = l;
  }
}

void PanelcoreLink::sendLeds(bool everyKey) {
  if (panelLeft_) return;
  if (!everyKey && !tableKnown_) {
    sendWhenReported(false);
    return;
  }
  sendTable(everyKey);
}

void PanelcoreLink::sendTable(bool everyKey) {
  QStringList list = ledList();
  if (ledsDark_)
    for (int key = 0; key < kLedKeys; ++key) list[1 + 4 * key] = QString::number(0, 16);
  // The builder's table for key 255 without its last argument is controld's
  // selector 254: the audio keys as controld has them.
  vesk_.setButtonColor(model_, 255, list, everyKey || ledsDark_);
}

void PanelcoreLink::sendWhenReported(bool askAgain) {
  if (askAgain || !resendWhenReported_) vesk_.getButtonColor(model_, 255);
  resendWhenReported_ = true;
}

void PanelcoreLink::resendLeds() {
  if (!tableKnown_) {
    sendWhenReported(false);
    return;
  }
  sendLeds();
  sendLedsPastTheTable();
}

bool PanelcoreLink::leavePanel() {
  if (panelLeft_) return false;
  bool sent = !ledsPastTheTable_.empty();
  for (int key = 0; key < kLedKeys; ++key) {
    if (!drivesLamp(key)) continue;
    const Led held = leds_[size_t(key)], idle = idleLamp(key);
    leds_[size_t(key)] = idle;
    // Without the switcher's table no table can go: a colour this program
    // gave a key alone (ONAIR's) goes back alone.
    if (tableKnown_ || (held.red == idle.red && held.green == idle.green && held.blue == idle.blue)) continue;
    vesk_.setButtonColorByIndex(model_, key, QString::asprintf("#%02X%02X%02X", idle.red, idle.green, idle.blue));
    sent = true;
  }
  for (auto& entry : ledsPastTheTable_) entry.second = idleLamp(entry.first);
  if (tableKnown_) {
    sendTable(false);
    sent = true;
  }
  sendLedsPastTheTable();
  panelLeft_ = true;
  return sent;
}

bool PanelcoreLink::deviceRecordsTaken() {
  std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
  return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag;
}

void PanelcoreLink::switcherBack() {
  if (tableKnown_)
    resendLeds();
  else
    sendWhenReported(true);  // the question may have gone to the controld that ended
  panelcore::sendRunningTimes();
}

void PanelcoreLink::forgetPanel() {
  holdIdleLamps();
  ledsPastTheTable_.clear();
  ledBrightness_ = 100;
  brightnessSetHere_ = tableKnown_ = resendWhenReported_ = panelLeft_ = false;
  shortcutDigits_ = digitLamps_ = false;
}

// controld keeps the table only, and takes the keys past it one at a time.
void PanelcoreLink::sendLed(int key, bool everyKey) {
  if (key < kLedKeys || key > kLastLedKey) {
    sendLeds(everyKey);
    return;
  }
  if (panelLeft_) return;
  const Led l = led(key);
  vesk_.setButtonColor(
      model_, key,
      {hexByte(ledBrightness_), hexByte(ledsDark_ ? 0 : l.state), hexByte(l.red), hexByte(l.green), hexByte(l.blue)},
      true);
}

void PanelcoreLink::sendLedsPastTheTable() {
  for (const auto& entry : ledsPastTheTable_) sendLed(entry.first);
}

void PanelcoreLink::setShortcutDigits(bool digits) {
  shortcutDigits_ = digits;
  QTimer::singleShot(0, this, [this] {
    if (digitLamps_ == shortcutDigits_) return;
    digitLamps_ = shortcutDigits_;
    const Led lamp =
        digitLamps_ ? Led{UiprocEnum::E_LED_LIGHT_ON, 255, 255, 255} : Led{UiprocEnum::E_LED_LIGHT_OFF, 0, 0, 0};
    for (int key = UiprocEnum::E_KEY_CUSTOM_1; key <= UiprocEnum::E_KEY_CUSTOM_10; ++key) {
      setLed(key, lamp);
      sendLed(key);
    }
  });
}

void PanelcoreLink::setAttached(QObject* object, bool attached) {
  attached_.removeAll(QPointer<QObject>(object));
  attached_.removeAll(QPointer<QObject>());
  if (attached) attached_.append(object);
}

QList<QObject*> PanelcoreLink::attachedObjects(const char* type) const {
  QList<QObject*> objects;
  for (const QPointer<QObject>& object : attached_)
    if (object && std::strcmp(object->metaObject()->className(), type) == 0) objects.append(object.data());
  return objects;
}
