// The resource tree as the program has it: every "qrc:/" address a QML file
// names is in it, every QML file of the tree compiles, and the pictures the
// build draws are PNG files of their stated size.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>

#include "cglobal_vesk_desktop.h"

namespace {

// Checks the compiled-in resources from three sides: a regular expression collects the addresses
// in the QML sources on disk and looks each one up under ":/", a QML engine compiles the files
// found in the tree itself, and a parameterised test decodes four pictures. The tests start with
// ensureApp, which makes an offscreen QGuiApplication unless one exists or a platform is already
// set. The application is left alive for the rest of the process, and argc and argv are static
// because Qt keeps references to them.
void ensureApp() {
  static int argc = 1;
  static char name[] = "panelui_tree_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);
}

// Walks the source directory on disk, not the resource tree, so the two can be compared. QML under
// tests/ is left out because the count must match what the tree holds.
QStringList qmlSources() {
  QStringList files;
  QDirIterator it(UI_SOURCE_DIR, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.startsWith(UI_SOURCE_DIR "/tests/")) files.append(path);
  }
  return files;
}

TEST(ResourceTree, EveryAddressTheScreensNameIsInTheTree) {
  ensureApp();
  // The captured group keeps the leading slash, so "qrc:/pic/a.png" yields "/pic/a.png" and
  // putting ":" before it gives the path QFile looks up. A bare prefix such as "qrc:/pic/" has no
  // extension and is not matched.
  QRegularExpression address(R"(qrc:(/[A-Za-z0-9_./]+\.(?:qml|png|qm|ico|icns)))");
  QStringList missing;
  int seen = 0;
  for (const QString& path : qmlSources()) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = address.globalMatch(text); m.hasNext();) {
      const QString resource = m.next().captured(1);
      ++seen;
      if (!QFile::exists(":" + resource)) missing.append(path.mid(int(strlen(UI_SOURCE_DIR)) + 1) + ": qrc:" + resource);
    }
  }
  EXPECT_GT(seen, 50);  // the scan saw the pages, widgets and pictures
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

// The checker above finds a missing address (a picture that is not drawn).
TEST(ResourceTree, AMissingAddressIsNotInTheTree) {
  ensureApp();
  EXPECT_TRUE(QFile::exists(":/pic/pic/img_Lock.png"));
  EXPECT_FALSE(QFile::exists(":/pic/pic/img_Unlock.png"));
}

TEST(ResourceTree, EveryQmlFileOfTheTreeCompiles) {
  ensureApp();
  CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
  QQmlEngine engine;
  QStringList broken;
  int compiled = 0;
  QDirIterator it(":/", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Qt puts QML files of its own under this prefix; counting them would upset the comparison
    // with the sources below.
    if (path.startsWith(":/qt-project.org")) continue;
    QQmlComponent component(&engine, QUrl("qrc" + path));
    if (component.isError())
      broken.append(component.errorString());
    else
      ++compiled;
  }
  // Comparing the counts also catches a QML source that was left out of the tree, which would
  // produce no compile error.
  EXPECT_EQ(compiled, qmlSources().size());
  EXPECT_TRUE(broken.isEmpty()) << broken.join("\n").toStdString();
}

struct PictureSize {
  const char* path;
  int width, height;
};

class Pictures : public ::testing::TestWithParam<PictureSize> {};

TEST_P(Pictures, ArePngsOfTheirSize) {
  ensureApp();
  QFile file(GetParam().path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().path;
  const QByteArray bytes = file.readAll();
  // The signature is checked on the raw bytes, before decoding. If decoding fails, the image is
  // null with width and height 0, so the size checks fail too.
  EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
  const QImage image = QImage::fromData(bytes, "PNG");
  EXPECT_EQ(image.width(), GetParam().width);
  EXPECT_EQ(image.height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Drawn, Pictures,
                         ::testing::Values(PictureSize{":/pic/pic/backgroundNew.png", 192, 108},
                                           PictureSize{":/pic/pic/mainform/main_pst_default.png", 372, 210},
                                           PictureSize{":/pic/pic/img_Lock.png", 200, 200},
                                           PictureSize{":/pic/pic/control/wait_1.png", 120, 120}));

}  // namespace
