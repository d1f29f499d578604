/*
 * Picks the translation resource by an exact, case-sensitive match, so "zh" gets English.
 */
#include "translation_choice.h"

TranslationChoice translationFor(const QString& language) {
  if (language == QLatin1String("ZH")) return {QStringLiteral(":/translations/cn.qm"), 1};
  return {QStringLiteral(":/translations/en.qm"), 0};
}
