// The program's command line: at most one layout file name and a few
// switches ("/" or "-", case ignored). Parsed at start-up before any
// language file is loaded, so its only message is the built-in usage box.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform/platform.h"

namespace velk {

// Flag word of the parse result.
enum : unsigned {
  kCmdError = 1,           // any syntax error (the word is then exactly 1)
  kCmdNoStartExample = 2,  // N, or a file name
  kCmdNoTitle = 4,         // Q, or a file name
  kCmdFileName = 8,        // a layout file was named
  kCmdTitleNumber = 16,    // TNR=
  kCmdNoFileTest = 32,     // NFC
  kCmdStartStop = 64,      // STOP
  kCmdZoom = 128,          // Z=N1 or Z=N2
  kCmdOptionsFile = 256,   // I="..."
};

struct CommandLine {
  unsigned flags = 0;
  std::u16string programPath;  // the first token
  std::u16string layoutFile;
  std::u16string optionsFile;  // I=
  int titleNumber = 0;         // TNR=, >= 0
  int zoom = 0;                // 1 or 2 with Z=
  int language = -1;           // -1 none, else 0 English, 1 German, 2 French, 3 Dutch, 4 Polish, 5 Spanish

  bool error() const { return flags & kCmdError; }
};

// Parses a whole command line (program path first). Shows nothing.
CommandLine parseCommandLine(std::u16string_view line);

// The language in which a usage error is shown: the language switch of the
// line when it has one (also after the faulty switch), else fallback.
int usageLanguage(std::u16string_view line, int fallback);

// The usage box: caption built-in text 7 ("Wrong parameters"), body
// built-in text 8, hand icon, OK, no owner.
SystemBox usageBox(int languageIndex);

// Parses and, on error, shows the usage box in the line's language (or
// systemLanguage). The result's flags are exactly kCmdError then.
CommandLine parseCommandLine(std::u16string_view line, Platform& platform, int systemLanguage);

// Rebuilds a command line from the arguments of a Unix process (argv, UTF-8,
// the program first): an argument with blanks (or an empty one) is put in
// double quotes, and the path of an I= switch is quoted as the switch
// requires even when the shell has removed the user's quotes.
std::u16string commandLineFromArguments(const std::vector<std::string>& arguments);

}  // namespace velk
