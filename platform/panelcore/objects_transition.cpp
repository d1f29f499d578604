// Transition members of the transition pages: the device's effect code and
// the live transition time.
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {
constexpr int kTimeoutMs = 3000;
}  // namespace

void CUiTransSet_VESK_Desktop::setEffectMode(int code) {
  call("setEffectMode", {code});
  PanelcoreLink::instance().vesk().setEffectMode(kTimeoutMs, code);
}

void CUiTransSet_VESK_Desktop::getEffectTime() {
  call("getEffectTime");
  PanelcoreLink::instance().vesk().getEffectTime(kTimeoutMs);
}
