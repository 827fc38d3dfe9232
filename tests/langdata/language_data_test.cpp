// Checks the shipped language files of every language (data/velk.lng and
// data/velk.lnv for English, data/velk_XX.lng and data/velk_XX.lnv for the
// others) and the character equivalence file (data/velk.lnx): their format,
// that every text number the program asks for exists and is not empty, and
// that all languages hold the same numbers with the same format fields.
//
// The language files are read by a small parser of this test, independent
// of the program's reader, so a fault in either one shows.
//
// Which text numbers the program asks for is found by scanning the sources
// under src/ (all .cpp and .h files, comments removed). Recognised forms:
//
//   text(1234)  text8(1234)            any object: texts.text(1234),
//                                      texts_.text(1234), texts().text(...)
//   text(kName)                        kName defined anywhere as "kName = 1234"
//                                      (constexpr, enumerator, ...)
//   error(N, 1234)  warning(N, 1234)   the second argument is the text:
//   question(N, 1234, ...)             a literal or a constant kName as above
//   questionWithCaption(N, 1234, ...)
//   constexpr int kTextAnything = 1234;    every constant whose name starts
//   constexpr int kCaptionAnything = 1234; with kText or kCaption is a text
//                                          number, however it is used
//   text(1420 + field)                 a computed number: its base must be
//                                      listed in computedRanges() below, which
//                                      names every number of the range
//
// In text() calls numbers below 800 are control numbers of dialogs
// (c.text(140) reads a field), not text numbers, and are skipped.
//
// Write text numbers in one of these forms so that this test sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxText = 248;
constexpr uint32_t kFirstTextNumber = 800;
constexpr uint32_t kSecondaryFirst = 40000;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------
// Language file parser
// ---------------------------------------------------------------------------

struct LanguageData {
  std::map<uint32_t, std::u16string> texts;
  std::vector<std::string> problems;
  bool has(const std::string& fragment) const {
    for (const auto& p : problems)
      if (p.find(fragment) != std::string::npos) return true;
    return false;
  }
};

// Text files of the program start with a byte-order mark.
bool decodeWithBom(const std::string& bytes, std::u16string& out) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    out = velk::utf8ToUtf16(std::string_view(bytes).substr(3));
    return true;
  }
  bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (le || be) {
    out.clear();
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      out.push_back(static_cast<char16_t>(le ? (a | b << 8) : (a << 8 | b)));
    }
    return true;
  }
  return false;
}

std::u16string trimBlanks(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return std::u16string(s.substr(a, b - a));
}

// Decodes the escapes of one text; adds a problem for a bad escape or an
// overlong text.
std::u16string decodeText(const std::u16string& raw, uint32_t number, std::vector<std::string>& problems) {
  std::u16string out;
  auto bad = [&](const std::string& what) { problems.push_back("text " + std::to_string(number) + ": " + what); };
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'#') {
      out.push_back(raw[i]);
      continue;
    }
    char16_t e = i + 1 < raw.size() ? raw[i + 1] : u'\0';
    ++i;
    if (e == u'#')
      out += u"#";
    else if (e == u'1')
      out += u" ";
    else if (e == u'2')
      out += u"  ";
    else if (e == u'H')
      out += u"&";
    else if (e == u'n')
      out += u"\r\n";
    else if (e == u't')
      out += u"\t";
    else if (e == u'0')
      break;
    else if (e == u'U' && i + 4 < raw.size() && std::all_of(raw.begin() + i + 1, raw.begin() + i + 5, [](char16_t c) {
               return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
             })) {
      out.push_back(static_cast<char16_t>(std::stoi(velk::u8(raw.substr(i + 1, 4)), nullptr, 16)));
      i += 4;
    } else {
      bad("bad escape");
      out.push_back(u'?');
    }
  }
  if (out.size() > kMaxText) bad("longer than 248 characters");
  return out;
}

