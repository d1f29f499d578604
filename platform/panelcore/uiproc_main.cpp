/*
 * Switches the screens' language and answers small queries from QML, passing the answers through
 * call() so that the probe can replace them.
 */
#include "uiproc_main.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include "cglobal_vesk_desktop.h"
#include "device_model.h"

int UiprocMain::languageType = 0;

QString UiprocMain::getLanguage() { return panelcore::language(); }

void UiprocMain::setLanguage(int type) {
  call("setLanguage", {type});
  const bool chinese = type == 1;
  panelcore::setLanguage(chinese ? QStringLiteral("ZH") : QStringLiteral("EN"));
  languageType = chinese ? 1 : 0;
  // Reinstalling sends the language-change event; the engine then re-evaluates qsTr.
  QTranslator& translator = CGlobal_VESK_Desktop::qtTranslator;
  QCoreApplication::removeTranslator(&translator);
  (void)translator.load(chinese ? QStringLiteral(":/translations/cn.qm") : QStringLiteral(":/translations/en.qm"));
  QCoreApplication::installTranslator(&translator);
  // qmlEngine() is null for an object that was not created by QML; the stored language and the
  // translator still change then.
  if (QQmlEngine* engine = qmlEngine(this)) engine->retranslate();
}

int UiprocMain::getLanguageType() { return call("getLanguageType", {}, languageType).toInt(); }

int UiprocMain::combineTwoByte(int high, int low) {
  // Masking drops the higher bits, so 258 and 3 give 0x0203, which is 515.
  return call("combineTwoByte", {high, low}, ((high & 0xFF) << 8) | (low & 0xFF)).toInt();
}
