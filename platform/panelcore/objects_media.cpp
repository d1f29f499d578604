// Members of the media library served by the engine: the video and song
// players, NDI sources for the fifth input and the delayed replay. Calls that
// wait on the engine run on a worker; every request gets its answer.
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <vector>

#include "castkit_api.h"
#include "device_model.h"
#include "media_library.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

using panelcore::emitOnAll;
using panelcore::runOnWorker;

constexpr int kSliderMute = 8;  // the volume sliders run 8 (mute) to 28
constexpr int kSliderMax = 28;
constexpr int kEngineVolumeMax = 37;
constexpr unsigned kNdiFindSeconds = 3;
constexpr int kReplayMinSeconds = 1;
constexpr int kReplayMaxSeconds = 60;

int engineVolume(int slider) {
  const int v = qBound(kSliderMute, slider, kSliderMax);
  return int(std::lround(double(v - kSliderMute) * kEngineVolumeMax / (kSliderMax - kSliderMute)));
}

int sliderVolume(int index) {
  const int i = qBound(0, index, kEngineVolumeMax);
  return kSliderMute + int(std::lround(double(i) * (kSliderMax - kSliderMute) / kEngineVolumeMax));
}

QByteArray pathBytes(const QString& path) { return path.toLocal8Bit(); }

// The file after `path` in its folder (wrapping), for repeat-all: index in
// the folder's list, full path; -1 when the folder has none.
int nextFile(const QString& path, int kind, QString* next) {
  const QFileInfo info(path);
  const QString folder = info.path() + QLatin1Char('/');
  const QStringList names = panelcore::materialFiles(folder, kind);
  if (names.isEmpty()) return -1;
  const int index = (names.indexOf(info.fileName()) + 1) % names.size();
  *next = folder + names[index];
  return index;
}

// The engine's song player keeps its thread until it is stopped: a process
// that started a song stops it before it ends (this library's statics go
// before the engine's).
struct SongPlayerAtExit {
  std::atomic<bool> started{false};
  ~SongPlayerAtExit() {
    if (started.load()) castkit_stop_play_audio_file();
  }
} g_songPlayer;

}  // namespace

// --- players: state and volume -------------------------------------------------

bool UiprocDealSdk::getSignalVideoIsPlaying() {
  return call("getSignalVideoIsPlaying", {}, castkit_media_file_is_playing()).toBool();
}

bool UiprocDealSdk::getSignalAudioIsPlaying() {
  // The song player keeps its state; the engine only knows a paused song.
  return call("getSignalAudioIsPlaying", {}, panelcore::stored("audioPlaying", false)).toBool();
}

int UiprocDealSdk::getMediaFileVolume() {
  return call("getMediaFileVolume", {}, sliderVolume(castkit_get_media_file_play_volume())).toInt();
}

void UiprocDealSdk::setMediaFileVolume(int volume) {
  call("setMediaFileVolume", {volume});
  castkit_set_media_file_play_volume(engineVolume(volume));
}

int UiprocDealSdk::getAudioFileVolume() {
  return call("getAudioFileVolume", {}, sliderVolume(castkit_get_audio_file_play_volume())).toInt();
}

void UiprocDealSdk::setAudioFileVolume(int volume) {
  call("setAudioFileVolume", {volume});
  castkit_set_audio_file_play_volume(engineVolume(volume));
}

// --- video player ----------------------------------------------------------------

void UiprocDealSdk::stopSignalVideoSourcePlay() {
  call("stopSignalVideoSourcePlay");
  runOnWorker(
      this,
      [] {
        castkit_stop_play_media_file();
        return QVariant();
      },
      [this](const QVariant&) { emit sigVideoStopFinish(); });
}

void UiprocDealSdk::setSignalVideoPlayPos(int seconds) {
  call("setSignalVideoPlayPos", {seconds});
  panelcore::noteVideoSeek(seconds);
  runOnWorker(
      this, [seconds] { return castkit_set_pos_play_media_file(seconds); },
      [this](const QVariant&) { emit sigVideoPlayPosChangeFinish(); });
}

void UiprocDealSdk::setSignalVideoPlayOrPause(bool pause) {
  call("setSignalVideoPlayOrPause", {pause});
  // The answer is the engine's pause flag: it ignores a pause in a file's first second.
  runOnWorker(
      this, [pause] { return int(castkit_pause_play_media_file(pause)); },
      [this](const QVariant& paused) { emit sigVideoPlayState(paused.toInt()); });
}

UiprocVideoSet::UiprocVideoSet(QObject* parent) : UiprocObject("UiprocVideoSet", parent) {
  connect(&poll_, &QTimer::timeout, this, &UiprocVideoSet::poll);
}

int UiprocVideoSet::getVideoFileList(int orientation) {
  return call("getVideoFileList", {orientation},
              panelcore::listMaterial(this, UiprocEnum::E_METERIAL_VIDEO, orientation))
      .toInt();
}

