/*
 * Loads and switches the program's language files and the character-equivalence table, turning
 * load results into init errors or user messages. LanguageFiles works on a shared Texts object
 * (texts_) and resolves bare file names in programDir_. At start, loadDefaults or loadNamed fill
 * the tables; later, the language command goes through choose or switchLanguage. Each of these
 * ends in switchTo, which shows the loader's warnings first and then one error for a failed load.
 * installed() loads each candidate into a throwaway Texts, so the loaded tables are left alone.
 */
#include "frame/texts/language_files.h"

#include <algorithm>
#include <filesystem>

#include "base/format.h"
#include "base/subject_text.h"
#include "base/utf.h"

namespace velk {

namespace {

constexpr int kTextUnreadable = 11136;
constexpr int kTextWrong = 11137;
constexpr int kTextOther = 8005;
constexpr int kTextEquivalenceMissing = 3613;
constexpr int kTextEquivalenceDamaged = 3614;

struct SwitchDialog {
  int title, filter, help;
  const char16_t* ext;
};
constexpr SwitchDialog kPrimaryDialog{11420, 11421, 42020, u"lng"};
constexpr SwitchDialog kSecondaryDialog{11430, 11421, 42021, u"lnv"};
// The file dialog starts in the folder of the loaded file, named by its full path.
constexpr int kPathKindFullName = 100;

}  // namespace

// Every result other than the three known failures, and not OK, is reported as
// kInitLanguageNoMemory.
int languageInitError(int loadResult, LanguageKind kind) {
  bool primary = kind == LanguageKind::Primary;
  switch (loadResult) {
    case kLoadOk: return 0;
    case kLoadNotFound: return primary ? kInitPrimaryNotFound : kInitSecondaryNotFound;
    case kLoadDamaged: return primary ? kInitPrimaryDamaged : kInitSecondaryDamaged;
    case kLoadWrongContents: return primary ? kInitPrimaryWrong : kInitSecondaryWrong;
    default: return kInitLanguageNoMemory;
  }
}

void showTextWarnings(Messages& messages, const std::vector<TextWarning>& warnings) {
  for (const TextWarning& w : warnings) messages.warning(w.number, w.text);
}

// A path loses the directory only when the file lies directly in it: with dir "/opt/velk",
// "/opt/velk/velk_de.lng" gives "velk_de.lng", but "/opt/velk/sub/x.lng" stays whole. The size
// check keeps the bare directory itself from giving an empty name.
std::u16string nameRelativeTo(const std::u16string& path, const std::u16string& dir) {
  if (dir.empty()) return path;
  std::u16string d = dir;
  if (d.back() != u'/') d += u'/';
  if (path.size() > d.size() && path.compare(0, d.size(), d) == 0 && path.find(u'/', d.size()) == std::u16string::npos)
    return path.substr(d.size());
  return path;
}

std::pair<std::u16string, std::u16string> languageFileNames(int languageIndex) {
  // The order of the built-in texts and the command-line switches.
  static const char16_t* const kSuffix[] = {u"", u"_de", u"_fr", u"_nl", u"_pl", u"_es"};
  // An index outside 0..5 gives two empty names. Index 1 gives "velk_de.lng" and "velk_de.lnv".
  if (languageIndex < 0 || languageIndex > 5) return {};
  const std::u16string base = std::u16string(u"velk") + kSuffix[languageIndex];
  return {base + u".lng", base + u".lnv"};
}

std::vector<InstalledLanguage> LanguageFiles::installed() const {
  namespace fs = std::filesystem;
  std::vector<InstalledLanguage> out;
  std::error_code ec;
  // An empty program directory means the current directory; a directory that cannot be opened
  // gives an empty list.
  fs::directory_iterator it(fs::path(u8(programDir_.empty() ? u"." : programDir_)), ec);
  if (ec) return out;
  std::vector<std::u16string> primaries;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    const bool english = name == "velk.lng";
    // More than 9 characters means at least one character between "velk_" and ".lng".
    const bool other = name.size() > 9 && name.rfind("velk_", 0) == 0 && name.compare(name.size() - 4, 4, ".lng") == 0;
    if (english || other) primaries.push_back(utf8ToUtf16(name));
  }
  // English comes first, then the other languages in name order.
  std::sort(primaries.begin(), primaries.end(), [](const std::u16string& a, const std::u16string& b) {
    if ((a == u"velk.lng") != (b == u"velk.lng")) return a == u"velk.lng";
    return a < b;
  });
  for (const std::u16string& primary : primaries) {
    InstalledLanguage l;
    l.primary = primary;
    l.secondary = primary.substr(0, primary.size() - 4) + u".lnv";
    Texts probe;
    // A language is listed only when both of its files load; the secondary file is tried first.
    if (probe.loadLanguageFile(l.secondary, LanguageKind::Secondary, programDir_) != kLoadOk) continue;
    if (probe.loadLanguageFile(l.primary, LanguageKind::Primary, programDir_) != kLoadOk) continue;
    const char16_t* name = probe.find(kTextLanguageName);
    // An empty or missing language-name text shows the primary file name instead.
    l.name = name && *name ? std::u16string(name) : l.primary;
    out.push_back(std::move(l));
  }
  return out;
}

