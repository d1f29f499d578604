// A touch released on effect tile 4 of the real operator window (the
// selector page, on the offscreen platform) to controld's answer reaching the
// transition object as updateEffectMode, beside the same record (effect code
// 6) queued directly by libtruvo to the same answer, the two taking turns,
// 200 rounds each against one controld: p50 and p99 of a round and their ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cglobal_vesk_desktop.h"
#include "device_root.h"
#include "netns.h"
#include "panelcore_link.h"
#include "peer_process.h"
#include "percentile.h"
#include "ratio_reporter.h"
#include "uiproc_image_show.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRounds = 200;
constexpr int kTile = 4, kTileCode = 6;  // the selector's fourth tile carries effect code 6
constexpr int kAnswerMs = 4000;

QObject* objectProperty(QObject* from, const char* name) {
  return from ? from->property(name).value<QObject*>() : nullptr;
}

// An item of the visual tree under `item` by its object name (a Repeater's
// items are not QObject children of anything).
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (!item || item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The operator window as the program shows it, its start-up ticks stopped,
// its objects attached to the device, the effect selector open.
class Window {
 public:
  bool open() {
    CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
    engine_.rootContext()->setContextProperty(QStringLiteral("CodeImage"), &imageShow_);
    for (int i = 0; i < UiprocImageShow::kProviders; ++i)
      engine_.addImageProvider(QLatin1String(UiprocImageShow::providerId(i)), imageShow_.createProvider(i));
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/main.qml")));
    root_.reset(component.create());
    window_ = qobject_cast<QQuickWindow*>(root_.get());
    if (!window_) {
      fprintf(stderr, "%s\n", qPrintable(component.errorString()));
      return false;
    }
    QMetaObject::invokeMethod(objectProperty(objectProperty(root_.get(), "windowStart"), "tickTimer"), "stop");
    QObject* kvuiproc = objectProperty(root_.get(), "kvuiproc");
    QMetaObject::invokeMethod(objectProperty(kvuiproc, "uiprocGetImageShareData"), "stopShareImageData");
    QMetaObject::invokeMethod(kvuiproc, "f_connectBIZ");
    trans_ = qobject_cast<CUiTransSet_VESK_Desktop*>(objectProperty(kvuiproc, "uiprocTrans"));
    if (!trans_ || !PanelcoreLink::instance().startNetwork()) {
      fprintf(stderr, "no transition object or no network side\n");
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
  PeerProcess sim({BOARD_SIM_PATH, root.root()}, root.root() + "/boards.log");
  for (int i = 0; i < 100 && !root.exists("/dev/boards.ctl"); ++i) usleep(50000);
  PeerProcess controld({CONTROLD_PATH}, root.root() + "/controld.log");
  Window window;
  if (!window.open()) {
    fprintf(stderr, "the window or its selector page did not open\n");
    return f;
  }
  // controld is up once it answers the record.
  bool up = false;
  for (int i = 0; i < 15 && !up; ++i) up = window.directRound() >= 0;
  if (!up) {
    fprintf(stderr, "controld did not answer\n%s\n", controld.log().c_str());
    return f;
  }
  for (int round = 0; round < kRounds; ++round) {
    const double touch = window.touchRound(), direct = window.directRound();
    if (touch < 0 || direct < 0) break;
    f.figure.push_back(touch);
    f.reference.push_back(direct);
  }
  f.ok = f.figure.size() == size_t(kRounds);
  if (!f.ok) fprintf(stderr, "rounds: %zu of %d\n%s\n", f.figure.size(), kRounds, controld.log().c_str());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (!enter_private_netns()) {
    fprintf(stderr, "no private network namespace\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  int qtArgc = 1;
  char name[] = "effect_tile_bench";
  char* qtArgv[] = {name, nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  RatioReporter reporter(registerPercentilePairs("TileTouchToAnswer", "DirectRecordToAnswer", rounds));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
