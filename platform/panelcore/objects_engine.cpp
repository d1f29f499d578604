// Members served by the engine: recording, streaming, USB disks, encoder
// parameters, input 5's camera, and the stream URL file the engine reads.
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "castkit_api.h"
#include "devroot.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "replace_file.h"
#include "reply_routes.h"
#include "running_times.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRecordFps = 60;
constexpr int kRecordChannels = 2;
constexpr int kRecordRate = 48000;
constexpr int kMaxStreamUrls = 4;
constexpr int kMinStreamUrlLength = 7;  // the engine ignores shorter lines
constexpr int kTickMs = 1000;

}  // namespace

QStringList panelcore::usableStreamUrls(const QStringList& urls) {
  QStringList lines;
  for (const QString& url : urls) {
    const QString text = url.trimmed();
    // A line break would add URLs to the file.
    if (text.length() < kMinStreamUrlLength || hasControlCharacter(text)) continue;
    // A URL chosen twice, in whatever spelling, is one stream: a second line
    // would take the place of another chosen URL.
    if (lines.size() < kMaxStreamUrls && !holdsStreamUrl(lines, text)) lines.append(text);
  }
  return lines;
}

QString UiprocDealSdk::getSDKVersion() {
  return call("getSDKVersion", {}, QLatin1String(castkit_version())).toString();
}

void UiprocDealSdk::setRecordEnable(bool on, int width, int height) {
  call("setRecordEnable", {on, width, height});
  if (!on) {
    castkit_stop_record();
  } else if (!castkit_is_recording()) {
    if (castkit_start_record(width, height, kRecordFps, kRecordChannels, kRecordRate) == 0)
      fprintf(stderr, "panelcore: the engine refused to record %dx%d\n", width, height);
  }
}

bool UiprocDealSdk::getRecordEnable() { return call("getRecordEnable", {}, castkit_is_recording()).toBool(); }

void UiprocDealSdk::setRtmpParams(int channel, int kind, int kbps, int width, int height, int fps, int gop,
                                  int rotation, int reserved) {
  call("setRtmpParams", {channel, kind, kbps, width, height, fps, gop, rotation, reserved});
  castkit_set_h26x_encoder_params(channel, kind, kbps, width, height, fps, gop, rotation, reserved);
}

bool UiprocDealSdk::td_getUdiskExist() { return call("td_getUdiskExist", {}, castkit_is_exist_udisk()).toBool(); }

void UiprocDealSdk::getUdiskExist() {
  answerLater("sigGetUdiskExist", {call("getUdiskExist", {}, castkit_is_exist_udisk())});
}

bool UiprocDealSdk::getUdiskEnough() { return call("getUdiskEnough", {}, !castkit_is_no_enough_space()).toBool(); }

bool UiprocDealSdk::getStreamEnable() { return call("getStreamEnable", {}, castkit_rtmp_pusher_is_enabled()).toBool(); }

void UiprocDealSdk::setStreamEnable(bool on) {
  call("setStreamEnable", {on});
  castkit_enable_rtmp_pusher(on);
}

void UiprocDealSdk::changeInput5Source(int source) {
  call("changeInput5Source", {source});
  // Input 5 carries one thing: the USB camera runs only for UVC, and a web
  // page overlay ends when another source takes its place.
  castkit_uvc_camera_enable(source == 1);
  if (source != 3) castkit_stop_html_overlay();
}

void UiprocDealStream::setStreamUrlList(const QVariant& urls) {
  call("setStreamUrlList", {urls});
  const QStringList lines = panelcore::usableStreamUrls(urls.toStringList());
  const QString path = QString::fromStdString(device_path("/usr/bin/rtmp.ini"));
  QDir().mkpath(QFileInfo(path).path());
  QByteArray text;
  for (const QString& line : lines) text += line.toUtf8() + '\n';
  // Written whole and renamed into place (the engine polls the file), never
  // through a link at its name. The list is the one in use only once saved:
  // a list that could not be written is not shown as streaming.
  if (!replace_file(QFile::encodeName(path).constData(), text.constData(), size_t(text.size()))) {
    fprintf(stderr, "panelcore: cannot write %s: %s\n", qPrintable(path), strerror(errno));
    return;
  }
  urls_ = lines;
}

