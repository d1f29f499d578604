// The media library's figures, each beside its reference in one run:
// - the fifth input's picture on the replay page of the real window, refreshed
//   as the engine's frames arrive: process CPU per shown refresh, beside a bare
//   QML Image refreshed through the same provider; and the page's resident
//   memory over 10^4 refreshes;
// - 300 camera-size JPEGs on a USB disk listed by the background library,
//   scrolled through until the last thumbnail shows, beside libturbojpeg
//   decoding the same files scaled to the tile size.
// The two ratios (CPU, time) are the closing lines.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "castkit_api.h"
#include "main_window.h"
#include "ratio_reporter.h"
#include "rgb_frames.h"
#include "udisk_ctrl.h"
#include "uiproc_enum.h"
#include "uiproc_image_show.h"

namespace {

constexpr int kSub5 = 7;  // the image-show object's provider of the fifth input
constexpr int kFrameWidth = 640, kFrameHeight = 360;
constexpr int kRefreshes = 10000;
constexpr int kMemoryFrom = 1000;  // refreshes before the memory's first reading
constexpr int kJpegs = 300;
constexpr int kJpegWidth = 4000, kJpegHeight = 3000;  // a 12-megapixel camera's photo
constexpr int kTileWidth = 320;                       // the browser's thumbnails ask for this width

QTemporaryDir* g_root = nullptr;
UiprocImageShow* g_show = nullptr;

QString diskFolder() { return g_root->path() + "/media/udisk0/kova-quarn/background/"; }

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long residentKb() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// An engine as panelui makes it: the image-show object and its providers.
std::unique_ptr<QQmlEngine> makeEngine() {
  auto engine = std::make_unique<QQmlEngine>();
  givePanelObjects(*engine, *g_show);
  return engine;
}

void loadMaterialForm(QQuickWindow* window, int signal) {
  QObject* form = window->property("publicForm").value<QObject*>();
  QMetaObject::invokeMethod(form, "f_loadMaterialForm", Q_ARG(QVariant, signal));
}

// The visible Image whose source starts with `prefix` (URLs keep their host
// in lower case), depth first.
QQuickItem* findImage(QQuickItem* item, const QString& prefix) {
  if (item->isVisible() && item->inherits("QQuickImage") &&
      item->property("source").toString().startsWith(prefix, Qt::CaseInsensitive))
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = child->isVisible() ? findImage(child, prefix) : nullptr) return found;
  return nullptr;
}

// Refreshes the fifth input's picture on `window` kRefreshes times; each
// iteration's time is the process CPU it took, until the new frame was shown.
// The resident memory from the kMemoryFrom-th refresh to the last is a counter.
void refreshLoop(benchmark::State& state, QQuickWindow* window, QQuickItem* page) {
  QQuickItem* image = page ? findImage(page, QStringLiteral("image://MySub5CodeImg/")) : nullptr;
  if (!image) {
    state.SkipWithError("no visible fifth-input picture");
    return;
  }
  // Two frames of the fifth input that differ everywhere, so each refresh shows a change.
  const std::vector<unsigned char> frames[2] = {rgbFrame(kFrameWidth, kFrameHeight, 0),
                                                rgbFrame(kFrameWidth, kFrameHeight, 1)};
  int n = 0;
  long firstKb = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    g_show->showFrame(kSub5, frames[n & 1].data(), kFrameWidth, kFrameHeight);
    if (!waitForFrame(window)) {
      state.SkipWithError("the refresh showed no frame");
      break;
    }
    state.SetIterationTime(cpuSeconds() - start);
    if (++n == kMemoryFrom) firstKb = residentKb();
  }
  state.counters["rss_kB"] = double(residentKb());
  state.counters["rss_growth_kB"] = double(residentKb() - firstKb);
  // The picture holds the provider's frame (loaded, at the frame's size).
  const QSize loaded = image->property("sourceSize").toSize();
  if (image->property("status").toInt() != 1 || loaded != QSize(kFrameWidth, kFrameHeight))
    state.SkipWithError("the picture does not hold the fifth input's frame");
}

