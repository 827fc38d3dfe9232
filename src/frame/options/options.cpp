/*
 * Reads and writes the program's options as one section of an INI-style file. buildKeyList pairs
 * each key name with a reader, which parses and checks the text into a field of Options, and a
 * writer, which formats the field back. read and fileText both walk that list, so keys are read
 * and written in the same order. Keys without a typed field are kept as checked strings in raw_,
 * seeded from the defaults in rawKeys and changed only through setRaw. read picks the newest
 * section it finds, takes hot keys first, maps older key names and upgrades older sections;
 * encodeOptionsFile turns fileText's text into UTF-16LE bytes with a byte-order mark.
 */
#include "frame/options/options.h"

#include <functional>

#include "base/codepage.h"
#include "base/format.h"
#include "base/strings.h"
#include "base/utf.h"
#include "frame/options/paths.h"

namespace velk {

// Listed newest first: read takes the first section the file has, so a file holding several
// sections is read from its newest one, and the number found decides which conversions apply.
const OptionSection kOptionSections[10] = {
    {u"VELK_386", 386}, {u"VELK_385", 385}, {u"VELK_384", 384}, {u"VELK_383", 383}, {u"VELK_381", 381},
    {u"VELK_380", 380}, {u"VELK_375", 375}, {u"VELK_370", 370}, {u"VELK_359", 359}, {u"VELK_358", 358},
};

namespace {

// ---- parsing helpers ------------------------------------------------------

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts an optional sign and at most 10 digits, summed in a long long so no digit string can
// overflow before the range check; e.g. "-2147483648" gives 2147483648, is negated and fits, while
// "2147483648" is refused. out is left unchanged on failure.
bool parseInt(std::u16string_view s, int& out) {
  s = trimmed(s);
  bool negative = false;
  if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 10) return false;
  long long v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = int(v);
  return true;
}

// The "0x" prefix is removed only when a digit follows it, so "0x" alone fails on the 'x'; eight
// digits at most keep the value within 32 bits, e.g. "0x9FFF" gives 40959.
bool parseHex(std::u16string_view s, uint32_t& out) {
  s = trimmed(s);
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) s.remove_prefix(2);
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char16_t c : s) {
    int d = c >= u'0' && c <= u'9'   ? c - u'0'
            : c >= u'a' && c <= u'f' ? c - u'a' + 10
            : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                     : -1;
    if (d < 0) return false;
    v = v * 16 + uint32_t(d);
  }
  out = v;
  return true;
}

// Always returns at least one part: "" gives one empty part and "a,,b" gives three, the middle one
// empty. Commas inside quotes split as well.
std::vector<std::u16string_view> splitCommas(std::u16string_view s) {
  std::vector<std::u16string_view> parts;
  for (;;) {
    size_t c = s.find(u',');
    parts.push_back(trimmed(s.substr(0, c)));
    if (c == std::u16string_view::npos) return parts;
    s.remove_prefix(c + 1);
  }
}

// The part count must equal n exactly; when a later part fails, the entries of out written before
// it stay written.
bool parseInts(std::u16string_view s, int* out, size_t n) {
  auto parts = splitCommas(s);
  if (parts.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!parseInt(parts[i], out[i])) return false;
  return true;
}

// One letter out of a choice; the letters compare upper-cased.
bool parseLetter(std::u16string_view s, std::u16string_view choices, char16_t& out) {
  s = trimmed(s);
  if (s.size() != 1) return false;
  for (char16_t c : choices)
    if (toUpperChar(c) == toUpperChar(s[0])) {
      out = c;
      return true;
    }
  return false;
}

// A yes/no letter: on letter first, off letter second.
bool parseSwitch(std::u16string_view s, char16_t on, char16_t off, bool& out) {
  char16_t c;
  if (!parseLetter(s, std::u16string{on, off}, c)) return false;
  out = c == on;
  return true;
}

bool sameNoCase(std::u16string_view a, std::u16string_view b) { return compareText(a, b, kIgnoreCase) == 0; }

// ---- validators of single-module keys ------------------------------------

// Positional letters: "SX0|V0" = two letters, the first one of S, X, 0, the
// second one of V, 0 (exact case).
bool lettersMatch(std::u16string_view value, std::u16string_view pattern) {
  size_t pos = 0;
  for (;;) {
    size_t bar = pattern.find(u'|');
    std::u16string_view set = pattern.substr(0, bar);
    if (pos >= value.size() || set.find(value[pos]) == std::u16string_view::npos) return false;
    ++pos;
    if (bar == std::u16string_view::npos) break;
    pattern.remove_prefix(bar + 1);
  }
  return pos == value.size();
}

// Comma-separated integers in ranges: "1-9,1-25,0-1"; "*" = any integer.
bool numbersMatch(std::u16string_view value, std::string_view ranges) {
  auto parts = splitCommas(value);
  size_t field = 0;
  while (!ranges.empty()) {
    size_t comma = ranges.find(',');
    std::string_view r = ranges.substr(0, comma);
    ranges = comma == std::string_view::npos ? std::string_view() : ranges.substr(comma + 1);
    if (field >= parts.size()) return false;
    int v;
    if (!parseInt(parts[field++], v)) return false;
    if (r == "*") continue;
    size_t dash = r.find('-', 1);
    int lo = std::stoi(std::string(r.substr(0, dash)));
    int hi = std::stoi(std::string(r.substr(dash + 1)));
    if (v < lo || v > hi) return false;
  }
  return field == parts.size();
}

// After the per-field ranges, fields 9 and 10 must lie below fields 11 and 12, and those may be at
// most 32768; the default 16000 < 16768 passes. parseInts cannot fail here because numbersMatch
// has already parsed all 13 fields.
bool areaBuildingValid(std::u16string_view v) {
  if (!numbersMatch(v, "0-64,0-64,0-64,0-64,0-64,1-10,1-5000,15-30,15-30,*,*,*,*")) return false;
  int n[13];
  parseInts(v, n, 13);
  return n[9] >= 0 && n[9] < n[11] && n[11] <= 32768 && n[10] >= 0 && n[10] < n[12] && n[12] <= 32768;
}