LanguageData parseLanguage(const std::string& bytes, bool secondary) {
  LanguageData d;
  std::u16string text;
  if (!decodeWithBom(bytes, text)) {
    d.problems.push_back("no byte-order mark");
    return d;
  }
  // Tokens are runs of characters >= 32; ";" starts a comment to the end of
  // the line; "." ends the file; entries are a number and a text.
  std::vector<std::u16string> tokens;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] < 32) ++pos;
    size_t start = pos;
    while (pos < text.size() && text[pos] >= 32) ++pos;
    std::u16string tok = trimBlanks(std::u16string_view(text).substr(start, pos - start));
    if (tok.empty()) continue;
    if (tok[0] == u';') {
      while (pos < text.size() && text[pos] != u'\n' && text[pos] != u'\r') ++pos;
      continue;
    }
    if (tok[0] == u'.') break;
    tokens.push_back(tok);
  }
  int64_t last = -1;
  for (size_t i = 0; i < tokens.size(); i += 2) {
    const std::u16string& num = tokens[i];
    bool digits = !num.empty() && num.size() <= 9 &&
                  std::all_of(num.begin(), num.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (!digits) {
      d.problems.push_back("not a number after " + std::to_string(last) + ": " + velk::u8(num));
      break;
    }
    auto n = static_cast<uint32_t>(std::stoul(velk::u8(num)));
    if (secondary != (n >= kSecondaryFirst)) d.problems.push_back("number out of range: " + std::to_string(n));
    if (static_cast<int64_t>(n) <= last)
      d.problems.push_back("not ascending: " + std::to_string(last) + ", " + std::to_string(n));
    last = n;
    if (i + 1 >= tokens.size()) {
      d.problems.push_back("number without text: " + std::to_string(n));
      break;
    }
    d.texts[n] = decodeText(tokens[i + 1], n, d.problems);
  }
  if (d.texts.empty()) d.problems.push_back("no entries");
  return d;
}

// ---------------------------------------------------------------------------
// Source scan
// ---------------------------------------------------------------------------

// Removes // and /* */ comments, leaving string and character literals.
std::string stripComments(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  enum { Code, Line, Block, Str, Chr } st = Code;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i], n = i + 1 < s.size() ? s[i + 1] : '\0';
    switch (st) {
      case Code:
        if (c == '/' && n == '/')
          st = Line, ++i;
        else if (c == '/' && n == '*')
          st = Block, ++i;
        else {
          if (c == '"')
            st = Str;
          else if (c == '\'')
            st = Chr;
          out += c;
        }
        break;
      case Line:
        if (c == '\n') st = Code, out += c;
        break;
      case Block:
        if (c == '*' && n == '/')
          st = Code, ++i, out += ' ';
        else if (c == '\n')
          out += c;
        break;
      case Str:
      case Chr:
        out += c;
        if (c == '\\' && n)
          out += n, ++i;
        else if ((st == Str && c == '"') || (st == Chr && c == '\''))
          st = Code;
        break;
    }
  }
  return out;
}

struct SourceUse {
  std::map<uint32_t, std::string> numbers;        // text number -> first place seen
  std::map<std::string, std::string> unresolved;  // constant names without a value
  std::map<uint32_t, std::string> computedBases;  // base of text(B + x) -> place
};