void BM_LibraryPageRefresh(benchmark::State& state) {
  auto engine = makeEngine();
  std::unique_ptr<QQuickWindow> window(openMainWindow(*engine));
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  loadMaterialForm(window.get(), UiprocEnum::E_SIGNAL_REPLAY);
  waitForFrame(window.get());
  QObject* loader = window->property("loaderBackground").value<QObject*>();
  refreshLoop(state, window.get(), loader ? loader->property("item").value<QQuickItem*>() : nullptr);
}
BENCHMARK(BM_LibraryPageRefresh)->UseManualTime()->Iterations(kRefreshes)->Unit(benchmark::kMicrosecond);

// Reference: the same picture size and place, nothing else on the window.
void BM_BareImageRefresh(benchmark::State& state) {
  auto engine = makeEngine();
  QQmlComponent component(engine.get());
  component.setData(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 1920; height: 1080; color: "#FF1B1D1F"
    property int n: 0
    Connections {
        target: CodeImage
        function onCallRefreshSub5Img() { n = Math.floor(Math.random() * 1000000) }
    }
    Image { x: 30; y: 130; width: 1015; height: width * 9 / 16; cache: false; source: "image://MySub5CodeImg/" + n }
})",
                    QUrl());
  std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
  if (!window) {
    state.SkipWithError(qPrintable(component.errorString()));
    return;
  }
  window->show();
  waitForFrame(window.get());
  refreshLoop(state, window.get(), window->contentItem());
}
BENCHMARK(BM_BareImageRefresh)->UseManualTime()->Iterations(kRefreshes)->Unit(benchmark::kMicrosecond);

// --- thumbnails ---------------------------------------------------------------------

// Six photo-like pictures (gradients and sensor noise), 300 files on the disk.
void writeJpegs() {
  QDir().mkpath(diskFolder());
  tjhandle tj = tjInitCompress();
  std::mt19937 random(7);
  std::vector<unsigned char> rgb(size_t(kJpegWidth) * kJpegHeight * 3);
  std::vector<std::vector<unsigned char>> jpegs;
  for (int k = 0; k < 6; ++k) {
    for (int y = 0; y < kJpegHeight; ++y)
      for (int x = 0; x < kJpegWidth; ++x) {
        unsigned char* p = &rgb[(size_t(y) * kJpegWidth + x) * 3];
        const int noise = int(random() % 12);
        p[0] = static_cast<unsigned char>((x * (k + 1) / 16 + noise) & 0xFF);
        p[1] = static_cast<unsigned char>((y / (k + 8) + int(64 * std::sin(x / 150.0)) + 64 + noise) & 0xFF);
        p[2] = static_cast<unsigned char>(((x + y) / 24 + noise) & 0xFF);
      }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), kJpegWidth, 0, kJpegHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    jpegs.emplace_back(out, out + size);
    tjFree(out);
  }
  tjDestroy(tj);
  for (int i = 0; i < kJpegs; ++i) {
    QFile f(diskFolder() + QString::asprintf("IMG_%04d.jpg", i));
    if (f.open(QIODevice::WriteOnly)) {
      const auto& j = jpegs[size_t(i) % jpegs.size()];
      f.write(reinterpret_cast<const char*>(j.data()), qint64(j.size()));
    }
  }
}

// New names each round, so no picture cache holds a thumbnail from before.
void renameJpegs(int round) {
  QDir dir(diskFolder());
  const QStringList names = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  for (int i = 0; i < names.size(); ++i) dir.rename(names[i], QString::asprintf("R%d_IMG_%04d.jpg", round, i));
}

// Thumbnails ready so far (by file), and whether every delegate in the view is ready.
struct GridScan {
  int highestIndex = -1;
  bool allReady = true;
};

GridScan scanGrid(QQuickItem* grid, QSet<QString>* ready) {
  GridScan scan;
  QQuickItem* content = grid->property("contentItem").value<QQuickItem*>();
  for (QQuickItem* delegate : content->childItems()) {
    QQmlContext* context = qmlContext(delegate);
    if (!context || !context->contextProperty("index").isValid()) continue;
    QQuickItem* image = findImage(delegate, QStringLiteral("file://"));
    if (!image) continue;
    scan.highestIndex = std::max(scan.highestIndex, context->contextProperty("index").toInt());
    if (image->property("status").toInt() == 1)  // Image.Ready
      ready->insert(image->property("source").toString());
    else
      scan.allReady = false;
  }
  return scan;
}

QQuickItem* findByName(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findByName(child, name)) return found;
  return nullptr;
}

