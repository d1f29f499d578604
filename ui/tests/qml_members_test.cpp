// QML reports a call on a missing member only when the call runs. This check
// reads every QML file of the tree and fails when a screen calls, reads or
// handles a member of the UI-process library that the stand-in does not have.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <memory>

#include "cglobal_vesk_desktop.h"
#include "uiproc_enum.h"
#include "uiproc_image_show.h"
#include "uiproc_main.h"

namespace {

void ensureApp() {
  static int argc = 1;
  static char name[] = "panelui_tree_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);
}

bool hasMember(const QMetaObject* meta, const QString& name) {
  const QByteArray wanted = name.toLatin1();
  for (int i = 0; i < meta->methodCount(); ++i)
    if (meta->method(i).name() == wanted) return true;
  return meta->indexOfProperty(wanted) >= 0;
}

bool isSignal(const QMetaObject* meta, const QString& name) {
  for (int i = 0; i < meta->methodCount(); ++i)
    if (meta->method(i).methodType() == QMetaMethod::Signal && meta->method(i).name() == name.toLatin1()) return true;
  return false;
}

bool hasEnumKey(const QMetaObject& meta, const QString& key) {
  for (int e = 0; e < meta.enumeratorCount(); ++e) {
    bool ok = false;
    meta.enumerator(e).keyToValue(key.toLatin1(), &ok);
    if (ok) return true;
  }
  return false;
}

// The checker: the objects of Kovauiproc by property name, and the rules.
class MemberCheck {
 public:
  explicit MemberCheck(QObject* kvuiproc) : kvuiproc_(kvuiproc) {}

  // Problems found in one QML text; `file` names it in the messages.
  QStringList check(const QString& file, const QString& text) const {
    QStringList problems;
    auto report = [&](const QString& what) { problems.append(file + ": " + what); };
    const bool isKovauiproc = file.endsWith("Kovauiproc.qml");

    // kvuiproc.<object>.<member>, and <object>.<member> inside Kovauiproc itself.
    QRegularExpression objectCall(isKovauiproc ? R"(\b(uiproc\w+)\.(\w+))" : R"(\bkvuiproc\.(\w+)(?:\.(\w+))?)");
    for (auto m = objectCall.globalMatch(text); m.hasNext();) {
      auto match = m.next();
      const QMetaObject* meta = objectMeta(match.captured(1));
      if (!meta && !isKovauiproc && hasMember(kvuiproc_->metaObject(), match.captured(1))) continue;  // its functions
      if (!meta) {
        report("kvuiproc has no object " + match.captured(1));
      } else if (!match.captured(2).isEmpty() && !hasMember(meta, match.captured(2))) {
        report(QString(meta->className()) + " has no member " + match.captured(2));
      }
    }
    checkAll(text, R"(\buiProc\.(\w+))", &UiprocMain::staticMetaObject, "UiprocMain", report);
    checkAll(text, R"(\bCodeImage\.(\w+))", &UiprocImageShow::staticMetaObject, "UiprocImageShow", report);
    QRegularExpression enumUse(R"(\bUiprocEnum\.(\w+))");
    for (auto m = enumUse.globalMatch(text); m.hasNext();) {
      const QString key = m.next().captured(1);
      if (!hasEnumKey(UiprocEnum::staticMetaObject, key)) report("UiprocEnum has no value " + key);
    }
    // Values of the stand-in's own types: UiprocVideoSet.E_LOOP_ALL and the like.
    QRegularExpression typeEnumUse(R"(\b((?:Uiproc|CUi)\w+)\.(E_\w+))");
    for (auto m = typeEnumUse.globalMatch(text); m.hasNext();) {
      auto match = m.next();
      if (match.captured(1) == "UiprocEnum") continue;
      const QMetaObject* meta = QMetaType::metaObjectForType(QMetaType::type((match.captured(1) + "*").toLatin1()));
      if (!meta)
        report("no type " + match.captured(1));
      else if (!hasEnumKey(*meta, match.captured(2)))
        report(match.captured(1) + " has no value " + match.captured(2));
    }
    checkHandlers(text, report);
    return problems;
  }

