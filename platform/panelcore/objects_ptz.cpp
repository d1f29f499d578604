// PTZ members beyond moving and zooming (objects_video.cpp): presets taken
// and cleared, focus, the cameras' settings and state, preset pictures, the
// camera search, the cameras' AI switches, a preset of all cameras at once,
// and the programme protection kept with the settings.
#include "camera_search.h"
#include "device_model.h"
#include "devroot.h"
#include "panelcore_link.h"
#include "reply_routes.h"
#include "stored_pictures.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

constexpr int kTimeoutMs = 3000;
constexpr int kDefaultPort = 1259;
constexpr int kHttpPort = 80;
constexpr int kHttpType = 3;
constexpr int kMaxSpeed = 17;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }
ModelKovaQuarn& model() { return PanelcoreLink::instance().model(); }

QString perCamera(const char* name, int camera) { return QStringLiteral("%1/%2").arg(QLatin1String(name)).arg(camera); }

QString presetPicturePath(int camera, int index) {
  return QString::fromStdString(device_path("/usr/sddata/ptz")) +
         QStringLiteral("/camera%1_%2.png").arg(camera).arg(index);
}

// Cameras 1-5 (one per input) keep five preset pictures each.
constexpr int kFirstCamera = 1;
constexpr int kLastCamera = 5;
constexpr int kPresetPictures = 5;

bool validPreset(int camera, int index) {
  return camera >= kFirstCamera && camera <= kLastCamera && index >= 0 && index < kPresetPictures;
}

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

int CUiSystemSet_VESK_Desktop::getPTZPortByIndex(int camera) {
  return call("getPTZPortByIndex", {camera}, stored(perCamera("ptzPort", camera), kDefaultPort)).toInt();
}

void CUiSystemSet_VESK_Desktop::setPTZPortByIndex(int camera, int port) {
  call("setPTZPortByIndex", {camera, port});
  if (port >= 1 && port <= 65535) store(perCamera("ptzPort", camera), port);
}

void CUiSystemSet_VESK_Desktop::setPTZSpeedByIndex(int camera, int speed) {
  call("setPTZSpeedByIndex", {camera, speed});
  if (speed >= 1 && speed <= kMaxSpeed) store(perCamera("ptzSpeed", camera), speed);
}

void CUiSystemSet_VESK_Desktop::setPTZFocusByIndex(int camera, int on) {
  call("setPTZFocusByIndex", {camera, on});
  store(perCamera("ptzFocus", camera), on != 0 ? 1 : 0);
}

void CUiSystemSet_VESK_Desktop::setPTZTypeByIndex(int camera, int type) {
  call("setPTZTypeByIndex", {camera, type});
  if (type == 0 || type == 3) store(perCamera("ptzType", camera), type);
}

void CUiprocCommunication::setPtzPort(int port) {
  call("setPtzPort", {port});
  if (port >= 1 && port <= 65535) currentPort_ = port;
}

// Cameras are numbered by their place in the PTZ list (the list's first entry
// is the selected camera); an address not listed is reached on the default.
// An HTTP camera is a web server: its commands go to port 80, whatever VISCA
// port is stored for it (the page leaves that field alone for HTTP cameras).
int CUiprocCommunication::cameraPort(const QString& ip) const {
  const QStringList config = stored("ptzConfig", QStringList()).toStringList();
  for (int i = 1; i < config.size(); ++i) {
    if (config[i] != ip) continue;
    if (stored(perCamera("ptzType", i - 1), 0).toInt() == kHttpType) return kHttpPort;
    return viscaPort(i - 1);
  }
  return kDefaultPort;
}

// The port given with setPtzPort holds only while its camera stays current:
// the screens choose other cameras in between (tally, scene loads), and their
// ports stay their own.
int CUiprocCommunication::viscaPort(int camera) const {
  if (camera == currentCamera_ && currentPort_ != 0) return currentPort_;
  return stored(perCamera("ptzPort", camera), kDefaultPort).toInt();
}

void CUiprocCommunication::setConnectType(int type) {
  call("setConnectType", {type});
  vesk().setConnectType(type);
}

namespace {

// The camera state question waiting for its camera's focus mode: only the
// latest one, as the page shows the state of its current camera only.
struct StateQuestion {
  QString ip;
  int port = 0;
  QString known;  // "camera-type-address-port"
};
StateQuestion stateQuestion;

constexpr int kInquiry = 0xC8, kInquirySub = 0xFE, kInquiryTimeoutMs = 500;

// The camera's focus-mode inquiry and its answer, y0 50 0p FF: p 2 auto, 3 manual.
const QByteArray kFocusModeInquiry = QByteArray::fromHex("81090438ff");
constexpr int kFocusAuto = 2, kFocusManual = 3;

// 1 auto focus, 0 manual, -1 when the VISCA messages hold no focus-mode answer.
int focusMode(const QByteArray& messages) {
  for (int start = 0, end; (end = messages.indexOf(char(0xFF), start)) >= 0; start = end + 1) {
    const QByteArray m = messages.mid(start, end + 1 - start);
    if (m.size() != 4 || uint8_t(m[1]) != 0x50) continue;
    if (m[2] == kFocusAuto) return 1;
    if (m[2] == kFocusManual) return 0;
  }
  return -1;
}

}  // namespace

