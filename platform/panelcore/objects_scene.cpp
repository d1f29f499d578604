// Scene members: storing, taking and the loop go to the switcher through the
// libtruvo builders; the scenes' pictures are files of the device root, one
// per scene, and camera presets go to the cameras of the PTZ list.
#include <algorithm>

#include "device_model.h"
#include "devroot.h"
#include "panelcore_link.h"
#include "stored_pictures.h"
#include "uiproc_objects.h"

namespace {

using panelcore::stored;

constexpr int kTimeoutMs = 3000;
constexpr int kScenes = 16;
constexpr int kLoopMinSeconds = 5;
constexpr int kLoopMaxSeconds = 60;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

QString scenePicturePath(int index) {
  return QString::fromStdString(device_path("/usr/sddata/scene")) + QStringLiteral("/scene%1.png").arg(index);
}

}  // namespace

QString CUiSystemSet_VESK_Desktop::getSceneImage(int index) {
  const QString image =
      index >= 0 && index < kScenes ? panelcore::storedPictureUrl(scenePicturePath(index)) : QString();
  return call("getSceneImage", {index}, image).toString();
}

void CUiSystemSet_VESK_Desktop::setSceneImage(int index, QObject* item) {
  call("setSceneImage", {index, item ? item->objectName() : QString()});
  if (index >= 0 && index < kScenes) panelcore::storePicture(this, scenePicturePath(index), item);
}

void CUiSystemSet_VESK_Desktop::clearSceneImage(int index) {
  call("clearSceneImage", {index});
  if (index >= 0 && index < kScenes) panelcore::removePicture(scenePicturePath(index));
}

void CUiSystemSet_VESK_Desktop::clearSceneImage() {
  call("clearSceneImage");
  for (int index = 0; index < kScenes; ++index) panelcore::removePicture(scenePicturePath(index));
}

void UiprocScene::saveScene(int index) {
  call("saveScene", {index});
  if (index >= 0 && index < kScenes) vesk().saveScene(kTimeoutMs, index);
}

void UiprocScene::setSceneControlOnOff(bool on) {
  call("setSceneControlOnOff", {on});
  vesk().setSceneControlOnOff(kTimeoutMs, on ? 1 : 0);
}

void UiprocScene::setSceneControlTime(int seconds) {
  call("setSceneControlTime", {seconds});
  vesk().setSceneControlTime(kTimeoutMs, std::clamp(seconds, kLoopMinSeconds, kLoopMaxSeconds));
}

void CUiprocCommunication::setCameraView(int preset, const QString& ip) {
  call("setCameraView", {preset, ip});
  if (ip.isEmpty()) return;
  vesk().setCameraView(PanelcoreLink::instance().model(), preset, ip, cameraPort(ip));
  storedPresets_[ip] = preset;
}

// The tally follows a view save into the cameras that took part in it: a
// camera that did not store this preset (no address, or left out of the save)
// keeps its lamp. Each camera's record carries its own VISCA sequence.
void CUiprocCommunication::setCameraViewTally(const QVariant& tallies, int preset) {
  call("setCameraViewTally", {tallies, preset});
  const QStringList config = stored("ptzConfig", QStringList()).toStringList();
  const QVariantList states = tallies.toList();
  for (int i = 0; i < states.size() && i + 1 < config.size(); ++i) {
    const QString& ip = config[i + 1];
    if (ip.isEmpty() || storedPresets_.value(ip, -1) != preset) continue;
    vesk().setCameraIndex(i);
    vesk().setCameraColor(PanelcoreLink::instance().model(), i, states[i].toInt(), ip, cameraPort(ip));
  }
  vesk().setCameraIndex(currentCamera_);
}