  struct Handler {
    const QMetaObject* meta;
    QString signal;
  };
  // The library's signals a QML text handles, by the object's type.
  QList<Handler> handlers(const QString& text) const {
    QList<Handler> found;
    QRegularExpression block(R"(Connections\s*\{)");
    for (auto m = block.globalMatch(text); m.hasNext();) {
      auto match = m.next();
      int depth = 1, end = match.capturedEnd();
      while (end < text.size() && depth > 0) {
        if (text[end] == '{') ++depth;
        if (text[end] == '}') --depth;
        ++end;
      }
      const QString body = text.mid(match.capturedEnd(), end - match.capturedEnd());
      const QMetaObject* meta = nullptr;
      auto target = QRegularExpression(R"(target:\s*(?:kvuiproc\.(\w+)|(uiProc|CodeImage))\b)").match(body);
      if (!target.hasMatch()) continue;
      if (!target.captured(1).isEmpty()) {
        meta = objectMeta(target.captured(1));
      } else {
        meta = target.captured(2) == "uiProc" ? &UiprocMain::staticMetaObject : &UiprocImageShow::staticMetaObject;
      }
      if (!meta) continue;  // the object itself is reported above
      QRegularExpression handler(R"((?:function\s+on([A-Z]\w*)\s*\(|\bon([A-Z]\w*)\s*:))");
      for (auto h = handler.globalMatch(body); h.hasNext();) {
        auto hm = h.next();
        QString name = hm.captured(1).isEmpty() ? hm.captured(2) : hm.captured(1);
        name[0] = name[0].toLower();
        found.append({meta, name});
      }
    }
    return found;
  }

 private:
  const QMetaObject* objectMeta(const QString& property) const {
    QObject* object = kvuiproc_->property(property.toLatin1()).value<QObject*>();
    return object ? object->metaObject() : nullptr;
  }

  template <typename Report>
  static void checkAll(const QString& text, const char* pattern, const QMetaObject* meta, const char* type,
                       Report report) {
    QRegularExpression use(pattern);
    for (auto m = use.globalMatch(text); m.hasNext();) {
      const QString member = m.next().captured(1);
      if (!hasMember(meta, member)) report(QString(type) + " has no member " + member);
    }
  }

  // Handlers in a Connections block: "function onSigX(" or "onSigX:" within the
  // braces of a block whose target is one of the library's objects.
  template <typename Report>
  void checkHandlers(const QString& text, Report report) const {
    for (const Handler& h : handlers(text))
      if (!isSignal(h.meta, h.signal)) report(QString(h.meta->className()) + " has no signal " + h.signal);
  }

  QObject* kvuiproc_;
};

class QmlMembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop();
    engine_ = std::make_unique<QQmlEngine>();
    component_ = std::make_unique<QQmlComponent>(engine_.get(), QUrl("qrc:/Kovauiproc.qml"));
    kvuiproc_.reset(component_->create());
    ASSERT_TRUE(kvuiproc_) << component_->errorString().toStdString();
  }
  std::unique_ptr<QQmlEngine> engine_;  // made once the application object exists
  std::unique_ptr<QQmlComponent> component_;
  std::unique_ptr<QObject> kvuiproc_;
};

// The QML files of the program's tree (its tests' pages left out), by path.
QHash<QString, QString> programQml() {
  QHash<QString, QString> texts;
  QDirIterator it(UI_SOURCE_DIR, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.startsWith(UI_SOURCE_DIR "/tests/")) continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) texts.insert(path, QString::fromUtf8(file.readAll()));
  }
  return texts;
}