SourceUse scanSources(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> files;  // relative name, code
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".h"))
      files.emplace_back(fs::relative(e.path(), root).string(), stripComments(readFile(e.path())));
  }
  std::sort(files.begin(), files.end());

  static const std::regex definition(R"(\b(k[A-Za-z0-9_]+)\s*=\s*([0-9]+)\b)");
  static const std::regex textCall(R"(\btext8?\(\s*([0-9]+|k[A-Za-z0-9_]+)\s*\))");
  static const std::regex messageCall(
      R"(\b(?:error|warning|question|questionWithCaption)\(\s*[^,();]+,\s*([0-9]+|k[A-Za-z0-9_]+)\s*[,)])");
  static const std::regex computedCall(R"(\btext8?\(\s*([0-9]+|k[A-Za-z0-9_]+)\s*\+)");

  // Constants: a name defined in the same file wins, else any definition.
  std::map<std::string, std::map<std::string, uint32_t>> perFile;
  std::map<std::string, uint32_t> global;
  SourceUse use;
  for (const auto& [name, code] : files) {
    for (std::sregex_iterator it(code.begin(), code.end(), definition), end; it != end; ++it) {
      auto v = static_cast<uint32_t>(std::stoul((*it)[2]));
      perFile[name].emplace((*it)[1], v);
      global.emplace((*it)[1], v);
      const std::string id = (*it)[1];
      if (id.rfind("kText", 0) == 0 || id.rfind("kCaption", 0) == 0) use.numbers.emplace(v, name + ": " + id);
    }
  }
  auto resolve = [&](const std::string& file, const std::string& token, uint32_t& out) {
    if (token[0] != 'k') {
      out = static_cast<uint32_t>(std::stoul(token));
      return true;
    }
    auto& local = perFile[file];
    if (auto it = local.find(token); it != local.end()) return out = it->second, true;
    if (auto it = global.find(token); it != global.end()) return out = it->second, true;
    return false;
  };
  for (const auto& [name, code] : files) {
    for (const std::regex* re : {&textCall, &messageCall, &computedCall}) {
      for (std::sregex_iterator it(code.begin(), code.end(), *re), end; it != end; ++it) {
        uint32_t n;
        if (!resolve(name, (*it)[1], n)) {
          // Other constants may be strings (w.text(kHeader)); a text
          // constant must have a number.
          const std::string id = (*it)[1];
          if (id.rfind("kText", 0) == 0 || id.rfind("kCaption", 0) == 0) use.unresolved.emplace(id, name);
          continue;
        }
        if (re != &messageCall && n < kFirstTextNumber) continue;  // a control number
        (re == &computedCall ? use.computedBases : use.numbers).emplace(n, name + ": " + it->str());
      }
    }
  }
  return use;
}

// ---------------------------------------------------------------------------
// The numbers the program computes (base + offset)
// ---------------------------------------------------------------------------

struct ComputedRange {
  uint32_t base;
  std::vector<uint32_t> offsets;
  const char* what;
};

std::vector<uint32_t> span(uint32_t first, uint32_t last) {
  std::vector<uint32_t> v;
  for (uint32_t i = first; i <= last; ++i) v.push_back(i);
  return v;
}

const std::vector<ComputedRange>& computedRanges() {
  static const std::vector<ComputedRange> ranges = {
      {1420, span(0, 43), "status field tooltips, 1420 + field"},
      {17340, span(0, 104), "hot-key descriptions, 17340 + slot"},
      {17020, span(1, 7), "day names, 17020 + day"},
      {17000, span(1, 8), "day names in titles, 17000 + day (8 = every day)"},
      {4500, span(0, 31), "dispatcher message kinds, 4500 + kind"},
      {4533, span(0, 5), "what a train waits before, 4533 + wait kind - 1"},
      {15050, {1, 2, 3, 4, 11, 12, 14, 15, 21, 22, 23}, "switch control types, 15050 + type"},
      {19599, span(1, 10), "train categories, 19599 + category"},
      {19614, span(1, 3), "train category groups, 19614 + group"},
      {8400, span(1, 23), "key names"},
      {8100, span(0, 7), "dialog buttons"},
      {15130, span(0, 2), "buttons of the manual decision dialogs, 15130 + button"},
      {6144, span(0, 4), "log point flags, 6144 + flag place"},
      {15302, span(0, 3), "sound point horn label and choices, 15302 + choice"},
      {15306, span(0, 4), "sound point bell label and choices, 15306 + choice"},
      {15313, span(0, 2), "trains a sound point acts for, 15313 + choice"},
      {15320, span(0, 10), "sound options caption and labels, 15320 + label"},
      {6152, span(0, 2), "log contents, 6152 + option"},
      {6156, span(0, 2), "log text encodings, 6156 + choice"},
      {15292, span(0, 2), "choices at a reversing point under manual switching, 15292 + choice"},
      {5581, span(0, 3), "texts of generic vehicles"},
      {18460, span(0, 15), "labels of the clock dialogs"},
      {19600, span(0, 9), "speed-limit table: category labels, 19600 + category - 1"},
      {19615, span(0, 2), "speed-limit table: group labels, 19615 + group - 1"},
      {19800, span(0, 7), "directions, 19800 + direction code"},
      {19957, span(0, 2), "stop dialog: closing up choices"},
      {19963, span(0, 2), "stop dialog: rule list choices"},
      {19977, span(0, 2), "speed-limit dialog: rule list choices"},
      {22048, span(0, 8), "signal installation dialog: field labels"},
      {22057, span(0, 1), "signal installation dialog: copy and paste timer"},
  };
  return ranges;
}

