// Standby and the CUSTOM keys' functions: the stored state, what ran before it, and the black test pattern
// that covers both outputs while the device stands by.
#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

using panelcore::store;
using panelcore::stored;

namespace {
constexpr int kTimeoutMs = 3000;
}  // namespace

void CUiSystemSet_VESK_Desktop::setStandBy(bool on) {
  call("setStandBy", {on});
  // The state is stored and nothing is sent from here; getStandBy reads the same key and answers
  // false before the first store.
  store("standBy", on);
}

QVariantMap CUiSystemSet_VESK_Desktop::getStandByParam() {
  const QVariantMap none{{QStringLiteral("recordSwitch"), false}, {QStringLiteral("streamSwitch"), false}};
  return call("getStandByParam", {}, stored("standByParam", none)).toMap();
}

void CUiSystemSet_VESK_Desktop::setStandByParam(const QVariant& info) {
  const QVariantMap map = info.toMap();
  // Just these two switches are kept, as booleans. A missing one becomes false and other entries
  // are dropped, so getStandByParam finds the same two keys as in its own fallback.
  const QVariantMap kept{{QStringLiteral("recordSwitch"), map.value(QStringLiteral("recordSwitch")).toBool()},
                         {QStringLiteral("streamSwitch"), map.value(QStringLiteral("streamSwitch")).toBool()}};
  call("setStandByParam", {kept});
  store("standByParam", kept);
}

void CUiOutputSet_VESK_Desktop::setOuptTPMode(int output, int mode) {
  call("setOuptTPMode", {output, mode});
  // The mode goes straight to the switcher and is not stored, as is the colour below.
  PanelcoreLink::instance().vesk().setOuptTPMode(kTimeoutMs, output, mode);
}

void CUiOutputSet_VESK_Desktop::setOuptTPColor(int r, int g, int b) {
  call("setOuptTPColor", {r, g, b});
  PanelcoreLink::instance().vesk().setOuptTPColor(kTimeoutMs, r, g, b);
}

void UiprocDealKeyBoard::setKeyBoardStanby(bool on) {
  call("setKeyBoardStanby", {on});
  store("keyBoardStandBy", on);
  PanelcoreLink& link = PanelcoreLink::instance();
  // The dark flag is set before the LEDs are sent again, so that the resend goes out under the new
  // state.
  link.setLedsDark(on);
  link.resendLeds();
}

int UiprocDealKeyBoard::getShortCutKeyFunction(int n) {
  // One setting for each key number: key 3 reads "shortCutKey/3", and 0 is the answer for a key
  // without a stored function.
  return call("getShortCutKeyFunction", {n}, stored(QStringLiteral("shortCutKey/%1").arg(n), 0)).toInt();
}
