// The factory test's key members: the key colours read and written back, the
// colour test that lights every key in each colour in turn, and the Tisk
// panel's key test. The Tisk panel's scene and CUSTOM keys (37-56) lie past
// the LED table and go to the panel one at a time.
#include <QTimer>
#include <algorithm>

#include "panelcore_link.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

struct Colour {
  int red, green, blue;
};
constexpr Colour kTestColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr int kTestSteps = int(sizeof kTestColours / sizeof kTestColours[0]);
constexpr int kTiskLastLampKey = UiprocEnum::E_KEY_CUSTOM_10;

int lastLampKey() { return PanelcoreLink::lastLampKey(); }

// Every key up to `last` lit in one colour: the table whole, the audio keys
// too, then the keys past it one at a time.
void lightAll(int last, const Colour& c) {
  PanelcoreLink& link = PanelcoreLink::instance();
  for (int key = 0; key <= last; ++key)
    link.setLed(key, PanelcoreLink::Led{UiprocEnum::E_LED_LIGHT_ON, c.red, c.green, c.blue});
  link.sendLeds(true);
  for (int key = PanelcoreLink::kLedKeys; key <= last; ++key) link.sendLed(key);
}

}  // namespace

// The Tisk panel's list goes on past the table to CUSTOM 10, so that what the
// test window saves at its opening it can write back at its closing.
QStringList UiprocDealKeyBoard::getButtonColorByStringList() {
  return call("getButtonColorByStringList", {}, PanelcoreLink::instance().ledList(lastLampKey())).toStringList();
}

// Sends the table; the keys past it go with setButtonColorByList. The saved
// table goes whole, the audio keys' colours with it, then again with the
// audio keys' states as controld's audio state makes them: the list holds
// what they were when it was saved.
void UiprocDealKeyBoard::setButtonColorByStringList(const QVariant& list, bool send) {
  call("setButtonColorByStringList", {list, send});
  PanelcoreLink& link = PanelcoreLink::instance();
  link.applyLedList(list.toStringList());
  if (!send) return;
  link.sendLeds(true);
  link.sendLeds();
}

void UiprocDealKeyBoard::testButtonOnOff() {
  call("testButtonOnOff");
  if (!colourTest_) {
    colourTest_ = new QTimer(this);
    colourTest_->setInterval(kColourTestStepMs);
    connect(colourTest_, &QTimer::timeout, this, &UiprocDealKeyBoard::colourTestStep);
  }
  colourStep_ = 0;
  colourTestStep();
  colourTest_->start();
}

void UiprocDealKeyBoard::stopTestButtonOnOff() {
  call("stopTestButtonOnOff");
  if (colourTest_) colourTest_->stop();
}

void UiprocDealKeyBoard::colourTestStep() {
  if (colourStep_ >= kTestSteps) {
    colourTest_->stop();
    emit updateTestButtonFinish();
    return;
  }
  lightAll(lastLampKey(), kTestColours[colourStep_++]);
}

void UiprocDealKeyBoard::testKeyBoardForTisk(bool on) {
  call("testKeyBoardForTisk", {on});
  if (on) lightAll(kTiskLastLampKey, {255, 255, 255});
}

// The lamp always goes at once, whatever `send`: the technician looks at the
// key for it (a key event puts its lamp out, a bar follows its value).
void UiprocDealKeyBoard::setButtonColorAndTypeByIndexForTest(int key, const QString& colour, int lightType, bool send) {
  call("setButtonColorAndTypeByIndexForTest", {key, colour, lightType, send});
  setLedTyped(key, colour, lightType, true, true);  // an audio key's own lamp too
}

// The panel takes the table whole: a range that names keys of it sends it
// all, once; the keys of the range past it go one at a time.
void UiprocDealKeyBoard::setButtonColorByList(int first, int last, bool send) {
  call("setButtonColorByList", {first, last, send});
  if (!send || first < 1 || first > last) return;
  PanelcoreLink& link = PanelcoreLink::instance();
  if (first < PanelcoreLink::kLedKeys) link.sendLeds();
  for (int key = std::max(first, PanelcoreLink::kLedKeys); key <= std::min(last, PanelcoreLink::kLastLedKey); ++key)
    link.sendLed(key);
}