// ---------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------

// The languages in data/: "" for English (velk.lng, velk.lnv) first, then
// the suffix of every other pair ("_de" for velk_de.lng, velk_de.lnv).
const std::vector<std::string>& shippedLanguages() {
  static const std::vector<std::string> languages = [] {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(fs::path(VELK_SOURCE_DIR) / "data")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("velk_", 0) == 0 && e.path().extension() == ".lng")
        found.push_back(name.substr(4, name.size() - 8));
    }
    std::sort(found.begin(), found.end());
    found.insert(found.begin(), "");
    return found;
  }();
  return languages;
}

// Both files of a language, merged; problems name the file.
const LanguageData& shippedTexts(const std::string& language = "") {
  static std::map<std::string, LanguageData> cache;
  auto it = cache.find(language);
  if (it != cache.end()) return it->second;
  const std::string base = "velk" + language;
  LanguageData primary = parseLanguage(readFile(fs::path(VELK_SOURCE_DIR) / "data" / (base + ".lng")), false);
  LanguageData secondary = parseLanguage(readFile(fs::path(VELK_SOURCE_DIR) / "data" / (base + ".lnv")), true);
  LanguageData all;
  for (auto& p : primary.problems) all.problems.push_back(base + ".lng: " + p);
  for (auto& p : secondary.problems) all.problems.push_back(base + ".lnv: " + p);
  all.texts = primary.texts;
  all.texts.insert(secondary.texts.begin(), secondary.texts.end());
  return cache.emplace(language, std::move(all)).first->second;
}

// Texts that are empty on purpose.
const std::set<uint32_t> kMayBeEmpty = {8381};  // suffix of keypad key names

// Returns the numbers among `wanted` that have no text, or only an empty one.
std::vector<std::string> missingTexts(const std::map<uint32_t, std::string>& wanted, const LanguageData& data) {
  std::vector<std::string> missing;
  for (const auto& [n, where] : wanted) {
    auto it = data.texts.find(n);
    if (it == data.texts.end())
      missing.push_back(std::to_string(n) + " (" + where + ")");
    else if (it->second.empty() && !kMayBeEmpty.count(n))
      missing.push_back(std::to_string(n) + " is empty (" + where + ")");
  }
  return missing;
}

std::map<uint32_t, std::string> wantedBy(const SourceUse& use) {
  std::map<uint32_t, std::string> wanted = use.numbers;
  for (const auto& [base, where] : use.computedBases)
    for (const auto& r : computedRanges())
      if (r.base == base)
        for (uint32_t off : r.offsets) wanted.emplace(base + off, r.what);
  return wanted;
}

std::vector<std::string> unlistedBases(const SourceUse& use) {
  std::vector<std::string> out;
  for (const auto& [base, where] : use.computedBases) {
    bool known = std::any_of(computedRanges().begin(), computedRanges().end(),
                             [&](const ComputedRange& r) { return r.base == base; });
    if (!known) out.push_back(std::to_string(base) + " (" + where + ")");
  }
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "\n  " + x;
  return s;
}

