// Members of the audio mixer's sound-effect pads: the pads' files and the
// current pad kept under the device root, playing on the engine's audio-file
// player, the USB microphone badge and the panel keys' refresh.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <atomic>
#include <vector>

#include "audio_pads.h"
#include "castkit_api.h"
#include "device_model.h"
#include "devroot.h"
#include "media_library.h"
#include "panelcore_link.h"
#include "replace_file.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kEngineVolumeMax = 37;
constexpr int kHdmiChannels = 4;
constexpr int kLastChannel = 10;
// The files the first eight pads are delivered with, in the effect folder.
const char* const kDeliveredEffects[] = {"Cheer.mp3", "Caw.mp3",  "Dindin.mp3",   "Airhorn.mp3",
                                         "Kiss.mp3",  "Pubg.mp3", "Trombone.mp3", "Laughter.mp3"};
constexpr int kDeliveredPads = int(sizeof(kDeliveredEffects) / sizeof(kDeliveredEffects[0]));

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

QString effectFolder() { return panelcore::deviceMaterialFolder(UiprocEnum::E_METERIAL_AUDIOEffECT); }

QString padKey(int pad) { return QStringLiteral("audioEffect/%1").arg(pad); }

QString deliveredFile(int pad) {
  return pad >= 1 && pad <= kDeliveredPads ? effectFolder() + QLatin1String(kDeliveredEffects[pad - 1]) : QString();
}

// The effects play one after the other on their own thread: a stop asked
// after a start never overtakes it, and the start's wait stays off the
// screen's thread. The player started here is stopped before the engine's
// statics go (this library's go first).
struct EffectPlayer {
  QThreadPool worker;
  std::atomic<bool> started{false};
  EffectPlayer() { worker.setMaxThreadCount(1); }
  ~EffectPlayer() {
    worker.waitForDone();
    if (started.load()) castkit_stop_play_audio_file();
  }
};

EffectPlayer& effectPlayer() {
  static EffectPlayer player;
  return player;
}

}  // namespace

QString panelcore::deviceMaterialFolder(int kind) {
  return QString::fromStdString(device_path("/usr/sddata/material/")) + QString::number(kind) + QLatin1Char('/');
}

QVariantMap panelcore::usbIdFields(const QString& usbid) {
  const QStringList parts = usbid.trimmed().split(QLatin1Char(':'));
  if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) return {{"usbVid", ""}, {"usbPid", ""}};
  return {{"usbVid", parts[0]}, {"usbPid", parts[1]}};
}

QVariantMap CUiAudioSet_VESK_Desktop::getAllAudioEffects() {
  QVariantMap answer;
  for (int pad = 1; pad <= panelcore::kEffectPads; ++pad)
    answer.insert(QStringLiteral("effect%1").arg(pad), panelcore::stored(padKey(pad), deliveredFile(pad)));
  answer.insert("effectIndex", panelcore::stored("audioEffectIndex", 0).toInt());
  return call("getAllAudioEffects", {}, answer).toMap();
}

void CUiAudioSet_VESK_Desktop::setAudioEffect(int pad, const QString& path) {
  call("setAudioEffect", {pad, path});
  // An empty path would lose the pad's file: a pad is only ever given one.
  if (pad < 1 || pad > panelcore::kEffectPads || path.isEmpty()) return;
  panelcore::store(padKey(pad), path);
}

void CUiAudioSet_VESK_Desktop::setCurrentEffect(int pad, const QString& file) {
  call("setCurrentEffect", {pad, file});
  if (pad < 1 || pad > panelcore::kEffectPads) return;
  panelcore::store("audioEffectIndex", pad);
}

// The pads back as delivered: copied files go, and the delivered files are
// written again from the library's own copies (a chosen file of the same
// name may have replaced one).
void CUiAudioSet_VESK_Desktop::deleteAllAudioEffects() {
  call("deleteAllAudioEffects");
  panelcore::forgetGroup("audioEffect");
  panelcore::store("audioEffectIndex", 0);
  QStringList delivered;
  for (const char* name : kDeliveredEffects) delivered << QLatin1String(name);
  const QDir folder(effectFolder());
  for (const QString& name : folder.entryList(QDir::Files))
    if (!delivered.contains(name)) QFile::remove(folder.filePath(name));
  panelcore::layOutDeliveredEffects();
}

bool panelcore::layOutDeliveredEffects() {
  const QString folder = effectFolder();
  if (!QDir().mkpath(folder)) return false;
  bool all = true;
  for (const char* name : kDeliveredEffects) {
    const QString target = folder + QLatin1String(name);
    // Whole or not at all: a copy the storage cuts keeps the file before, and
    // a link at the name is refused, never written through.
    QFile delivered(QStringLiteral(":/effects/") + QLatin1String(name));
    const QByteArray bytes = delivered.open(QIODevice::ReadOnly) ? delivered.readAll() : QByteArray();
    const bool copied = !bytes.isEmpty() && replace_file(QFile::encodeName(target).constData(), bytes.constData(),
                                                         size_t(bytes.size()));
    if (copied)
      QFile::setPermissions(
          target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    all = copied && all;
  }
  return all;
}

int CUiAudioSet_VESK_Desktop::getAudioFileDuration(const QString& file) {
  return call("getAudioFileDuration", {file}, panelcore::mediaDurationMs(file)).toInt();
}

QVariantMap CUiAudioSet_VESK_Desktop::getMicUsbId() {
  const char* usbid = castkit_get_usb_record_dev_usbid();
  return call("getMicUsbId", {}, panelcore::usbIdFields(QString::fromLatin1(usbid ? usbid : ""))).toMap();
}

void CUiAudioSet_VESK_Desktop::getBtnRefresh(int type, int channel, int index) {
  call("getBtnRefresh", {type, channel, index});
  if (type == 0 && index >= 0 && index < kHdmiChannels) {
    vesk().getAFVOnoff(kTimeoutMs, index);
    vesk().getAudioMixChannel(1, kTimeoutMs);
  } else if ((type == 1 || type == 2) && index >= 0 && index <= kLastChannel) {
    vesk().getAudioOnOff(index, kTimeoutMs);
  }
}

void UiprocDealSdk::playAudioEffect(const QString& file, int volume) {
  call("playAudioEffect", {file, volume});
  const QByteArray bytes = file.toLocal8Bit();
  const int index = qBound(0, volume, kEngineVolumeMax);
  EffectPlayer& player = effectPlayer();
  player.worker.start([&player, bytes, index] {
    castkit_set_audio_file_play_volume(index);
    player.started.store(true);
    std::vector<char> copy(bytes.begin(), bytes.end());
    copy.push_back('\0');
    if (!castkit_start_play_audio_file(copy.data()))
      fprintf(stderr, "panelcore: the engine refused the effect %s\n", copy.data());
  });
}

void UiprocDealSdk::stopPlayAudioEffect() {
  call("stopPlayAudioEffect");
  effectPlayer().worker.start([] { castkit_stop_play_audio_file(); });
}
