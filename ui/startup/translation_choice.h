// Which compiled translation the screens start with, by the stored language.
#pragma once
#include <QString>

struct TranslationChoice {
  QString file;
  int languageType;  // 1 Chinese, 0 English
};

// "ZH": Chinese; any other text (also "EN" or empty): English.
TranslationChoice translationFor(const QString& language);
