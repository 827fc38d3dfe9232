// The few texts compiled into the program: the start-up failure messages and
// the usage text of the command line, shown before any language file is
// loaded, in six languages.
#pragma once
#include <string>
#include <string_view>

namespace velk {

// Languages of the built-in texts (the start-up language index).
enum : int {
  kLanguageEnglish = 0,
  kLanguageGerman = 1,
  kLanguageFrench = 2,
  kLanguageDutch = 3,
  kLanguagePolish = 4,
  kLanguageSpanish = 5,
  kLanguageCount = 6,
};

// Rows of the built-in table.
enum : int {
  kBuiltinInitError85 = 0,  // caption of the operating-system message
  kBuiltinNeedWindows = 1,
  kBuiltinInitErrorCaption = 4,  // "%u" = the init error number
  kBuiltinTryAnyhow = 5,
  kBuiltinCanceled = 6,
  kBuiltinWrongParameters = 7,
  kBuiltinUsage = 8,
  kBuiltinOutOfMemory = 9,
  kBuiltinFileNotFound = 10,
  kBuiltinFileIncorrect = 11,
  kBuiltinNeedPentiumPro = 12,
  kBuiltinRows = 15,
};

// The text of a row in a language; a language outside 0..5 gives English,
// a row outside the table an empty text. Rows 2, 3, 13 and 14 are empty.
std::u16string builtinText(int row, int languageIndex);

// The language index of a POSIX locale name ("de_DE.UTF-8" German, "fr_CA"
// French ...): English for "C", "POSIX", an empty name and any language
// without built-in texts.
int languageOfLocaleName(std::string_view locale);

// The language of the user's locale as the environment gives it (LC_ALL,
// else LC_MESSAGES, else LANG; the first one set), for the texts shown
// before the program's windows exist.
int languageOfEnvironment();

}  // namespace velk
