// The front panel: panel events from the switcher's notifications, the held
// reports of a key, and the key LEDs sent to the panel.
#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

constexpr int kPressed = 1;
constexpr int kReleased = 2;
constexpr int kHeld = 4, kHeldLong = 8, kHeldVeryLong = 16;
constexpr int kShortcutFunctions = 0;  // the shortcut group mode outside digit mode

// "#RRGGBB" (or "RRGGBB") as three bytes; false when it is not one.
bool parseColour(const QString& text, int* red, int* green, int* blue) {
  QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok || digits.size() != 6) return false;
  *red = int(value >> 16 & 0xFF);
  *green = int(value >> 8 & 0xFF);
  *blue = int(value & 0xFF);
  return true;
}

}  // namespace

UiprocDealKeyBoard::UiprocDealKeyBoard(QObject* parent) : UiprocObject("UiprocDealKeyBoard", parent) {
  PanelcoreLink& link = PanelcoreLink::instance();
  connect(&link, &PanelcoreLink::panelKey, this, &UiprocDealKeyBoard::onPanelKey);
  connect(&link, &PanelcoreLink::panelAnalog, this, [this](int channel, int value) {
    const int key = barKeyOfChannel(channel);
    if (attached() && key != 0) emit updateButtonBar(key, value);
  });
  connect(&link, &PanelcoreLink::panelJoystick, this, [this](int type, int x, int y) {
    if (attached()) emit updateButtonBarXY(type, x, y);
  });
  connect(&link, &PanelcoreLink::tbarReport, this, [this](int, int position) {
    if (attached()) emit updateTBarValue(position);
  });
}

int UiprocDealKeyBoard::barKeyOfChannel(int channel) {
  if (channel >= 1 && channel <= 4) return UiprocEnum::E_KEY_HDMIBAR_1 + channel - 1;
  if (channel >= 5 && channel <= 10) return UiprocEnum::E_KEY_AUDIOBAR_1 + channel - 5;
  return 0;
}

void UiprocDealKeyBoard::onPanelKey(int key, int state, int step) {
  if (!attached()) return;
  if (key == UiprocEnum::E_KEY_MenuKnob || key == UiprocEnum::E_KEY_FocusKnob) {
    if (step <= 0) return;  // a knob event without a detent turned nothing
    if (key == UiprocEnum::E_KEY_MenuKnob)
      emit updateButtonKnobMenu(state, step);
    else
      emit updateButtonKnobFocus(state, step);
    return;
  }
  if (state != kPressed && state != kReleased) return;
  Hold& hold = holds_[key];
  if (!hold.timer) {
    hold.timer = new QTimer(this);
    hold.timer->setSingleShot(true);
    hold.timer->setTimerType(Qt::PreciseTimer);  // a report is never of a stage not reached yet
    connect(hold.timer, &QTimer::timeout, this, [this, key] { onHeldReport(key); });
  }
  hold.timer->stop();
  if (state == kPressed) {
    hold.since.start();
    hold.due = holdMs_;
    hold.timer->start(holdMs_);
  }
  emit updateButtonClick(key, state);
}

// A held report while the key stays down: its type by how long the key has
// been held, one at each stage's start and every holdRepeatMs in between.
// The reports are timed from the press, so a late event loop does not
// stretch the stages: a report that comes late is of the last time due the
// hold has reached (the ones missed are left out), or of a stage's start on
// the way, which is never left out.
void UiprocDealKeyBoard::onHeldReport(int key) {
  Hold& hold = holds_[key];
  if (!attached()) return;  // detached while the key was down: its release will not come here
  const qint64 held = hold.since.elapsed();
  int at = hold.due;
  for (int next = nextHeldReport(at); next <= held; next = nextHeldReport(at)) {
    const bool stageStarts = heldType(next) != heldType(at);
    at = next;
    if (stageStarts) break;
  }
  hold.due = nextHeldReport(at);
  hold.timer->start(int(std::max<qint64>(0, hold.due - hold.since.elapsed())));
  emit updateButtonClick(key, heldType(at));
}

int UiprocDealKeyBoard::heldType(int ms) const {
  return ms < holdLongMs_ ? kHeld : ms < holdVeryLongMs_ ? kHeldLong : kHeldVeryLong;
}

int UiprocDealKeyBoard::nextHeldReport(int at) const {
  int next = at + std::max(1, holdRepeatMs_);
  for (int stage : {holdLongMs_, holdVeryLongMs_})
    if (at < stage && next > stage) next = stage;
  return next;
}

void UiprocDealKeyBoard::getButtonColor(int key) {
  call("getButtonColor", {key});
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().getButtonColor(link.model(), key);
}

