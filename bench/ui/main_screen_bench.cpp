// The main screen's live pictures, each beside its reference in one run:
// - the multiview page of the real window showing the whole multiview,
// - the home page with the preset and programme views and the five source
//   tiles,
// each against a bare QML window showing the same frames, at the same sizes
// and places, through the same image providers. Frames come at the engine's
// pace (one set every 80 ms); an iteration's time is the CPU the render
// thread spent since the previous one (offscreen with the software renderer,
// the GUI thread renders), so whatever the page does between frames counts
// too. The two ratios are the closing lines.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pthread.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "main_window.h"
#include "percentile.h"
#include "ratio_reporter.h"
#include "rgb_frames.h"
#include "uiproc_image_show.h"

namespace {

constexpr int kFrames = 250;
constexpr int kWarmFrames = 30;
constexpr int kPaceMs = 80;  // the multiview capture's pace
constexpr int kAll = 0, kPreset = 1, kProgramme = 2, kFirstTile = 3, kTiles = 5;
constexpr int kPageW = 1920, kPageH = 1080;  // whole multiview
constexpr int kViewW = 744, kViewH = 420;    // preset and programme pictures
constexpr int kTileW = 364, kTileH = 204;    // source thumbnails

UiprocImageShow* g_show = nullptr;

// One picture slot and the frames sent to it, two that differ everywhere.
struct Feed {
  int slot;
  int width, height;
  std::vector<unsigned char> frames[2];
};

Feed feed(int slot, int width, int height) {
  return {slot, width, height, {rgbFrame(width, height, 0), rgbFrame(width, height, 1)}};
}

std::vector<Feed> multiviewFeeds() {
  std::vector<Feed> feeds;
  feeds.push_back(feed(kAll, kPageW, kPageH));
  return feeds;
}

std::vector<Feed> homeFeeds() {
  std::vector<Feed> feeds;
  feeds.push_back(feed(kPreset, kViewW, kViewH));
  feeds.push_back(feed(kProgramme, kViewW, kViewH));
  for (int i = 0; i < kTiles; ++i) feeds.push_back(feed(kFirstTile + i, kTileW, kTileH));
  return feeds;
}

std::unique_ptr<QQmlEngine> makeEngine() {
  auto engine = std::make_unique<QQmlEngine>();
  givePanelObjects(*engine, *g_show);
  return engine;
}

void runEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The CPU clock of the thread that renders `window`, known after its first frame.
class RenderClock {
 public:
  explicit RenderClock(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::beforeRendering, window,
        [this] {
          if (!known_.exchange(true)) pthread_getcpuclockid(pthread_self(), &clock_);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::beforeRendering, window, [this] { renderStart_ = seconds(); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [this] {
          renderSeconds_ += seconds() - renderStart_;
          ++frames_;
        },
        Qt::DirectConnection);
  }
  bool known() const { return known_; }
  // CPU spent drawing the scene (between the window's before- and after-rendering).
  double renderSeconds() const { return renderSeconds_; }
  int frames() const { return frames_; }
  double seconds() const {
    timespec ts{};
    clock_gettime(clock_, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  }

 private:
  std::atomic<bool> known_{false};
  clockid_t clock_ = CLOCK_THREAD_CPUTIME_ID;
  double renderStart_ = 0, renderSeconds_ = 0;
  std::atomic<int> frames_{0};
};

// Sends a set of frames every kPaceMs and keeps, per set, the render
// thread's CPU from the end of the previous frame to the end of this one.
// The benchmark's time is the median set (the shared machine's bursts fall
// on either side alike); the mean is a counter. `pictures` must hold the
// last frame of their feeds at the end.
void paceFrames(benchmark::State& state, QQuickWindow* window, std::vector<Feed>& feeds,
                const std::vector<QQuickItem*>& pictures) {
  RenderClock clock(window);
  std::vector<double> seconds;
  bool ok = false;
  window->update();
  if (waitForFrame(window) && clock.known()) {
    QElapsedTimer pace;
    pace.start();
    qint64 next = 0;
    int n = 0;
    double last = 0, drawnBefore = 0;
    int framesBefore = 0, requestsBefore = 0;
    // Untimed sets first: the first pictures of a process pay for its heap
    // growing to their size, which would count against whichever side runs first.
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
      if (i == kWarmFrames) {
        last = clock.seconds();
        drawnBefore = clock.renderSeconds();
        framesBefore = clock.frames();
        for (const Feed& f : feeds) requestsBefore += g_show->requests(f.slot);
      }
      next += kPaceMs;
      const qint64 rest = next - pace.elapsed();
      if (rest > 0) runEvents(int(rest));
      for (Feed& f : feeds) g_show->showFrame(f.slot, f.frames[n & 1].data(), f.width, f.height);
      ++n;
      if (!waitForFrame(window)) break;
      if (i < kWarmFrames) continue;
      const double now = clock.seconds();
      seconds.push_back(now - last);
      last = now;
    }
    ok = int(seconds.size()) == kFrames;
    if (ok) {
      // Of each set's CPU, what drawing the scene took (the rest: pictures
      // loaded, bindings, timers); frames drawn per set (more than 1:
      // something else redraws); pictures asked per set (one per picture).
      int requests = -requestsBefore;
      for (const Feed& f : feeds) requests += g_show->requests(f.slot);
      double sum = 0;
      for (double v : seconds) sum += v;
      state.counters["mean_us"] = sum * 1e6 / kFrames;
      state.counters["draw_us"] = (clock.renderSeconds() - drawnBefore) * 1e6 / kFrames;
      state.counters["drawn"] = double(clock.frames() - framesBefore) / kFrames;
      state.counters["asked"] = double(requests) / kFrames;
    }
  }
  for (size_t i = 0; ok && i < pictures.size(); ++i) {
    QQuickItem* p = pictures[i];
    const QSize loaded = p ? p->property("sourceSize").toSize() : QSize();
    ok = p && p->isVisible() && p->property("status").toInt() == 1 &&
         loaded == QSize(feeds[i].width, feeds[i].height) &&
         p->property("source").toString().startsWith(QStringLiteral("image://"));
  }
  reportPercentile(state, ok, seconds, 0.5);
}

// The pictures of the page, in the order of its feeds.
std::vector<QQuickItem*> multiviewPictures(QQuickWindow* window) {
  return {findItem(window->contentItem(), QStringLiteral("pvwPicture"))};
}

std::vector<QQuickItem*> homePictures(QQuickWindow* window) {
  std::vector<QQuickItem*> pictures = {findItem(window->contentItem(), QStringLiteral("pstPicture")),
                                       findItem(window->contentItem(), QStringLiteral("pgmPicture"))};
  for (int i = 1; i <= kTiles; ++i)
    pictures.push_back(findItem(window->contentItem(), QStringLiteral("homeTilePicture%1").arg(i)));
  return pictures;
}

// The multiview shown over the home page, with its first picture in.
QQuickWindow* showMultiview(QQmlEngine& engine) {
  QQuickWindow* window = openMainWindow(engine);
  if (!window) return nullptr;
  window->setProperty("isShowAllPreview", true);
  runEvents(200);
  return window;
}

// The home page with nothing over it, kept (no return to the multiview).
QQuickWindow* showHome(QQmlEngine& engine) {
  QQuickWindow* window = openMainWindow(engine);
  if (!window) return nullptr;
  window->setProperty("waitTime", 0);
  window->setProperty("isShowAllPreview", false);
  QObject* nav = window->property("windowNav").value<QObject*>();
  QMetaObject::invokeMethod(nav, "f_sourceClicked");
  runEvents(200);
  return window;
}

// A bare window with one Image per picture at its place and size on `page`,
// each refreshed by its provider's signal as the pages do.
struct BareImage {
  const char* provider;
  const char* signal;
  QRectF rect;
};

QString bareQml(const std::vector<BareImage>& images) {
  QString qml = QStringLiteral(
      "import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
      "Window { width: 1920; height: 1080; color: \"#FF1B1D1F\"\n");
  for (size_t i = 0; i < images.size(); ++i) {
    const BareImage& b = images[i];
    qml += QStringLiteral(
               "  Image { id: p%1; x: %2; y: %3; width: %4; height: %5; cache: false }\n"
               "  Connections { target: CodeImage; function %6() { p%1.source = \"image://%7/\" + Math.random() } }\n")
               .arg(i)
               .arg(b.rect.x())
               .arg(b.rect.y())
               .arg(b.rect.width())
               .arg(b.rect.height())
               .arg(QLatin1String(b.signal), QLatin1String(b.provider));
  }
  return qml + QStringLiteral("}\n");
}

// Places of the real page's pictures, in window coordinates.
std::vector<QRectF> placesOf(const std::vector<QQuickItem*>& pictures) {
  std::vector<QRectF> rects;
  for (QQuickItem* p : pictures)
    rects.push_back(p ? p->mapRectToScene(QRectF(0, 0, p->width(), p->height())) : QRectF());
  return rects;
}

std::vector<QRectF> g_multiviewPlaces, g_homePlaces;

void bare(benchmark::State& state, const std::vector<BareImage>& images, std::vector<Feed> feeds) {
  auto engine = makeEngine();
  QQmlComponent component(engine.get());
  component.setData(bareQml(images).toUtf8(), QUrl());
  std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
  if (!window) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  window->show();
  std::vector<QQuickItem*> pictures;
  for (QQuickItem* child : window->contentItem()->childItems())
    if (child->inherits("QQuickImage")) pictures.push_back(child);
  paceFrames(state, window.get(), feeds, pictures);
}

void BM_MultiviewPage(benchmark::State& state) {
  auto engine = makeEngine();
  std::unique_ptr<QQuickWindow> window(showMultiview(*engine));
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  auto feeds = multiviewFeeds();
  const auto pictures = multiviewPictures(window.get());
  if (!pictures[0]) {
    state.SkipWithError("no multiview picture");
    return;
  }
  paceFrames(state, window.get(), feeds, pictures);
  g_multiviewPlaces = placesOf(pictures);
}
BENCHMARK(BM_MultiviewPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_BareMultiview(benchmark::State& state) {
  // Run alone, it takes the whole page.
  if (g_multiviewPlaces.size() != 1) g_multiviewPlaces = {QRectF(0, 0, kPageW, kPageH)};
  bare(state, {{"MyAllMainCodeImg", "onCallRefreshAllMainImg", g_multiviewPlaces[0]}}, multiviewFeeds());
}
BENCHMARK(BM_BareMultiview)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_HomePage(benchmark::State& state) {
  auto engine = makeEngine();
  std::unique_ptr<QQuickWindow> window(showHome(*engine));
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  auto feeds = homeFeeds();
  const auto pictures = homePictures(window.get());
  for (QQuickItem* p : pictures)
    if (!p) {
      state.SkipWithError("a home picture is missing");
      return;
    }
  paceFrames(state, window.get(), feeds, pictures);
  g_homePlaces = placesOf(pictures);
}
BENCHMARK(BM_HomePage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_BareHome(benchmark::State& state) {
  if (g_homePlaces.size() != size_t(2 + kTiles)) {
    state.SkipWithError("the home page's run gave no places");
    return;
  }
  static const char* const kTileProviders[kTiles] = {"MySub1CodeImg", "MySub2CodeImg", "MySub3CodeImg", "MySub4CodeImg",
                                                     "MySub5CodeImg"};
  static const char* const kTileSignals[kTiles] = {"onCallRefreshSub1Img", "onCallRefreshSub2Img",
                                                   "onCallRefreshSub3Img", "onCallRefreshSub4Img",
                                                   "onCallRefreshSub5Img"};
  std::vector<BareImage> images = {{"MyMainCodeImg", "onCallRefreshMainImg", g_homePlaces[0]},
                                   {"MySubCodeImg", "onCallRefreshSubImg", g_homePlaces[1]}};
  for (int i = 0; i < kTiles; ++i) images.push_back({kTileProviders[i], kTileSignals[i], g_homePlaces[2 + i]});
  bare(state, images, homeFeeds());
}
BENCHMARK(BM_BareHome)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Pictures of a few megabytes come from the heap on both sides, not from
  // fresh mappings whose page faults depend on what the process did before.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  QTemporaryDir root;
  qputenv("DEVICE_ROOT", root.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  // Frames are rendered as soon as they are asked for, on both sides alike.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QApplication app(argc, argv);
  UiprocImageShow show;
  g_show = &show;
  const std::string frames = "/iterations:1/manual_time";
  RatioReporter reporter(
      {{"BM_MultiviewPage" + frames, "BM_BareMultiview" + frames}, {"BM_HomePage" + frames, "BM_BareHome" + frames}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