// A key kept only as text: its name, the default placed in raw_ by resetToDefaults (not checked by
// valid), and the check setRaw applies.
struct RawKey {
  const char* name;
  const char16_t* value;
  std::function<bool(std::u16string_view)> valid;  // empty: any value
};

// The lambda keeps only the pointer, so pattern must outlive it; every call here passes a string
// literal.
std::function<bool(std::u16string_view)> letters(const char16_t* pattern) {
  return [pattern](std::u16string_view v) { return lettersMatch(v, pattern); };
}
std::function<bool(std::u16string_view)> numbers(const char* ranges) {
  return [ranges](std::u16string_view v) { return numbersMatch(v, ranges); };
}

// Dispatcher message settings: kinds 1..29, "B" = recorded, "j" = not.
constexpr char16_t kDispatcherDefaults[] = u"jjBBBBBjjBBBjjjBBBBBBBBBBjjBB";

// Built once as a function-local static. This order only seeds raw_; the order in the file comes
// from buildKeyList.
const std::vector<RawKey>& rawKeys() {
  static const std::vector<RawKey> keys = {
      {"P", u"1", numbers("0-255")},
      {"Q", u"1", numbers("1-16")},
      {"Log_P", u"M", letters(u"M0")},
      {"Log_Opt", u"1", numbers("0-255")},
      {"Log_Sep", u"\",\"", {}},
      {"Log_Comm", u"\";\"", {}},
      {"Store_Hst", u"H", letters(u"H0")},
      {"Store_SigA", u"S", letters(u"S0")},
      {"MausRR", u"R", letters(u"R0")},
      {"MausRD", u"L", letters(u"L0")},
      {"DispNAllg", u"00", letters(u"SX0|V0")},
      {"DispNStau", u"BB", letters(u"jBC|jBC")},
      {"StauZeit", u"10", numbers("0-1440")},
      {"DispNn", kDispatcherDefaults,
       letters(u"jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|jBC|"
               u"jBC|jBC|jBC|jBC|jBC")},
      {"E", u"TA", {}},
      {"SuchSym", u"", {}},
      {"FzgSuchOpt", u"0", {}},
      {"FzgSuchTxt0", u"", {}},
      {"FzgSuchTxt1", u"", {}},
      {"FzgSuchTxt2", u"", {}},
      {"FzgListOpt", u"0", {}},
      {"Schotter", u"S", letters(u"S0")},
      {"Rangp", u"R", letters(u"RN")},
      {"Lwx", u"L", letters(u"LN")},
      {"Lfst", u"S", letters(u"AS")},
      {"Sige", u"S", letters(u"AS")},
      {"AnzHst", u"S", letters(u"AS")},
      {"Txte", u"T", letters(u"TN")},
      {"ZugTxte", u"0", {}},
      {"ZugTxteZei", u"8", numbers("0-255")},
      {"ObjTxte", u"0", {}},
      {"ObjTxteZei", u"12", numbers("0-255")},
      {"FwH2O", u"W", letters(u"W0")},
      {"FwBus", u"B", letters(u"B0")},
      {"DateiDlg", u"0", {}},
      {"H", u"K00000000", {}},
      {"HgrBmpOpt", u"0", {}},
      {"RadauOpt", u"H----S", letters(u"H-|T-|ZV-|A-|B-|S-")},
      {"KrawallOpt", u"1", letters(u"10")},
      {"BauStrecke", u"1,5,0", numbers("1-9,1-25,0-1")},
      {"BauFlaeche", u"10,10,10,10,10,1,100,20,20,16000,16000,16768,16768", areaBuildingValid},
      {"StrUmb", u"0,1,1", numbers("0-13,0-13,*")},
      {"MarkZOpt", u"A", {}},
      {"Zoom2", u"0", {}},
      {"Gfx_Eig", u"0", {}},
      {"LinTxt_Eig", u"0", {}},
  };
  return keys;
}

// Linear search with case-sensitive names; nullptr makes setRaw refuse the key.
const RawKey* findRawKey(std::string_view name) {
  for (const RawKey& k : rawKeys())
    if (name == k.name) return &k;
  return nullptr;
}

// ---- the key list ---------------------------------------------------------

constexpr const char* kFontKeys[kFontCount] = {"GSym0", "GSymZ", "FixS", "VarS", "VarE", "FixE", "FixDlg", "Var0"};
// Each name becomes the key "Bauform" plus the name, indexing buildForms in the same order.
constexpr const char* kBuildFormKeys[kBuildForms] = {"Hst", "Lfst", "SoundP", "Prell", "Rp",   "Dwx",    "Tp",
                                                     "Wei", "Tunn", "HSig",   "VSig",  "KSig", "BUESig", "SK"};

// One line of the file: the key, how it is read (false: invalid value) and
// its written value (nullopt: the line is left out).
struct KeyDef {
  // Key as written in the file, also the name passed to rawKey for raw keys.
  std::string name;
  std::function<bool(Options&, std::u16string_view)> read;
  std::function<std::optional<std::u16string>(const Options&)> write;
};

// Inner quotes are not escaped; the text is wrapped as it is.
std::u16string quoted(const std::u16string& s) { return u"\"" + s + u"\""; }

// With keepDefaultWhenEmpty, an empty or "" value returns true without touching the field, so it
// keeps what resetToDefaults or an earlier read put there.
KeyDef quotedString(const char* name, std::u16string Options::*field, bool keepDefaultWhenEmpty = false) {
  return {name,
          [field, keepDefaultWhenEmpty](Options& o, std::u16string_view v) {
            std::u16string s = unquote(v);
            if (s.empty() && keepDefaultWhenEmpty) return true;
            o.*field = s;
            return true;
          },
          [field](const Options& o) { return quoted(o.*field); }};
}

