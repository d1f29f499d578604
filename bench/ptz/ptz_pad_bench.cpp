// A pad press's camera move, up at speed 17: a touch on the PTZ page's up
// arrow in the real window (offscreen) to the VISCA datagram at the camera,
// beside the same record queued directly by libtruvo to the same camera, the
// two taking turns, 1000 rounds each: p50 and p99 of a round and their
// ratios. Each touch is released before the direct record (its two stops are
// not timed). controld runs so that the window's own records are answered;
// the camera answers each packet with its ACK and completion.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "biz_cmdswork.h"
#include "device_root.h"
#include "main_window.h"
#include "netns_bench_main.h"
#include "panelcore_link.h"
#include "percentile.h"
#include "simulated_device.h"
#include "uiproc_image_show.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 1000;
constexpr int kWaitMs = 4000;
const char* const kCameraHost = "127.0.0.2";
constexpr int kCameraPort = 1259;
constexpr int kSite = 1, kSpeed = 17;  // up, at the page's first speed

// The camera: notes when each packet arrives and answers it with its ACK and
// completion, so the record frees the channel as a real camera's would.
class Camera {
 public:
  bool start() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kCameraPort);
    inet_pton(AF_INET, kCameraHost, &a.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    thread_ = std::thread([this] { serve(); });
    return true;
  }
  ~Camera() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  int packets() const { return packets_; }
  Clock::time_point lastArrival() const { return Clock::time_point(Clock::duration(lastArrival_.load())); }

 private:
  void serve() {
    while (running_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      unsigned char buffer[256];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) continue;
      lastArrival_ = Clock::now().time_since_epoch().count();
      ++packets_;
      // Behind the reply header with the packet's sequence when it had a header.
      unsigned char reply[14] = {0x01, 0x11, 0x00, 0x06, 0, 0, 0, 0, 0x90, 0x41, 0xFF, 0x90, 0x51, 0xFF};
      const bool headed = n > 8 && buffer[0] == 0x01;
      if (headed) std::copy(buffer + 4, buffer + 8, reply + 4);
      const unsigned char* from8 = headed ? reply : reply + 8;
      sendto(fd_, from8, headed ? 14 : 6, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> running_{true};
  std::atomic<int> packets_{0};
  std::atomic<Clock::rep> lastArrival_{0};
};

bool channelFree() {
  std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
  return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag;
}

// The operator window as the program shows it, its start-up ticks stopped,
// its objects attached to the device, the PTZ page open on the bench's camera.
class Window {
 public:
  bool open() {
    givePanelObjects(engine_, imageShow_);
    window_.reset(openMainWindow(engine_));
    if (!window_ || !connectMainWindow(window_.get())) return false;
    if (!evaluate(QStringLiteral("kvuiproc.uiprocSys.setPTZConfig(1, [\"%1\"])").arg(QLatin1String(kCameraHost))) ||
        !evaluate(QStringLiteral("f_loadMenu(\"qrc:/MenuForm_PTZ.qml\")")))
      return false;
    auto* page = qobject_cast<QQuickItem*>(objectProperty(objectProperty(window_.get(), "loaderBackground"), "item"));
    pad_ = page ? findItem(page, QStringLiteral("pad1")) : nullptr;  // up
    if (!pad_) fprintf(stderr, "no PTZ page with its pad\n");
    return pad_ != nullptr;
  }

  ~Window() {
    window_.reset();
    PanelcoreLink::instance().stopNetwork();
  }

  void press() { QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, padCentre()); }
  void release() { QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, padCentre()); }

 private:
  bool evaluate(const QString& code) {
    QQmlExpression e(engine_.contextForObject(window_.get()), window_.get(), code);
    e.evaluate();
    if (e.hasError()) fprintf(stderr, "%s\n", qPrintable(e.error().toString()));
    return !e.hasError();
  }
  QPoint padCentre() const { return pad_->mapToScene(QPointF(pad_->width() / 2, pad_->height() / 2)).toPoint(); }

  UiprocImageShow imageShow_;  // outlives the engine, which holds it as "CodeImage"
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* pad_ = nullptr;
};

// Seconds from `ask` to the camera's next packet; -1 if none came. Waits for
// the camera's answer to free the channel before returning.
template <class Ask>
double measure(Camera& camera, Ask ask, int packets = 1) {
  const int want = camera.packets() + packets;
  const Clock::time_point start = Clock::now();
  ask();
  QElapsedTimer t;
  t.start();
  while ((camera.packets() < want || !channelFree()) && t.elapsed() < kWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  if (camera.packets() < want) return -1;
  return std::chrono::duration<double>(camera.lastArrival() - start).count();
}

RoundPair& rounds() {
  static RoundPair f;
  static bool measured = false;
  if (measured) return f;
  measured = true;
  TempDeviceRoot root;
  setenv("DEVICE_SIM", "1", 1);
  SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH});
  Camera camera;
  if (!camera.start()) {
    fprintf(stderr, "no camera on %s:%d\n", kCameraHost, kCameraPort);
    return f;
  }
  Window window;
  if (!window.open()) return f;
  ModelKovaQuarn model = PanelcoreLink::instance().model();
  auto direct = [&] {
    PanelcoreLink::instance().vesk().setCameraSite(model, 0, kSite, kSpeed, QString::fromLatin1(kCameraHost),
                                                   kCameraPort);
  };
  // The window's start-up records answered and the camera reached: the queue is quiet.
  bool up = false;
  for (int i = 0; i < 30 && !up; ++i) {
    settle(200);
    up = channelFree() && measure(camera, direct) >= 0;
  }
  if (!up) {
    fprintf(stderr, "the camera was not reached\n%s\n", device.controld().log().c_str());
    return f;
  }
  // Each round starts at a random point of the send loop's pass, the same
  // spread for both.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> gap(0, 30);
  for (int i = 0; i < kRounds; ++i) {
    settle(gap(random));
    const double pad = measure(camera, [&] { window.press(); });
    if (measure(
            camera, [&] { window.release(); }, 2) < 0)
      break;  // stop, stop
    settle(gap(random));
    const double queued = measure(camera, direct);
    if (pad < 0 || queued < 0) break;
    f.figure.push_back(pad);
    f.reference.push_back(queued);
  }
  f.ok = f.figure.size() == size_t(kRounds);
  if (!f.ok) fprintf(stderr, "rounds: %zu of %d\n", f.figure.size(), kRounds);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksInPrivateNetns(argc, argv, BenchApp::Offscreen, [] {
    return registerPercentilePairs("PadPressToCamera", "DirectRecordToCamera", rounds);
  });
}
