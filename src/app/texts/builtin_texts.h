// The few texts compiled into the program: the start-up failure messages and
// the usage text of the command line, shown before any language file is
// loaded, in six languages.
#pragma once
#include <string>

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
  kBuiltinInitError85 = 0,      // caption of the operating-system message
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

}  // namespace velk