TEST_F(QmlMembersTest, EveryMemberTheScreensUseExists) {
  MemberCheck checker(kvuiproc_.get());
  QStringList problems;
  const QHash<QString, QString> files = programQml();
  for (auto it = files.constBegin(); it != files.constEnd(); ++it) problems += checker.check(it.key(), it.value());
  EXPECT_GE(files.size(), 2);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// Whether `&Type::signal` at `at` is a connection's source (its second
// argument), which listens to the signal rather than emitting it.
bool isConnectionSource(const QString& sources, int at) {
  const int statement =
      qMax(sources.lastIndexOf(';', at), qMax(sources.lastIndexOf('{', at), sources.lastIndexOf('}', at)));
  const int open = sources.indexOf(QRegularExpression(R"(\bconnect\s*\()"), statement + 1);
  if (open < 0 || open > at) return false;
  int depth = 0, commas = 0;
  for (int i = sources.indexOf('(', open); i < at; ++i) {
    if (sources[i] == '(') ++depth;
    if (sources[i] == ')') --depth;
    if (sources[i] == ',' && depth == 1) ++commas;
  }
  return commas == 1;
}

// Whether the stand-in's sources emit `signal`: "emit signal(" (also on
// another object); its name as a text handed to a call that emits by name
// (QMetaObject::invokeMethod, answerLater and the routes' helpers; the call
// log's "call("name")" is not one); or `&Type::signal` emitted through a
// table or forwarded as a connection's receiver.
bool emittedIn(const QString& sources, const QString& signal) {
  const QString name = QRegularExpression::escape(signal);
  if (QRegularExpression(R"(\bemit\s+(?:[\w.]+(?:->|\.))?)" + name + R"(\s*\()").match(sources).hasMatch()) return true;
  if (QRegularExpression(R"re((?<!\bcall\()")re" + name + "\"").match(sources).hasMatch()) return true;
  for (auto m = QRegularExpression(R"(&\w+::)" + name + R"(\b)").globalMatch(sources); m.hasNext();)
    if (!isConnectionSource(sources, m.next().capturedStart())) return true;
  return false;
}

// Every stand-in source but the test probe's (which emits whatever a test names).
QString standInSources() {
  QString all;
  QDirIterator it(PANELCORE_SOURCE_DIR, {"*.cpp", "*.h"}, QDir::Files);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("panelcore_probe.")) continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll()) + "\n";
  }
  return all;
}

// Remote control arrives only from the device's web service and the cloud,
// which do not run on this machine: those signals have no source here.
bool fromOutsideThisMachine(const QMetaObject* meta, const QString& signal) {
  const QByteArray type = meta->className();
  return type == "UiprocAnswerWeb" || (type == "UiprocDealSdk" && signal == "sigRtmpParams") ||
         (type == "CUiSystemSet_VESK_Desktop" && signal == "sigUpdatePTZInfo");
}

// A screen that waits for a signal nobody emits waits for ever: every signal
// a page or the window handles is emitted somewhere in the stand-in.
TEST_F(QmlMembersTest, EverySignalTheScreensHandleIsEmitted) {
  MemberCheck checker(kvuiproc_.get());
  const QString sources = standInSources();
  ASSERT_FALSE(sources.isEmpty());
  QStringList silent;
  const QHash<QString, QString> files = programQml();
  for (auto it = files.constBegin(); it != files.constEnd(); ++it)
    for (const auto& h : checker.handlers(it.value()))
      if (!fromOutsideThisMachine(h.meta, h.signal) && !emittedIn(sources, h.signal))
        silent.append(it.key() + ": " + h.meta->className() + "." + h.signal);
  silent.removeDuplicates();
  EXPECT_TRUE(silent.isEmpty()) << "handled but never emitted:\n" << silent.join("\n").toStdString();
}

// And no object of the library declares a signal it never emits.
TEST_F(QmlMembersTest, EverySignalTheStandInDeclaresIsEmitted) {
  const QString sources = standInSources();
  QStringList silent;
  const QMetaObject* meta = kvuiproc_->metaObject();
  for (int p = meta->propertyOffset(); p < meta->propertyCount(); ++p) {
    QObject* object = meta->property(p).read(kvuiproc_.get()).value<QObject*>();
    if (!object) continue;
    const QMetaObject* type = object->metaObject();
    for (int m = type->methodOffset(); m < type->methodCount(); ++m) {
      const QMetaMethod method = type->method(m);
      const QString name = QString::fromLatin1(method.name());
      if (method.methodType() == QMetaMethod::Signal && !fromOutsideThisMachine(type, name) &&
          !emittedIn(sources, name))
        silent.append(QString(type->className()) + "." + name);
    }
  }
  silent.removeDuplicates();
  EXPECT_TRUE(silent.isEmpty()) << "declared but never emitted:\n" << silent.join("\n").toStdString();
}

