// The user's settings that do not belong to a layout: every key of the
// options file with its default, validation and written form.
//
// Keys whose meaning this module knows are typed fields. The keys of single
// modules are kept as their written values (validated where their letters
// and ranges are fixed) and written back unchanged; their owners read and
// set them through raw()/setRaw().
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_source.h"
#include "frame/options/hotkeys.h"
#include "frame/options/ini_file.h"

namespace velk {

constexpr int kColourCount = 185;
constexpr int kFontCount = 8;
constexpr int kSearchTexts = 20;
constexpr int kRecentFiles = 32;
constexpr int kBuildForms = 14;
constexpr int kEditWindowSlots = 6;

// Results of reading the options file.
enum : int { kOptionsOk = 0, kOptionsNotFound = 1, kOptionsReadError = 2, kOptionsInvalid = 3 };

struct FontSetting {
  std::u16string face;
  std::array<int, 6> values{};  // height, width, weight and three further creation values
  bool operator==(const FontSetting&) const = default;
};

struct EditWindowPlacement {                     // Fenster1 ... Fenster6
  int left = 0, top = 0, right = 0, bottom = 0;  // all 0: not placed yet
  char16_t viewMode = u'N';                      // N, A or K
  int zoom = 1;
  char16_t scrollBars = u'S';
  bool operator==(const EditWindowPlacement&) const = default;
};

struct Options {
  Options();  // every key at its default (hot keys without the text letters)

  // Puts every value back to its default; the hot keys take the letters of
  // texts 920 and 921 when texts are given.
  void resetToDefaults(const TextSource* texts = nullptr);

  int frameRate = 25;                                                     // FrameRate 1..60
  bool usageTimeAtExit = false;                                           // EndeF "E" / "q"
  int backupCount = 10;                                                   // Backup 0..1000
  int cpAnsiToUnicode = -1;                                               // CP_AnsiUni
  int cpUnicodeToAnsi = -1;                                               // CP_UniAnsi
  bool writeAtExit = true;                                                // O
  int autoSaveSeconds = 0;                                                // AutoSpNtDiff, 0 = off
  bool autoSaveOnlyModified = true;                                       // AutoSpNtOpt first letter "E" / "i"
  bool autoSaveSimulatedTime = false;                                     // second letter "S" / "u"
  uint32_t statOptions = 0x9FFF;                                          // Stat_Opt
  char16_t statSeparator = u';';                                          // Stat_Sep (32 or more)
  bool textPresentation = false;                                          // F "Text" / "Graph"
  unsigned buildGroup = 0, buildElement = 0, buildVariant = 1;            // N
  char16_t buildLetter = u'k';                                            // N: "S" or "k"
  std::u16string pathLayouts, pathPictures, pathData, pathLogs, pathVxa;  // Pfad_* (empty: current directory)
  bool infoMarks = true;                                                  // I "Mark" / "NMark"
  char16_t cursorSet = u'M';                                              // MausCs "M" / "P"
  int edgeScrollMs = 55;                                                  // MausRBr 10..100
  std::u16string display = u"LME";                                        // V: "L"/"D", "M"/"s", "E"/"v"
  std::array<FontSetting, kFontCount> fonts;
  std::array<uint32_t, kColourCount> colours{};          // 0xRRGGBB
  std::array<std::u16string, kSearchTexts> searchTexts;  // SuchText0.. (most recent first)
  char16_t timeSeparator = u':';                         // ZeitTrenn (0 = none)
  int brakeFactor = 450;                                 // BremsF 1..5000
  char16_t timingMode = u'T';                            // ViaTimer "T" / "V"
  std::u16string animation = u"RPFUS";                   // Anima: upper case = on
  bool warnOverwrite = true;                             // WarnUeb "J" / "N"
  bool warnBlankInFileName = true;                       // WarnDatN "J" / "N"
  std::array<int, kBuildForms> buildForms{};             // BauformHst ... BauformSK
  bool statusWide = false;                               // Fenster0 "B" / "S"
  int statusLeft = -1, statusTop = -1;
  std::array<EditWindowPlacement, kEditWindowSlots> editWindows;
  bool clockOpen = false;  // FensterU "E" / "A"
  int clockX = -1, clockY = -1, clockWidth = 140, clockHeight = 60;
  std::u16string primaryLanguageFile = u"velk.lng";      // Sprache_P
  std::u16string secondaryLanguageFile = u"velk.lnv";    // Sprache_F
  std::u16string helpFile = u"velk.chm";                 // Hilfe
  int recentCount = 20;                                  // DateiZahl 0..32
  bool recentTest = true;                                // DateiTest "J" / "n"
  std::array<std::u16string, kRecentFiles> recentFiles;  // DName0..
  bool extractAlways = false;                            // DateiAddOnL "a" / "n"
  HotKeyTable hotKeys;

  // True when an animation letter is upper case (the animation threads run).
  bool anyAnimation() const;
  bool signalAnimation() const;  // letter "S" upper case

  // The values of single-module keys, as written after "=".
  std::u16string raw(const std::string& key) const;
  // Stores a single-module value; false when the key is not one of them or
  // the value breaks the key's letters or ranges.
  bool setRaw(const std::string& key, const std::u16string& value);
  const std::map<std::string, std::u16string>& rawValues() const { return raw_; }

  // The whole options file as text (lines ending CR LF): the comment line
  // ";" + text 800 + " " + text 11041, "[VELK_386]" and every key.
  std::u16string fileText(const TextSource& texts) const;

  // Reads the newest section present (see kOptionSections). Keys missing
  // from the file keep their current values. Returns kOptionsOk,
  // kOptionsNotFound (no section) or kOptionsInvalid; badKey names the key
  // that stopped reading. sectionNumber receives the section's number.
  int read(const IniFile& file, int* sectionNumber = nullptr, std::string* badKey = nullptr);

  bool operator==(const Options&) const = default;

 private:
  std::map<std::string, std::u16string> raw_;
};

// The colour that an old 63-colour palette number (0..62) stands for.
uint32_t oldPaletteColour(int index);
// The default of colour n (0..184).
uint32_t defaultColour(int index);

// Sections in the order they are looked for, with their numbers.
struct OptionSection {
  const char16_t* name;
  int number;
};
extern const OptionSection kOptionSections[10];

// The file text as written: UTF-16 LE with a byte-order mark.
std::string encodeOptionsFile(const std::u16string& text);

}  // namespace velk
