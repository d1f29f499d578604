// Members served by the engine: recording, streaming, USB disks, encoder
// parameters, input 5's camera, and the stream URL file the engine reads.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "castkit_api.h"
#include "devroot.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRecordFps = 60;
constexpr int kRecordChannels = 2;
constexpr int kRecordRate = 48000;
constexpr int kMaxStreamUrls = 4;
constexpr int kMinStreamUrlLength = 7;  // the engine ignores shorter lines
constexpr int kRecordClock = 0, kStreamClock = 1;

// The switcher's count-up clock of the recording or the stream (its REC or
// ON AIR indicator on the multiview) runs while the record or stream time does.
void runCountUpClock(int clock, bool running) {
  PanelcoreLink& link = PanelcoreLink::instance();
  link.vesk().setRecordTimeStart(link.model(), running ? 1 : 0, clock);
}

}  // namespace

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
  QStringList lines;
  for (const QVariant& url : urls.toList()) {
    const QString text = url.toString().trimmed();
    // A line break would add URLs to the file.
    if (text.length() < kMinStreamUrlLength || panelcore::hasControlCharacter(text)) continue;
    if (lines.size() < kMaxStreamUrls) lines.append(text);
  }
  urls_ = lines;
  const QString path = QString::fromStdString(device_path("/usr/bin/rtmp.ini"));
  QDir().mkpath(QFileInfo(path).path());
  // Written whole and renamed into place: the engine polls the file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    fprintf(stderr, "panelcore: cannot write %s\n", qPrintable(path));
    return;
  }
  for (const QString& line : lines) file.write(line.toUtf8() + '\n');
  if (!file.commit()) fprintf(stderr, "panelcore: cannot write %s\n", qPrintable(path));
}

void UiprocDealStream::startStreamTime() {
  call("startStreamTime");
  startedMs_ = QDateTime::currentMSecsSinceEpoch();
  runCountUpClock(kStreamClock, true);
}

void UiprocDealStream::stopStreamTime() {
  call("stopStreamTime");
  startedMs_ = -1;
  runCountUpClock(kStreamClock, false);
}

void UiprocDealRecord::startRecordTime() {
  call("startRecordTime");
  runCountUpClock(kRecordClock, true);
}

void UiprocDealRecord::stopRecordTime(bool save) {
  call("stopRecordTime", {save});
  runCountUpClock(kRecordClock, false);
}

int UiprocDealStream::getStreamTime() {
  const int seconds = startedMs_ < 0 ? 0 : int((QDateTime::currentMSecsSinceEpoch() - startedMs_) / 1000);
  return call("getStreamTime", {}, seconds).toInt();
}

void UiprocDealSdk::getRtmpAverageBpsBySecond() {
  call("getRtmpAverageBpsBySecond");
  const int bytesPerSecond = castkit_get_rtmp_1s_average_Bps();
  emit sigRtmpAverageBps(bytesPerSecond, QStringLiteral("%1Kbps").arg(qMax(0, bytesPerSecond) * 8 / 1000));
}

QString UiprocPublic::deviceFileUrl(const QString& path) const {
  return QStringLiteral("file://") + QString::fromStdString(device_path(path.toStdString()));
}