// withSlash is applied on reading only; the writer quotes the stored path as it is.
KeyDef pathKey(const char* name, std::u16string Options::*field) {
  return {name,
          [field](Options& o, std::u16string_view v) {
            o.*field = withSlash(unquote(v));
            return true;
          },
          [field](const Options& o) { return quoted(o.*field); }};
}

KeyDef switchKey(const char* name, bool Options::*field, char16_t on, char16_t off) {
  return {name, [=](Options& o, std::u16string_view v) { return parseSwitch(v, on, off, o.*field); },
          [=](const Options& o) { return std::u16string(1, o.*field ? on : off); }};
}

// Both directions go through raw_: reading fails when setRaw rejects the value, and writing gives
// raw(name), which holds the default unless a read replaced it.
KeyDef rawKey(const char* name) {
  return {name, [name](Options& o, std::u16string_view v) { return o.setRaw(name, std::u16string(v)); },
          [name](const Options& o) { return o.raw(name); }};
}

// -1 is kept as is; any other number is kept when codePageClass gives a non-zero class, otherwise
// it becomes -1 without failing the read.
KeyDef codePageKey(const char* name, int Options::*field) {
  return {name,
          [field](Options& o, std::u16string_view v) {
            int cp;
            if (!parseInt(v, cp)) return false;
            o.*field = (cp == -1 || codePageClass(cp) != 0) ? cp : -1;
            return true;
          },
          [field](const Options& o) { return format(u"%i", o.*field); }};
}

// One part is a decimal index 0..62 into the context palette; three parts are hex bytes R,G,B,
// e.g. "FF,80,0" gives 0xFF8000. Two or more than three parts fail.
bool parseColour(std::u16string_view v, const std::array<uint32_t, 63>& palette, uint32_t& out) {
  auto parts = splitCommas(v);
  if (parts.size() == 1) {
    int index;
    if (!parseInt(parts[0], index) || index < 0 || index > 62) return false;
    out = palette[index];
    return true;
  }
  if (parts.size() != 3) return false;
  uint32_t rgb = 0;
  for (auto p : parts) {
    uint32_t c;
    if (!parseHex(p, c) || c > 255) return false;
    rgb = (rgb << 8) | c;
  }
  out = rgb;
  return true;
}

// Always the three-part hex form, so a file written back never uses palette indices.
std::u16string colourText(uint32_t c) {
  return format(u"%02X,%02X,%02X", unsigned((c >> 16) & 0xFF), unsigned((c >> 8) & 0xFF), unsigned(c & 0xFF));
}

// The palette that decimal colour values index: the fixed old palette, or
// the list an old file brings along.
struct ReadContext {
  // Zero until read fills it; fileText leaves it zero because no writer uses it.
  std::array<uint32_t, 63> palette{};
};

