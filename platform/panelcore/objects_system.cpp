// System, board and path members: stored settings, the network side, and the
// switcher requests of the system group.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "audio_effects.h"
#include "castkit_api.h"
#include "dal_updatetool.h"
#include "device_clock.h"
#include "device_model.h"
#include "devroot.h"
#include "disk_files.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "recovery_command.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

constexpr int kTimeoutMs = 3000;

// Maps a path as the device knows it through device_path(); the file members below build their
// paths with it instead of opening the literal text.
QString devicePath(const char* path) { return QString::fromStdString(device_path(path)); }

}  // namespace

// The time is held by panelcore's own getter and setter, not under a key of the stored settings.
int CUiSystemSet_VESK_Desktop::getSDKInitTime() { return call("getSDKInitTime", {}, panelcore::sdkInitTime()).toInt(); }

void CUiSystemSet_VESK_Desktop::setSDKInitTime(int seconds) {
  call("setSDKInitTime", {seconds});
  panelcore::setSdkInitTime(seconds);
}

void CUiSystemSet_VESK_Desktop::initNetwork(bool reset) {
  call("initNetwork", {reset});
  PanelcoreLink::instance().startNetwork();
  // The analog page reads the version the switcher last answered: asked at
  // connect, the first opening already has this board's.
  panelcore::askAudioBoardVersion();
}

void CUiSystemSet_VESK_Desktop::getVersionType() {
  // The version type is read now but reaches the caller through the signal, not as a return value.
  // The fallback is cast to int so that the variant holds a plain number.
  answerLater("sigVersionType", {call("getVersionType", {}, stored("versionType", int(UiprocEnum::E_VT_COMMON)))});
}

bool CUiSystemSet_VESK_Desktop::isDeviceForNDI() {
  return call("isDeviceForNDI", {}, stored("deviceForNDI", false)).toBool();
}

int CUiSystemSet_VESK_Desktop::getDevVersion() { return call("getDevVersion", {}, stored("devVersion", 0)).toInt(); }

int CUiSystemSet_VESK_Desktop::getFan() { return call("getFan", {}, stored("fan", 2)).toInt(); }

int CUiSystemSet_VESK_Desktop::getDisplayBrightness() {
  return call("getDisplayBrightness", {}, stored("displayBrightness", 80)).toInt();
}

void CUiSystemSet_VESK_Desktop::setDisplayBrightness(int brightness) {
  call("setDisplayBrightness", {brightness});
  // Stored before the signal is arranged, so a receiver that calls getDisplayBrightness gets the
  // new value.
  store("displayBrightness", brightness);
  answerLater("sigUpdateScreenLight", {brightness});
}

int CUiSystemSet_VESK_Desktop::getKeyBrightness() {
  return call("getKeyBrightness", {}, stored("keyBrightness", 100)).toInt();
}

// Together with getTbarBottom this gives the range 0 to 1024 until other ends are stored.
int CUiSystemSet_VESK_Desktop::getTbarTop() { return call("getTbarTop", {}, stored("tbarTop", 1024)).toInt(); }

int CUiSystemSet_VESK_Desktop::getTbarBottom() { return call("getTbarBottom", {}, stored("tbarBottom", 0)).toInt(); }

int CUiSystemSet_VESK_Desktop::getWaitTime() { return call("getWaitTime", {}, stored("waitTime", 15)).toInt(); }

bool CUiSystemSet_VESK_Desktop::getStandBy() { return call("getStandBy", {}, stored("standBy", false)).toBool(); }

void CUiSystemSet_VESK_Desktop::cleanUpdatePath() {
  call("cleanUpdatePath");
  // The folder itself goes too, not just its contents, and initPath does not create it again.
  // isUpdateFileExits and the update pages' stored packages use the same folder.
  QDir(devicePath("/usr/sddata/update")).removeRecursively();
}

void CUiSystemSet_VESK_Desktop::getDevTemp() {
  call("getDevTemp");
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().getDevTemp(link.model());
}

int CUiSystemSet_VESK_Desktop::getUsb2Mode() { return call("getUsb2Mode", {}, stored("usb2Mode", 0)).toInt(); }

void CUiSystemSet_VESK_Desktop::setUsb2Mode(int mode) {
  call("setUsb2Mode", {mode});
  store("usb2Mode", mode);
  // Mode 0 switches the gadget on, and it is also what getUsb2Mode answers when nothing is stored.
  zarkeno_usb2_set(mode == 0);  // the USB audio gadget acts only while the port is a webcam
}