bool LanguageFiles::switchLanguage(const InstalledLanguage& language, Messages& messages) {
  // A file that is already loaded is not reloaded. When the secondary file fails, the primary one
  // stays switched.
  if (language.primary != texts_.fileName(LanguageKind::Primary) &&
      !switchTo(LanguageKind::Primary, language.primary, messages))
    return false;
  if (language.secondary != texts_.fileName(LanguageKind::Secondary) &&
      !switchTo(LanguageKind::Secondary, language.secondary, messages))
    return false;
  return true;
}

int LanguageFiles::loadDefaults(std::vector<TextWarning>* warnings) {
  int r = texts_.loadLanguageFile(u"velk.lng", LanguageKind::Primary, programDir_, warnings);
  // When the primary file fails, the secondary one is not loaded; 0 means both loaded.
  if (r != kLoadOk) return languageInitError(r, LanguageKind::Primary);
  r = texts_.loadLanguageFile(u"velk.lnv", LanguageKind::Secondary, programDir_, warnings);
  return languageInitError(r, LanguageKind::Secondary);
}

void LanguageFiles::loadNamed(const std::u16string& primary, const std::u16string& secondary, Messages* messages) {
  // The same warnings and errors as the language command gives.
  const std::pair<const std::u16string*, LanguageKind> files[] = {{&primary, LanguageKind::Primary},
                                                                  {&secondary, LanguageKind::Secondary}};
  for (const auto& [name, kind] : files) {
    // Empty names and the files already loaded are skipped. Without messages, a load is silent and
    // its result is ignored.
    if (name->empty() || *name == texts_.fileName(kind)) continue;
    if (messages) {
      switchTo(kind, *name, *messages);
    } else {
      texts_.loadLanguageFile(*name, kind, programDir_);
    }
  }
}

int LanguageFiles::loadEquivalences(Messages& messages, const std::u16string& name) {
  int r = texts_.equivalences().load(u8(resolveInDirectory(name, programDir_)));
  // Any result other than kLoadOk or kLoadNotFound is reported as a damaged file.
  if (r == kLoadNotFound)
    messages.warning(kWarnEquivalenceMissing, subjectText(texts_.text(kTextEquivalenceMissing), name));
  else if (r != kLoadOk)
    messages.warning(kWarnEquivalenceDamaged, subjectText(texts_.text(kTextEquivalenceDamaged), name));
  return r;
}

bool LanguageFiles::switchTo(LanguageKind kind, const std::u16string& name, Messages& messages) {
  std::vector<TextWarning> warnings;
  int r = texts_.loadLanguageFile(name, kind, programDir_, &warnings);
  // The warnings are shown even when the load then fails, before its error.
  showTextWarnings(messages, warnings);
  switch (r) {
    case kLoadOk: return true;
    case kLoadNotFound:
    // A missing file and a damaged one give the same "unreadable" error.
    case kLoadDamaged: messages.error(kErrorLanguageUnreadable, kTextUnreadable); break;
    case kLoadWrongContents: messages.error(kErrorLanguageWrong, kTextWrong); break;
    default: messages.error(kErrorLanguageOther, kTextOther); break;
  }
  return false;
}

bool LanguageFiles::choose(LanguageKind kind, Platform& platform, Messages& messages, const ChooseFile& chooseFile) {
  const SwitchDialog& d = kind == LanguageKind::Primary ? kPrimaryDialog : kSecondaryDialog;
  FileChoice choice;
  choice.titleText = d.title;
  choice.filterText = d.filter;
  choice.helpTopic = d.help;
  choice.defaultExt = d.ext;
  choice.pathKind = kPathKindFullName;
  // The dialog proposes the current file by its full path, so it opens in that file's folder.
  choice.fileName = resolveInDirectory(texts_.fileName(kind), programDir_);
  if (chooseFileWith(chooseFile, platform, texts_, choice) != kFileChosen) return false;
  // A file chosen directly in the program directory is stored by its bare name; any other keeps
  // its full path.
  return switchTo(kind, nameRelativeTo(choice.fileName, programDir_), messages);
}

}  // namespace velk
