// The mixer's meters: GUI thread CPU per level update (updateVolumeActive
// with 22 new readings, until the changed frame is shown) on the mixer page
// of the real window, beside a bare QML page of 22 rectangles bound to the
// same readings through the same object. Each side also counts the QObjects
// made while updating, and the mixer those its poll's question makes (none
// expected: a poll must not grow the scene). The ratio is the closing line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantList>
#include <cstdio>
#include <ctime>
#include <memory>

#include "main_window.h"
#include "panelcore_probe.h"
#include "ratio_reporter.h"
#include "uiproc_image_show.h"
#include "uiproc_objects.h"

// Qt's tool hooks (the table debuggers install their object trackers in).
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

constexpr int kUpdates = 3000;
constexpr int kReadings = 22;
constexpr int kPolls = 1000;
constexpr int kAddObjectHook = 3;  // the hook table's slot called for each new QObject

long g_objectsMade = 0;
quintptr g_previousHook = 0;

void countObject(QObject* object) {
  ++g_objectsMade;
  if (g_previousHook) reinterpret_cast<void (*)(QObject*)>(g_previousHook)(object);
}

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs the event loop until the window shows a new frame (false after 5 s),
// with one loop and timer made beforehand, so that waiting makes no object.
class FrameWait {
 public:
  explicit FrameWait(QQuickWindow* window) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(5000);
    QObject::connect(&timeout_, &QTimer::timeout, &loop_, &QEventLoop::quit);
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop_, [this] {
      shown_ = true;
      loop_.quit();
    });
  }
  bool operator()() {
    shown_ = false;
    timeout_.start();
    loop_.exec();
    timeout_.stop();
    return shown_;
  }

 private:
  QEventLoop loop_;
  QTimer timeout_;
  bool shown_ = false;
};

// Two sets of readings that differ in every meter, so each update redraws all 22.
QVariant readings(int which) {
  QVariantList list;
  for (int i = 0; i < kReadings; ++i) list.append(which ? 5 + i : 55 - i);
  return QVariant(list);
}

// kUpdates level updates on `window` through `audio`; each iteration's time is
// the GUI thread's CPU from the signal to the shown frame.
void updateLoop(benchmark::State& state, QQuickWindow* window, QObject* audio) {
  const QVariant lists[2] = {readings(0), readings(1)};
  FrameWait waitForFrame(window);
  int n = 0;
  long made = 0;
  for (auto _ : state) {
    const double start = threadCpuSeconds();
    const long before = g_objectsMade;
    QMetaObject::invokeMethod(audio, "updateVolumeActive", Q_ARG(QVariant, lists[n++ & 1]));
    if (!waitForFrame()) {
      state.SkipWithError("the update showed no frame");
      break;
    }
    made += g_objectsMade - before;
    state.SetIterationTime(threadCpuSeconds() - start);
  }
  state.counters["objects_per_update"] = double(made) / double(kUpdates);
}

// The operator window with its start-up ticks and picture feeds stopped, the
// mixer in its full-screen loader and the mixer's own poll stopped (the
// updates come from here, one each).
void BM_MixerMeterUpdate(benchmark::State& state) {
  // The picture objects panelui gives the window (made before the engine that uses them).
  UiprocImageShow show;
  QQmlEngine engine;
  givePanelObjects(engine, show);
  std::unique_ptr<QQuickWindow> window(openMainWindow(engine));
  if (!window) {
    state.SkipWithError("main.qml did not load");
    return;
  }
  QMetaObject::invokeMethod(window.get(), "f_loadMenu", Q_ARG(QVariant, QStringLiteral("qrc:/MenuForm_Audio.qml")));
  QObject* loader = window->property("loaderBackground").value<QObject*>();
  QQuickItem* page = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
  QObject* audio = objectProperty(objectProperty(window.get(), "kvuiproc"), "uiprocAudio");
  if (!page || page->objectName() != QLatin1String("MenuForm_Audio") || !audio) {
    state.SkipWithError("no mixer page");
    return;
  }
  QObject* poll = page->findChild<QObject*>(QStringLiteral("meterPoll"));
  if (!poll) {
    state.SkipWithError("no meter poll");
    return;
  }
  QMetaObject::invokeMethod(poll, "stop");
  FrameWait{window.get()}();
  // The poll's question as its timer asks it, outside the timed updates.
  PanelcoreProbe::instance().clearCalls();
  const long beforePolls = g_objectsMade;
  for (int i = 0; i < kPolls; ++i) QMetaObject::invokeMethod(poll, "triggered");
  const long pollObjects = g_objectsMade - beforePolls;
  if (PanelcoreProbe::instance().calls().filter(QStringLiteral("getVolumeActive")).size() != kPolls) {
    state.SkipWithError("the poll does not ask the meters");
    return;
  }
  updateLoop(state, window.get(), audio);
  state.counters["objects_per_poll"] = double(pollObjects) / kPolls;
  // The last readings reached the page (HDMI1's left cover: 348 x 5 / 60).
  QQuickItem* cover = findItem(page, QStringLiteral("meterCover0L"));
  if (!cover || qRound(cover->height()) != 348 * 5 / 60) state.SkipWithError("the meters do not show the readings");
}
BENCHMARK(BM_MixerMeterUpdate)->UseManualTime()->Iterations(kUpdates)->Unit(benchmark::kMicrosecond);

// Reference: 22 meter covers in the mixer's places, bound to the readings.
void BM_BareMeterUpdate(benchmark::State& state) {
  QQmlEngine engine;
  CUiAudioSet_VESK_Desktop audio;
  engine.rootContext()->setContextProperty(QStringLiteral("audio"), &audio);
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 1920; height: 1080; color: "#262626"
    property var meters: []
    Connections {
        target: audio
        function onUpdateVolumeActive(listInfo) { meters = listInfo }
    }
    Repeater {
        model: 22
        Rectangle {
            objectName: "cover" + index
            x: 125 + Math.floor(index / 2) * 170 + (index % 2) * 24; y: 160
            width: 18; height: index < meters.length ? 348 * meters[index] / 60 : 348
            color: "#1A1A1A"
        }
    }
})",
                    QUrl());
  std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
  if (!window) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  window->show();
  FrameWait{window.get()}();
  updateLoop(state, window.get(), &audio);
  QQuickItem* cover = findItem(window->contentItem(), QStringLiteral("cover0"));
  if (!cover || qRound(cover->height()) != 348 * 5 / 60) state.SkipWithError("the covers do not show the readings");
}
BENCHMARK(BM_BareMeterUpdate)->UseManualTime()->Iterations(kUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The stand-in keeps its settings under a device root of its own.
  QTemporaryDir root;
  qputenv("DEVICE_ROOT", root.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  // Frames are rendered as soon as they are asked for, on both sides alike.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_previousHook = qtHookData[kAddObjectHook];
  qtHookData[kAddObjectHook] = reinterpret_cast<quintptr>(&countObject);
  RatioReporter reporter(
      {{"BM_MixerMeterUpdate/iterations:3000/manual_time", "BM_BareMeterUpdate/iterations:3000/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
