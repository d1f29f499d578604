// `uiProc` of the window: the language of the screens and small helpers.
#pragma once
#include "uiproc_object.h"

class UiprocMain : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocMain)
 public:
  // The stored language: "ZH" for Chinese, otherwise English.
  static QString getLanguage();
  // 1 Chinese, 0 English; set by the start-up code when it installs the translator.
  static int languageType;

  // Switches the screens' language at run time: 1 Chinese, any other value English.
  Q_INVOKABLE void setLanguage(int type);
  Q_INVOKABLE int getLanguageType();
  Q_INVOKABLE void initLedConnect(int versionType) { call("initLedConnect", {versionType}); }
  // High byte first, low byte second, as passed: (high << 8 | low) as 16 bits.
  Q_INVOKABLE int combineTwoByte(int high, int low);
};