// The colour readers capture ctx by reference, so ctx must outlive every use of the returned list;
// read and fileText keep it on their stacks while using it. read fills the palette before any
// reader runs.
std::vector<KeyDef> buildKeyList(ReadContext& ctx) {
  std::vector<KeyDef> k;
  k.push_back({"FrameRate",
               [](Options& o, std::u16string_view v) {
                 int n;
                 if (!parseInt(v, n)) return false;
                 if (n >= 1 && n <= 60) o.frameRate = n;  // 0 (or another value) keeps the rate
                 return true;
               },
               [](const Options& o) { return format(u"%i", o.frameRate); }});
  // "E" turns usageTimeAtExit on and "q" off, in either case.
  k.push_back(switchKey("EndeF", &Options::usageTimeAtExit, u'E', u'q'));
  k.push_back({"Backup",
               [](Options& o, std::u16string_view v) {
                 int n;
                 // Out-of-range counts fail the read instead of being clamped.
                 if (!parseInt(v, n) || n < 0 || n > 1000) return false;
                 o.backupCount = n;
                 return true;
               },
               [](const Options& o) { return format(u"%i", o.backupCount); }});
  k.push_back(codePageKey("CP_AnsiUni", &Options::cpAnsiToUnicode));
  k.push_back(codePageKey("CP_UniAnsi", &Options::cpUnicodeToAnsi));
  // Read as the letters 1/0 and written with %u as 1/0, so the forms agree.
  k.push_back({"O", [](Options& o, std::u16string_view v) { return parseSwitch(v, u'1', u'0', o.writeAtExit); },
               [](const Options& o) { return format(u"%u", o.writeAtExit ? 1u : 0u); }});
  k.push_back({"AutoSpNtDiff",
               [](Options& o, std::u16string_view v) {
                 int n;
                 if (!parseInt(v, n) || n < 0) return false;
                 o.autoSaveSeconds = n;
                 return true;
               },
               [](const Options& o) { return format(u"%i", o.autoSaveSeconds); }});
  k.push_back({"AutoSpNtOpt",
               [](Options& o, std::u16string_view v) {
                 // Exactly two letters: the first E/i sets autoSaveOnlyModified, the second S/u
                 // sets autoSaveSimulatedTime; e.g. "eS" gives true and true.
                 v = trimmed(v);
                 return v.size() == 2 && parseSwitch(v.substr(0, 1), u'E', u'i', o.autoSaveOnlyModified) &&
                        parseSwitch(v.substr(1, 1), u'S', u'u', o.autoSaveSimulatedTime);
               },
               [](const Options& o) {
                 return std::u16string{o.autoSaveOnlyModified ? u'E' : u'i', o.autoSaveSimulatedTime ? u'S' : u'u'};
               }});
  k.push_back(rawKey("P"));
  k.push_back(rawKey("Q"));
  // Written as upper-case hex without a prefix, which parseHex reads back.
  k.push_back({"Stat_Opt", [](Options& o, std::u16string_view v) { return parseHex(v, o.statOptions); },
               [](const Options& o) { return format(u"%X", o.statOptions); }});
  k.push_back({"Stat_Sep",
               [](Options& o, std::u16string_view v) {
                 std::u16string s = unquote(v);
                 // An empty value or a control character becomes a blank; e.g. "\"\"" gives ' '.
                 char16_t c = s.empty() ? 0 : s[0];
                 o.statSeparator = c < 32 ? u' ' : c;
                 return true;
               },
               [](const Options& o) { return quoted(std::u16string(1, o.statSeparator)); }});
  // Only "Text" or "Graph", in any case; other words fail the read.
  k.push_back({"F",
               [](Options& o, std::u16string_view v) {
                 v = trimmed(v);
                 if (sameNoCase(v, u"Text"))
                   o.textPresentation = true;
                 else if (sameNoCase(v, u"Graph"))
                   o.textPresentation = false;
                 else
                   return false;
                 return true;
               },
               [](const Options& o) { return std::u16string(o.textPresentation ? u"Text" : u"Graph"); }});
  k.push_back({"N",
               [](Options& o, std::u16string_view v) {
                 auto parts = splitCommas(v);
                 int group;
                 // parts[0] always exists because splitCommas returns at least one part; a bare
                 // group number resets element, variant and letter to their defaults.
                 if (!parseInt(parts[0], group) || group < 0) return false;
                 if (parts.size() == 1) {
                   o.buildGroup = unsigned(group);
                   o.buildElement = 0;
                   o.buildVariant = 1;
                   o.buildLetter = u'k';
                   return true;
                 }
                 int element;
                 uint32_t variant;
                 char16_t letter;
                 // The long form needs four parts: group and element in decimal, variant in hex
                 // and the letter S or k, e.g. "3,2,1F,S".
                 if (parts.size() != 4 || !parseInt(parts[1], element) || element < 0 || !parseHex(parts[2], variant) ||
                     !parseLetter(parts[3], u"Sk", letter))
                   return false;
                 o.buildGroup = unsigned(group);
                 o.buildElement = unsigned(element);
                 o.buildVariant = variant;
                 o.buildLetter = letter;
                 return true;
               },
               [](const Options& o) {
                 // Always writes the four-part form, even after a one-part value was read.
                 return format(u"%u,%u,%X,%c", o.buildGroup, o.buildElement, o.buildVariant, o.buildLetter);
               }});
  k.push_back(pathKey("Pfad_nt3", &Options::pathLayouts));
  k.push_back(pathKey("Pfad_pcx", &Options::pathPictures));
  k.push_back(pathKey("Pfad_dat", &Options::pathData));
  k.push_back(pathKey("Pfad_log", &Options::pathLogs));
  k.push_back(pathKey("Pfad_vxa", &Options::pathVxa));
  k.push_back({"I",
               [](Options& o, std::u16string_view v) {
                 v = trimmed(v);
                 if (sameNoCase(v, u"Mark"))
                   o.infoMarks = true;
                 else if (sameNoCase(v, u"NMark"))
                   o.infoMarks = false;
                 else
                   return false;
                 return true;
               },
               [](const Options& o) { return std::u16string(o.infoMarks ? u"Mark" : u"NMark"); }});
  for (const char* name : {"Log_P", "Log_Opt", "Log_Sep", "Log_Comm", "Store_Hst", "Store_SigA", "MausRR", "MausRD"})
    k.push_back(rawKey(name));
  k.push_back({"MausCs", [](Options& o, std::u16string_view v) { return parseLetter(v, u"MP", o.cursorSet); },
               [](const Options& o) { return std::u16string(1, o.cursorSet); }});
  k.push_back({"MausRBr",
               [](Options& o, std::u16string_view v) {
                 int n;
                 // Values outside 10..100 fail the read rather than being clamped.
                 if (!parseInt(v, n) || n < 10 || n > 100) return false;
                 o.edgeScrollMs = n;
                 return true;
               },
               [](const Options& o) { return format(u"%u", unsigned(o.edgeScrollMs)); }});
  k.push_back(rawKey("DispNAllg"));
  k.push_back(rawKey("DispNn"));
  k.push_back(rawKey("DispNStau"));
  k.push_back(rawKey("StauZeit"));
  k.push_back({"V",
               [](Options& o, std::u16string_view v) {
                 v = trimmed(v);
                 // Three positional letters: L/D, then M/s, then E/v, each stored as spelled in
                 // the choices.
                 char16_t a, b, c;
                 if (v.size() != 3 || !parseLetter(v.substr(0, 1), u"LD", a) ||
                     !parseLetter(v.substr(1, 1), u"Ms", b) || !parseLetter(v.substr(2, 1), u"Ev", c))
                   return false;
                 o.display = {a, b, c};
                 return true;
               },
               [](const Options& o) { return o.display; }});
  for (int f = 0; f < kFontCount; ++f) {
    // Each font gives two keys, e.g. "FontGSym0N" for the face and "FontGSym0W" for exactly six
    // integers.
    std::string base = std::string("Font") + kFontKeys[f];
    k.push_back({base + "N",
                 [f](Options& o, std::u16string_view v) {
                   o.fonts[f].face = unquote(v);
                   return true;
                 },
                 [f](const Options& o) { return o.fonts[f].face; }});
    k.push_back({base + "W",
                 [f](Options& o, std::u16string_view v) { return parseInts(v, o.fonts[f].values.data(), 6); },
                 [f](const Options& o) {
                   const auto& w = o.fonts[f].values;
                   return format(u"%i,%i,%i,%i,%i,%i", w[0], w[1], w[2], w[3], w[4], w[5]);
                 }});
  }
  // Keys Farbe0 and up; an index value is looked up in ctx.palette, which read may have replaced
  // from an old file.
  for (int c = 0; c < kColourCount; ++c)
    k.push_back({"Farbe" + std::to_string(c),
                 [c, &ctx](Options& o, std::u16string_view v) { return parseColour(v, ctx.palette, o.colours[c]); },
                 [c](const Options& o) { return colourText(o.colours[c]); }});
  k.push_back(rawKey("E"));
  for (int s = 0; s < kSearchTexts; ++s)
    k.push_back({"SuchText" + std::to_string(s),
                 [s](Options& o, std::u16string_view v) {
                   o.searchTexts[s] = unquote(v);
                   return true;
                 },
                 [s](const Options& o) {
                   // Blanks at either end, or a leading quote, survive the
                   // reader only inside quotes; other texts are written as
                   // they are, so quotes inside them survive too.
                   const std::u16string& t = o.searchTexts[s];
                   bool needsQuotes = !t.empty() && (isBlank(t.front()) || isBlank(t.back()) || t.front() == u'"');
                   return needsQuotes ? quoted(t) : t;
                 }});
  for (const char* name : {"SuchSym", "FzgSuchOpt", "FzgSuchTxt0", "FzgSuchTxt1", "FzgSuchTxt2", "FzgListOpt"})
    k.push_back(rawKey(name));
  k.push_back({"ZeitTrenn",
               [](Options& o, std::u16string_view v) {
                 uint32_t c;
                 // At most FFFF; written as lower-case hex without a prefix, e.g. the default ':'
                 // is written "3a".
                 if (!parseHex(v, c) || c > 0xFFFF) return false;
                 o.timeSeparator = char16_t(c);
                 return true;
               },
               [](const Options& o) { return format(u"%x", unsigned(o.timeSeparator)); }});
  for (const char* name : {"Schotter", "Rangp", "Lwx", "Lfst", "Sige", "AnzHst", "Txte", "ZugTxte", "ZugTxteZei",
                           "ObjTxte", "ObjTxteZei", "FwH2O", "FwBus", "DateiDlg"})
    k.push_back(rawKey(name));
  k.push_back({"BremsF",
               [](Options& o, std::u16string_view v) {
                 int n;
                 if (!parseInt(v, n)) return false;
                 // -1 stands for 450, the value resetToDefaults sets, before the range 1..5000 is
                 // checked.
                 if (n == -1) n = 450;
                 if (n < 1 || n > 5000) return false;
                 o.brakeFactor = n;
                 return true;
               },
               [](const Options& o) { return format(u"%u", unsigned(o.brakeFactor)); }});
  k.push_back({"ViaTimer", [](Options& o, std::u16string_view v) { return parseLetter(v, u"TV", o.timingMode); },
               [](const Options& o) { return std::u16string(1, o.timingMode); }});
  for (const char* name : {"H", "HgrBmpOpt", "RadauOpt", "KrawallOpt"}) k.push_back(rawKey(name));
  k.push_back({"Anima",
               [](Options& o, std::u16string_view v) {
                 v = trimmed(v);
                 // Each of the five positions must be its letter of "RPFUS" in either case; the
                 // case typed is kept, e.g. "rPfuS" is stored as typed, and anyAnimation and
                 // signalAnimation then read it as on.
                 static constexpr char16_t kLetters[] = u"RPFUS";
                 if (v.size() != 5) return false;
                 for (size_t i = 0; i < 5; ++i)
                   if (toUpperChar(v[i]) != kLetters[i]) return false;
                 o.animation = std::u16string(v);
                 return true;
               },
               [](const Options& o) { return o.animation; }});
  k.push_back(switchKey("WarnUeb", &Options::warnOverwrite, u'J', u'N'));
  k.push_back(switchKey("WarnDatN", &Options::warnBlankInFileName, u'J', u'N'));
  for (const char* name : {"BauStrecke", "BauFlaeche", "StrUmb", "MarkZOpt", "Zoom2"}) k.push_back(rawKey(name));
  for (int b = 0; b < kBuildForms; ++b)
    k.push_back({std::string("Bauform") + kBuildFormKeys[b],
                 [b](Options& o, std::u16string_view v) { return parseInt(v, o.buildForms[b]); },
                 [b](const Options& o) { return format(u"%i", o.buildForms[b]); }});
  k.push_back(
      {"Fenster0",
       [](Options& o, std::u16string_view v) {
         auto parts = splitCommas(v);
         int xy[2];
         // parseSwitch sets statusWide before the coordinates are checked, so a line that fails
         // later has already changed it, though read then reports the key as invalid.
         if (parts.size() != 3 || !parseSwitch(parts[0], u'B', u'S', o.statusWide) || !parseInt(parts[1], xy[0]) ||
             !parseInt(parts[2], xy[1]))
           return false;
         o.statusLeft = xy[0];
         o.statusTop = xy[1];
         return true;
       },
       [](const Options& o) { return format(u"%c,%d,%d", o.statusWide ? u'B' : u'S', o.statusLeft, o.statusTop); }});
  // Keys Fenster1 and up; Fenster0 above is the status window.
  for (int w = 0; w < kEditWindowSlots; ++w)
    k.push_back({"Fenster" + std::to_string(w + 1),
                 [w](Options& o, std::u16string_view v) {
                   auto parts = splitCommas(v);
                   EditWindowPlacement p;
                   // Seven parts: four integers, a view letter N/A/K, a zoom integer and one
                   // character above the space. Everything is gathered in p and stored only when
                   // all parts pass, so a bad line leaves the slot as it was.
                   if (parts.size() != 7 || !parseInt(parts[0], p.left) || !parseInt(parts[1], p.top) ||
                       !parseInt(parts[2], p.right) || !parseInt(parts[3], p.bottom) ||
                       !parseLetter(parts[4], u"NAK", p.viewMode) || !parseInt(parts[5], p.zoom) ||
                       parts[6].size() != 1 || parts[6][0] <= 32)
                     return false;
                   p.scrollBars = parts[6][0];
                   o.editWindows[w] = p;
                   return true;
                 },
                 [w](const Options& o) {
                   const EditWindowPlacement& p = o.editWindows[w];
                   return format(u"%d,%d,%d,%d,%c,%d,%c", p.left, p.top, p.right, p.bottom, p.viewMode, p.zoom,
                                 p.scrollBars);
                 }});
  k.push_back({"FensterU",
               [](Options& o, std::u16string_view v) {
                 auto parts = splitCommas(v);
                 int n[4];
                 // E means open and A closed, then x, y, width and height.
                 if (parts.size() != 5 || !parseSwitch(parts[0], u'E', u'A', o.clockOpen)) return false;
                 for (int i = 0; i < 4; ++i)
                   if (!parseInt(parts[i + 1], n[i])) return false;
                 o.clockX = n[0];
                 o.clockY = n[1];
                 o.clockWidth = n[2];
                 o.clockHeight = n[3];
                 return true;
               },
               [](const Options& o) {
                 return format(u"%c,%d,%d,%d,%d", o.clockOpen ? u'E' : u'A', o.clockX, o.clockY, o.clockWidth,
                               o.clockHeight);
               }});
  k.push_back(quotedString("Sprache_P", &Options::primaryLanguageFile, true));
  k.push_back(quotedString("Sprache_F", &Options::secondaryLanguageFile, true));
  k.push_back(quotedString("Hilfe", &Options::helpFile, true));
  k.push_back({"DateiZahl",
               [](Options& o, std::u16string_view v) {
                 int n;
                 // The limit is the number of DName slots, kRecentFiles.
                 if (!parseInt(v, n) || n < 0 || n > kRecentFiles) return false;
                 o.recentCount = n;
                 return true;
               },
               [](const Options& o) { return format(u"%u", unsigned(o.recentCount)); }});
  k.push_back(switchKey("DateiTest", &Options::recentTest, u'J', u'n'));
  for (int d = 0; d < kRecentFiles; ++d)
    k.push_back({"DName" + std::to_string(d),
                 [d](Options& o, std::u16string_view v) {
                   o.recentFiles[d] = unquote(v);
                   return true;
                 },
                 [d](const Options& o) -> std::optional<std::u16string> {
                   // Empty names are left out of the file; read clears every slot first, so a
                   // missing DName key reads back as empty.
                   if (o.recentFiles[d].empty()) return std::nullopt;
                   return quoted(o.recentFiles[d]);
                 }});
  k.push_back(switchKey("DateiAddOnL", &Options::extractAlways, u'a', u'n'));
  k.push_back(rawKey("Gfx_Eig"));
  k.push_back(rawKey("LinTxt_Eig"));
  for (int h = 0; h < kHotKeySlots; ++h)
    k.push_back({utf16ToUtf8(format(u"HtK_%03d", h)),
                 [h](Options& o, std::u16string_view v) {
                   auto key = parseHotKeyValue(v);
                   if (!key) return false;
                   o.hotKeys.set(h, *key);
                   return true;
                 },
                 [h](const Options& o) -> std::optional<std::u16string> {
                   // Unassigned keys are not written, so the file lists only assigned ones.
                   if (!o.hotKeys.key(h).assigned()) return std::nullopt;
                   return formatHotKeyValue(o.hotKeys.key(h));
                 }});
  return k;
}

