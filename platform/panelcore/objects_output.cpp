// Members of the output screens: output modes, stream parameters and URLs,
// the USB disk, the NDI sender, the second USB port, the T-bar calibration and
// the cloud server's reachability.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "castkit_api.h"
#include "device_model.h"
#include "devroot.h"
#include "disk_files.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "stream_url.h"
#include "uiproc_objects.h"

namespace {

using panelcore::store;
using panelcore::stored;

// Applies to each resolved address on its own, so a name with two silent addresses can take 6
// seconds, plus the name lookup.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kNdiStartWaitMs = 5000;  // the sender's thread creating it
constexpr int kNdiStartPollMs = 50;
// Added to the stream's bitrate when getUdiskInfo works out the recording time left.
constexpr int kRecordAudioKbps = 128;
constexpr const char* kStreamUrlFile = "stream_url.txt";  // on the first USB disk
constexpr const char* kMountRoot = "/media/udisk";

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }
ModelKovaQuarn& model() { return PanelcoreLink::instance().model(); }

// Size of a number of decimal kilobytes as the disk rows show it ("7.5G").
QString sizeText(double kb) {
  // The steps are decimal, not 1024: 7500000 gives "7.5G", 1500 gives "1.5M" and 999 stays "999K".
  if (kb >= 1e6) return QString::number(kb / 1e6, 'f', 1) + QLatin1Char('G');
  if (kb >= 1e3) return QString::number(kb / 1e3, 'f', 1) + QLatin1Char('M');
  return QString::number(kb, 'f', 0) + QLatin1Char('K');
}

// Whether a TCP connection to host:port opens within the timeout.
bool reachable(const QString& server) {
  // Without a colon the whole text is the host and the port is 80; "host:8080" is split at the
  // last colon.
  const int colon = server.lastIndexOf(QLatin1Char(':'));
  const QByteArray host = (colon > 0 ? server.left(colon) : server).toUtf8();
  const QByteArray port = colon > 0 ? server.mid(colon + 1).toUtf8() : QByteArray("80");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.isEmpty() || getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0) return false;
  bool ok = false;
  // Tries the resolved addresses in turn, IPv4 or IPv6, and stops at the first that accepts. A
  // socket that cannot be created only skips its address.
  for (addrinfo* a = found; a && !ok; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      // A non-blocking connect reports its end through POLLOUT, whether it succeeded or failed, so
      // SO_ERROR must be read to tell the two apart. A poll result of 0 is the timeout and counts
      // as unreachable.
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      ok = poll(&p, 1, kConnectTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
           error == 0;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

// Empties the folder but keeps the folder itself, which for setUdiskReset is the mount point.
// Returns false when at least one entry could not be removed.
bool removeContents(const QString& folder) {
  bool ok = true;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // The removal stands left of "&& ok" so that it still runs after an earlier failure; swapped
  // round, the first failure would leave the remaining entries untouched. A link to a folder is
  // removed as a link, so the folder it points to keeps its contents.
  for (const QFileInfo& entry : entries)
    ok = (entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                              : QFile::remove(entry.filePath())) &&
         ok;
  return ok;
}

}  // namespace

namespace panelcore {

// Tabs and line breaks count as control characters too, so callers trim the ends of a line first.
// Empty text gives false.
bool hasControlCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

// Identical text is settled at once; only differing texts are handed to stream_url_same, as UTF-8.
bool sameStreamUrl(const QString& a, const QString& b) {
  return a == b || stream_url_same(a.toUtf8().constData(), b.toUtf8().constData());
}

bool holdsStreamUrl(const QStringList& urls, const QString& url) {
  return std::any_of(urls.begin(), urls.end(), [&](const QString& held) { return sameStreamUrl(held, url); });
}

// Gives the file's distinct URLs in file order, within a byte limit and a count limit. Of two
// lines that sameStreamUrl takes as equal, the first one stays.
QStringList readStreamConfig(QIODevice& file) {
  QByteArray head = file.read(kStreamConfigMaxBytes);
  // When the limit cut the file short, the last line may be half a URL, so everything from the
  // last line break on is dropped. If there is no line break in the part read, nothing is left.
  if (!file.atEnd()) head.truncate(qMax(0, head.lastIndexOf('\n')));
  QStringList urls;
  for (const QByteArray& bytes : head.split('\n')) {
    // Counts accepted URLs only; blank, repeated and rejected lines do not use up the limit.
    if (urls.size() >= kStreamConfigMaxUrls) break;
    // Trimming comes before the control character check: a file with CRLF line ends leaves a
    // carriage return on each line, which would otherwise reject it.
    const QString line = QString::fromUtf8(bytes).trimmed();
    if (line.isEmpty() || hasControlCharacter(line) || holdsStreamUrl(urls, line)) continue;
    urls.append(line);
  }
  return urls;
}

}  // namespace panelcore

// --- outputs

void CUiOutputSet_VESK_Desktop::getDeOuptType(int output) {
  call("getDeOuptType", {output});
  vesk().getDeOuptType(model(), output);
}

// The flag is turned round on the way out: any nonzero dvi sends 0, and dvi 0 sends 1.
void CUiOutputSet_VESK_Desktop::setDeOuptType(int output, int dvi) {
  call("setDeOuptType", {output, dvi});
  vesk().setDeOuptType(model(), output, dvi ? 0 : 1);  // the switcher's value 1 is HDMI
}

void CUiOutputSet_VESK_Desktop::setSteamParam(const QVariantMap& params) {
  call("setSteamParam", {params});
  // A key absent from the map keeps the value stored before, or 4096 and 0 at first. The lookup
  // uses the spelling "birate", so the caller's map must use it too.
  store("streamKbps", params.value("birate", stored("streamKbps", 4096)).toInt());
  store("streamRotation", params.value("rotation", stored("streamRotation", 0)).toInt());
}

QVariantMap CUiOutputSet_VESK_Desktop::getStreamBindInfo() {
  const QVariantMap info = stored("streamBindInfo", QVariantMap()).toMap();
  // "playUrl" is consulted only when "play_url" is absent; a "play_url" that is present but empty
  // is returned as it is.
  const QVariantMap answer{{"bindUrl", stored("streamBindUrl", QString())},
                           {"play_url", info.value("play_url", info.value("playUrl"))}};
  return call("getStreamBindInfo", {}, answer).toMap();
}

// --- engine: NDI sender, second USB port

void UiprocDealSdk::startNDIStreamPush(const QVariantMap& params) {
  // A set return stands for the sender's answer (tests): the engine is left alone.
  const QVariant answer = call("startNDIStreamPush", {params});
  if (answer.isValid()) {
    answerLater("sigStartNDIStreamPushFinish", {answer.toBool()});
    return;
  }
  // The sender comes up on its own thread, after waiting for the network
  // address it is named by: a check right after the start would report a
  // sender still starting as failed, and the wait must not hold the screen.
  // So both happen off the UI thread, and the finish says whether it runs.
  QByteArray name = params.value("name").toString().toUtf8();
  const int bps = params.value("bps").toInt(), gop = params.value("gop").toInt();
  const int h265 = params.value("isH265").toBool() ? 1 : 0;
  // The screen object may be destroyed during the wait; the pointer then turns null and the result
  // is dropped.
  QPointer<UiprocDealSdk> self(this);
  std::thread([self, name, bps, gop, h265]() mutable {
    castkit_ndi_tx_ctrl_push_start(name.data(), bps, gop, h265, 0, 0, true);
    bool working = castkit_ndi_tx_ctrl_push_working();
    // Up to 100 further checks, 50 ms apart, ending as soon as the sender works.
    for (int waited = 0; !working && waited < kNdiStartWaitMs; waited += kNdiStartPollMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kNdiStartPollMs));
      working = castkit_ndi_tx_ctrl_push_working();
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // the program ended meanwhile
    // Queued to the application object, so the null test and the signal both run on its thread,
    // not on the worker.
    QMetaObject::invokeMethod(
        app,
        [self, working] {
          if (self) emit self->sigStartNDIStreamPushFinish(working);
        },
        Qt::QueuedConnection);
  }).detach();
}

