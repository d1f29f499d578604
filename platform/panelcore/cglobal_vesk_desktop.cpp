/*
 * Makes the C++ classes behind the screens known to QML under one module name and version. The
 * registration has to run before the engine loads a document that imports the module, or the
 * import fails. It also holds the one translator object, which lives as long as the program.
 */
#include "cglobal_vesk_desktop.h"

#include <QtQml>

#include "panelcore_probe.h"
#include "uiproc_enum.h"
#include "uiproc_image_show.h"
#include "uiproc_main.h"
#include "uiproc_objects.h"

// Static because installing a translator does not hand over ownership: the object has to outlive
// its installation.
QTranslator CGlobal_VESK_Desktop::qtTranslator;

void CGlobal_VESK_Desktop::initRegisterType_VESK_Desktop() {
  PanelcoreProbe::instance().record(QStringLiteral("CGlobal_VESK_Desktop.initRegisterType_VESK_Desktop()"));
  // The module name, the version and the quoted type names are what QML documents import and
  // write, so changing one here breaks the documents that use it.
  const char* uri = "vesk_desktop";
  // A type registered this way is created by QML itself, so it must be a QObject with a default
  // constructor.
  qmlRegisterType<UiprocDealSdk>(uri, 1, 0, "UiprocDealSdk");
  qmlRegisterType<CUiproGetImageShareData_Desktop>(uri, 1, 0, "CUiproGetImageShareData_Desktop");
  qmlRegisterType<CUiSystemSet_VESK_Desktop>(uri, 1, 0, "CUiSystemSet_VESK_Desktop");
  qmlRegisterType<CUiMCUSet_VESK_Desktop>(uri, 1, 0, "CUiMCUSet_VESK_Desktop");
  qmlRegisterType<CUiSwitchSet_VESK_Desktop>(uri, 1, 0, "CUiSwitchSet_VESK_Desktop");
  qmlRegisterType<CUiAudioSet_VESK_Desktop>(uri, 1, 0, "CUiAudioSet_VESK_Desktop");
  qmlRegisterType<CUiTransSet_VESK_Desktop>(uri, 1, 0, "CUiTransSet_VESK_Desktop");
  qmlRegisterType<CUiInputSet_VESK_Desktop>(uri, 1, 0, "CUiInputSet_VESK_Desktop");
  qmlRegisterType<CUiOutputSet_VESK_Desktop>(uri, 1, 0, "CUiOutputSet_VESK_Desktop");
  qmlRegisterType<CUiprocCommunication>(uri, 1, 0, "CUiprocCommunication");
  qmlRegisterType<UiprocPublic>(uri, 1, 0, "UiprocPublic");
  qmlRegisterType<UiprocLogoSet_VESK_Desktop>(uri, 1, 0, "UiprocLogoSet_VESK_Desktop");
  qmlRegisterType<UiprocVideoSet>(uri, 1, 0, "UiprocVideoSet");
  qmlRegisterType<UiprocScene>(uri, 1, 0, "UiprocScene");
  qmlRegisterType<UiprocAnswerWeb>(uri, 1, 0, "UiprocAnswerWeb");
  qmlRegisterType<UiprocDealKeyBoard>(uri, 1, 0, "UiprocDealKeyBoard");
  qmlRegisterType<UiprocDealStream>(uri, 1, 0, "UiprocDealStream");
  qmlRegisterType<UiprocAudioPlay>(uri, 1, 0, "UiprocAudioPlay");
  qmlRegisterType<UiprocDealRecord>(uri, 1, 0, "UiprocDealRecord");
  qmlRegisterType<UiprocLedSet>(uri, 1, 0, "UiprocLedSet");
  qmlRegisterType<UiprocDealDevContol>(uri, 1, 0, "UiprocDealDevContol");
  qmlRegisterType<UiprocMain>(uri, 1, 0, "UiprocMain");
  // QML can name these two types, and so reach their enumerations, but creating one there is an
  // error that shows the given text.
  qmlRegisterUncreatableType<UiprocEnum>(uri, 1, 0, "UiprocEnum", QStringLiteral("UiprocEnum holds enumerations only"));
  qmlRegisterUncreatableType<UiprocImageShow>(uri, 1, 0, "UiprocImageShow",
                                              QStringLiteral("the program creates the image-show object"));
}
