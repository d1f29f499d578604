// The translation the screens start with, by the stored language.
#include "translation_choice.h"

#include <gtest/gtest.h>

namespace {

// Feeds translationFor a table of stored language strings and checks the translation file and the
// language number it returns together. Only the exact text "ZH" gives cn.qm and 1; "zh", "ZH "
// with a space, the empty string and "FR" give en.qm and 0.
struct LanguageCase {
  const char* name;
  const char* language;
  const char* file;
  int languageType;
};

class TranslationChoiceTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(TranslationChoiceTest, PicksFileAndLanguageType) {
  TranslationChoice choice = translationFor(QString::fromUtf8(GetParam().language));
  EXPECT_EQ(choice.file, GetParam().file);
  EXPECT_EQ(choice.languageType, GetParam().languageType);
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationChoiceTest,
                         ::testing::Values(LanguageCase{"Chinese", "ZH", ":/translations/cn.qm", 1},
                                           LanguageCase{"English", "EN", ":/translations/en.qm", 0},
                                           LanguageCase{"Empty", "", ":/translations/en.qm", 0},
                                           LanguageCase{"LowerCase", "zh", ":/translations/en.qm", 0},
                                           LanguageCase{"TrailingSpace", "ZH ", ":/translations/en.qm", 0},
                                           LanguageCase{"Other", "FR", ":/translations/en.qm", 0}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                           // The name becomes the last part of the test's name, as in
                           // PicksFileAndLanguageType/Chinese. GoogleTest wants these unique and
                           // made of letters, digits or underscores, hence "TrailingSpace" and not
                           // the language text itself.
                           return std::string(info.param.name);
                         });

}  // namespace
