// Loading the language files at start-up, after the options file, and when
// the user switches a language file; loading the character-equivalence
// file.
#pragma once
#include <string>
#include <vector>

#include "frame/dialogs/messages.h"
#include "frame/platform/platform.h"
#include "frame/texts/file_choice.h"
#include "frame/texts/texts.h"

namespace velk {

// Init errors of the language files (start-up).
enum : int {
  kInitPrimaryNotFound = 71,
  kInitPrimaryDamaged = 72,
  kInitPrimaryWrong = 73,
  kInitSecondaryNotFound = 74,
  kInitSecondaryDamaged = 75,
  kInitSecondaryWrong = 76,
  kInitLanguageNoMemory = 14,
};

// Messages of the language switch and the equivalence file.
enum : int {
  kErrorLanguageUnreadable = 193,  // text 11136
  kErrorLanguageWrong = 194,       // text 11137
  kErrorLanguageOther = 195,       // text 8005
  kWarnEquivalenceMissing = 583,   // text 3613
  kWarnEquivalenceDamaged = 584,   // text 3614
};

// The init error for a load result of the primary or secondary file (0 for
// success).
int languageInitError(int loadResult, LanguageKind kind);

// Shows the loader's warnings as warning messages.
void showTextWarnings(Messages& messages, const std::vector<TextWarning>& warnings);

// A language installed beside the program: its primary and secondary file
// and its name, as the primary file gives it in text 799.
struct InstalledLanguage {
  std::u16string name;
  std::u16string primary;  // bare file name in the program directory
  std::u16string secondary;
};

// Text number of a language file's own name ("English", "Deutsch").
constexpr uint32_t kTextLanguageName = 799;
// Text number of the language's code for the toolkit's own texts ("en",
// "de"): file dialogs and edit field menus follow it.
constexpr uint32_t kTextToolkitLanguage = 798;

// The file names of the language of a command-line switch (index 0 English,
// 1 German, 2 French, 3 Dutch, 4 Polish, 5 Spanish): "velk.lng" and
// "velk.lnv" for English, "velk_de.lng" and "velk_de.lnv" for German, and so
// on. Empty names for an index outside 0..5.
std::pair<std::u16string, std::u16string> languageFileNames(int languageIndex);

class LanguageFiles {
 public:
  LanguageFiles(Texts& texts, std::u16string programDir) : texts_(texts), programDir_(std::move(programDir)) {}

  // Start-up: "velk.lng" then "velk.lnv" from the program directory.
  // Returns 0 or the init error (71..76, 14). Warnings of the load are
  // collected in warnings when given (there are no texts to show them yet).
  int loadDefaults(std::vector<TextWarning>* warnings = nullptr);

  // After the options file: loads the files it names when they differ from
  // the ones loaded; a failure keeps the loaded file and its name.
  void loadNamed(const std::u16string& primary, const std::u16string& secondary, Messages* messages);

  // Loads "velk.lnx" from the program directory: warning 583 when missing,
  // 584 when damaged (each text followed by ": " and the quoted name).
  // Returns the load result.
  int loadEquivalences(Messages& messages, const std::u16string& name = u"velk.lnx");

  // The language switch command: a file dialog, then the load. True when a
  // new file was loaded: the caller updates the title, the menus and the
  // views. Errors 193, 194, 195 on failure. The dialog is chooseFile (the
  // program's file dialog procedure) when given, else the bare system
  // dialog; it starts in the folder of the loaded file.
  bool choose(LanguageKind kind, Platform& platform, Messages& messages, const ChooseFile& chooseFile = {});

  // Loads a named file and reports like the switch command does.
  bool switchTo(LanguageKind kind, const std::u16string& name, Messages& messages);

  // The languages installed in the program directory: every "velk.lng"
  // or "velk_XX.lng" whose secondary file ("velk.lnv", "velk_XX.lnv") is
  // there too and that reads without error. English ("velk.lng") comes
  // first, the others follow by file name. A file without text 799 is
  // named by its file name.
  std::vector<InstalledLanguage> installed() const;

  // Loads both files of a language, with the messages of the switch
  // command. True when both are loaded; when the secondary file fails, the
  // primary file loaded before it stays (as with the two single switches).
  bool switchLanguage(const InstalledLanguage& language, Messages& messages);

  const std::u16string& programDir() const { return programDir_; }

 private:
  Texts& texts_;
  std::u16string programDir_;
};

// A chosen path inside dir becomes a bare name, so the options file stays
// valid when the program directory moves.
std::u16string nameRelativeTo(const std::u16string& path, const std::u16string& dir);

}  // namespace velk