void UiprocDealKeyBoard::setButtonColor(int key, int red, int green, int blue, bool send) {
  call("setButtonColor", {key, red, green, blue, send});
  PanelcoreLink& link = PanelcoreLink::instance();
  PanelcoreLink::Led led = link.led(key);
  led.red = red & 0xFF;
  led.green = green & 0xFF;
  led.blue = blue & 0xFF;
  link.setLed(key, led);
  if (send) link.sendLed(key);
}

void UiprocDealKeyBoard::setButtonColorByIndex(int key, const QString& colour) {
  call("setButtonColorByIndex", {key, colour});
  PanelcoreLink& link = PanelcoreLink::instance();
  PanelcoreLink::Led led = link.led(key);
  if (!parseColour(colour, &led.red, &led.green, &led.blue) || !link.setLed(key, led)) return;
  if (key < PanelcoreLink::kLedKeys)  // controld keeps the table's colours
    link.vesk().setButtonColorByIndex(link.model(), key, colour.startsWith('#') ? colour : '#' + colour);
  else
    link.sendLed(key);
}

void UiprocDealKeyBoard::setButtonColorAndTypeByIndex(int key, const QString& colour, int lightType, bool send) {
  call("setButtonColorAndTypeByIndex", {key, colour, lightType, send});
  setLedTyped(key, colour, lightType, send, false);
}

void UiprocDealKeyBoard::setLedTyped(int key, const QString& colour, int lightType, bool send, bool everyKey) {
  PanelcoreLink& link = PanelcoreLink::instance();
  PanelcoreLink::Led led = link.led(key);
  if (!parseColour(colour, &led.red, &led.green, &led.blue)) return;
  led.state = lightType;
  if (!link.setLed(key, led)) return;  // no LED on that key
  if (send) link.sendLed(key, everyKey);
}

void UiprocDealKeyBoard::setButtonColorByState(int key, int state) {
  call("setButtonColorByState", {key, state});
  PanelcoreLink& link = PanelcoreLink::instance();
  PanelcoreLink::Led led = link.led(key);
  led.state = state;
  link.setLed(key, led);
}

void UiprocDealKeyBoard::setButtonColorOpen(int key, bool on) {
  call("setButtonColorOpen", {key, on});
  PanelcoreLink& link = PanelcoreLink::instance();
  PanelcoreLink::Led led = link.led(key);
  led.state = on ? UiprocEnum::E_LED_LIGHT_ON : UiprocEnum::E_LED_LIGHT_OFF;
  if (link.setLed(key, led)) link.sendLed(key);
}

void UiprocDealKeyBoard::setKeyBoardLock(bool locked) {
  call("setKeyBoardLock", {locked});
  PanelcoreLink::instance().vesk().setKeyBoardLock(3000, locked ? 1 : 0, 0);
}

int UiprocDealKeyBoard::getShortCutGroupMode() {
  const bool digits = PanelcoreLink::instance().shortcutDigits();
  return call("getShortCutGroupMode", {}, digits ? int(UiprocEnum::E_KEY_SC_NUMBER) : kShortcutFunctions).toInt();
}

void UiprocDealKeyBoard::setShortcutColorMode(bool digits) {
  call("setShortcutColorMode", {digits});
  PanelcoreLink::instance().setShortcutDigits(digits);
}

// Cloud binding requests go to the relay on 127.0.0.1:1002 with a text naming the request.
void UiprocAnswerWeb::getBindVerifyCode() {
  call("getBindVerifyCode");
  PanelcoreLink::instance().vesk().webBindGetVerifyCode(3000, QStringLiteral("getVerifyCode"));
}

// The cloud service the device binds to ("host:port"), a stored setting
// ("cloudServer") so that a deployment can name its own.
QString UiprocAnswerWeb::getCloudServer() {
  return call("getCloudServer", {}, panelcore::stored("cloudServer", QStringLiteral("cloud.yarro.com:443"))).toString();
}

void UiprocAnswerWeb::getBindStreamUrl() {
  call("getBindStreamUrl");
  PanelcoreLink::instance().vesk().webBindGetVerifyCode(3000, QStringLiteral("getBindStreamUrl"));
}

void UiprocDealKeyBoard::testKeyBoard(int key, int type, int detents, int reserved) {
  call("testKeyBoard", {key, type, detents, reserved});
  // Through the link, so every attached panel object reports it as the board's own.
  PanelcoreLink& link = PanelcoreLink::instance();
  if (key == UiprocEnum::E_KEY_MenuKnob || key == UiprocEnum::E_KEY_FocusKnob) {
    emit link.panelKey(key, type, detents);
  } else if (type == 0) {
    emit link.panelKey(key, kPressed, 0);
    emit link.panelKey(key, kReleased, 0);
  } else {
    emit link.panelKey(key, type, 0);
  }
}
