// Scene members: storing, taking and the loop go to the switcher through the
// libtruvo builders; the scenes' pictures are files of the device root, one
// per scene, and camera presets go to the cameras of the PTZ list.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSet>
#include <algorithm>

#include "devroot.h"
#include "device_model.h"
#include "panelcore_link.h"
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

// Scenes stored since the last picture was written: the grab finishes later,
// but the scene counts as stored from the call on.
QSet<int>& pendingPictures() {
  static QSet<int> pending;
  return pending;
}

// Bumped at each store, so that a page showing the picture loads it again
// instead of its cached copy.
QHash<int, int>& pictureRevisions() {
  static QHash<int, int> revisions;
  return revisions;
}

void writePicture(int index, const QImage& image) {
  QDir().mkpath(QFileInfo(scenePicturePath(index)).absolutePath());
  image.save(scenePicturePath(index), "PNG");
  pendingPictures().remove(index);
}

}  // namespace

QString CUiSystemSet_VESK_Desktop::getSceneImage(int index) {
  const QString path = scenePicturePath(index);
  QString image;
  if (index >= 0 && index < kScenes && (pendingPictures().contains(index) || QFile::exists(path)))
    image = QStringLiteral("file://%1?r=%2").arg(path).arg(pictureRevisions().value(index));
  return call("getSceneImage", {index}, image).toString();
}

void CUiSystemSet_VESK_Desktop::setSceneImage(int index, QObject* item) {
  call("setSceneImage", {index, item ? item->objectName() : QString()});
  if (index < 0 || index >= kScenes) return;
  pendingPictures().insert(index);
  ++pictureRevisions()[index];
  auto* quickItem = qobject_cast<QQuickItem*>(item);
  const QSize size = quickItem ? QSize(int(quickItem->width()), int(quickItem->height())) : QSize();
  QSharedPointer<QQuickItemGrabResult> grab = quickItem && size.isValid() ? quickItem->grabToImage() : nullptr;
  if (!grab) {
    // Nothing to grab (no item, or it is not on a shown window): the scene is
    // stored all the same, so it keeps a plain picture rather than none.
    QImage blank(size.isValid() ? size : QSize(16, 9), QImage::Format_RGB32);
    blank.fill(Qt::black);
    writePicture(index, blank);
    return;
  }
  connect(grab.data(), &QQuickItemGrabResult::ready, this, [index, grab] { writePicture(index, grab->image()); });
}

void CUiSystemSet_VESK_Desktop::clearSceneImage(int index) {
  call("clearSceneImage", {index});
  if (index < 0 || index >= kScenes) return;
  pendingPictures().remove(index);
  QFile::remove(scenePicturePath(index));
}

void CUiSystemSet_VESK_Desktop::clearSceneImage() {
  call("clearSceneImage");
  for (int index = 0; index < kScenes; ++index) {
    pendingPictures().remove(index);
    QFile::remove(scenePicturePath(index));
  }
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
  if (!ip.isEmpty()) vesk().setCameraView(PanelcoreLink::instance().model(), preset, ip, cameraPort(ip));
}

void CUiprocCommunication::setCameraViewTally(const QVariant& tallies, int preset) {
  call("setCameraViewTally", {tallies, preset});
  const QStringList config = stored("ptzConfig", QStringList()).toStringList();
  const QVariantList states = tallies.toList();
  for (int i = 0; i < states.size() && i + 1 < config.size(); ++i)
    if (!config[i + 1].isEmpty())
      vesk().setCameraColor(PanelcoreLink::instance().model(), i, states[i].toInt(), config[i + 1], cameraPort(config[i + 1]));
}