// The conversions of a format text, as classes: n number, s text, c char.
std::string conversions(const std::u16string& text) {
  static const std::regex field(R"(%[-+ #0]*(?:[0-9]+|\*)?(?:\.[0-9]+)?(?:hh|h|ll|l|z)?([diuxXocsf%]))");
  std::string s = velk::u8(text), out;
  for (std::sregex_iterator it(s.begin(), s.end(), field), end; it != end; ++it) {
    char c = (*it)[1].str()[0];
    if (c == '%') continue;
    out += c == 's' ? 's' : c == 'c' ? 'c' : c == 'f' ? 'f' : 'n';
  }
  return out;
}

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

TEST(LanguageFileParser, DecodesEntriesAndEscapes) {
  LanguageData d = parseLanguage(
      "\xEF\xBB\xBF; comment\r\n"
      "10\tplain\n"
      "11\t  blanks around  \n"
      "12\ta##b#1c#2d#He#n#tf\n"
      "13\t#U00E4#U20ac\n"
      "14\tkeep #0cut\n"
      "15\n  second line\n"
      ".\n"
      "16\tafter the end\n",
      false);
  EXPECT_TRUE(d.problems.empty()) << joined(d.problems);
  EXPECT_EQ(d.texts, (std::map<uint32_t, std::u16string>{{10, u"plain"},
                                                         {11, u"blanks around"},
                                                         {12, u"a#b c  d&e\r\n\tf"},
                                                         {13, u"\u00e4\u20ac"},
                                                         {14, u"keep "},
                                                         {15, u"second line"}}));
  // UTF-16 LE with its byte-order mark.
  LanguageData w = parseLanguage(std::string("\xFF\xFE"
                                             "4\0"
                                             "2\0"
                                             "\t\0"
                                             "x\0",
                                             10),
                                 false);
  EXPECT_EQ(w.texts, (std::map<uint32_t, std::u16string>{{42, u"x"}}));
}

TEST(LanguageFileParser, ReportsBrokenFiles) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    bool secondary;
    const char* problem;
  } cases[] = {
      {"10\ttext\n", false, "no byte-order mark"},
      {bom + "10\ta\n10\tb\n", false, "not ascending: 10, 10"},
      {bom + "11\ta\n10\tb\n", false, "not ascending: 11, 10"},
      {bom + "40000\ta\n", false, "out of range: 40000"},
      {bom + "39999\ta\n", true, "out of range: 39999"},
      {bom + "1x\ta\n", false, "not a number"},
      {bom + "10\ta#xb\n", false, "text 10: bad escape"},
      {bom + "10\ta#\n", false, "text 10: bad escape"},
      {bom + "10\t#U12G4\n", false, "text 10: bad escape"},
      {bom + "10\t" + std::string(249, 'a') + "\n", false, "longer than 248"},
      {bom + "10\ta\n11\n", false, "number without text: 11"},
      {bom + "; nothing\n", false, "no entries"},
  };
  for (const auto& c : cases) {
    LanguageData d = parseLanguage(c.bytes, c.secondary);
    EXPECT_TRUE(d.has(c.problem)) << "expected \"" << c.problem << "\" for " << c.bytes << joined(d.problems);
  }
  EXPECT_TRUE(parseLanguage(bom + "10\t" + std::string(248, 'a') + "\n", false).problems.empty());
}

TEST(SourceScan, FindsEveryFormAndReportsWhatTheFilesLack) {
  SourceUse use = scanSources(fs::path(VELK_TEST_DATA) / "langdata");
  std::set<uint32_t> found;
  for (const auto& [n, where] : use.numbers) found.insert(n);
  // Every recognised form, and nothing from comments or other calls.
  EXPECT_EQ(found, (std::set<uint32_t>{8000, 8005, 8010, 8020, 8040, 11119, 39990, 39991, 39992, 39993, 39994, 39995,
                                       39996, 39997, 39998}));
  EXPECT_EQ(use.unresolved, (std::map<std::string, std::string>{{"kTextUnknown", "uses_texts.cpp"}}));
  EXPECT_EQ(unlistedBases(use), std::vector<std::string>{"39000 (uses_texts.cpp: text(39000 +)"});

  std::vector<std::string> missing = missingTexts(wantedBy(use), shippedTexts());
  std::set<uint32_t> missingNumbers;
  for (const auto& m : missing) missingNumbers.insert(static_cast<uint32_t>(std::stoul(m)));
  EXPECT_EQ(missingNumbers, (std::set<uint32_t>{39990, 39991, 39992, 39993, 39994, 39995, 39996, 39997, 39998}));
}