void CUiSystemSet_VESK_Desktop::setDeviceBaseInfoByKey(const QString& key, const QString& value, bool live) {
  // The third argument is passed on only for a live value, so the two forms of the call stay
  // distinguishable.
  call("setDeviceBaseInfoByKey", live ? QVariantList{key, value, live} : QVariantList{key, value});
  // Both branches use the same "baseInfo/" key; a live value goes to keepLive instead of the
  // stored settings.
  if (live)
    panelcore::keepLive(QStringLiteral("baseInfo/") + key, value);
  else
    store(QStringLiteral("baseInfo/") + key, value);
}

bool CUiSystemSet_VESK_Desktop::getSystemUpdate() {
  return call("getSystemUpdate", {}, stored("systemUpdate", false)).toBool();
}

void CUiSystemSet_VESK_Desktop::setSystemUpdate(bool updated) {
  call("setSystemUpdate", {updated});
  store("systemUpdate", updated);
}

void CUiSystemSet_VESK_Desktop::setFactoryUpdate() {
  call("setFactoryUpdate");
  store("factoryReset", true);  // the next start is the first after a factory reset
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().setFactory(link.model(), 1);
  // The update launcher's factory reset writes the recovery's command; this
  // program never binds the launcher's restart, so the restart is only logged.
  RebootWithWipeAll();
}

bool CUiSystemSet_VESK_Desktop::checkFactoryReset() {
  // Reads the flag setFactoryUpdate stored, through take() and not stored(), and answers false if
  // the flag was not set.
  return call("checkFactoryReset", {}, panelcore::take("factoryReset", false)).toBool();
}

void CUiSystemSet_VESK_Desktop::getNetStatus() {
  QFile state(devicePath("/sys/class/net/eth0/operstate"));
  // The link counts as up only if the file opens and holds exactly "up". The trimming is needed
  // because the kernel ends the text with a newline; a missing interface or another state such as
  // "unknown" gives false.
  const bool up = state.open(QIODevice::ReadOnly) && state.readAll().trimmed() == "up";
  answerLater("sigNetStatus", {call("getNetStatus", {}, up)});
}

QStringList CUiSystemSet_VESK_Desktop::getUseStreamConfig(bool inUse) {
  QStringList urls = stored("useStreamConfig", QStringList()).toStringList();
  // The filter works on the local copy: the stored list keeps its unusable addresses, and a call
  // with inUse false still returns them.
  if (inUse) urls = panelcore::usableStreamUrls(urls);
  return call("getUseStreamConfig", {inUse}, urls).toStringList();
}

void CUiSystemSet_VESK_Desktop::setStreamUseConfig(const QStringList& urls) {
  call("setStreamUseConfig", {urls});
  // A stream chosen twice is kept once, as it was written first.
  QStringList kept;
  // holdsStreamUrl decides what counts as the same stream, so two spellings are one entry if it
  // says so. An empty list is stored as such and clears the choice.
  for (const QString& url : urls)
    if (!panelcore::holdsStreamUrl(kept, url)) kept.append(url);
  store("useStreamConfig", kept);
}

QStringList CUiSystemSet_VESK_Desktop::getPTZConfig() {
  // The first entry is the camera number as text and its addresses follow, as setPTZConfig writes
  // them. The fallback therefore means camera 1 without addresses.
  return call("getPTZConfig", {}, stored("ptzConfig", QStringList{QStringLiteral("1")})).toStringList();
}

int CUiSystemSet_VESK_Desktop::getPTZTypeByIndex(int camera) {
  // Type, focus and speed are kept under one key per camera, such as "ptzType/2", and fall back to
  // 0, 1 and 17.
  return call("getPTZTypeByIndex", {camera}, stored(QStringLiteral("ptzType/%1").arg(camera), 0)).toInt();
}

int CUiSystemSet_VESK_Desktop::getPTZFocusByIndex(int camera) {
  return call("getPTZFocusByIndex", {camera}, stored(QStringLiteral("ptzFocus/%1").arg(camera), 1)).toInt();
}

// The front-panel board's version (board 1 of the version query) and the
// main FPGA's (0): sendMCUVersion and sendFPGAVersion.
void CUiMCUSet_VESK_Desktop::f_getSNToolVerSion() {
  call("f_getSNToolVerSion");
  Dal_UpdateTool tool;
  tool.read_MCU_VerSion(1, kTimeoutMs);
  tool.read_FPGA_VerSion(0, kTimeoutMs);
}

