// The start-up sequence, read from one log that the fake engine, the
// stand-in's probe and the debug lines all write to.
#include "startup.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QResource>

#include "device_model.h"
#include "device_root.h"
#include "panelcore_probe.h"
#include "uiproc_main.h"

namespace {

// Runs the whole start-up through runPanelUi with fake engine functions and a small resource tree,
// then compares what was recorded and in which order. SetUp clears the shared PanelcoreProbe,
// sends Qt's debug messages into it and fills deps_ with lambdas that record their calls; run()
// registers the tree and starts the program, and startupLog() reads the record back. The probe,
// the message handler and the SIGSEGV action belong to the process, so SetUp must come before
// run(), and TearDown puts both handlers back.
void logDebugLines(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg) PanelcoreProbe::instance().record("debug: " + text);
}

// Evaluated at the moment of the engine call, so the log shows which calls come before the Qt
// application exists.
QString app() { return QCoreApplication::instance() ? "app" : "no app"; }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test swaps in its own tree under the same "qrc:/main.qml"; QML's
    // disk cache would hand one test the other's compiled file.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    // The probe is one object for the process, so entries of an earlier test would otherwise lead
    // this test's log.
    PanelcoreProbe::instance().clear();
    // With a null new action, sigaction only reads the current one; it is kept for TearDown and
    // for comparison in the handler test.
    sigaction(SIGSEGV, nullptr, &previousSegv_);
    previousHandler_ = qInstallMessageHandler(logDebugLines);
    auto& log = PanelcoreProbe::instance();
    // The lambdas run after SetUp has returned. Their captured reference stays good because it
    // names the probe's single instance, not a local object.
    deps_.engine.init = [&log] {
      log.record("engine.init() " + app());
      return 0;
    };
    deps_.engine.setCropMode = [&log](int m) { log.record(QString("engine.setCropMode(%1) ").arg(m) + app()); };
    deps_.engine.enableSavePvwJpeg = [&log](bool on) {
      log.record(QString("engine.enableSavePvwJpeg(%1) ").arg(on ? "true" : "false") + app());
    };
    // Answering false keeps the start-up polling, so the number of polls is set by the init time a
    // test chooses: -9 gives two rounds of this call and sleep(1), -11 gives none.
    deps_.engine.hdmiOutIsConnect = [&log] {
      log.record("engine.hdmiOutIsConnect() " + app());
      return false;
    };
    // Only records the wait, so the polls cost the test no real time.
    deps_.sleep = [&log](unsigned s) { log.record(QString("sleep(%1)").arg(s)); };
  }
  void TearDown() override {
    qInstallMessageHandler(previousHandler_);
    sigaction(SIGSEGV, &previousSegv_, nullptr);
    // The next test registers another tree with the same "qrc:/main.qml", so this one has to go
    // first. The path must be the one run() registered.
    QResource::unregisterResource(tree_);
  }

  // Gives the exit code of runPanelUi. The registration is checked with EXPECT because ASSERT can
  // only be used in functions returning void.
  int run(const char* tree) {
    tree_ = QString(TEST_TREES "/%1.rcc").arg(tree);
    EXPECT_TRUE(QResource::registerResource(tree_));
    static char name[] = "panelui";
    char* argv[] = {name, nullptr};
    int argc = 1;
    return runPanelUi(argc, argv, deps_);
  }

  // The start-up's own entries, without Qt's own debug output.
  static QStringList startupLog() {
    QStringList kept;
    // An entry is dropped only if it is a debug line and contains "qml:". So "debug: qml: hello"
    // goes, while the line ending in QUrl("qrc:/main.qml") stays, because a quote and not a colon
    // follows "qml" there.
    for (const QString& entry : PanelcoreProbe::instance().calls())
      if (!entry.startsWith("debug: ") || !entry.contains("qml:")) kept.append(entry);
    return kept;
  }

  TempDeviceRoot root_;
  StartupDeps deps_;
  QString tree_;
  struct sigaction previousSegv_;
  QtMessageHandler previousHandler_ = nullptr;
};

TEST_F(StartupTest, RunsEveryStepInOrderWithTheEngineFirst) {
  panelcore::setSdkInitTime(-9);  // two polls
  EXPECT_EQ(run("startup_good"), 7) << startupLog().join("\n").toStdString();
  QStringList log = startupLog();
  ASSERT_FALSE(log.isEmpty());
  // The last entry prints the window object with its address, which differs from run to run. It is
  // taken off the list and checked by its start and end, so the rest can be compared exactly.
  const QString created = log.takeLast();
  EXPECT_TRUE(created.startsWith("debug: ---obj/objUrl=  QQuickWindowQmlImpl")) << created.toStdString();
  EXPECT_TRUE(created.endsWith("QUrl(\"qrc:/main.qml\")")) << created.toStdString();
  const QStringList expected = {
      "engine.init() no app",
      "engine.setCropMode(2) no app",
      "engine.enableSavePvwJpeg(true) no app",
      "debug: sdk_init_finish",
      "create CUiSystemSet_VESK_Desktop",
      "CUiSystemSet_VESK_Desktop.getSDKInitTime()",
      "engine.hdmiOutIsConnect() app",
      "sleep(1)",
      "engine.hdmiOutIsConnect() app",
      "sleep(1)",
      "CUiSystemSet_VESK_Desktop.initNetwork(false)",
      "CUiSystemSet_VESK_Desktop.setNetSwitch(true, true)",
      "debug:  start qt -setLanguage",
      "debug: ----------------qtTranslator_init_finish-----------",
      "debug:  start qt -initRegisterType_VESK_Desktop",
      "CGlobal_VESK_Desktop.initRegisterType_VESK_Desktop()",
      "create UiprocImageShow",
      "debug: ----------------engine_init_finish-----------",
      "create QRCodeMaker",
      "debug: ---engine_load_finish= ",
  };
  // Compares the whole list, so an added, lost or moved step fails the test; a deliberate change
  // to the start-up needs the same change in expected.
  EXPECT_EQ(log, expected) << log.join("\n").toStdString();
  EXPECT_EQ(UiprocMain::languageType, 0);
}

TEST_F(StartupTest, InstallsTheSegvHandler) {
  run("startup_good");
  struct sigaction now;
  sigaction(SIGSEGV, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL);
  // Differing from SIG_DFL is not enough, since a handler may already have been in place before
  // the run.
  EXPECT_NE(now.sa_handler, previousSegv_.sa_handler);
}

TEST_F(StartupTest, ChineseStoredLanguageSetsLanguageTypeOne) {
  panelcore::setLanguage("ZH");
  panelcore::setSdkInitTime(-11);
  run("startup_good");
  EXPECT_EQ(UiprocMain::languageType, 1);
}

TEST_F(StartupTest, BrokenRootObjectEndsWithMinusOne) {
  panelcore::setSdkInitTime(-11);
  EXPECT_EQ(run("startup_broken"), -1);
  const QStringList log = startupLog();
  EXPECT_FALSE(log.contains("engine.hdmiOutIsConnect() app")) << "a start-up time of -11 polls not at all";
  // The program ends right after reporting the missing root object; under
  // load Qt may log unrelated lines around it, so look for the line itself.
  const int at = log.indexOf("debug: ---obj/objUrl=  QObject(0x0) QUrl(\"qrc:/main.qml\")");
  // indexOf gives -1 when the line is absent, so the test stops here instead of searching the log
  // from a meaningless position.
  ASSERT_GE(at, 0) << log.join("\n").toStdString();
  EXPECT_FALSE(log.mid(at).contains("debug: ---engine_load_finish= ")) << "no load finish after a broken root";
}

}  // namespace
