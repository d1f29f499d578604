// The compiled translations of the resource tree, the run-time language switch,
// and the Chinese table against the texts of the QML sources.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <memory>

#include "cglobal_vesk_desktop.h"
#include "device_model.h"
#include "device_root.h"
#include "uiproc_main.h"

namespace {

// Tests translations at three levels: lookups in the loaded English file, a live QML object whose
// bound text changes with setLanguage, and the Chinese source table compared with a fresh lupdate
// scan of the QML files. Installed translators act on the whole application, so the English
// fixture and the switch test each take theirs out again when done. The lookups and the switch
// need the application that ensureApp makes on first use; the table comparison works only on files
// and a child process.
void ensureApp() {
  static int argc = 1;
  static char name[] = "panelui_tree_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);
}

// One expected lookup: a source text within its context and the UTF-8 text that should appear. For
// a text without a translation, source and shown are the same.
struct Entry {
  const char* context;
  const char* source;
  const char* shown;
};

// GoogleTest uses this to print the parameter, so a failing row shows its texts instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.context << " \"" << e.source << "\" -> \"" << e.shown << "\"";
}

// Holds one translator per suite instead of one per row. The Replacements and Unchanged
// instantiations count as separate suites, so each loads, installs and removes its own.
class EnglishFile : public ::testing::TestWithParam<Entry> {
 protected:
  static void SetUpTestSuite() {
    ensureApp();
    translator_ = new QTranslator;
    ASSERT_TRUE(translator_->load(":/translations/en.qm"));
    QCoreApplication::installTranslator(translator_);
  }
  static void TearDownTestSuite() {
    // Taken out so that later suites do not get English replacements for their source texts.
    QCoreApplication::removeTranslator(translator_);
    delete translator_;
  }
  static QTranslator* translator_;
};
QTranslator* EnglishFile::translator_ = nullptr;

TEST_P(EnglishFile, ShowsItsText) {
  // translate returns the source text when no installed translator has an entry, which is what the
  // rows of Unchanged rely on.
  EXPECT_EQ(QCoreApplication::translate(GetParam().context, GetParam().source), QString::fromUtf8(GetParam().shown));
}

// The 76 replacements on screen, and the window's texts again in the
// contexts of the Public files its code is split into (5).
const Entry kReplacements[] = {
#include "en_replacements.inc"
};
// Stops the build when a row is lost from or added to the included list: 76 + 5 = 81.
static_assert(sizeof kReplacements / sizeof kReplacements[0] == 81, "the English file replaces 81 texts");
INSTANTIATE_TEST_SUITE_P(Replacements, EnglishFile, ::testing::ValuesIn(kReplacements));

// Sources without an entry in their context show unchanged.
INSTANTIATE_TEST_SUITE_P(Unchanged, EnglishFile,
                         ::testing::Values(Entry{"MenuForm_Output_Record", "Format", "Format"},
                                           Entry{"MenuForm_Output", "Tips", "Tips"}, Entry{"main", "PIP", "PIP"},
                                           Entry{"main", "tips", "tips"}, Entry{"MainForm", "BACKGROUND", "BACKGROUND"},
                                           Entry{"MainFormLayerBar", "BackGround", "BackGround"},
                                           Entry{"NoSuchPage", "Save", "Save"}));

TEST(TranslationFiles, ChineseFileIsInTheResourceTree) {
  ensureApp();
  QTranslator chinese;
  EXPECT_TRUE(chinese.load(":/translations/cn.qm"));
}

