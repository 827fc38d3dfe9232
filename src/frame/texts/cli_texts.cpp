// velk-cli lang: checks a language file the way the program loads it.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/process.h"
#include "base/utf.h"
#include "frame/texts/format_texts.h"
#include "frame/texts/language_files.h"
#include "frame/texts/texts.h"

namespace velk {

namespace {

// English wording of the messages this command prints, for when the
// program's own language file is not installed beside velk-cli.
const MapTextSource kFallbackTexts = {
    {3600, u"The language file does not hold the same texts as the one before. First differing number:"},
    {3601, u"The language file holds a wrong number. Last good number:"},
    {3602, u"The numbers of the language file are not in ascending order:"},
    {11136, u"The language file could not be read."},
    {11137, u"The language file is damaged."},
    {8005, u"Not enough memory."},
};

// Case-sensitive suffix test, so "DE.LNV" is not taken as secondary. The size check comes first so
// that the compare offset cannot wrap below zero when tail is longer than s.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Writes the help to stderr and returns 2, the same status as an unreadable file, so each
// malformed command line exits with 2.
int usage() {
  std::fprintf(stderr,
               "usage: velk-cli lang check FILE [--primary | --secondary] [--switch]\n"
               "  Loads FILE as the program loads a language file and prints every warning it\n"
               "  would show. The kind follows the extension (.lnv secondary, else primary)\n"
               "  unless --primary or --secondary is given. With --switch the file is loaded as\n"
               "  the language switch command does: after the installed file of its kind, so a\n"
               "  text number that only one of the two files holds is reported (warning 580).\n"
               "  A text the program uses as a format is reported when its fields do not fit\n"
               "  the values the program gives it.\n"
               "  Exit status: 0 clean, 1 warnings or faulty texts, 2 the file cannot be read.\n");
  return 2;
}

}  // namespace

// args[0] must be "check", and at least one more argument must follow. Options may stand before or
// after FILE, and a second plain argument is bad usage. Example: {"check", "--switch", "de.lnv"}
// checks de.lnv as a secondary file after the installed velk.lnv.
int cliLang(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[0] != "check") return usage();
  std::string file;
  int kindChoice = -1;  // -1: by extension
  bool asSwitch = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--switch")
      asSwitch = true;
    else if (args[i] == "--secondary")
      kindChoice = 1;
    else if (args[i] == "--primary")
      kindChoice = 0;
    else if (file.empty())
      file = args[i];
    else
      return usage();
  }
  if (file.empty()) return usage();
  // An explicit --primary or --secondary beats the extension. When both are given, the later one
  // wins, since each overwrites kindChoice.
  bool secondary = kindChoice == 1 || (kindChoice < 0 && endsWith(file, ".lnv"));
  LanguageKind kind = secondary ? LanguageKind::Secondary : LanguageKind::Primary;

  // The message texts come from the installed primary file beside
  // velk-cli, else from the English fallback. A switch is checked against
  // the installed file of the same kind, as the program has it loaded.
  std::u16string dir = utf8ToUtf16(executableDirectory());
  Texts installed;
  // haveTexts only decides where the message wording comes from; a missing velk.lng does not stop
  // the check.
  bool haveTexts = installed.loadLanguageFile(u"velk.lng", LanguageKind::Primary, dir) == kLoadOk;
  Texts checker;
  if (asSwitch) checker.loadLanguageFile(secondary ? u"velk.lnv" : u"velk.lng", kind, dir);
  const TextSource& fallback = kFallbackTexts;
  // The cast gives both branches of the conditional the same type. The reference binds either to
  // installed or to the static fallback, and both outlive its use.
  const TextSource& messageTexts = haveTexts ? static_cast<const TextSource&>(installed) : fallback;

  std::vector<TextWarning> warnings;
  std::vector<uint32_t> faulty;
  std::u16string name = utf8ToUtf16(file);
  // A name with no slash gets a "./" prefix, so "de.lng" becomes "./de.lng", and it is loaded with
  // an empty directory. Names holding any slash pass unchanged.
  if (name.find(u'/') == std::u16string::npos) name = u"./" + name;
  int r = checker.loadLanguageFile(name, kind, u"", &warnings, &faulty, &messageTexts);
  for (const TextWarning& w : warnings) std::printf("warning %d: %s\n", w.number, utf16ToUtf8(w.text).c_str());
  for (uint32_t n : faulty) std::printf("text %u: faulty (a wrong escape, or cut to 248 characters)\n", n);
  std::vector<FormatMisfit> misfits;
  // Formats are checked only after kLoadOk, so a file that fails to load reports no misfits.
  if (r == kLoadOk) misfits = checkFormatTexts(checker.table(kind));
  for (const FormatMisfit& m : misfits)
    std::printf("text %u: its format does not fit its arguments: %s\n", m.number, m.reason.c_str());
  // Exit status 0 needs kLoadOk with no warnings, faulty texts or misfits. Wrong contents gives 1,
  // and not found or damaged gives 2. Any other result is reported with the memory text and also
  // gives 2.
  switch (r) {
    case kLoadOk:
      std::printf("%s: %zu texts\n", file.c_str(), checker.table(kind).count());
      return warnings.empty() && faulty.empty() && misfits.empty() ? 0 : 1;
    case kLoadWrongContents:
      std::printf("error %d: %s\n", kErrorLanguageWrong, utf16ToUtf8(messageTexts.text(11137)).c_str());
      return 1;
    case kLoadNotFound:
    case kLoadDamaged:
      std::printf("error %d: %s\n", kErrorLanguageUnreadable, utf16ToUtf8(messageTexts.text(11136)).c_str());
      return 2;
    default: std::printf("error %d: %s\n", kErrorLanguageOther, utf16ToUtf8(messageTexts.text(8005)).c_str()); return 2;
  }
}

}  // namespace velk