TEST(ShippedLanguageFiles, AreWellFormed) {
  ASSERT_GE(shippedLanguages().size(), 2u) << "English and at least German";
  for (const std::string& language : shippedLanguages()) {
    SCOPED_TRACE("velk" + language);
    const LanguageData& d = shippedTexts(language);
    EXPECT_TRUE(d.problems.empty()) << joined(d.problems);
    // Vehicle texts are generated into their own range.
    auto first = d.texts.lower_bound(26000);
    EXPECT_TRUE(first == d.texts.end() || first->first > 29999) << "text " << first->first;
  }
}

// A number that one language has and another lacks (or leaves empty) shows
// "?@F" and the number in that language, and switching between them warns
// (580): every language holds every number of every other.
TEST(ShippedLanguageFiles, AllLanguagesHoldTheSameNumbers) {
  std::set<uint32_t> all;
  for (const std::string& language : shippedLanguages())
    for (const auto& [n, text] : shippedTexts(language).texts) all.insert(n);
  for (const std::string& language : shippedLanguages()) {
    const auto& texts = shippedTexts(language).texts;
    std::vector<std::string> lacking;
    for (uint32_t n : all) {
      auto it = texts.find(n);
      if (it == texts.end())
        lacking.push_back(std::to_string(n) + " missing");
      else if (it->second.empty() && !kMayBeEmpty.count(n))
        lacking.push_back(std::to_string(n) + " empty");
    }
    EXPECT_TRUE(lacking.empty()) << "velk" << language << ":" << joined(lacking);
  }
}

// The program fills a text's fields in the order of the English text: every
// translation has the same fields in the same order, and each language
// names itself differently (text 799, the Options menu's language list).
TEST(ShippedLanguageFiles, TranslationsKeepTheFieldsOfTheEnglishText) {
  const auto& english = shippedTexts().texts;
  std::set<std::u16string> names;
  for (const std::string& language : shippedLanguages()) {
    const auto& texts = shippedTexts(language).texts;
    std::vector<std::string> misfits;
    for (const auto& [n, text] : english) {
      auto it = texts.find(n);
      if (it != texts.end() && conversions(it->second) != conversions(text))
        misfits.push_back(std::to_string(n) + ": \"" + velk::u8(it->second) + "\"");
    }
    EXPECT_TRUE(misfits.empty()) << "velk" << language << ":" << joined(misfits);
    auto name = texts.find(799);
    ASSERT_NE(name, texts.end()) << "velk" << language << ": no language name (799)";
    EXPECT_TRUE(names.insert(name->second).second) << "velk" << language << ": name used twice";
  }
}

// The sound list's problems are shown with the line number after their
// text; a missing file has no line, so its text does not ask for one.
TEST(ShippedLanguageFiles, AMissingSoundListNamesNoLine) {
  const LanguageData& d = shippedTexts();
  ASSERT_TRUE(d.texts.count(3920));
  const std::u16string& t = d.texts.at(3920);
  EXPECT_FALSE(t.size() >= 4 && t.substr(t.size() - 4) == u"Line") << "text 3920";
}