// The fixed palette of old files: the 16 basic colours, then a 6-step ramp of
// each primary and secondary colour and a grey ramp.
std::array<uint32_t, 63> makeOldPalette() {
  std::array<uint32_t, 63> p{};
  const uint32_t basic[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                              0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) p[i] = basic[i];
  const uint32_t hues[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  int n = 16;
  for (uint32_t h : hues)
    for (int step = 1; step <= 6; ++step) {
      uint32_t c = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t full = (h >> shift) & 0xFF;
        // A full channel runs from 0x30 + 0xCF*1/6 = 0x52 at step 1 to 0xFF at step 6; an empty
        // one from 0 to 0x18*5/2 = 0x3C, so pure red at step 6 gives 0xFF3C3C.
        uint32_t v = full ? 0x30 + (0xCF * step) / 6 : (0x18 * (step - 1)) / 2;
        c |= (v & 0xFF) << shift;
      }
      p[n++] = c;
    }
  // g runs 0..10 and fills indexes 52..62 from 0x101010 to 0xD8D8D8.
  for (int g = 0; n < 63; ++g) {
    uint32_t v = 0x10 + g * 0x14;
    p[n++] = (v << 16) | (v << 8) | v;
  }
  return p;
}

}  // namespace

// Built once; an index outside 0..62 gives 0 (black).
uint32_t oldPaletteColour(int index) {
  static const std::array<uint32_t, 63> palette = makeOldPalette();
  return index >= 0 && index < 63 ? palette[index] : 0;
}

