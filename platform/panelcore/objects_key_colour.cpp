// Key colour page member: the panel's key LED brightness.
#include "panelcore_link.h"
#include "uiproc_objects.h"

void UiprocDealKeyBoard::setButtonBrightness(int brightness) {
  call("setButtonBrightness", {brightness});
  if (brightness < 0 || brightness > 100) return;
  PanelcoreLink& link = PanelcoreLink::instance();
  // Kept in the table too: a table written back whole (the factory test's
  // restore) must not return the panel to an older brightness.
  link.setLedBrightness(brightness);
  link.vesk().setButtonBrightness(link.model(), brightness);
}