TEST(ShippedLanguageFiles, HaveEveryTextTheProgramAsksFor) {
  SourceUse use = scanSources(fs::path(VELK_SOURCE_DIR) / "src");
  EXPECT_TRUE(use.unresolved.empty()) << "constants without a value: " << use.unresolved.begin()->first << " in "
                                      << use.unresolved.begin()->second;
  std::vector<std::string> unlisted = unlistedBases(use);
  EXPECT_TRUE(unlisted.empty()) << "computed text numbers whose range is not listed in this test:" << joined(unlisted);

  std::map<uint32_t, std::string> wanted = wantedBy(use);
  // The computed ranges are needed whether or not the code computing them
  // exists yet.
  for (const auto& r : computedRanges())
    for (uint32_t off : r.offsets) wanted.emplace(r.base + off, r.what);
  for (const std::string& language : shippedLanguages()) {
    std::vector<std::string> missing = missingTexts(wanted, shippedTexts(language));
    EXPECT_TRUE(missing.empty()) << "texts missing from data/velk" << language << ".lng or .lnv:" << joined(missing);
  }
}

TEST(ShippedLanguageFiles, HaveEveryListedTextNumber) {
  std::istringstream list(readFile(fs::path(VELK_SOURCE_DIR) / "tools" / "textnumbers" / "numbers.txt"));
  std::map<uint32_t, std::string> wanted;
  for (std::string line; std::getline(list, line);) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") != std::string::npos) wanted.emplace(std::stoul(line), "numbers.txt");
  }
  ASSERT_GT(wanted.size(), 1000u);
  for (const std::string& language : shippedLanguages()) {
    std::vector<std::string> missing = missingTexts(wanted, shippedTexts(language));
    EXPECT_TRUE(missing.empty()) << "velk" << language << ":" << joined(missing);
  }
}

TEST(ShippedLanguageFiles, KeepTheFormatFieldsTheCodePasses) {
  // n: a number, s: a text. An empty string: the text is only words that the
  // program joins with other parts, so it must hold no format field.
  const std::map<uint32_t, std::string> expected = {
      {800, ""},      {801, ""},     {1360, "nnn"},    {1500, ""},       {3401, "n"},    {3600, ""},     {3601, ""},
      {3602, ""},     {4200, "n"},   {6121, "sss"},    {6401, "n"},      {7401, "n"},    {8000, ""},     {8010, ""},
      {8020, ""},     {8040, ""},    {8401, "n"},      {9000, "n"},      {9027, "n"},    {9028, "n"},    {9029, "nn"},
      {9600, "n"},    {10000, "n"},  {11040, ""},      {11060, ""},      {11118, ""},    {11119, ""},    {11120, "ss"},
      {11443, "s"},   {11451, "n"},  {11452, "nnnnn"}, {11453, "nnnnn"}, {11454, "nnn"}, {12002, ""},    {12004, ""},
      {12005, ""},    {14024, "nn"}, {14025, "n"},     {15000, "n"},     {15085, "nn"},  {15086, "nnn"}, {15093, "nn"},
      {15094, "nnn"}, {15650, "n"},  {15680, "n"},     {18048, ""},      {18491, "nn"},  {18660, "n"},   {19077, "nn"},
      {19562, "n"},   {19563, "n"},  {19564, "n"},     {21083, ""},      {23101, ""},    {23102, ""},
  };
  for (const std::string& language : shippedLanguages()) {
    const LanguageData& d = shippedTexts(language);
    for (const auto& [n, fields] : expected) {
      auto it = d.texts.find(n);
      ASSERT_NE(it, d.texts.end()) << "velk" << language << " text " << n;
      EXPECT_EQ(conversions(it->second), fields) << "velk" << language << " text " << n << ": " << velk::u8(it->second);
    }
  }
}