// The language page switches at run time: bound texts follow at once.
TEST(LanguageSwitch, BoundTextsFollowTheLanguage) {
  ensureApp();
  TempDeviceRoot root;
  QQmlEngine engine;
  CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
  QQmlComponent component(&engine);
  // The file name gives the translation context: this stands for the window.
  component.setData(
      "import QtQuick 2.15\nimport vesk_desktop 1.0\n"
      "QtObject { property string title: qsTr(\"Tips\")\n"
      "  property UiprocMain uiProc: UiprocMain {} }\n",
      QUrl("qrc:/switch/main.qml"));
  std::unique_ptr<QObject> window(component.create());
  ASSERT_TRUE(window) << component.errorString().toStdString();
  // The object is reached through the property, and setLanguage is called by name through the
  // meta-object. Were the method not found, the title would stay "Tips" and the first check would
  // fail.
  QObject* uiProc = window->property("uiProc").value<QObject*>();
  ASSERT_TRUE(uiProc);

  // 0 selects English and 1 Chinese. The English file shows "Tips" as "Alert" in the context main,
  // so the title tells a translated text from an untranslated one.
  QMetaObject::invokeMethod(uiProc, "setLanguage", Q_ARG(int, 0));
  EXPECT_EQ(window->property("title").toString(), "Alert");
  EXPECT_EQ(UiprocMain::languageType, 0);
  EXPECT_EQ(panelcore::language(), "EN");

  QMetaObject::invokeMethod(uiProc, "setLanguage", Q_ARG(int, 1));
  EXPECT_EQ(UiprocMain::languageType, 1);
  EXPECT_EQ(panelcore::language(), "ZH");
  EXPECT_TRUE(CGlobal_VESK_Desktop::qtTranslator.filePath().endsWith("cn.qm"));
  EXPECT_NE(window->property("title").toString(), "Alert");

  // Going back to English shows that the binding is evaluated again on a later switch, and that
  // the Chinese text does not linger.
  QMetaObject::invokeMethod(uiProc, "setLanguage", Q_ARG(int, 0));
  EXPECT_EQ(window->property("title").toString(), "Alert");
  // This translator is a static object that outlives the test; left installed, it would go on
  // translating texts in later tests.
  QCoreApplication::removeTranslator(&CGlobal_VESK_Desktop::qtTranslator);
}

using Texts = QSet<QPair<QString, QString>>;  // (context, source)

// Collects the (context, source) pairs of a .ts file. A context's name comes before its messages,
// so the last name read applies to the sources after it: name "main" followed by source "Tips"
// gives ("main", "Tips"). Being a set, it holds a repeated pair once.
Texts readTs(const QString& path) {
  Texts texts;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText();
    if (xml.name() == QLatin1String("source")) texts.insert({context, xml.readElementText()});
  }
  // atEnd is also true after a parse error, so a damaged file would otherwise pass as a shorter
  // table.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return texts;
}

// Every translatable text of every screen is in the Chinese table under its
// file's context (run the panelui_lupdate target, then translate).
TEST(TranslationFiles, ChineseTableHoldsEveryScreenText) {
  QStringList qml;
  QDirIterator it(UI_SOURCE_DIR, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    if (!path.startsWith(UI_SOURCE_DIR "/tests/")) qml.append(path);
  }
  ASSERT_FALSE(qml.isEmpty());
  QTemporaryDir dir;
  const QString scanned = dir.filePath("scanned.ts");
  QProcess lupdate;
  // The QML paths must come before -ts, since what follows that option is the output file. The
  // scan goes to a temporary directory, so cn.ts itself is never written.
  lupdate.start(LUPDATE, QStringList{"-silent", "-locations", "none"} + qml + QStringList{"-ts", scanned});
  ASSERT_TRUE(lupdate.waitForFinished(60000));
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
  const Texts table = readTs(UI_SOURCE_DIR "/translations/cn.ts");
  QStringList missing;
  // The comparison goes one way: a screen text absent from the table is reported, while a table
  // entry that no screen uses any more is accepted. The context counts too, so "Tips" under main
  // does not cover "Tips" under another file.
  for (const auto& text : readTs(scanned))
    if (!table.contains(text)) missing.append(text.first + ": " + text.second);
  EXPECT_TRUE(missing.isEmpty()) << "not in cn.ts:\n" << missing.join("\n").toStdString();
}

}  // namespace