void UiprocDealSdk::stopNDIStreamPush() {
  const QVariant answer = call("stopNDIStreamPush");
  if (answer.isValid()) {
    answerLater("sigStopNDIStreamPushFinish", {answer.toBool()});
    return;
  }
  castkit_ndi_tx_ctrl_push_stop();
  // The signal carries whether the sender still works, so a completed stop reports false.
  answerLater("sigStopNDIStreamPushFinish", {castkit_ndi_tx_ctrl_push_working()});
}

void UiprocDealSdk::getUsb2UvcOri() {
  answerLater("sigGetUsb2UvcOri", {call("getUsb2UvcOri", {}, zarkeno_uvc_gethv())});
}

void UiprocDealSdk::setUsb2UvcOri(int orientation) {
  call("setUsb2UvcOri", {orientation});
  zarkeno_uvc_sethv(orientation);
}

// --- system: cloud server, stream configuration, USB disk, T-bar

void CUiSystemSet_VESK_Desktop::getNetStatus(const QString& server) {
  QVariant value;
  // The override only selects the branch; the answer itself comes from call. With one set, no
  // connection is tried.
  if (PanelcoreProbe::instance().overrideFor(QStringLiteral("CUiSystemSet_VESK_Desktop.getNetStatus"), &value)) {
    answerLater("sigNetStatus", {call("getNetStatus", {server})});
    return;
  }
  call("getNetStatus", {server});
  QPointer<CUiSystemSet_VESK_Desktop> self(this);
  // Name lookup and connecting can block for seconds, so they run off the calling thread. Each
  // request has its own thread, and answers come in the order they finish.
  std::thread([self, server] {
    const bool up = reachable(server);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // the program ended meanwhile
    QMetaObject::invokeMethod(
        app,
        [self, up] {
          if (self) emit self->sigNetStatus(up);
        },
        Qt::QueuedConnection);
  }).detach();
}