// Texts whose characters are codes: key letters, marks and escapes.
TEST(ShippedLanguageFiles, CodeLettersAreUsable) {
  for (const std::string& language : shippedLanguages()) {
    SCOPED_TRACE("velk" + language);
    const auto& t = shippedTexts(language).texts;
    auto at = [&](uint32_t n) { return t.count(n) ? t.at(n) : std::u16string(); };
    auto distinct = [](const std::u16string& s) { return std::set<char16_t>(s.begin(), s.end()).size() == s.size(); };
    auto upperLetters = [](const std::u16string& s) {
      return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
    };
    // Hot-key letters: Alt for 4 slots, Ctrl for 17 slots; Ctrl+K and Ctrl+Q
    // are taken by fixed slots.
    EXPECT_EQ(at(920).size(), 4u);
    EXPECT_EQ(at(921).size(), 17u);
    for (uint32_t n : {920u, 921u}) EXPECT_TRUE(distinct(at(n)) && upperLetters(at(n))) << velk::u8(at(n));
    EXPECT_EQ(at(921).find_first_of(u"KQ"), std::u16string::npos);
    // Rule-list key letters: 22 items.
    EXPECT_EQ(at(21700).size(), 22u);
    EXPECT_TRUE(distinct(at(21700)) && upperLetters(at(21700)));
    // Default-name letters, escape definition, state and class codes.
    EXPECT_EQ(at(14140).size(), 6u);
    EXPECT_TRUE(distinct(at(14140)));
    EXPECT_EQ(at(8300).size(), 9u);
    EXPECT_TRUE(distinct(at(8300)));
    for (uint32_t n : {21701u, 21703u, 21704u}) EXPECT_TRUE(at(n).size() >= 3 && distinct(at(n).substr(0, 3))) << n;
    EXPECT_TRUE(at(21707).size() >= 4 && distinct(at(21707).substr(0, 4)));
    EXPECT_GE(at(19710).size(), 2u);
    for (uint32_t n : {19000u, 21110u, 21702u, 17180u}) EXPECT_FALSE(at(n).empty()) << n;
    // Category and group letters are their first characters.
    std::u16string categories, groups;
    for (uint32_t c = 1; c <= 10; ++c) categories += at(19599 + c).substr(0, 1);
    for (uint32_t g = 1; g <= 3; ++g) groups += at(19614 + g).substr(0, 1);
    EXPECT_TRUE(categories.size() == 10 && distinct(categories) && upperLetters(categories)) << velk::u8(categories);
    EXPECT_TRUE(groups.size() == 3 && distinct(groups) && upperLetters(groups)) << velk::u8(groups);
    // Day names are read back from entries: they must differ ignoring case.
    std::set<std::u16string> days;
    for (uint32_t d = 17021; d <= 17027; ++d) {
      std::u16string s = at(d);
      for (auto& c : s) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
      days.insert(s);
    }
    EXPECT_EQ(days.size(), 7u);
  }
}

TEST(ShippedEquivalenceFile, FoldsEachLetterToOneBase) {
  std::u16string text;
  ASSERT_TRUE(decodeWithBom(readFile(fs::path(VELK_SOURCE_DIR) / "data" / "velk.lnx"), text)) << "no byte-order mark";
  // "c: members" per line; lines without a colon are ignored.
  std::map<char16_t, char16_t> baseOf;
  std::istringstream lines(velk::u8(text));
  for (std::string line; std::getline(lines, line);) {
    std::u16string l = velk::u16(line);
    size_t colon = l.find(u':');
    if (colon == std::u16string::npos) continue;
    std::u16string base = trimBlanks(l.substr(0, colon));
    ASSERT_EQ(base.size(), 1u) << line;
    for (char16_t m : l.substr(colon + 1)) {
      if (m == u' ' || m == u',' || m == u'\r' || m == u'\t') continue;
      EXPECT_TRUE(baseOf.emplace(m, base[0]).second) << line << ": listed twice";
    }
  }
  const std::pair<const char*, const char*> samples[] = {
      {"ä", "a"}, {"é", "e"}, {"ç", "c"}, {"ł", "l"}, {"ø", "o"}, {"ß", "s"},
      {"ž", "z"}, {"ő", "o"}, {"ά", "α"}, {"ё", "е"}, {"й", "и"},
  };
  for (const auto& [member, base] : samples) {
    auto it = baseOf.find(velk::u16(member)[0]);
    ASSERT_NE(it, baseOf.end()) << member;
    EXPECT_EQ(it->second, velk::u16(base)[0]) << member;
  }
}

}  // namespace
