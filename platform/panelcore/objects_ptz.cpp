// PTZ members beyond moving and zooming (objects_video.cpp): presets taken
// and cleared, focus, and the programme protection kept with the settings.
#include "device_model.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }
ModelKovaQuarn& model() { return PanelcoreLink::instance().model(); }

}  // namespace

bool CUiSystemSet_VESK_Desktop::getPGMPTZProtect() {
  return call("getPGMPTZProtect", {}, stored("ptzProtect", false)).toBool();
}

void CUiSystemSet_VESK_Desktop::setPGMPTZProtect(int on) {
  call("setPGMPTZProtect", {on});
  store("ptzProtect", on != 0);
}

void CUiprocCommunication::takeCameraView(int preset, const QString& ip) {
  call("takeCameraView", {preset, ip});
  if (!ip.isEmpty()) vesk().takeCameraView(model(), preset, ip, cameraPort(ip));
}

void CUiprocCommunication::clearCameraView(int preset, const QString& ip) {
  call("clearCameraView", {preset, ip});
  if (!ip.isEmpty()) vesk().clearCameraView(model(), preset, ip, cameraPort(ip));
}

void CUiprocCommunication::setCameraFocus(int a, int action, int speed, const QString& ip) {
  call("setCameraFocus", {a, action, speed, ip});
  if (!ip.isEmpty()) vesk().setCameraFocus(model(), a, action, speed, ip, cameraPort(ip));
}