// No disk, or a file that does not open, gives an empty list.
QStringList CUiSystemSet_VESK_Desktop::getStreamConfig() {
  QStringList urls;
  const char* disk = castkit_get_udisk_path();
  QFile file;
  if (disk && panelcore::openRegularFile(file, QDir(QString::fromUtf8(disk)).filePath(QLatin1String(kStreamUrlFile))))
    urls = panelcore::readStreamConfig(file);
  return call("getStreamConfig", {}, urls).toStringList();
}

void CUiSystemSet_VESK_Desktop::getUdiskInfo() {
  call("getUdiskInfo");
  _udisk_msg* disk = nullptr;
  // The first slot with a disk present and a size above zero wins. The size test also keeps the
  // percentage below from dividing by zero.
  for (int slot = 0; slot < UDISK_SLOTS && !disk; ++slot) {
    _udisk_msg* m = castkit_get_udisk_msg(slot);
    if (m && m->present && m->size > 0) disk = m;
  }
  if (!disk) {
    answerLater("updateUdiskInfo", {QString(), QString(), QString(), QString(), 0, 0});
    return;
  }
  // Free space is capped at the size so that the used part cannot turn negative.
  const double size = disk->size, avail = std::min<double>(disk->avail, size);
  const int kbps = stored("streamKbps", 4096).toInt() + kRecordAudioKbps;
  // Kilobytes times 8 are kilobits; divided by the rate they give seconds, then minutes. With
  // 7500000 KB free at 4096 + 128 kbps that is 236 minutes, shown as "03:56".
  const int leftMin = int(avail * 8 / kbps / 60);
  const QString time =
      QStringLiteral("%1:%2").arg(leftMin / 60, 2, 10, QLatin1Char('0')).arg(leftMin % 60, 2, 10, QLatin1Char('0'));
  const int percent = int(std::lround((size - avail) * 100 / size));
  answerLater("updateUdiskInfo", {sizeText(size), sizeText(size - avail), sizeText(avail), time, leftMin, percent});
}

void CUiSystemSet_VESK_Desktop::setUdiskReset() {
  call("setUdiskReset");
  const char* disk = castkit_get_udisk_path();
  const QString root = QString::fromStdString(device_path(kMountRoot));
  // Nothing is deleted while a recording runs or without a disk, and the finish signal is not sent
  // then.
  if (castkit_is_recording() || !disk) {
    fprintf(stderr, "panelcore: disk not formatted (%s)\n", disk ? "recording" : "no disk");
    return;
  }
  const QString path = QString::fromUtf8(disk);
  // Only a mount of the disk table, never a folder elsewhere.
  if (!path.startsWith(root) || path.contains(QLatin1String("/../"))) {
    fprintf(stderr, "panelcore: %s is no USB disk mount\n", disk);
    return;
  }
  // The reset deletes files and leaves the file system as it is. Entries that could not be removed
  // are logged, and the finish signal follows all the same.
  if (!removeContents(path)) fprintf(stderr, "panelcore: %s not emptied whole\n", disk);
  answerLater("updateUdiskFormatFinish", {});
}

void CUiSystemSet_VESK_Desktop::setTbarFaderOnoff(int type, int position, int onoff) {
  call("setTbarFaderOnoff", {type, position, onoff});
  // Set before the command goes out, so the expectation already holds when the switcher replies.
  panelcore::expectCalibrationAnswer(true);
  vesk().setTbarFaderOnoff(type, position, onoff);
}

// --- stream states

void UiprocDealStream::getAllStreamStates() {
  call("getAllStreamStates");
  // Created and connected once; connecting on every call would multiply the reports. Later calls
  // only restart the one-second interval.
  if (!statesTimer_) {
    statesTimer_ = new QTimer(this);
    statesTimer_->setInterval(1000);
    connect(statesTimer_, &QTimer::timeout, this, &UiprocDealStream::reportStates);
  }
  statesTimer_->start();
  // The first report comes from the event loop right after this call returns, without waiting for
  // the first interval.
  QTimer::singleShot(0, this, &UiprocDealStream::reportStates);
}

// Polling ends itself: once the pusher is disabled the timer stops without a last signal, and
// getAllStreamStates has to start it again.
void UiprocDealStream::reportStates() {
  if (!castkit_rtmp_pusher_is_enabled()) {
    if (statesTimer_) statesTimer_->stop();
    return;
  }
  // The byte arrays live to the end of the method because the status call receives pointers into
  // them. Unused or empty places are passed as null.
  QByteArray urls[4];
  int states[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && i < urls_.size(); ++i) urls[i] = urls_[i].toUtf8();
  auto url = [&urls](int i) { return urls[i].isEmpty() ? nullptr : urls[i].constData(); };
  castkit_get_rtmp_connect_status_v2(url(0), &states[0], url(1), &states[1], url(2), &states[2], url(3), &states[3]);
  // The count is capped at the four states the signal carries: six URLs report 4, two report 2.
  emit sigUpdateStreamStates(qMin(urls_.size(), 4), states[0], states[1], states[2], states[3]);
}
