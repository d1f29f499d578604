// Switcher members of the video and audio groups: each device request builds
// its record with the libtruvo builder of its name and queues it.
#include <QFile>
#include <QImageReader>
#include <cmath>

#include "device_model.h"
#include "disk_files.h"
#include "layer_records.h"
#include "media_library.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "running_times.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

constexpr int kTimeoutMs = 3000;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }
ModelKovaQuarn& model() { return PanelcoreLink::instance().model(); }

// The switcher's number of a screen layer: preset layers A 0 and B 1, then
// the picture layers 10 logo, 11 overlay (still), 12 background; -1 other.
int deviceLayer(int layer) {
  switch (layer) {
    case UiprocEnum::E_LAYER_LAYERA:
      return 0;
    case UiprocEnum::E_LAYER_LAYERB:
      return 1;
    case UiprocEnum::E_LAYER_LOGO:
      return 10;
    case UiprocEnum::E_LAYER_STILL:
      return 11;
    case UiprocEnum::E_LAYER_BG:
      return 12;
    default:
      // Lets getLayerParam and setLayerParam drop a layer the switcher has no number for before a
      // request is queued.
      return -1;
  }
}

}  // namespace

QStringList CUiSwitchSet_VESK_Desktop::getLayerConfig() {
  // Six texts, not numbers, because setLayerConfig stores a string list. They are used only while
  // nothing is stored.
  const QStringList fallback{"0", "0", "0", "1", "2", "0"};
  return call("getLayerConfig", {}, stored("layerConfig", fallback)).toStringList();
}

void CUiSwitchSet_VESK_Desktop::setLayerConfig(const QVariant& list) {
  call("setLayerConfig", {list});
  store("layerConfig", list.toStringList());
}

int CUiSwitchSet_VESK_Desktop::getPIPmodelConfig() {
  return call("getPIPmodelConfig", {}, stored("pipModel", 0)).toInt();
}

void CUiSwitchSet_VESK_Desktop::setPIPmodelConfig(int model) {
  call("setPIPmodelConfig", {model});
  // The parameter hides the file's model() helper here, so this stores the number passed in. It is
  // the configured value and sends nothing; setPIPmodel makes the request.
  store("pipModel", model);
}

void CUiSwitchSet_VESK_Desktop::setPIPLayer(int layer, bool send) {
  call("setPIPLayer", {layer, send});
  vesk().setPIPLayer(model(), layer);
}

void CUiSwitchSet_VESK_Desktop::getPIPmodel() {
  call("getPIPmodel");
  vesk().getPIPmodel(model());
}

void CUiSwitchSet_VESK_Desktop::setPIPmodel(int pipModel, bool send) {
  call("setPIPmodel", {pipModel, send});
  // The parameter is called pipModel so that model() still names the helper, whose record the
  // request needs.
  vesk().setPIPmodel(model(), pipModel);
}

void CUiSwitchSet_VESK_Desktop::getTBarValue() {
  call("getTBarValue");
  vesk().getTBarValue(kTimeoutMs);
}

void CUiSwitchSet_VESK_Desktop::setRecordTimeStart(int state, int clock) {
  call("setRecordTimeStart", {state, clock});
  // The clock state goes to panelcore's running times, and no switcher request is made here.
  panelcore::setSwitcherClock(state, clock);
}

void CUiSwitchSet_VESK_Desktop::setPstInputInfo(int channel, int source) {
  call("setPstInputInfo", {channel, source});
  vesk().setPstInputInfo(channel, source, model());
}

void CUiSwitchSet_VESK_Desktop::setPgmInputInfo(int channel, int source) {
  call("setPgmInputInfo", {channel, source});
  vesk().setPgmInputInfo(channel, source, model());
}

void CUiSwitchSet_VESK_Desktop::setSwitchMode(int a, int b) {
  call("setSwitchMode", {a, b});
  // The time-out is the last argument here but the first in setPVWShowModel below. All of them are
  // plain integers, so the compiler would not notice a swap.
  vesk().setSwitchMode(a, b, kTimeoutMs);
}