// The serial number block: updateDeviceInfo.
void CUiMCUSet_VESK_Desktop::getKovaSn() {
  call("getKovaSn");
  Dal_UpdateTool().read_kovaSN(kTimeoutMs);
}

void CUiSystemSet_VESK_Desktop::setSyetemMJson(int kind, const QString& text, int index, bool on) {
  call("setSyetemMJson", {kind, text, index, on});
  // The text travels under the key "url"; the compact form keeps the JSON on one line.
  const QJsonObject state{{"kind", kind}, {"url", text}, {"index", index}, {"on", on}};
  PanelcoreLink::instance().vesk().webSendRtmpState(
      kTimeoutMs, QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
}

// The versions go to the local web service as one JSON text.
void UiprocAnswerWeb::saveSystemVersion(const QString& system, const QString& mcu, const QString& fpga) {
  call("saveSystemVersion", {system, mcu, fpga});
  const QJsonObject versions{{"system", system}, {"mcu", mcu}, {"fpga", fpga}};
  PanelcoreLink::instance().vesk().webSendSystemVersion(
      kTimeoutMs, QString::fromUtf8(QJsonDocument(versions).toJson(QJsonDocument::Compact)));
}

void UiprocAnswerWeb::setmDeviceUUID(const QString& uuid) {
  call("setmDeviceUUID", {uuid});
  store("deviceUUID", uuid);
}

void UiprocPublic::initPath(bool udisk) {
  call("initPath", {udisk});
  // mkpath creates missing parent folders and accepts a folder that already exists, so the call
  // can be repeated.
  for (const char* folder : {"/usr/sddata/LOGO", "/usr/sddata/Still", "/usr/sddata/Background", "/usr/sddata/video"})
    QDir().mkpath(devicePath(folder));
}

bool UiprocPublic::isUpdateFileExits(const QString& version) {
  // The name has to be a plain file name: an empty one would name the folder itself, and a slash
  // could lead out of it. Both are refused before the disk is asked, and a folder of that name
  // does not count as a package.
  const bool exists = !version.isEmpty() && !version.contains(QLatin1Char('/')) &&
                      panelcore::isRegularFile(devicePath("/usr/sddata/update") + QLatin1Char('/') + version);
  return call("isUpdateFileExits", {version}, exists).toBool();
}

void CUiSystemSet_VESK_Desktop::setPTZConfig(int camera, const QVariant& addresses) {
  call("setPTZConfig", {camera, addresses});
  // The camera number goes in front of the addresses because getPTZConfig returns the list in this
  // order.
  QStringList config{QString::number(camera)};
  config += addresses.toStringList();
  store("ptzConfig", config);
}

void CUiSystemSet_VESK_Desktop::setWaitTime(int seconds) {
  call("setWaitTime", {seconds});
  store("waitTime", seconds);
}

void CUiSystemSet_VESK_Desktop::startSystemWorkTime() {
  call("startSystemWorkTime");
  // The timer is looked up by its object name, so a second call keeps the running timer and its
  // start time. Without this test two timers would each emit the work time.
  if (findChild<QTimer*>(QStringLiteral("workTime"))) return;
  auto* timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("workTime"));
  // Captured by value, since the lambda runs long after this method has returned.
  const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
  connect(timer, &QTimer::timeout, this, [this, startedMs] {
    // Worked out from the start time instead of counting ticks, so late ticks do not add up. The
    // 500 rounds to the nearest second: 2990 ms gives 3490 / 1000 = 3, where plain division would
    // give 2.
    const int seconds = int((QDateTime::currentMSecsSinceEpoch() - startedMs + 500) / 1000);
    emit updateSystemWorkTime(seconds, panelcore::deviceClockText());
  });
  timer->start(1000);
}

int CUiSystemSet_VESK_Desktop::getPTZSpeedByIndex(int camera) {
  return call("getPTZSpeedByIndex", {camera}, stored(QStringLiteral("ptzSpeed/%1").arg(camera), 17)).toInt();
}

void CUiSystemSet_VESK_Desktop::setFan(int level) {
  call("setFan", {level});
  // Stored as well as sent, because getFan answers from the settings and does not ask the device.
  store("fan", level);
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().setFanSpeed(link.model(), level);
}

void CUiSystemSet_VESK_Desktop::getDevRecordTime() {
  call("getDevRecordTime");
  PanelcoreLink::instance().vesk().getDevRecordTime();
}