int UiprocVideoSet::getVideoFileDuration(const QString& fileName) {
  return call("getVideoFileDuration", {fileName}, panelcore::mediaDurationMs(fileName)).toInt();
}

int UiprocVideoSet::getVideoFileDurationByPath(const QString& path) {
  return call("getVideoFileDurationByPath", {path}, panelcore::mediaDurationMs(path)).toInt();
}

int UiprocVideoSet::getPlayLoopType() {
  return call("getPlayLoopType", {}, panelcore::stored("videoLoopType", int(E_LOOP_ALL))).toInt();
}

void UiprocVideoSet::setPlayLoopType(int mode) {
  call("setPlayLoopType", {mode});
  if (mode >= E_LOOP_ALL && mode <= E_LOOP_NO) panelcore::store("videoLoopType", mode);
}

void UiprocVideoSet::setIsLoading(bool loading) { call("setIsLoading", {loading}); }

void UiprocVideoSet::startPlay(const QString& path, int durationMs) {
  call("startPlay", {path, durationMs});
  poll_.stop();
  path_ = path;
  durationMs_ = durationMs;
  lastPos_ = -1;
  seeksSeen_ = panelcore::videoSeekCount();
  const QByteArray bytes = pathBytes(path);
  runOnWorker(
      this,
      [bytes] {
        // The engine refuses a start until the last file, ended or not, is stopped.
        castkit_stop_play_media_file();
        std::vector<char> copy(bytes.begin(), bytes.end());
        copy.push_back('\0');
        return castkit_start_play_media_file(copy.data());
      },
      [this](const QVariant& ret) {
        if (ret.toInt() > 0) poll_.start(positionPollMs_);
        emitOnAll("UiprocDealSdk", "sigVideoPlayStart", {ret.toInt()});
      });
}

// The engine's playing flag stays set at a file's end; its player is gone
// then, so the position, which followed the file, reads 0 (or -1 while the
// player closes). A seek's own target stands in for the position read just
// after it, which may still be the old one.
void UiprocVideoSet::poll() {
  const int pos = castkit_get_media_file_play_pos();
  emit sigVideoPlayPos(qMax(pos, 0));
  const int seeks = panelcore::videoSeekCount();
  const bool sought = seeks != seeksSeen_;
  const int lengthSeconds = durationMs_ / 1000;
  const bool ended = !sought && ((lastPos_ >= 1 && pos <= 0) || (lengthSeconds > 0 && pos >= lengthSeconds));
  seeksSeen_ = seeks;
  lastPos_ = sought ? panelcore::lastVideoSeek() : pos;
  if (!ended) return;
  poll_.stop();
  const int loop = getPlayLoopType();
  QString next = path_;
  int index = panelcore::playerSourceIndex(UiprocEnum::E_SIGNAL_VIDEO1) - 1;
  if (loop == E_LOOP_ALL) index = nextFile(path_, UiprocEnum::E_METERIAL_VIDEO, &next);
  if (loop == E_LOOP_NO || index < 0) {
    runOnWorker(
        this,
        [] {
          castkit_stop_play_media_file();
          return QVariant();
        },
        [](const QVariant&) {});
    emit sigPlayFinished();
    return;
  }
  const int duration = panelcore::mediaDurationMs(next);
  panelcore::storePlayerSource(UiprocEnum::E_SIGNAL_VIDEO1, index + 1, next);
  startPlay(next, duration);
  emit sigUpdatePlayFile(QFileInfo(next).fileName(), duration, index);
}

// --- song player -----------------------------------------------------------------

void UiprocDealSdk::setSignalAudioPlayPos(int seconds) {
  call("setSignalAudioPlayPos", {seconds});
  runOnWorker(
      this,
      [seconds] {
        castkit_set_pos_play_audio_file(seconds);
        return QVariant();
      },
      [this](const QVariant&) { emit sigAudioPlayPosChangeFinish(); });
}

void UiprocDealSdk::setSignalAudioPlayOrPause(bool pause) {
  call("setSignalAudioPlayOrPause", {pause});
  runOnWorker(
      this,
      [pause] {
        castkit_pause_play_audio_file(pause);
        return int(castkit_is_pause_play_audio_file());
      },
      [this](const QVariant& paused) { emit sigAudioPlayState(paused.toInt()); });
}

UiprocAudioPlay::UiprocAudioPlay(QObject* parent) : UiprocObject("UiprocAudioPlay", parent) {
  connect(&poll_, &QTimer::timeout, this, &UiprocAudioPlay::poll);
}

void UiprocAudioPlay::startPlay(const QString& path, int durationMs) {
  call("startPlay", {path, durationMs});
  poll_.stop();
  path_ = path;
  durationMs_ = durationMs;
  const QByteArray bytes = pathBytes(path);
  runOnWorker(
      this,
      [bytes] {
        castkit_stop_play_audio_file();
        g_songPlayer.started.store(true);
        std::vector<char> copy(bytes.begin(), bytes.end());
        copy.push_back('\0');
        return castkit_start_play_audio_file(copy.data()) ? 1 : 0;
      },
      [](const QVariant& ret) {
        panelcore::store("audioPlaying", ret.toInt() > 0);
        emitOnAll("UiprocDealSdk", "sigAudioPlayStart", {ret.toInt()});
      });
}

