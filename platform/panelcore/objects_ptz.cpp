// PTZ members beyond moving and zooming (objects_video.cpp): presets taken
// and cleared, focus, the cameras' AI switches, a preset of all cameras at
// once, and the programme protection kept with the settings.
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

namespace {

constexpr int kAiTimeoutMs = 3000;
// The AI switches as the camera's VISCA on/off bytes.
constexpr int kViscaOn = 0x02, kViscaOff = 0x03;

QString aiKey(int camera, int kind) {
  return QStringLiteral("%1/%2")
      .arg(kind == 0 ? QStringLiteral("ptzTrack") : QStringLiteral("ptzHumanoid"))
      .arg(camera);
}

// The address of camera `camera` (0 first) in the PTZ list, empty when none.
QString cameraAddress(int camera) {
  const QStringList config = stored("ptzConfig", QStringList()).toStringList();
  return camera >= 0 && camera + 1 < config.size() ? config[camera + 1] : QString();
}

}  // namespace

bool CUiprocCommunication::getPTZTrack(int camera) {
  return call("getPTZTrack", {camera}, stored(aiKey(camera, 0), false)).toBool();
}

bool CUiprocCommunication::getPTZHumanoidFrame(int camera) {
  return call("getPTZHumanoidFrame", {camera}, stored(aiKey(camera, 1), false)).toBool();
}

void CUiprocCommunication::dealPTZAI(int camera, int kind, bool on) {
  call("dealPTZAI", {camera, kind, on});
  if (camera < 0 || (kind != 0 && kind != 1)) return;
  store(aiKey(camera, kind), on);
  const QString ip = cameraAddress(camera);
  if (ip.isEmpty()) return;
  const int value = on ? kViscaOn : kViscaOff;
  if (kind == 0)
    vesk().setTrack(kAiTimeoutMs, camera + 1, value, ip, cameraPort(ip));
  else
    vesk().setHumanoidFrame(kAiTimeoutMs, camera + 1, value, ip, cameraPort(ip));
}

void CUiprocCommunication::dealPTZScene(int action, int preset) {
  call("dealPTZScene", {action, preset});
  if (action < 0 || action > 2 || preset < 0) return;
  const QStringList config = stored("ptzConfig", QStringList()).toStringList();
  for (int i = 1; i < config.size(); ++i) {
    const QString& ip = config[i];
    if (ip.isEmpty()) continue;
    vesk().setCameraIndex(i - 1);
    if (action == 0)
      vesk().clearCameraView(model(), preset, ip, cameraPort(ip));
    else if (action == 1)
      vesk().setCameraView(model(), preset, ip, cameraPort(ip));
    else
      vesk().takeCameraView(model(), preset, ip, cameraPort(ip));
  }
}