// From opening the background library to the last of the 300 thumbnails,
// scrolling on as soon as every thumbnail in view has shown.
void BM_LibraryThumbnails(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    renameJpegs(++round);
    auto engine = makeEngine();
    std::unique_ptr<QQuickWindow> window(openMainWindow(*engine));
    if (!window) {
      state.SkipWithError("no window");
      break;
    }
    waitForFrame(window.get());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    loadMaterialForm(window.get(), UiprocEnum::E_SIGNAL_BACKGROUND);
    QObject* loader = window->property("loaderBackground").value<QObject*>();
    QQuickItem* page = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    QQuickItem* grid = page ? findByName(page, QStringLiteral("materialFileList")) : nullptr;
    if (!grid) {
      state.SkipWithError("no background library");
      break;
    }
    QSet<QString> ready;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      const GridScan scan = scanGrid(grid, &ready);
      if (ready.size() >= kJpegs) {
        loop.quit();
        return;
      }
      if (scan.allReady && scan.highestIndex >= 0)
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, scan.highestIndex + 1), Q_ARG(int, 0));
    });
    poll.start(1);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ready.size() < kJpegs) {
      std::fprintf(stderr, "thumbnails shown: %d of %d; files listed: %d\n", int(ready.size()), kJpegs,
                   grid->property("count").toInt());
      state.SkipWithError("not every thumbnail showed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_LibraryThumbnails)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Reference: each file read and decoded by libturbojpeg at the smallest of
// its scaling factors that is still at least the tile's width.
void BM_TurboJpegScaledDecode(benchmark::State& state) {
  tjhandle tj = tjInitDecompress();
  int factorCount = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
  std::vector<unsigned char> out;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QStringList names = QDir(diskFolder()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
      QFile f(diskFolder() + name);
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = f.readAll();
      const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
      int width = 0, height = 0, sub = 0, space = 0;
      tjDecompressHeader3(tj, data, static_cast<unsigned long>(bytes.size()), &width, &height, &sub, &space);
      int w = width, h = height;
      for (int i = 0; i < factorCount; ++i) {
        const int sw = TJSCALED(width, factors[i]);
        if (sw >= kTileWidth && sw < w) {
          w = sw;
          h = TJSCALED(height, factors[i]);
        }
      }
      out.resize(size_t(w) * h * 4);
      tjDecompress2(tj, data, static_cast<unsigned long>(bytes.size()), out.data(), w, 0, h, TJPF_RGBX, 0);
      benchmark::DoNotOptimize(out.data());
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  tjDestroy(tj);
}
BENCHMARK(BM_TurboJpegScaledDecode)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QTemporaryDir root;
  g_root = &root;
  // A device root of this run, with a USB disk that a fake df lists.
  const QString bin = root.path() + "/fake/bin";
  QDir().mkpath(bin);
  QDir().mkpath(root.path() + "/tmp");
  QFile df(bin + "/df");
  if (df.open(QIODevice::WriteOnly)) df.write("#!/bin/sh\nexec cat \"$DEVICE_ROOT/fake/df.txt\"\n");
  df.close();
  df.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile table(root.path() + "/fake/df.txt");
  if (table.open(QIODevice::WriteOnly))
    table.write(("/dev/sdx1 30G 1.0G 29G 4% " + root.path() + "/media/udisk0\n").toLocal8Bit());
  table.close();
  qputenv("DEVICE_ROOT", root.path().toLocal8Bit());
  qputenv("PATH", (bin + ":").toLocal8Bit() + qgetenv("PATH"));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  // Frames are rendered as soon as they are asked for, on both sides alike.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  writeJpegs();
  // The engine's disk table, refreshed each second as on the device.
  udisk_ctrl_thread_process_init();
  if (!castkit_is_exist_udisk()) std::fprintf(stderr, "the disk was not found: no thumbnails\n");

  QApplication app(argc, argv);
  UiprocImageShow show;
  g_show = &show;
  RatioReporter reporter(
      {{"BM_LibraryPageRefresh/iterations:10000/manual_time", "BM_BareImageRefresh/iterations:10000/manual_time"},
       {"BM_LibraryThumbnails/iterations:2/manual_time", "BM_TurboJpegScaledDecode/iterations:2/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  udisk_ctrl_thread_process_uninit();
  return 0;
}
