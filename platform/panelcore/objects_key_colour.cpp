// Key colour page member: the panel's key LED brightness.
#include "panelcore_link.h"
#include "uiproc_objects.h"

void UiprocDealKeyBoard::setButtonBrightness(int brightness) {
  call("setButtonBrightness", {brightness});
  if (brightness < 0 || brightness > 100) return;
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().setButtonBrightness(link.model(), brightness);
}
