// The factory test's key members: the whole LED table read and written back,
// the colour test that lights every key in each colour in turn, and the Tisk
// panel's key test.
#include <QTimer>

#include "panelcore_link.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

struct Colour {
  int red, green, blue;
};
constexpr Colour kTestColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr int kTestSteps = int(sizeof kTestColours / sizeof kTestColours[0]);

}  // namespace

QStringList UiprocDealKeyBoard::getButtonColorByStringList() {
  return call("getButtonColorByStringList", {}, PanelcoreLink::instance().ledList()).toStringList();
}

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
  PanelcoreLink& link = PanelcoreLink::instance();
  const Colour c = kTestColours[colourStep_++];
  for (int key = 0; key < PanelcoreLink::kLedKeys; ++key)
    link.setLed(key, PanelcoreLink::Led{UiprocEnum::E_LED_LIGHT_ON, c.red, c.green, c.blue});
  link.sendLeds();
}

void UiprocDealKeyBoard::testKeyBoardForTisk(bool on) {
  call("testKeyBoardForTisk", {on});
  if (!on) return;
  PanelcoreLink& link = PanelcoreLink::instance();
  for (int key = 0; key < PanelcoreLink::kLedKeys; ++key)
    link.setLed(key, PanelcoreLink::Led{UiprocEnum::E_LED_LIGHT_ON, 255, 255, 255});
  link.sendLeds();
}

void UiprocDealKeyBoard::setButtonColorByList(int first, int last, bool send) {
  call("setButtonColorByList", {first, last, send});
  // The panel takes the table whole: a range that names keys sends it all.
  if (send && first >= 1 && first <= last && first <= PanelcoreLink::kLedKeys) PanelcoreLink::instance().sendLeds();
}