uint32_t defaultColour(int index) {
  // Colours with a fixed role; the rest follow a calm ramp of hues.
  struct Fixed {
    int index;
    uint32_t rgb;
  };
  static constexpr Fixed kFixed[] = {
      // Dialogs: face, label text on the face, edit and list fields white,
      // value displays dark blue on cream; the status window light grey.
      {0, 0xEFEFEF},
      {8, 0x202020},
      {9, 0xEFEFEF},
      {10, 0x000000},
      {11, 0xFFFFFF},
      {16, 0x000000},
      {18, 0xFFFFFF},
      {32, 0xE4E1DA},
      {33, 0x202020},
      {34, 0x003070},
      {72, 0x003070},
      {48, 0x404040},
      {49, 0xC00000},
      {51, 0x9AB89A},
      {52, 0xC4D6C4},
      {53, 0x0050FF},
      {56, 0x806000},
      {57, 0xFF4000},
      {66, 0x505078},
      {67, 0x785050},
      {68, 0x507850},
      {69, 0x907020},
      {70, 0x907040},
      {71, 0x908040},
      {73, 0xF6F0D8},
      {90, 0x608060},
      {92, 0x505050},
      {95, 0x6A8A5A},
      {96, 0x7A9A6A},
      {101, 0x606060},
      {102, 0x2040A0},
      {103, 0xE0A000},
      {104, 0xE00000},
      {106, 0xFF0000},
      {107, 0xFF0000},
      {131, 0xDCE8D0},
      {132, 0xE8F0E0},
      {177, 0xB8B0A0},
      {178, 0xC8C0B0},
      // Drawing: water (85), the red of bus lanes (86-89).
      {85, 0x3D78B4},
      {86, 0xA4473A},
      {87, 0xA4473A},
      {88, 0x8E3C32},
      {89, 0xC8C2B8},
  };
  // The fixed table is searched before the range check, so a listed index always gets its fixed
  // colour.
  for (const Fixed& f : kFixed)
    if (f.index == index) return f.rgb;
  if (index < 0 || index >= kColourCount) return 0;
  // Ballast stones (110-124): greys with a little brown, light to dark.
  if (index >= 110 && index <= 124) {
    // k runs 0..14, darkening all channels by 4 per step and blue by a further 0, 3 or 6; index
    // 110 gives 0xA8A298 and 124 gives 0x706A5A.
    const unsigned k = unsigned(index - 110);
    const unsigned r = 0xA8 - 4 * k, g = 0xA2 - 4 * k, b = 0x98 - 4 * k - (k % 3) * 3;
    return (r << 16) | (g << 8) | b;
  }
  // Evenly spread hues at moderate saturation.
  unsigned h = unsigned(index * 37) % 360;
  auto channel = [h](unsigned offset) {
    unsigned x = (h + offset) % 360;
    unsigned d = x < 180 ? x : 360 - x;  // 0..180
    // Each channel falls linearly from 0xE0 at its own hue to 0x40 opposite it.
    return unsigned(0x40 + (0xA0 * (180 - d)) / 180);
  };
  return (channel(0) << 16) | (channel(120) << 8) | channel(240);
}

