// The factory test's key members: the key colours read and written back, the
// colour test that lights every key in each colour in turn, and the Tisk
// panel's key test. The Tisk panel's scene and CUSTOM keys (37-56) lie past
// the LED table and go to the panel one at a time.
#include <QTimer>
#include <algorithm>

#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

struct Colour {
  int red, green, blue;
};
constexpr Colour kTestColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr int kTestSteps = int(sizeof kTestColours / sizeof kTestColours[0]);
constexpr int kTiskPanel = 1;  // the stored device version of the Tisk panel
constexpr int kTiskLastLampKey = UiprocEnum::E_KEY_CUSTOM_10;

// The last key with a lamp: the table's on the other panel, CUSTOM 10 on the
// Tisk panel (the stored device version the window reads too).
int lastLampKey() {
  return panelcore::stored(QStringLiteral("devVersion"), 0).toInt() == kTiskPanel ? kTiskLastLampKey
                                                                                  : PanelcoreLink::kLedKeys - 1;
}

// Every key up to `last` lit in one colour: the table whole, then the keys
// past it one at a time.
void lightAll(int last, const Colour& c) {
  PanelcoreLink& link = PanelcoreLink::instance();
  for (int key = 0; key <= last; ++key)
    link.setLed(key, PanelcoreLink::Led{UiprocEnum::E_LED_LIGHT_ON, c.red, c.green, c.blue});
  link.sendLeds();
  for (int key = PanelcoreLink::kLedKeys; key <= last; ++key) link.sendLed(key);
}

}  // namespace

// The Tisk panel's list goes on past the table to CUSTOM 10, so that what the
// test window saves at its opening it can write back at its closing.
QStringList UiprocDealKeyBoard::getButtonColorByStringList() {
  return call("getButtonColorByStringList", {}, PanelcoreLink::instance().ledList(lastLampKey())).toStringList();
}

// Sends the table; the keys past it go with setButtonColorByList.
void UiprocDealKeyBoard::setButtonColorByStringList(const QVariant& list, bool send) {
  call("setButtonColorByStringList", {list, send});
  PanelcoreLink& link = PanelcoreLink::instance();
  link.applyLedList(list.toStringList());
  if (send) link.sendLeds();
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
  setLedTyped(key, colour, lightType, true);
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
