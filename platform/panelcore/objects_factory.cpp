// Members of the factory reset page: the switcher back to its defaults, the
// panel's stored settings and sources forgotten, the cloud binding dropped;
// and the online version request of the update page (web records).
#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

void CUiSystemSet_VESK_Desktop::setFactory() {
  call("setFactory");
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().setFactory(link.model(), 0);
}

void CUiSystemSet_VESK_Desktop::clearConfigFile() {
  call("clearConfigFile");
  panelcore::forget();
}

void UiprocAnswerWeb::unBindDev() {
  call("unBindDev");
  PanelcoreLink::instance().vesk().webUnBindDev(3000, QStringLiteral("unBindDev"));
  panelcore::forgetGroup(QStringLiteral("streamBindUrl"));
  panelcore::forgetGroup(QStringLiteral("streamBindInfo"));
}

void CUiTransSet_VESK_Desktop::clearEffectMode() {
  call("clearEffectMode");
  panelcore::forgetGroup(QStringLiteral("effectMode"));
}

void CUiInputSet_VESK_Desktop::deleteAllSignalSource() {
  call("deleteAllSignalSource");
  panelcore::forgetGroup(QStringLiteral("signalSource"));
  panelcore::forgetGroup(QStringLiteral("player"));
}

// The online service's answers arrive from the web side (sigShowOnlineUpdateVersion).
void UiprocAnswerWeb::getOnlineUpdateVersion() {
  call("getOnlineUpdateVersion");
  PanelcoreLink::instance().vesk().webGetOnlineUpdateVersion(3000, QStringLiteral("getOnlineUpdateVersion"));
}

void UiprocAnswerWeb::setStartDownloadPackage() {
  call("setStartDownloadPackage");
  PanelcoreLink::instance().vesk().webSetStartDownloadPackage(3000, QStringLiteral("setStartDownloadPackage"));
}

void UiprocAnswerWeb::getDownloadProgress() {
  call("getDownloadProgress");
  PanelcoreLink::instance().vesk().webGetDownloadProgress(3000, QStringLiteral("getDownloadProgress"));
}
