/*
 * Turns the program's command line into a CommandLine. A Scanner cursor walks the UTF-16 line: the
 * first token, quoted or not, is the program path, and each later word is either the single layout
 * file name or a switch introduced by '/' or '-'. A syntax error or a repeated switch replaces the
 * flags with exactly kCmdError. usageLanguage scans the line again for a language switch, so the
 * overload taking a Platform can show the built-in usage box in that language.
 * commandLineFromArguments builds such a line from Unix argv, quoting it the way this parser
 * expects.
 */
#include "frame/options/cmdline.h"

#include <sys/stat.h>

#include "base/strings.h"
#include "base/utf.h"
#include "frame/texts/builtin_texts.h"

namespace velk {

namespace {

struct LanguageSwitch {
  const char16_t* word;
  int index;
};
// The index follows CommandLine::language, so LES maps to 5 even though it is listed third;
// matching ignores case.
constexpr LanguageSwitch kLanguageSwitches[] = {
    {u"LE", 0}, {u"LD", 1}, {u"LES", 5}, {u"LFR", 2}, {u"LNL", 3}, {u"LPL", 4},
};

bool equalsNoCase(std::u16string_view a, std::u16string_view b) { return compareText(a, b, kIgnoreCase) == 0; }

bool startsNoCase(std::u16string_view word, std::u16string_view prefix) {
  return word.size() >= prefix.size() && equalsNoCase(word.substr(0, prefix.size()), prefix);
}

// Returns -1 when no switch word matches, so "lfr" gives 2 and "LX" gives -1.
int languageOf(std::u16string_view word) {
  for (const LanguageSwitch& l : kLanguageSwitches)
    if (equalsNoCase(word, l.word)) return l.index;
  return -1;
}

// A cursor over the line.
class Scanner {
 public:
  explicit Scanner(std::u16string_view line) : s_(line) {}
  void skipBlanks() {
    while (i_ < s_.size() && isBlank(s_[i_])) ++i_;
  }
  bool atEnd() const { return i_ >= s_.size(); }
  // Callers must check atEnd first; there is no bounds check.
  char16_t peek() const { return s_[i_]; }
  std::u16string_view rest() const { return s_.substr(i_); }
  void advance() { ++i_; }
  // Up to the next blank, without moving on.
  std::u16string_view peekWord() const {
    size_t end = i_;
    while (end < s_.size() && !isBlank(s_[end])) ++end;
    return s_.substr(i_, end - i_);
  }
  // Up to the next blank.
  std::u16string_view word() {
    size_t start = i_;
    while (i_ < s_.size() && !isBlank(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }
  // After an opening quote: up to the closing one; false when it is missing.
  bool quoted(std::u16string& out) {
    // Searches from the cursor for the closing quote; `""` yields an empty name, and the cursor
    // ends just past the quote.
    size_t close = s_.find(u'"', i_);
    if (close == std::u16string_view::npos) return false;
    out = std::u16string(s_.substr(i_, close - i_));
    i_ = close + 1;
    return true;
  }

 private:
  std::u16string_view s_;
  size_t i_ = 0;
};

// A decimal number >= 0 filling the whole text.
bool parseNumber(std::u16string_view t, int& value) {
  // Nine digits at most keep v within int, because 999,999,999 is below 2^31. "12" gives 12, while
  // "" and "1a" give false.
  if (t.empty() || t.size() > 9) return false;
  int v = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  value = v;
  return true;
}

bool isSwitchWord(std::u16string_view w) {
  return equalsNoCase(w, u"Q") || equalsNoCase(w, u"N") || startsNoCase(w, u"TNR=") || equalsNoCase(w, u"NFC") ||
         languageOf(w) >= 0 || equalsNoCase(w, u"STOP") || startsNoCase(w, u"Z=N") || startsNoCase(w, u"I=");
}

// A word that starts like a switch but names a file: file managers pass
// absolute paths ("/home/me/x.nt3"). It is no known switch, and it holds a
// further "/" or names something that exists.
bool isPathWord(std::u16string_view w) {
  // w still carries its sign, so the known-switch test looks at the text after it: "/Q" is a
  // switch, and a single character is never a path.
  if (w.size() < 2 || isSwitchWord(w.substr(1))) return false;
  if (w.find(u'/', 1) != std::u16string_view::npos) return true;
  struct stat st;
  // A word with no further '/' counts as a path only when stat finds something by that name, for
  // example "-notes.txt" in the working directory.
  return ::stat(utf16ToUtf8(w).c_str(), &st) == 0;
}

}  // namespace

CommandLine parseCommandLine(std::u16string_view line) {
  CommandLine r;
  // Any error returns a copy whose flags are exactly kCmdError; the other fields may still hold
  // values parsed before the error.
  auto fail = [&r]() {
    r.flags = kCmdError;
    return r;
  };
  Scanner sc(line);
  sc.skipBlanks();
  if (!sc.atEnd() && sc.peek() == u'"') {
    sc.advance();
    // When the closing quote is missing, the path becomes the word that starts just after the
    // opening quote.
    if (!sc.quoted(r.programPath)) r.programPath = std::u16string(sc.word());
  } else {
    r.programPath = std::u16string(sc.word());
  }

  bool seenQ = false, seenTnr = false;
  for (;;) {
    sc.skipBlanks();
    if (sc.atEnd()) break;
    char16_t c = sc.peek();
    // Words without a sign, or words that look like paths, name the layout file; only one is
    // allowed.
    if ((c != u'/' && c != u'-') || isPathWord(sc.peekWord())) {
      if (r.flags & kCmdFileName) return fail();  // a second file name
      if (c == u'"') {
        sc.advance();
        if (!sc.quoted(r.layoutFile)) return fail();
      } else {
        r.layoutFile = std::u16string(sc.word());
      }
      r.flags |= kCmdFileName;
      continue;
    }
    sc.advance();
    // Blanks may separate the sign from the switch, so "/ Q" is accepted; a sign at the end of the
    // line is an error.
    sc.skipBlanks();
    if (sc.atEnd()) return fail();
    // I="file": the quoted name may hold blanks, so it is taken before the
    // word would be cut at the next blank.
    if (startsNoCase(sc.rest(), u"I=")) {
      if (r.flags & kCmdOptionsFile) return fail();
      sc.advance();
      sc.advance();
      if (sc.atEnd() || sc.peek() != u'"') return fail();
      sc.advance();
      if (!sc.quoted(r.optionsFile)) return fail();
      // The closing quote must be followed by a blank or by the end of the line: `/I="a"b` fails.
      if (!sc.atEnd() && !isBlank(sc.peek())) return fail();
      r.flags |= kCmdOptionsFile;
      continue;
    }
    std::u16string_view w = sc.word();
    if (equalsNoCase(w, u"Q")) {
      // Q and TNR= exclude each other and each may appear only once.
      if (seenQ || seenTnr) return fail();
      seenQ = true;
      r.flags |= kCmdNoTitle;
    } else if (equalsNoCase(w, u"N")) {
      if (r.flags & kCmdNoStartExample) return fail();
      r.flags |= kCmdNoStartExample;
    } else if (startsNoCase(w, u"TNR=")) {
      if (seenQ || seenTnr) return fail();
      if (!parseNumber(w.substr(4), r.titleNumber)) return fail();
      seenTnr = true;
      r.flags |= kCmdTitleNumber;
    } else if (equalsNoCase(w, u"NFC")) {
      if (r.flags & kCmdNoFileTest) return fail();
      r.flags |= kCmdNoFileTest;
    } else if (languageOf(w) >= 0) {
      if (r.language >= 0) return fail();
      r.language = languageOf(w);
    } else if (equalsNoCase(w, u"STOP")) {
      if (r.flags & kCmdStartStop) return fail();
      r.flags |= kCmdStartStop;
    } else if (startsNoCase(w, u"Z=N")) {
      if (r.flags & kCmdZoom) return fail();
      std::u16string_view n = w.substr(3);
      // Only Z=N1 and Z=N2 are accepted; zoom becomes the digit's value.
      if (n != u"1" && n != u"2") return fail();
      r.zoom = n[0] - u'0';
      r.flags |= kCmdZoom;
    } else {
      return fail();
    }
  }
  // Naming a file also suppresses the start example and the title, as N and Q would.
  if (r.flags & kCmdFileName) r.flags |= kCmdNoStartExample | kCmdNoTitle;
  return r;
}

int usageLanguage(std::u16string_view line, int fallback) {
  Scanner sc(line);
  sc.skipBlanks();
  sc.word();  // the program path (a quoted one with blanks only costs a word)
  for (;;) {
    sc.skipBlanks();
    if (sc.atEnd()) return fallback;
    std::u16string_view w = sc.word();
    // Faulty switches are skipped and the first language switch found wins: "prog /X /LD" gives 1.
    if (w.size() > 1 && (w[0] == u'/' || w[0] == u'-')) {
      int l = languageOf(w.substr(1));
      if (l >= 0) return l;
    }
  }
}

SystemBox usageBox(int languageIndex) {
  SystemBox box;
  box.caption = builtinText(kBuiltinWrongParameters, languageIndex);
  box.text = builtinText(kBuiltinUsage, languageIndex);
  box.icon = BoxIcon::Hand;
  box.buttons = BoxButtons::Ok;
  box.owned = false;
  return box;
}

CommandLine parseCommandLine(std::u16string_view line, Platform& platform, int systemLanguage) {
  CommandLine r = parseCommandLine(line);
  // On error the usage box is shown before returning; the flags are then exactly kCmdError.
  if (r.error()) platform.boxes().show(usageBox(usageLanguage(line, systemLanguage)));
  return r;
}

std::u16string commandLineFromArguments(const std::vector<std::string>& arguments) {
  std::u16string line;
  for (size_t k = 0; k < arguments.size(); ++k) {
    std::u16string a = utf8ToUtf16(arguments[k]);
    if (!line.empty()) line += u' ';
    bool switchSign = k > 0 && !a.empty() && (a[0] == u'/' || a[0] == u'-');
    // a[3] is the character after the sign and "I=". When it is not a quote, the rest is wrapped
    // in quotes, so `-i=my file.ini` becomes `-i="my file.ini"` and a bare "/I=" becomes `/I=""`.
    if (switchSign && startsNoCase(std::u16string_view(a).substr(1), u"I=") && (a.size() < 4 || a[3] != u'"')) {
      line += a.substr(0, 3) + u'"' + a.substr(3) + u'"';
      continue;
    }
    // Switch arguments are never wrapped even when they contain blanks; the program path and file
    // names are quoted when they hold a blank or tab; an empty argument becomes `""` so it stays a
    // token.
    bool needsQuotes = a.empty() || (!switchSign && a.find_first_of(u" \t") != std::u16string::npos);
    if (needsQuotes)
      line += u'"' + a + u'"';
    else
      line += a;
  }
  return line;
}

}  // namespace velk
