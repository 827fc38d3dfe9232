// velk-cli options: checks or lists an options file the way the program
// reads it.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/process.h"
#include "base/subject_text.h"
#include "base/utf.h"
#include "frame/options/options.h"
#include "frame/texts/texts.h"

namespace velk {

namespace {

// English wording for when no language file is installed beside velk-cli.
const MapTextSource kFallbackTexts = {
    {800, u"velk"},
    {11041, u"options file"},
    {11119, u"The options file is damaged"},
};

// Prints the usage text to stderr and returns exit code 2, which keeps a usage mistake apart from
// exit code 1 (a problem with the file) and 0 (success).
int usage() {
  std::fprintf(stderr,
               "usage: velk-cli options check FILE   read FILE as the program does and report problems\n"
               "       velk-cli options dump [FILE]  print every key as the program writes it\n"
               "                                     (without FILE: the defaults)\n");
  return 2;
}

}  // namespace

int cliOptions(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "check" && args[0] != "dump")) return usage();
  const bool dump = args[0] == "dump";
  // "check" needs exactly one FILE, while "dump" takes none or one: {"dump"} passes here, but
  // {"check"} and {"dump", "a", "b"} go to usage.
  if (args.size() > 2 || (!dump && args.size() != 2)) return usage();

  Texts installed;
  bool haveTexts =
      installed.loadLanguageFile(u"velk.lng", LanguageKind::Primary, utf8ToUtf16(executableDirectory())) == kLoadOk;
  const TextSource& fallback = kFallbackTexts;
  // Uses velk.lng from the executable's folder when it loads; otherwise uses the small built-in
  // map, which holds only the texts this command prints.
  const TextSource& texts = haveTexts ? static_cast<const TextSource&>(installed) : fallback;

  Options options;
  // Defaults are set before any file is read, so "dump" without FILE prints exactly these.
  options.resetToDefaults(&texts);
  int result = kOptionsOk;
  int section = 0;
  std::string badKey;
  if (args.size() == 2) {
    std::u16string path = utf8ToUtf16(args[1]);
    IniFile ini;
    result = IniFile::load(path, ini);
    // IniFile::load gives 0, 1 (not found) or 2 (read error); options.read runs only on 0, and
    // otherwise the load code becomes the result.
    if (result == 0) result = options.read(ini, &section, &badKey);
    if (result != kOptionsOk) {
      // The short "not found or empty" message is chosen only when no section was picked and the
      // file produced no sections at all; every other failure gets the program's damaged-file text
      // with the path filled in.
      if (result == kOptionsNotFound && section == 0 && ini.sections().empty())
        std::fprintf(stderr, "%s: file not found or empty\n", args[1].c_str());
      else
        std::fprintf(stderr, "error 212: %s\n", utf16ToUtf8(subjectText(texts.text(11119), path)).c_str());
      // Adds a hint when the file had sections but none of them was usable.
      if (result == kOptionsNotFound && !ini.sections().empty())
        std::fprintf(stderr, "  no section VELK_358 ... VELK_386 with keys\n");
      if (!badKey.empty()) std::fprintf(stderr, "  invalid value of key %s\n", badKey.c_str());
    }
  }
  if (dump) {
    std::string text = utf16ToUtf8(options.fileText(texts));
    std::string out;
    // Carriage returns are dropped so stdout gets bare line feeds.
    for (char c : text)
      if (c != '\r') out += c;
    std::fputs(out.c_str(), stdout);
  } else if (result == kOptionsOk) {
    // Any section number below 386 means the values were converted from an older section.
    std::printf("ok: section VELK_%d read%s\n", section,
                section < 386 ? " (converted; the program writes it back as VELK_386)" : "");
  }
  // Exit 0 only on success; every read problem gives 1.
  return result == kOptionsOk ? 0 : 1;
}

}  // namespace velk