void CUiprocCommunication::getCameraState(int camera, const QString& ip) {
  call("getCameraState", {camera, ip});
  const QString address = camera >= 0 ? cameraAddress(camera) : QString();
  const int type = stored(perCamera("ptzType", camera), 0).toInt();
  const QString known =
      QStringLiteral("%1-%2-%3-%4").arg(camera).arg(type).arg(address.isEmpty() ? ip : address).arg(viscaPort(camera));
  answerLater("updateCameraState",
              {known + QStringLiteral("-%1").arg(stored(perCamera("ptzFocus", camera), 1).toInt())});
  // A listed VISCA camera is asked its focus mode; a silent one leaves the
  // stored answer. An HTTP camera has no such question.
  stateQuestion = StateQuestion{};
  if (address.isEmpty() || type == kHttpType) return;
  stateQuestion = StateQuestion{address, viscaPort(camera), known};
  vesk().sendCmdDirect(kInquiryTimeoutMs, kInquiry, kInquirySub, camera + 1, 0, 0, address, stateQuestion.port,
                       kFocusModeInquiry, 0);
}

namespace panelcore {

void routeCameraReply(const model_Protocoldata& reply) {
  StateQuestion& q = stateQuestion;
  if (q.port == 0 || reply.command != kInquiry || reply.subCommand != kInquirySub || reply.ip != q.ip ||
      reply.port != q.port)
    return;
  const int focus = focusMode(reply.payload);
  if (focus < 0) return;
  const QString state = q.known + QStringLiteral("-%1").arg(focus);
  q = StateQuestion{};
  emitAttached("CUiprocCommunication", "updateCameraState", Q_ARG(QString, state));
}

}  // namespace panelcore

void CUiprocCommunication::getWBType(int camera, const QString& ip) {
  call("getWBType", {camera, ip});
  if (!ip.isEmpty()) vesk().getWBType(kTimeoutMs, camera, ip, cameraPort(ip));
}

void CUiprocCommunication::getGain(int camera, const QString& ip) {
  call("getGain", {camera, ip});
  if (!ip.isEmpty()) vesk().getGain(kTimeoutMs, camera, ip, cameraPort(ip));
}

void CUiprocCommunication::getIrisType(int camera, const QString& ip) {
  call("getIrisType", {camera, ip});
  if (!ip.isEmpty()) vesk().getIrisType(kTimeoutMs, camera, ip, cameraPort(ip));
}

void CUiprocCommunication::getShutterType(int camera, const QString& ip) {
  call("getShutterType", {camera, ip});
  if (!ip.isEmpty()) vesk().getShutterType(kTimeoutMs, camera, ip, cameraPort(ip));
}

QString CUiprocCommunication::getSceneImage(const QString& ip, int camera, int index) {
  const QString image =
      validPreset(camera, index) ? panelcore::storedPictureUrl(presetPicturePath(camera, index)) : QString();
  return call("getSceneImage", {ip, camera, index}, image).toString();
}

void CUiprocCommunication::setSceneImage(const QString& ip, int camera, int index, QObject* item) {
  call("setSceneImage", {ip, camera, index, item ? item->objectName() : QString()});
  if (validPreset(camera, index)) panelcore::storePicture(this, presetPicturePath(camera, index), item);
}

void CUiprocCommunication::clearSceneImage(int camera, int index) {
  call("clearSceneImage", {camera, index});
  if (validPreset(camera, index)) panelcore::removePicture(presetPicturePath(camera, index));
}

void CUiprocCommunication::clearSceneImage() {
  call("clearSceneImage");
  for (int camera = kFirstCamera; camera <= kLastCamera; ++camera)
    for (int index = 0; index < kPresetPictures; ++index) panelcore::removePicture(presetPicturePath(camera, index));
}

void CUiprocCommunication::searchCameraList() {
  call("searchCameraList");
  auto* search = findChild<CameraSearch*>();
  if (!search) {
    search = new CameraSearch(this);
    connect(search, &CameraSearch::found, this, &CUiprocCommunication::updateIPList);
  }
  if (!search->start()) qWarning("searchCameraList: the search enquiry could not be sent");
}

void CUiprocCommunication::setBroadSearchFlag(bool on) {
  call("setBroadSearchFlag", {on});
  if (on) return;  // a search starts with searchCameraList
  if (auto* search = findChild<CameraSearch*>()) search->stop();
}