bool UiprocDealStream::isSameStreamUrl(const QString& a, const QString& b) const {
  return panelcore::sameStreamUrl(a, b);
}

// --- running times: a tick each second while the engine records or streams

using panelcore::RunningTime;

namespace {

// A tick's text of a running time; empty, and the tick stopped, once the time
// stopped or the engine no longer records or streams.
QString tickText(QTimer& tick, RunningTime which, bool engineRuns) {
  if (engineRuns && panelcore::runningTimeRuns(which))
    return panelcore::runningTimeText(panelcore::runningSeconds(which));
  tick.stop();
  return {};
}

}  // namespace

UiprocDealStream::UiprocDealStream(QObject* parent) : UiprocObject("UiprocDealStream", parent) {
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, &UiprocDealStream::tick);
}

void UiprocDealStream::startStreamTime() {
  call("startStreamTime");
  panelcore::startRunningTime(RunningTime::Stream);
  tick_.start();
}

void UiprocDealStream::stopStreamTime() {
  call("stopStreamTime");
  tick_.stop();
  panelcore::stopRunningTime(RunningTime::Stream);
}

int UiprocDealStream::getStreamTime() {
  return call("getStreamTime", {}, panelcore::runningSeconds(RunningTime::Stream)).toInt();
}

void UiprocDealStream::tick() {
  const QString text = tickText(tick_, RunningTime::Stream, castkit_rtmp_pusher_is_enabled());
  if (!text.isEmpty()) emit sigUpdateStreamTime(text);
}

UiprocDealRecord::UiprocDealRecord(QObject* parent) : UiprocObject("UiprocDealRecord", parent) {
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, &UiprocDealRecord::tick);
}

void UiprocDealRecord::startRecordTime() {
  call("startRecordTime");
  panelcore::startRunningTime(RunningTime::Record);
  tick_.start();
}

void UiprocDealRecord::stopRecordTime(bool save) {
  call("stopRecordTime", {save});
  tick_.stop();
  panelcore::stopRunningTime(RunningTime::Record);
}

// A recording the engine ended by itself (its only disk pulled or full, a
// start it refused) ends as the operator's stop ends it: the switcher's clock
// stops, and the window switches its recording off as for a remote stop, so
// that no screen shows it running and the next RECORD starts one.
void UiprocDealRecord::tick() {
  const bool counting = panelcore::runningTimeRuns(RunningTime::Record);
  const QString text = tickText(tick_, RunningTime::Record, castkit_is_recording());
  if (!text.isEmpty()) {
    emit sigUpdateRecordTime(text);
  } else if (counting) {
    fprintf(stderr, "panelcore: the engine no longer records: the recording is switched off\n");
    panelcore::stopRunningTime(RunningTime::Record);
    panelcore::emitAttached("UiprocAnswerWeb", "sigSetStreamAndRecord", Q_ARG(int, 0), Q_ARG(int, 0));
  }
}

// The engine counts the stream in units of 1024 bytes a second; the text
// names the same kilobits as the bit-rate choices (2048 Kbps is "2Mbps").
void UiprocDealSdk::getRtmpAverageBpsBySecond() {
  const int units = call("getRtmpAverageBpsBySecond", {}, castkit_get_rtmp_1s_average_Bps()).toInt();
  emit sigRtmpAverageBps(units, QStringLiteral("%1Kbps").arg(qint64(qMax(0, units)) * 8));
}

QString UiprocPublic::deviceFileUrl(const QString& path) const {
  return QStringLiteral("file://") + QString::fromStdString(device_path(path.toStdString()));
}