// Without a text source the hot keys get the defaults resetToDefaults(nullptr) gives them.
Options::Options() { resetToDefaults(nullptr); }

// The hot-key defaults are built in a local table and copied in at the end. raw_ is cleared and
// reseeded from rawKeys, so raw keys from a previous read do not survive a reset.
void Options::resetToDefaults(const TextSource* texts) {
  HotKeyTable keys;
  keys.resetToDefaults(texts);
  Options& o = *this;
  o.frameRate = 25;
  o.usageTimeAtExit = false;
  o.backupCount = 10;
  o.cpAnsiToUnicode = o.cpUnicodeToAnsi = -1;
  o.writeAtExit = true;
  o.autoSaveSeconds = 0;
  o.autoSaveOnlyModified = true;
  o.autoSaveSimulatedTime = false;
  o.statOptions = 0x9FFF;
  o.statSeparator = u';';
  o.textPresentation = false;
  o.buildGroup = 0;
  o.buildElement = 0;
  o.buildVariant = 1;
  o.buildLetter = u'k';
  o.pathLayouts.clear();
  o.pathPictures.clear();
  o.pathData.clear();
  o.pathLogs.clear();
  o.pathVxa.clear();
  o.infoMarks = true;
  o.cursorSet = u'M';
  o.edgeScrollMs = 55;
  o.display = u"LME";
  for (int f = 0; f < kFontCount; ++f) {
    // Keys starting with "Fix" get the fixed-pitch face; font 1 ("GSymZ") gets height -8, the
    // others -11.
    bool fixedPitch = std::string_view(kFontKeys[f]).substr(0, 3) == "Fix";
    o.fonts[f].face = fixedPitch ? u"DejaVu Sans Mono" : u"DejaVu Sans";
    o.fonts[f].values = {f == 1 ? -8 : -11, 0, 400, 0, 0, 0};
  }
  for (int c = 0; c < kColourCount; ++c) o.colours[c] = defaultColour(c);
  for (auto& s : o.searchTexts) s.clear();
  o.timeSeparator = u':';
  o.brakeFactor = 450;
  o.timingMode = u'T';
  o.animation = u"RPFUS";
  o.warnOverwrite = true;
  o.warnBlankInFileName = true;
  o.buildForms.fill(0);
  o.statusWide = false;
  o.statusLeft = o.statusTop = -1;
  o.editWindows.fill(EditWindowPlacement{});
  o.clockOpen = false;
  o.clockX = o.clockY = -1;
  o.clockWidth = 140;
  o.clockHeight = 60;
  o.primaryLanguageFile = u"velk.lng";
  o.secondaryLanguageFile = u"velk.lnv";
  o.helpFile = u"velk.chm";
  o.recentCount = 20;
  o.recentTest = true;
  for (auto& d : o.recentFiles) d.clear();
  o.extractAlways = false;
  o.hotKeys = keys;
  raw_.clear();
  for (const RawKey& k : rawKeys()) raw_[k.name] = k.value;
}

// True when any letter of animation is an upper-case A..Z.
bool Options::anyAnimation() const {
  for (char16_t c : animation)
    if (c >= u'A' && c <= u'Z') return true;
  return false;
}

// Only the fifth letter counts, and only as an upper-case 'S'.
bool Options::signalAnimation() const { return animation.size() == 5 && animation[4] == u'S'; }

// An unknown key gives an empty string, not an error.
std::u16string Options::raw(const std::string& key) const {
  auto it = raw_.find(key);
  return it == raw_.end() ? std::u16string() : it->second;
}

