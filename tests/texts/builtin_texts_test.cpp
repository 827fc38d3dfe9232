// The built-in start-up texts.
#include "frame/texts/builtin_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf.h"

namespace velk {
namespace {

// Rows 2, 3, 13 and 14 must stay empty in every language, while each row in usedRows must be
// filled in every language.
TEST(BuiltinTexts, EveryUsedRowInEveryLanguage) {
  // The filled rows include the three named constants checked below by name, so this list and the
  // header have to be changed together.
  const int usedRows[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    for (int row : usedRows) EXPECT_FALSE(builtinText(row, lang).empty()) << row << "/" << lang;
    for (int row : {2, 3, 13, 14}) EXPECT_TRUE(builtinText(row, lang).empty());
    // The caption of an init error carries the number.
    EXPECT_NE(builtinText(kBuiltinInitErrorCaption, lang).find(u"%u"), std::u16string::npos) << lang;
    // These two texts are appended after other text, so each must begin with its own "\r\n" line
    // break.
    for (int row : {kBuiltinTryAnyhow, kBuiltinCanceled}) EXPECT_EQ(builtinText(row, lang).substr(0, 2), u"\r\n");
  }
  EXPECT_EQ(builtinText(0, 0), u"Init Error #85");
  EXPECT_EQ(builtinText(1, 1), u"Mindestens Windows95 oder NT n\u00f6tig");
  EXPECT_EQ(builtinText(11, 1), u"Datei defekt:");
  // A language index past the table, or a negative one, falls back to the English column instead
  // of reading outside it.
  EXPECT_EQ(builtinText(9, 6), u"Out of memory");  // unknown language: English
  EXPECT_EQ(builtinText(9, -1), u"Out of memory");
  // A row past the table gives an empty string, the same as an unused row.
  EXPECT_EQ(builtinText(15, 0), u"");
}

// Only the language code before '_', '.' or '@' counts, and it must match whole: "de" alone is
// German, but "dee_XX" falls back to English, as do "C", "POSIX" and the empty name.
TEST(BuiltinTexts, LanguageOfTheLocale) {
  const std::pair<const char*, int> cases[] = {
      {"de_DE.UTF-8", kLanguageGerman}, {"de_AT@euro", kLanguageGerman},
      {"de", kLanguageGerman},          {"fr_CA.UTF-8", kLanguageFrench},
      {"nl_BE", kLanguageDutch},        {"pl_PL.ISO-8859-2", kLanguagePolish},
      {"es_ES", kLanguageSpanish},      {"en_GB.UTF-8", kLanguageEnglish},
      {"C", kLanguageEnglish},          {"POSIX", kLanguageEnglish},
      {"", kLanguageEnglish},           {"dee_XX", kLanguageEnglish},
  };
  for (const auto& [name, language] : cases) EXPECT_EQ(languageOfLocaleName(name), language) << name;
  // LC_ALL before LC_MESSAGES before LANG; an empty one does not count.
  // The process's own values come back afterwards.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  // The three variables are saved before the test changes them, and an unset one is kept as
  // nullopt so it can be unset again afterwards.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "de_CH.UTF-8", 1);
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  // LC_ALL is set but empty, so it is skipped and LC_MESSAGES (de_CH) decides before LANG (fr_FR)
  // is read.
  EXPECT_EQ(languageOfEnvironment(), kLanguageGerman);
  ::setenv("LC_ALL", "pl_PL", 1);
  // A non-empty LC_ALL overrides both of the others.
  EXPECT_EQ(languageOfEnvironment(), kLanguagePolish);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  // With LC_ALL and LC_MESSAGES unset, LANG decides.
  EXPECT_EQ(languageOfEnvironment(), kLanguageFrench);
  ::unsetenv("LANG");
  // With none of the three set, the result is English.
  EXPECT_EQ(languageOfEnvironment(), kLanguageEnglish);
  // The saved values are put back so that later tests in the same process see the original
  // environment.
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
}

TEST(BuiltinTexts, UsageTextLines) {
  std::u16string en = builtinText(kBuiltinUsage, kLanguageEnglish);
  EXPECT_EQ(en.substr(0, 2), u"\r\n");
  // The text begins with "\r\n" and has no trailing break, so the number of "\r\n" pairs equals
  // the number of lines: "\r\nA\r\nB" holds 2 pairs and 2 lines.
  EXPECT_NE(en.back(), u'\n');
  EXPECT_NE(en.find(u"\r\nCorrect usage:  VELKnnn.EXE [filename] [switches]\r\n"), std::u16string::npos);
  EXPECT_NE(en.find(u"\r\nI=\"filename\"\t\tUse this configuration (options) file\r\n"), std::u16string::npos);
  EXPECT_NE(en.find(u"\r\nLx (x=D/E/ES/FR/NL/PL)\tThis message in German/English/Spanish/French/Dutch/Polish"),
            std::u16string::npos);
  auto lines = [](const std::u16string& t) {
    size_t n = 0;
    // The search goes on from p + 2, past the whole pair, so each break is counted once.
    for (size_t p = t.find(u"\r\n"); p != std::u16string::npos; p = t.find(u"\r\n", p + 2)) ++n;
    return n;
  };
  // Twelve lines; French without the I= line; Dutch without I= and Z=.
  const size_t expected[kLanguageCount] = {12, 12, 11, 10, 12, 12};
  for (int lang = 0; lang < kLanguageCount; ++lang) {
    std::u16string t = builtinText(kBuiltinUsage, lang);
    EXPECT_EQ(lines(t), expected[lang]) << lang;
    EXPECT_NE(t.find(u"VELKnnn.EXE"), std::u16string::npos) << lang;
    // Z= counts whether it follows a tab or starts a line; the expression is true only when it is
    // absent from both places, and that must be so for Dutch alone.
    EXPECT_EQ(t.find(u"\tZ=") == std::u16string::npos && t.find(u"\r\nZ=") == std::u16string::npos,
              lang == kLanguageDutch)
        << lang;
  }
}

}  // namespace
}  // namespace velk