void UiprocAudioPlay::setPlayState(int state) {
  call("setPlayState", {state});
  state_ = state;
}

void UiprocAudioPlay::startUpdatePos() {
  call("startUpdatePos");
  poll_.start(positionPollMs_);
}

void UiprocAudioPlay::poll() {
  const int pos = castkit_get_audio_file_play_pos();
  emit sigAudioPlayPos(pos);
  const int lengthSeconds = durationMs_ / 1000;
  if (lengthSeconds <= 0 || pos < lengthSeconds) return;
  // Songs do not repeat: the page keeps E_LOOP_NO.
  poll_.stop();
  state_ = E_STATE_STOPPED;
  panelcore::store("audioPlaying", false);
  emit sigPlayFinished();
}

// --- NDI sources -----------------------------------------------------------------

void UiprocDealSdk::searchNDIInput() {
  call("searchNDIInput");
  runOnWorker(
      this,
      [] {
        _ndi_sources_t* list = nullptr;
        unsigned count = 0;
        QVariantList sources;
        // The engine's table is overwritten by the next search: copied here.
        // The call answers 0 whatever it found; the count tells.
        castkit_ndi_find_source(&list, &count, kNdiFindSeconds);
        if (list) {
          for (unsigned i = 0; i < count && i < unsigned(NDI_SOURCES_MAX); ++i)
            sources.append(QVariantMap{{"name", QString::fromUtf8(list[i].name)},
                                       {"address", QString::fromUtf8(list[i].address)},
                                       {"xres", list[i].width},
                                       {"yres", list[i].height},
                                       {"fps", int(std::lround(list[i].fps))},
                                       {"channels", 0}});
        }
        return QVariant(sources);
      },
      [this](const QVariant& sources) {
        const QVariantList list = sources.toList();
        for (const QVariant& source : list) emit sigNDIInputList(source);
        emit sigNDIInputListFinish(list.size());
      });
}

void UiprocDealSdk::connectNDIInputSource(const QString& name) {
  call("connectNDIInputSource", {name});
  const QByteArray bytes = name.toUtf8();
  runOnWorker(
      this,
      [bytes] {
        std::vector<char> copy(bytes.begin(), bytes.end());
        copy.push_back('\0');
        return castkit_ndi_rx_ctrl_connect_source(copy.data());
      },
      [this](const QVariant& ret) { emit sigNDISetSourceResult(ret.toInt()); });
}

void UiprocDealSdk::disconnectNDIInputSource() {
  call("disconnectNDIInputSource");
  castkit_ndi_rx_ctrl_disconnect_source();
}

// --- delayed replay ----------------------------------------------------------------

void UiprocDealSdk::getPlayBackEnable() {
  call("getPlayBackEnable");
  answerLater("sigPlayBackEnable", {castkit_delayed_playback_is_enabled()});
}

void UiprocDealSdk::setPlayBackEnable(bool on) {
  call("setPlayBackEnable", {on});
  castkit_delayed_playback_enabled(on);
}

void UiprocDealSdk::getPlayBackStarting() {
  call("getPlayBackStarting");
  answerLater("sigPlayBackStarting", {castkit_delayed_playback_is_starting()});
}

void UiprocDealSdk::setPlayBackStarting(bool on) {
  call("setPlayBackStarting", {on});
  castkit_delayed_playback_start(on);
}

void UiprocDealSdk::getPlayBackTime() {
  call("getPlayBackTime");
  answerLater("sigPlayBackTime", {castkit_delay_playback_get_seconds()});
}

// The engine takes a delay only while replay is off, and 1-60 s: switched off
// around the change. No answer: the page counts the length it asked for (0
// runs until paused), and a length in force it never asked for would end
// its count.
void UiprocDealSdk::setPlayBackTime(int seconds) {
  call("setPlayBackTime", {seconds});
  if (seconds < kReplayMinSeconds || seconds > kReplayMaxSeconds) return;
  const bool on = castkit_delayed_playback_is_enabled();
  if (on) castkit_delayed_playback_enabled(false);
  castkit_delay_playback_set_seconds(seconds);
  if (on) castkit_delayed_playback_enabled(true);
}

void UiprocDealSdk::getPlayBackSpeed() {
  call("getPlayBackSpeed");
  answerLater("sigPlayBackSpeed", {castkit_delay_playback_get_display_recution_of_speed()});
}

void UiprocDealSdk::setPlayBackSpeed(int divisor) {
  call("setPlayBackSpeed", {divisor});
  castkit_delay_playback_set_display_recution_of_speed(divisor);
}