TEST(EmittedIn, FindsEachFormOfEmissionAndNotTheCallLog) {
  EXPECT_TRUE(emittedIn("emit updateDevTemp(text);", "updateDevTemp"));
  EXPECT_TRUE(emittedIn("if (self) emit self->sendUpdateFailed(1);", "sendUpdateFailed"));
  EXPECT_TRUE(emittedIn("answerLater(\"sigNetStatus\", {up});", "sigNetStatus"));
  EXPECT_TRUE(emittedIn("QMetaObject::invokeMethod(o, \"updateMac\", Q_ARG(QString, m));", "updateMac"));
  EXPECT_FALSE(emittedIn("call(\"getDevTemp\"); emit updateDevTempX(t);", "getDevTemp"));
  EXPECT_FALSE(emittedIn("emit updateDevTempX(t); // updateDevTemp", "updateDevTemp"));
  EXPECT_TRUE(emittedIn("{\"Img\", &UiprocImageShow::callRefreshSubImg}; emit(this->*r)();", "callRefreshSubImg"));
  EXPECT_TRUE(
      emittedIn("connect(s, &CameraSearch::found, this, &CUiprocCommunication::updateIPList);", "updateIPList"));
  EXPECT_FALSE(
      emittedIn("connect(&link, &PanelcoreLink::panelKey, this, &UiprocDealKeyBoard::onPanelKey);", "panelKey"));
}

// The checker itself finds each kind of missing member.
struct Misuse {
  const char* name;
  const char* file;
  const char* qml;
  const char* problem;
};

class MemberCheckFinds : public QmlMembersTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(MemberCheckFinds, TheMissingMember) {
  MemberCheck checker(kvuiproc_.get());
  const QStringList problems = checker.check(GetParam().file, GetParam().qml);
  ASSERT_EQ(problems.size(), 1) << problems.join("\n").toStdString();
  EXPECT_TRUE(problems[0].endsWith(GetParam().problem)) << problems[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MemberCheckFinds,
    ::testing::Values(
        Misuse{"Method", "Page.qml", "kvuiproc.uiprocSys.getSDKInitTime(); kvuiproc.uiprocSys.getFanCurve()",
               "CUiSystemSet_VESK_Desktop has no member getFanCurve"},
        Misuse{"Object", "Page.qml", "kvuiproc.f_connectBIZ(); kvuiproc.uiprocNothing.foo()",
               "kvuiproc has no object uiprocNothing"},
        Misuse{"InsideKovauiproc", "Kovauiproc.qml", "uiprocMcu.connectBIZ(); uiprocMcu.bizConnect()",
               "CUiMCUSet_VESK_Desktop has no member bizConnect"},
        Misuse{"UiProc", "Page.qml", "uiProc.setLanguage(1); uiProc.getLanguageName()",
               "UiprocMain has no member getLanguageName"},
        Misuse{"CodeImage", "Page.qml", "CodeImage.screenCount; CodeImage.callRefreshSub7Img",
               "UiprocImageShow has no member callRefreshSub7Img"},
        Misuse{"Enum", "Page.qml", "UiprocEnum.E_KEY_F1 + UiprocEnum.E_KEY_F9", "UiprocEnum has no value E_KEY_F9"},
        Misuse{"TypeEnum", "Page.qml", "UiprocVideoSet.E_LOOP_ALL + UiprocVideoSet.E_LOOP_TWO",
               "UiprocVideoSet has no value E_LOOP_TWO"},
        Misuse{"TypeEnumOfAnotherType", "Page.qml", "UiprocAudioPlay.E_STATE_PLAYING + UiprocVideoSet.E_STATE_PLAYING",
               "UiprocVideoSet has no value E_STATE_PLAYING"},
        Misuse{"Handler", "Page.qml",
               "Connections { target: kvuiproc.uiprocSys\n function onSigVersionType(t) {}\n"
               " function onSigNetSpeed(up) {} }",
               "CUiSystemSet_VESK_Desktop has no signal sigNetSpeed"},
        Misuse{"OldHandler", "Page.qml", "Connections { target: CodeImage; onCallRefreshSub9Img: x() }",
               "UiprocImageShow has no signal callRefreshSub9Img"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.name); });

}  // namespace