// Unknown names are refused; the value is trimmed before it is checked and stored, and keys
// without a check accept any text.
bool Options::setRaw(const std::string& key, const std::u16string& value) {
  const RawKey* k = findRawKey(key);
  if (!k) return false;
  std::u16string v(trimmed(value));
  if (k->valid && !k->valid(v)) return false;
  raw_[key] = v;
  return true;
}

// The first line is a ';' comment made of two texts from the source; the header is always
// [VELK_386], whichever section was read. Lines end in CR LF, and keys whose writer gives nullopt
// are left out.
std::u16string Options::fileText(const TextSource& texts) const {
  ReadContext ctx;
  std::u16string out = u";" + texts.text(800) + u" " + texts.text(11041) + u"\r\n";
  out += u"[VELK_386]\r\n";
  for (const KeyDef& k : buildKeyList(ctx)) {
    std::optional<std::u16string> v = k.write(*this);
    if (!v) continue;
    out += utf8ToUtf16(k.name) + u"=" + *v + u"\r\n";
  }
  return out;
}

// Returns kOptionsNotFound, kOptionsInvalid or kOptionsOk. sectionNumber is set to 0 when no
// section is found. On an invalid value reading stops there, badKey gets its name, and the fields
// read before it stay changed.
int Options::read(const IniFile& file, int* sectionNumber, std::string* badKey) {
  const IniFile::Section* section = nullptr;
  int number = 0;
  for (const OptionSection& s : kOptionSections) {
    section = file.section(s.name);
    if (section) {
      number = s.number;
      break;
    }
  }
  if (sectionNumber) *sectionNumber = number;
  if (!section) return kOptionsNotFound;
  auto value = [section](std::u16string_view key) { return IniFile::value(*section, key); };

  ReadContext ctx;
  ctx.palette = makeOldPalette();
  // Only sections older than 375 may replace palette entries; entries past 63, and ones that are
  // not hex up to FFFFFF, leave the fixed palette's entry in place.
  if (number < 375) {
    // Old files bring their own palette: "Palette=RRGGBB,RRGGBB,...".
    if (auto pal = value(u"Palette")) {
      auto parts = splitCommas(*pal);
      for (size_t i = 0; i < parts.size() && i < 63; ++i) {
        uint32_t c;
        if (parseHex(parts[i], c) && c <= 0xFFFFFF) ctx.palette[i] = c;
      }
    }
  }

  // Recent files are written only when set, and hot keys only when
  // assigned: a missing key there means empty. Files from before the
  // redefinable hot keys have none at all and keep the defaults.
  for (auto& d : recentFiles) d.clear();
  bool hasHotKeys = false;
  // A key counts as a hot key when it has seven characters and starts with "HtK_" in any case.
  for (const IniFile::Entry& e : section->entries)
    if (e.key.size() == 7 && compareText(std::u16string_view(e.key).substr(0, 4), u"HtK_", kIgnoreCase) == 0)
      hasHotKeys = true;
  const std::vector<KeyDef> keys = buildKeyList(ctx);
  if (hasHotKeys) {
    // The hot keys are taken first, each on its own: an invalid value
    // elsewhere in the file stops the reading below, and must not cost the
    // user the keys they assigned (the file is rewritten from what was read).
    hotKeys.clearAll();
    // rfind at position 0 is a prefix test: only keys named "HtK_..." are read in this pass, and
    // their results are not checked.
    for (const KeyDef& k : keys) {
      if (k.name.rfind("HtK_", 0) != 0) continue;
      if (std::optional<std::u16string> v = value(utf8ToUtf16(k.name))) k.read(*this, *v);
    }
  }

  // The hot keys come round again in this pass and are read a second time from the same values,
  // this time with failures stopping the read.
  for (const KeyDef& k : keys) {
    std::optional<std::u16string> v = value(utf8ToUtf16(k.name));
    if (!v) {
      // Keys of older versions standing in for missing ones.
      if (k.name == "Backup") {
        if (auto u = value(u"U")) {
          int n;
          if (!parseInt(*u, n)) {
            if (badKey) *badKey = "U";
            return kOptionsInvalid;
          }
          v = format(u"%i", n == 1 ? 10 : n);
        }
      } else if (k.name == "CP_AnsiUni" || k.name == "CP_UniAnsi") {
        // The single old "Unicode" value feeds both code-page keys.
        v = value(u"Unicode");
      } else if (k.name == "Stat_Opt") {
        if (auto old = value(u"Stat")) {
          uint32_t bits;
          if (!parseHex(*old, bits)) {
            if (badKey) *badKey = "Stat";
            return kOptionsInvalid;
          }
          // Old bit 0x80 also sets 0x200, e.g. "80" becomes "280".
          if (bits & 0x80) bits |= 0x200;
          v = format(u"%X", bits);
        }
      }
      if (!v) continue;
    }
    if (!k.read(*this, *v)) {
      if (badKey) *badKey = k.name;
      return kOptionsInvalid;
    }
  }

  // Conversions of older sections.
  if (number < 384) statOptions |= 0x40 | 0x100 | 0x200 | 0x800 | 0x1000;  // tables added since
  // These old keys are read only through the palette; a value that does not parse is ignored
  // without failing the read.
  if (number <= 381) {
    // The old background keys: the track-view background, and the overview's
    // empty cell (named two ways over the years).
    uint32_t c;
    if (auto v = value(u"FarbeHgr"); v && parseColour(*v, ctx.palette, c)) colours[131] = c;
    auto empty = value(u"FarbeUeb");
    if (!empty) empty = value(u"FarbeLeer");
    if (empty && parseColour(*empty, ctx.palette, c)) colours[132] = c;
  }
  if (number < 375) statOptions |= 0x10 | 0x20;
  return kOptionsOk;
}

// UTF-16LE with the byte-order mark FF FE: each unit is written low byte first, e.g. u'A' gives 41
// 00, so the result is 2 + 2n bytes.
std::string encodeOptionsFile(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  out.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

}  // namespace velk
