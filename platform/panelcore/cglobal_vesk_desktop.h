// Registration of the module "vesk_desktop" 1.0 and the translator the start-up
// code installs.
#pragma once
#include <QTranslator>

class CGlobal_VESK_Desktop {
 public:
  // Registers every type as "vesk_desktop.<Type>" 1.0.
  static void initRegisterType_VESK_Desktop();
  static QTranslator qtTranslator;
};
