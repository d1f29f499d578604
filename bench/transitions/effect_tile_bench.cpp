// A touch released on effect tile 4 of the real operator window (the
// selector page, on the offscreen platform) to controld's answer reaching the
// transition object as updateEffectMode, beside the same record (effect code
// 6) queued directly by libtruvo to the same answer, the two taking turns,
// 200 rounds each against one controld: p50 and p99 of a round and their ratios.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device_root.h"
#include "main_window.h"
#include "netns_bench_main.h"
#include "panelcore_link.h"
#include "percentile.h"
#include "simulated_device.h"
#include "uiproc_image_show.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRounds = 200;
constexpr int kTile = 4, kTileCode = 6;  // the selector's fourth tile carries effect code 6
constexpr int kAnswerMs = 4000;

// The operator window as the program shows it, its start-up ticks stopped,
// its objects attached to the device, the effect selector open.
class Window {
 public:
  bool open() {
    givePanelObjects(engine_, imageShow_);
    window_ = openMainWindow(engine_);
    root_.reset(window_);
    if (!window_ || !connectMainWindow(window_)) return false;
    trans_ =
        qobject_cast<CUiTransSet_VESK_Desktop*>(objectProperty(objectProperty(window_, "kvuiproc"), "uiprocTrans"));
    if (!trans_) {
      fprintf(stderr, "no transition object\n");
      return false;
    }
    QObject::connect(trans_, &CUiTransSet_VESK_Desktop::updateEffectMode, [this] { ++answers_; });
    for (const char* page : {"qrc:/MenuForm.qml", "qrc:/MenuForm_Effect_Select.qml"})
      QMetaObject::invokeMethod(root_.get(), "f_loadMenu", Q_ARG(QVariant, QString::fromLatin1(page)));
    QObject* page = nullptr;
    QElapsedTimer t;
    t.start();
    while (!tile_ && t.elapsed() < 20000) {
      settle(100);  // the page's own question answered, the window drawn
      page = objectProperty(objectProperty(root_.get(), "loaderMenu"), "item");
      tile_ = findItem(qobject_cast<QQuickItem*>(page), QStringLiteral("effectTile%1").arg(kTile));
    }
    if (!tile_ || !tile_->isVisible())
      fprintf(stderr, "no tile %d on %s\n", kTile, page ? qPrintable(page->objectName()) : "no page");
    return tile_ && tile_->isVisible();
  }

  // Seconds from the release of a touch on the tile to the answer; -1 if none.
  double touchRound() {
    const QPointF at = tile_->mapToScene(QPointF(tile_->width() / 2, tile_->height() / 2));
    send(QEvent::MouseButtonPress, at);
    QElapsedTimer t;
    t.start();
    const int want = answers_ + 1;
    send(QEvent::MouseButtonRelease, at);
    return waitAnswer(want, t);
  }

  // Seconds from queueing the same record with libtruvo to the answer; -1 if none.
  double directRound() {
    QElapsedTimer t;
    t.start();
    const int want = answers_ + 1;
    PanelcoreLink::instance().vesk().setEffectMode(kAnswerMs, kTileCode);
    return waitAnswer(want, t);
  }

  ~Window() {
    root_.reset();
    PanelcoreLink::instance().stopNetwork();
  }

 private:
  void send(QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, at, window_->mapToGlobal(at.toPoint()), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &event);
  }

  double waitAnswer(int want, const QElapsedTimer& t) {
    while (answers_ < want && t.elapsed() < kAnswerMs)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return answers_ < want ? -1 : double(t.nsecsElapsed()) / 1e9;
  }

  UiprocImageShow imageShow_;  // outlives the engine, which holds it as "CodeImage"
  QQmlEngine engine_;
  std::unique_ptr<QObject> root_;
  QQuickWindow* window_ = nullptr;
  CUiTransSet_VESK_Desktop* trans_ = nullptr;
  QQuickItem* tile_ = nullptr;
  int answers_ = 0;
};

RoundPair& rounds() {
  static RoundPair f;
  static bool measured = false;
  if (measured) return f;
  measured = true;
  TempDeviceRoot root;
  setenv("DEVICE_SIM", "1", 1);
  SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH});
  Window window;
  if (!window.open()) {
    fprintf(stderr, "the window or its selector page did not open\n");
    return f;
  }
  // controld is up once it answers the record.
  bool up = false;
  for (int i = 0; i < 15 && !up; ++i) up = window.directRound() >= 0;
  if (!up) {
    fprintf(stderr, "controld did not answer\n%s\n", device.controld().log().c_str());
    return f;
  }
  for (int round = 0; round < kRounds; ++round) {
    const double touch = window.touchRound(), direct = window.directRound();
    if (touch < 0 || direct < 0) break;
    f.figure.push_back(touch);
    f.reference.push_back(direct);
  }
  f.ok = f.figure.size() == size_t(kRounds);
  if (!f.ok) fprintf(stderr, "rounds: %zu of %d\n%s\n", f.figure.size(), kRounds, device.controld().log().c_str());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksInPrivateNetns(argc, argv, BenchApp::Offscreen, [] {
    return registerPercentilePairs("TileTouchToAnswer", "DirectRecordToAnswer", rounds);
  });
}