void CUiSwitchSet_VESK_Desktop::setPVWShowModel(int a, int b) {
  call("setPVWShowModel", {a, b});
  vesk().setPVWShowModel(kTimeoutMs, a, b);
}

void CUiSwitchSet_VESK_Desktop::getLayerABInputInfo() {
  call("getLayerABInputInfo");
  vesk().getLayerABInputInfo(model());
}

void CUiSwitchSet_VESK_Desktop::updateTBarValueFromYarro(int value, bool send) {
  call("updateTBarValueFromYarro", {value, send});
  // With send false the value is only reported through call() and the switcher is not told.
  if (send) vesk().setTBarValue(value);
}

void CUiAudioSet_VESK_Desktop::getAudioBarType() {
  call("getAudioBarType");
  // The getters of this group return nothing: they queue a question, and the answer is not there
  // yet when they return.
  vesk().getAudioBarType(kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::getAFVOnoff(int channel) {
  call("getAFVOnoff", {channel});
  vesk().getAFVOnoff(kTimeoutMs, channel);
}

void CUiAudioSet_VESK_Desktop::getAudioVolumn(int channel) {
  call("getAudioVolumn", {channel});
  // Volume, mix channel and on/off take the channel before the time-out, while AFV, HDMI and delay
  // take the time-out first. Check the order when copying one of these lines.
  vesk().getAudioVolumn(channel, kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::getAudioMixChannel(int mix) {
  call("getAudioMixChannel", {mix});
  vesk().getAudioMixChannel(mix, kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::getAudioOnOff(int channel) {
  call("getAudioOnOff", {channel});
  vesk().getAudioOnOff(channel, kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::getHDMIOnoff(int bus) {
  call("getHDMIOnoff", {bus});
  vesk().getAudioHDMIOnOff(kTimeoutMs, bus);
}

void CUiAudioSet_VESK_Desktop::getAudioDelay(int line) {
  call("getAudioDelay", {line});
  vesk().getAudioDelay(kTimeoutMs, line);
}

void CUiTransSet_VESK_Desktop::getWorkModel() {
  call("getWorkModel");
  vesk().getWorkModel(kTimeoutMs);
}

void CUiTransSet_VESK_Desktop::getEffectMode() {
  call("getEffectMode");
  // Asks the switcher for the mode in use; getEffectModeConfig reads the stored one instead, and
  // the two can differ.
  vesk().getEffectMode(kTimeoutMs);
}

void CUiTransSet_VESK_Desktop::setWorkModel(int mode) {
  call("setWorkModel", {mode});
  vesk().setWorkModel(kTimeoutMs, mode);
}

void CUiTransSet_VESK_Desktop::setEffectTime(int time) {
  call("setEffectTime", {time});
  // Sends the time without storing it. setEffectTimeConfig stores it without sending, so a change
  // meant for both needs both calls.
  vesk().setEffectTime(kTimeoutMs, time);
}

int CUiTransSet_VESK_Desktop::getEffectModeConfig() {
  // -1 tells the caller that no mode was ever stored, which keeps it apart from mode 0. The effect
  // time below works the same way.
  return call("getEffectModeConfig", {}, stored("effectMode", -1)).toInt();
}

void CUiTransSet_VESK_Desktop::setEffectModeConfig(int mode) {
  call("setEffectModeConfig", {mode});
  store("effectMode", mode);
}

int CUiTransSet_VESK_Desktop::getEffectTimeConfig() {
  return call("getEffectTimeConfig", {}, stored("effectTime", -1)).toInt();
}

int CUiInputSet_VESK_Desktop::getInput5Source() { return call("getInput5Source", {}, stored("input5", 2)).toInt(); }

void CUiInputSet_VESK_Desktop::saveInput5Source(int source) {
  call("saveInput5Source", {source});
  store("input5", source);
}

void CUiInputSet_VESK_Desktop::setSignalSource(int kind, int value) {
  call("setSignalSource", {kind, value});
  // One setting for each kind of signal. getSignalSource reads these keys back for the media,
  // still, background, logo and NDI kinds, so the key text has to match there.
  store(QStringLiteral("signalSource/%1").arg(kind), value);
}

void CUiOutputSet_VESK_Desktop::getOutputFormat() {
  call("getOutputFormat");
  vesk().getOutFormat(model());
}

bool CUiOutputSet_VESK_Desktop::setOutputFormat(const QString& format) {
  const int index = panelcore::outputFormatIndex(format);
  // A format without an index is still reported through call(), with false as its result, before
  // the method gives up.
  const bool accepted = call("setOutputFormat", {format}, index >= 0).toBool();
  if (index < 0) return false;
  // The model is set first because setOutFormat takes the format from it. isOutputFormatChange
  // compares with the same field, so from here on the new format no longer counts as a change.
  model().outputFormat = uint8_t(index);
  vesk().setOutFormat(model());
  return accepted;
}

bool CUiOutputSet_VESK_Desktop::isOutputFormatChange(const QString& format) {
  const int index = panelcore::outputFormatIndex(format);
  // An unknown format has a negative index and is never offered as a change, although it differs
  // from the current one.
  return call("isOutputFormatChange", {format}, index >= 0 && index != model().outputFormat).toBool();
}

void CUiOutputSet_VESK_Desktop::getOutputLayer() {
  call("getOutputLayer");
  // One request for each of the switcher's two outputs, numbered 0 and 1 as setOutputLayer sends
  // them.
  vesk().getOutputLayer(model(), 0);
  vesk().getOutputLayer(model(), 1);
}

void CUiOutputSet_VESK_Desktop::setOutputLayer(int output, int mode) {
  call("setOutputLayer", {output, mode});
  vesk().setOutputLayer(model(), 1 - output, mode);  // type 0 programme is the switcher's output 1
}

QVariantMap CUiOutputSet_VESK_Desktop::getSteamParam() {
  // The two values are separate settings, so each falls back on its own: a stored bit rate can go
  // with the default rotation of 0.
  const QVariantMap params{{"birate", stored("streamKbps", 4096)}, {"rotation", stored("streamRotation", 0)}};
  return call("getSteamParam", {}, params).toMap();
}

QString CUiOutputSet_VESK_Desktop::getStreamBindUrl() {
  return call("getStreamBindUrl", {}, stored("streamBindUrl", QString())).toString();
}

void CUiOutputSet_VESK_Desktop::setStreamBindUrl(const QVariant& info) {
  call("setStreamBindUrl", {info});
  // Only the "rtmp" entry is kept here, and a map without it stores an empty text. The whole map
  // is stored by setStreamBindInfo under a key of its own.
  store("streamBindUrl", info.toMap().value("rtmp").toString());
}

void CUiOutputSet_VESK_Desktop::setStreamBindInfo(const QVariant& info) {
  call("setStreamBindInfo", {info});
  store("streamBindInfo", info.toMap());
}

QVariantMap CUiOutputSet_VESK_Desktop::getNDIPushStreamParams() {
  // The fallback is used as a whole or not at all: a stored map that lacks "gop" does not get 30
  // filled in.
  const QVariantMap fallback{{"state", false}, {"gop", 30}, {"bps", 8192}, {"isH265", false}};
  return call("getNDIPushStreamParams", {}, stored("ndiPush", fallback)).toMap();
}

void CUiOutputSet_VESK_Desktop::setNDIPushStreamParams(const QVariantMap& params) {
  call("setNDIPushStreamParams", {params});
  store("ndiPush", params);
}

void CUiprocCommunication::setCameraIndex(int index) {
  call("setCameraIndex", {index});
  vesk().setCameraIndex(index);
  // The request above has already gone out, whatever the index. A negative index leaves the
  // current camera as it was, and choosing the same camera again keeps the port set for it.
  if (index < 0 || index == currentCamera_) return;
  currentCamera_ = index;
  currentPort_ = 0;  // a port given with setPtzPort was the previous camera's
}

void CUiprocCommunication::initCameraTimes(const QString& ip, int index) {
  call("initCameraTimes", {ip, index});
  // A camera without an address has nothing to ask; its questions would
  // only hold the switcher's queue for their time-outs.
  if (ip.isEmpty()) return;
  // The index counts cameras from 1 and viscaPort from 0, so camera 1 asks for port entry 0, while
  // the request itself carries the index unchanged.
  vesk().initCameraTimes(ip, viscaPort(index - 1), index);
}

void UiprocLogoSet_VESK_Desktop::initDefultBG() {
  call("initDefultBG");
  // The picture is chosen before the layer is switched on, so that the layer comes up with slot 1.
  vesk().setBackGroundStyle(kTimeoutMs, 0, 1, 1);  // background slot 1
  vesk().setBackGroundOnoff(kTimeoutMs, 0, 1);
}

QVariantMap UiprocLogoSet_VESK_Desktop::getImageWH(const QString& path) {
  QFile file;
  // QImageReader takes the size from the image file without loading the whole picture where the
  // format allows it. A file that cannot be opened gives a default QSize, which is invalid.
  const QSize size = panelcore::openRegularFile(file, path) ? QImageReader(&file).size() : QSize();
  // An invalid size holds -1 in both directions; the screens get 0 by 0 instead.
  const QVariantMap wh{{"width", size.isValid() ? size.width() : 0}, {"height", size.isValid() ? size.height() : 0}};
  return call("getImageWH", {path}, wh).toMap();
}

void UiprocLogoSet_VESK_Desktop::setMaterialPosX(int layer, int x) {
  call("setMaterialPosX", {layer, x});
  // Each test picks the request of one picture layer; for any other layer both fail and nothing is
  // sent.
  if (layer == UiprocEnum::E_LAYER_LOGO) vesk().setLogoPosX(kTimeoutMs, 0, x);
  if (layer == UiprocEnum::E_LAYER_STILL) vesk().setStillPosX(kTimeoutMs, 0, x);
}

void UiprocLogoSet_VESK_Desktop::setMaterialPosY(int layer, int y) {
  call("setMaterialPosY", {layer, y});
  if (layer == UiprocEnum::E_LAYER_LOGO) vesk().setLogoPosY(kTimeoutMs, 1, y);
  if (layer == UiprocEnum::E_LAYER_STILL) vesk().setStillPosY(kTimeoutMs, 1, y);
}

void UiprocLogoSet_VESK_Desktop::setStillPosX(int a, int x) {
  call("setStillPosX", {a, x});
  vesk().setStillPosX(kTimeoutMs, a, x);
}

void UiprocLogoSet_VESK_Desktop::setStillPosY(int a, int y) {
  call("setStillPosY", {a, y});
  vesk().setStillPosY(kTimeoutMs, a, y);
}

void UiprocLogoSet_VESK_Desktop::setStillStyle(int a, int slot, bool fast) {
  call("setStillStyle", {a, slot, fast});
  // The switcher's record takes a number, so the flag is sent as 1 or 0, as in the on/off
  // requests.
  vesk().setStillStyle(kTimeoutMs, a, slot, fast ? 1 : 0);
}

void UiprocLogoSet_VESK_Desktop::setStillOnoff(int a, bool on) {
  call("setStillOnoff", {a, on});
  vesk().setStillOnoff(kTimeoutMs, a, on ? 1 : 0);
}

void UiprocScene::getAllPstLayerParam() {
  call("getAllPstLayerParam");
  // 0 and 1 are the switcher's own numbers for layers A and B, used directly without deviceLayer.
  vesk().getLayerPara(kTimeoutMs, 0);
  vesk().getLayerPara(kTimeoutMs, 1);
}

void UiprocScene::getAllMediaLayerParam() {
  call("getAllMediaLayerParam");
  // The range covers logo 10, still 11 and background 12 as deviceLayer numbers them; a change
  // there has to be made here too.
  for (int layer = 10; layer <= 12; ++layer) vesk().getLayerPara(kTimeoutMs, layer);
}

void UiprocScene::getLayerParam(int layer) {
  call("getLayerParam", {layer});
  const int device = deviceLayer(layer);
  // The layer arrives as the screens number it and has to be translated first; an unknown one
  // queues nothing.
  if (device >= 0) vesk().getLayerPara(kTimeoutMs, device);
}

void UiprocScene::setLayerParam(int layer, const QVariant& record) {
  call("setLayerParam", {layer, record});
  const QVariantMap r = record.toMap();
  // The logo's and overlay's records are kept too: their positions went out
  // with setLogoPosX/Y and setStillPosX/Y.
  panelcore::keepLayerRecord(layer, r);
  const int device = deviceLayer(layer);
  if (device < 0 || device > 1) return;  // only the two preset layers take a window record
  // The order is part of the record: the position in this list is the position in values, from
  // scaleX at 0 to cropH at 7.
  static const char* const fields[8] = {"scaleX", "scaleY", "scaleW", "scaleH", "cropX", "cropY", "cropW", "cropH"};
  ModelScene& scene = PanelcoreLink::instance().scene();
  scene.timeoutMs = kTimeoutMs;
  // Layer B writes to entry 1, so both entries must exist before the loop. The vector is only ever
  // enlarged here, which leaves the values of the other layer alone.
  if (scene.layers.size() < 2) scene.layers.resize(2);
  for (int i = 0; i < 8; ++i) {
    // A missing or unreadable field becomes 0. The loop writes all eight values, so a partial
    // record does not keep the previous ones.
    const double v = r.value(QLatin1String(fields[i])).toDouble();
    // Converting NaN or infinity to int is undefined in C++, so these become 0. Other values lose
    // their fraction: 99.9 is sent as 99.
    scene.layers[device].values[i] = std::isfinite(v) ? int(v) : 0;
  }
  vesk().setLayerParam(scene, device);
}

QVariantMap UiprocScene::getLayerParamFromModel(int layer) {
  // Answers from the record setLayerParam kept and does not ask the switcher. The layer is the
  // screens' number, the one keepLayerRecord was given, so it must not be translated.
  return call("getLayerParamFromModel", {layer}, panelcore::layerRecord(layer)).toMap();
}

void UiprocScene::getDskPara() {
  call("getDskPara");
  vesk().getDskPara(kTimeoutMs);
}

void UiprocScene::getCurrSceneIndexFromDev() {
  call("getCurrSceneIndexFromDev");
  vesk().getCurrSceneIndex(kTimeoutMs);
}

void UiprocScene::setCurrSceneIndex(int index) {
  call("setCurrSceneIndex", {index});
  vesk().setCurrSceneIndex(kTimeoutMs, index);
}

void UiprocScene::getSceneControlTime() {
  call("getSceneControlTime");
  vesk().getSceneControlTime(kTimeoutMs);
}

void UiprocScene::getSceneControlOnOff() {
  call("getSceneControlOnOff");
  vesk().getSceneControlOnOff(kTimeoutMs);
}

QVariantMap CUiInputSet_VESK_Desktop::getSignalSource(int kind) {
  QVariantMap source;
  // The map is filled with every source whatever the kind, which is only handed to call(). Without
  // a stored choice the media source is video 1.
  source.insert(QStringLiteral("mediaIndex"),
                stored(QStringLiteral("signalSource/%1").arg(UiprocEnum::E_SIGNAL_MEDIA), UiprocEnum::E_SIGNAL_VIDEO1));
  // The picture of the slot each picture layer uses.
  const auto slotPicture = [](const char* kind, int signal) {
    // Turns the slot number setSignalSource stored for the signal into that slot's picture, with 0
    // when nothing was stored.
    return panelcore::slotPicture(kind, stored(QStringLiteral("signalSource/%1").arg(signal), 0).toInt());
  };
  // The still layer's picture travels under the key "cpation"; a reader has to use this spelling.
  source.insert(QStringLiteral("cpation"), slotPicture("still", UiprocEnum::E_SIGNAL_STILL));
  source.insert(QStringLiteral("background"), slotPicture("background", UiprocEnum::E_SIGNAL_BACKGROUND));
  source.insert(QStringLiteral("logo"), slotPicture("logo", UiprocEnum::E_SIGNAL_LOGO));
  // The players' files and the NDI slot in use (1-based).
  source.insert(QStringLiteral("video1"), panelcore::playerSourcePath(UiprocEnum::E_SIGNAL_VIDEO1));
  // Path and index of a player both come from panelcore, so they describe the same player's
  // source.
  source.insert(QStringLiteral("video1Index"), panelcore::playerSourceIndex(UiprocEnum::E_SIGNAL_VIDEO1));
  source.insert(QStringLiteral("audio"), panelcore::playerSourcePath(UiprocEnum::E_SIGNAL_AUDIO));
  source.insert(QStringLiteral("audioIndex"), panelcore::playerSourceIndex(UiprocEnum::E_SIGNAL_AUDIO));
  // Read from the settings, unlike the players' indexes above. As the slots count from 1, the
  // fallback 0 means that none is chosen.
  source.insert(QStringLiteral("ndiIndex"), stored(QStringLiteral("signalSource/%1").arg(UiprocEnum::E_SIGNAL_NDI), 0));
  return call("getSignalSource", {kind}, source).toMap();
}

void UiprocLogoSet_VESK_Desktop::setLogoOnoff(int a, bool on) {
  call("setLogoOnoff", {a, on});
  vesk().setLogoOnoff(kTimeoutMs, a, on ? 1 : 0);
}

void UiprocLogoSet_VESK_Desktop::setLogoPosX(int a, int x) {
  call("setLogoPosX", {a, x});
  vesk().setLogoPosX(kTimeoutMs, 0, x);
}

void UiprocLogoSet_VESK_Desktop::setLogoPosY(int a, int y) {
  call("setLogoPosY", {a, y});
  vesk().setLogoPosY(kTimeoutMs, 0, y);
}

void UiprocLogoSet_VESK_Desktop::setBackGroundOnoff(int a, bool on) {
  call("setBackGroundOnoff", {a, on});
  vesk().setBackGroundOnoff(kTimeoutMs, a, on ? 1 : 0);
}

void CUiTransSet_VESK_Desktop::setEffectTimeConfig(int time) {
  call("setEffectTimeConfig", {time});
  // Read back by getEffectTimeConfig; the switcher keeps its running time until setEffectTime is
  // called.
  store("effectTime", time);
}

void CUiprocCommunication::setCameraSite(int a, int site, int speed, const QString& ip) {
  call("setCameraSite", {a, site, speed, ip});
  // Without an address there is no camera to reach, so neither the port is looked up nor a request
  // made. Zoom and colour below follow the same rule.
  if (!ip.isEmpty()) vesk().setCameraSite(model(), a, site, speed, ip, cameraPort(ip));
}

void CUiprocCommunication::setCameraZoom(int a, int action, int speed, const QString& ip) {
  call("setCameraZoom", {a, action, speed, ip});
  // The port is looked up from the address at each call, so a port changed in between is used by
  // the next command.
  if (!ip.isEmpty()) vesk().setCameraZoom(model(), a, action, speed, ip, cameraPort(ip));
}

void CUiprocCommunication::setCameraColor(int index, int state, const QString& ip) {
  call("setCameraColor", {index, state, ip});
  if (!ip.isEmpty()) vesk().setCameraColor(model(), index, state, ip, cameraPort(ip));
}
