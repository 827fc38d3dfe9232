/*
 * Tests Options, the in-memory form of the options file, and its hot key table. fileText writes
 * every key in a fixed order and format, read parses an IniFile back, and a round trip must give
 * equal options and the same text. Reading takes the newest VELK_ section that has keys and
 * converts older sections' keys. It stops at the first invalid value and reports that key, keeping
 * what was read before it and the file's hot keys. Further tests cover the byte encodings
 * parseBytes accepts, default hot keys drawn from texts 920 and 921, raw keys checked by their
 * owners, and default colours.
 */
#include "frame/options/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/codepage.h"
#include "base/utf.h"
#include "test_texts.h"

namespace velk {
namespace {

// Texts 920 and 921 supply the letters of default hot keys. Texts 800 and 11041 form the file's
// first comment line, ";velk 3.86 options".
test::MapTexts texts() {
  return test::MapTexts{{800, u"velk 3.86"}, {11041, u"options"}, {920, u"MNOP"}, {921, u"ABCDEFGHIJLMNOPXY"}};
}

// Reads a file text into fresh options; returns the result.
int readText(Options& o, std::u16string_view text, std::string* badKey = nullptr, int* section = nullptr) {
  // section and badKey are optional out-parameters, null when the caller does not want them.
  return o.read(IniFile::parse(text), section, badKey);
}

// A value other than the default is set in every kind of key. The text is encoded to bytes and
// read back into default options, which must compare equal, report section 386 and write the same
// text again.
TEST(OptionsFileText, WrittenFileReadsBackIdentically) {
  auto t = texts();
  Options o;
  o.resetToDefaults(&t);
  // A value other than the default in every kind of key.
  o.frameRate = 40;
  o.usageTimeAtExit = true;
  o.backupCount = 0;
  o.cpAnsiToUnicode = 1250;
  o.cpUnicodeToAnsi = 1251;
  o.writeAtExit = false;
  o.autoSaveSeconds = 600;
  o.autoSaveOnlyModified = false;
  o.autoSaveSimulatedTime = true;
  o.statOptions = 0x12345;
  o.statSeparator = u'|';
  o.textPresentation = true;
  o.buildGroup = 7;
  o.buildElement = 3;
  o.buildVariant = 0xAB;
  o.buildLetter = u'S';
  o.pathLayouts = u"/home/u/Meine Anlagen/";
  o.pathLogs = u"/tmp/logs/";
  o.infoMarks = false;
  o.cursorSet = u'P';
  o.edgeScrollMs = 90;
  o.display = u"DsV";
  o.display = u"Dsv";
  o.fonts[3] = {u"Liberation Serif", {-13, 2, 700, 1, 238, 34}};
  o.colours[0] = 0x010203;
  o.colours[184] = 0xFEDCBA;
  o.searchTexts[0] = u"  Bahnhof Süd ";
  o.searchTexts[18] = u"say \"hi\"";
  o.searchTexts[19] = u"x";
  o.timeSeparator = 0;
  o.brakeFactor = 5000;
  o.timingMode = u'V';
  o.animation = u"rPfuS";
  o.warnOverwrite = false;
  o.warnBlankInFileName = false;
  o.buildForms[13] = -2;
  o.statusWide = true;
  o.statusLeft = -5;
  o.statusTop = 30;
  o.editWindows[5] = {10, 20, 810, 620, u'K', 4, u'H'};
  o.clockOpen = true;
  o.clockX = 700;
  o.primaryLanguageFile = u"other.lng";
  o.helpFile = u"my help.chm";
  o.recentCount = 32;
  o.recentTest = false;
  o.recentFiles[0] = u"/a/one.nt3";
  o.recentFiles[31] = u"/b/thirty two.nt3";
  o.extractAlways = true;
  o.hotKeys.assign(27, kHotCtrl | kHotShift | kHotVirtual | kHotLeftWin | kHotRightWin | kHotAlt, 0x7B);
  // Assigning 0, 0 clears slot 0, so the round trip also covers a default key that was taken away.
  o.hotKeys.assign(0, 0, 0);
  // setRaw fills keys that have no typed field and returns false for a value their check refuses.
  ASSERT_TRUE(o.setRaw("BauFlaeche", u"0,1,2,3,64,10,5000,15,30,0,0,32768,32768"));
  ASSERT_TRUE(o.setRaw("Log_Sep", u"\";\""));
  ASSERT_TRUE(o.setRaw("RadauOpt", u"-TV-BS"));

  std::u16string text = o.fileText(t);
  Options back;
  back.resetToDefaults(&t);
  int section = 0;
  // encodeOptionsFile produces the FF FE mark and UTF-16 LE bytes, so this read goes through
  // parseBytes just as a file would.
  ASSERT_EQ(back.read(IniFile::parseBytes(encodeOptionsFile(text)), &section), kOptionsOk);
  EXPECT_EQ(section, 386);
  EXPECT_TRUE(back == o);
  EXPECT_EQ(back.fileText(t), text);

  // The head of the file and the order of the first keys.
  EXPECT_EQ(text.rfind(u";velk 3.86 options\r\n[VELK_386]\r\nFrameRate=40\r\nEndeF=E\r\nBackup=0\r\n", 0), 0u);
  // Colours are written as three hex bytes. A hot key is a quoted mask followed by four hex
  // digits; the mask has one letter per modifier in the order C, A, S, V, L, R, or a dash where
  // that bit is clear.
  EXPECT_NE(text.find(u"\r\nFarbe184=FE,DC,BA\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\r\nHtK_027=\"CASVLR\", 007b\r\n"), std::u16string::npos);
  // "[A]" gives FF FE, then '[' followed by a zero byte, which confirms little-endian order.
  EXPECT_EQ(encodeOptionsFile(u"[A]").substr(0, 4), std::string("\xFF\xFE[\0", 4));
}

// Each expected line of the default options is wrapped in CR LF on both sides, so the whole value
// must match, not just a prefix.
TEST(OptionsFileText, KeysAreWrittenInTheirFormats) {
  auto t = texts();
  Options o;
  o.resetToDefaults(&t);
  std::u16string text = o.fileText(t);
  for (const char16_t* line : {u"\r\nBackup=10\r\n",
                               u"\r\nCP_AnsiUni=-1\r\n",
                               u"\r\nO=1\r\n",
                               u"\r\nStat_Opt=9FFF\r\n",
                               u"\r\nStat_Sep=\";\"\r\n",
                               u"\r\nF=Graph\r\n",
                               u"\r\nN=0,0,1,k\r\n",
                               u"\r\nI=Mark\r\n",
                               u"\r\nPfad_nt3=\"\"\r\n",
                               u"\r\nZeitTrenn=3a\r\n",
                               u"\r\nBremsF=450\r\n",
                               u"\r\nViaTimer=T\r\n",
                               u"\r\nFenster0=S,-1,-1\r\n",
                               u"\r\nFensterU=A,-1,-1,140,60\r\n",
                               u"\r\nSprache_P=\"velk.lng\"\r\n",
                               u"\r\nDateiZahl=20\r\n",
                               u"\r\nHtK_000=\"---V--\", 0072\r\n",
                               u"\r\nHtK_002=\"-A----\", 0058\r\n",
                               u"\r\nHtK_034=\"-A----\", 004d\r\n",
                               u"\r\nHtK_052=\"C-----\", 0050\r\n"})
    EXPECT_NE(text.find(line), std::u16string::npos) << u8(line);
  // Unassigned hot keys and empty recent files are left out.
  EXPECT_EQ(text.find(u"HtK_027"), std::u16string::npos);
  EXPECT_EQ(text.find(u"DName"), std::u16string::npos);
}

TEST(OptionsRead, InvalidValuesStopReading) {
  struct Case {
    const char16_t* line;
    const char* badKey;
  } cases[] = {
      {u"Backup=1001", "Backup"},
      {u"Backup=-1", "Backup"},
      {u"ViaTimer=X", "ViaTimer"},
      {u"O=2", "O"},
      {u"BremsF=0", "BremsF"},
      {u"BremsF=5001", "BremsF"},
      {u"EndeF=Z", "EndeF"},
      {u"DateiZahl=33", "DateiZahl"},
      {u"Farbe7=1,2", "Farbe7"},
      {u"Farbe7=63", "Farbe7"},
      {u"Farbe7=100,0,0", "Farbe7"},
      {u"Anima=RPFUX", "Anima"},
      {u"V=LMX", "V"},
      {u"HtK_004=\"CX----\", 0041", "HtK_004"},
      {u"Sige=Q", "Sige"},
      {u"BauStrecke=10,1,0", "BauStrecke"},
      {u"BauFlaeche=1,1,1,1,1,1,1,15,15,5,0,5,10", "BauFlaeche"},
  };
  // Limits are tested just past their ends: Backup at 1001 and -1, DateiZahl at 33, BremsF at 0
  // and 5001. Reading follows the key list, not the file's lines. So FrameRate=30, written after
  // the bad line, is still read, while LinTxt_Eig=1, written before it, is not. A bad hot key
  // stops reading only after LinTxt_Eig, so that check is skipped for it.
  for (const Case& c : cases) {
    Options o;
    std::string bad;
    // FrameRate comes first in the key list, LinTxt_Eig after all but the hot keys.
    std::u16string text = u"[VELK_386]\r\nLinTxt_Eig=1\r\n" + std::u16string(c.line) + u"\r\nFrameRate=30\r\n";
    EXPECT_EQ(readText(o, text, &bad), kOptionsInvalid) << u8(c.line);
    EXPECT_EQ(bad, c.badKey);
    EXPECT_EQ(o.frameRate, 30);  // read before the fault
    if (bad.substr(0, 4) != "HtK_") {
      EXPECT_EQ(o.raw("LinTxt_Eig"), u"0") << u8(c.line);  // not read after it
    }
  }
}

// Each key here has a rule of its own rather than a plain range. A tab separator becomes a blank,
// and BremsF=-1 gives 450. A lone number for N sets the group with variant 1 and letter k. A lone
// number for a colour picks an old palette entry, lower-case Anima letters turn every animation
// off, and a path gains a trailing slash.
TEST(OptionsRead, ValuesWithSpecialRules) {
  Options o;
  ASSERT_EQ(readText(o,
                     u"[VELK_386]\nFrameRate=0\nBackup=0\nStat_Sep=\"\t\"\nBremsF=-1\nCP_AnsiUni=4711\n"
                     u"CP_UniAnsi=1250\nN=5\nFarbe3=9\nAnima=rpfus\nPfad_dat=\"/data\"\n"),
            kOptionsOk);
  EXPECT_EQ(o.frameRate, 25);  // 0 keeps the rate
  EXPECT_EQ(o.backupCount, 0);
  EXPECT_EQ(o.statSeparator, u' ');
  EXPECT_EQ(o.brakeFactor, 450);
  EXPECT_EQ(o.cpAnsiToUnicode, -1);  // unknown code page
  EXPECT_EQ(o.cpUnicodeToAnsi, 1250);
  EXPECT_EQ(o.buildGroup, 5u);
  EXPECT_EQ(o.buildVariant, 1u);
  EXPECT_EQ(o.buildLetter, u'k');
  EXPECT_EQ(o.colours[3], oldPaletteColour(9));
  EXPECT_FALSE(o.anyAnimation());
  EXPECT_EQ(o.pathData, u"/data/");
}

// Once a file holds any HtK_ key, the slots it does not list are unassigned rather than default.
// lookup returns the command number for a modifier mask and key, and 0 when none matches.
TEST(OptionsRead, HotKeySlots) {
  auto t = texts();
  // A file with hot keys: a slot without a key is unassigned.
  Options o;
  o.resetToDefaults(&t);
  ASSERT_EQ(readText(o, u"[VELK_386]\nHtK_000=\"C--V--\", 0071\nHtK_005=\"C-----\", 0058\n"), kOptionsOk);
  EXPECT_EQ(o.hotKeys.key(0), (HotKey{kHotCtrl | kHotVirtual, 0x71}));
  EXPECT_EQ(o.hotKeys.lookup(kHotCtrl, u'X'), 322);
  EXPECT_FALSE(o.hotKeys.key(1).assigned());
  EXPECT_FALSE(o.hotKeys.key(53).assigned());
  // An older file without any hot key keeps the defaults.
  Options old;
  old.resetToDefaults(&t);
  ASSERT_EQ(readText(old, u"[VELK_385]\nFrameRate=20\n"), kOptionsOk);
  EXPECT_EQ(old.hotKeys.lookup(kHotVirtual, 0x71), 258);
  EXPECT_EQ(old.hotKeys.lookup(kHotCtrl, u'K'), 560);
}

TEST(OptionsRead, AnInvalidValueKeepsTheHotKeysOfTheFile) {
  // The file is rewritten after an invalid value: the user's keys must be
  // in it, not an empty set.
  auto t = texts();
  Options o;
  o.resetToDefaults(&t);
  // Backup=1001 ends the typed keys, yet the HtK_ lines are still taken, so writing the file again
  // keeps them.
  EXPECT_EQ(readText(o, u"[VELK_386]\nBackup=1001\nHtK_000=\"C--V--\", 0071\nHtK_005=\"C-----\", 0058\n"),
            kOptionsInvalid);
  EXPECT_EQ(o.hotKeys.key(0), (HotKey{kHotCtrl | kHotVirtual, 0x71}));
  EXPECT_EQ(o.hotKeys.lookup(kHotCtrl, u'X'), 322);
  std::u16string text = o.fileText(t);
  EXPECT_NE(text.find(u"HtK_000=\"C--V--\", 0071"), std::u16string::npos);
}

// Of sections 381, 383, 370 and an empty 386, reading takes 383. Its keys are converted:
// Stat_Opt=3 gains further bits, and Unicode=1252 sets both code pages. Writing always produces a
// 386 section.
TEST(OptionsRead, NewestSectionAndOldConversions) {
  Options o;
  int section = 0;
  ASSERT_EQ(readText(o,
                     u"[VELK_381]\nFrameRate=10\n[VELK_383]\nFrameRate=12\nStat_Opt=3\nFarbeHgr=10,20,30\n"
                     u"U=1\nUnicode=1252\n[VELK_370]\nFrameRate=11\n[VELK_386]\n",  // an empty section is absent
                     nullptr, &section),
            kOptionsOk);
  EXPECT_EQ(section, 383);
  EXPECT_EQ(o.frameRate, 12);
  EXPECT_EQ(o.statOptions, 0x3u | 0x40 | 0x100 | 0x200 | 0x800 | 0x1000);
  EXPECT_EQ(o.colours[131], defaultColour(131));  // old colour keys only up to 381
  EXPECT_EQ(o.backupCount, 10);                   // old count 1 means 10
  EXPECT_EQ(o.cpAnsiToUnicode, 1252);
  EXPECT_EQ(o.cpUnicodeToAnsi, 1252);
  auto t = texts();
  std::u16string text = o.fileText(t);
  EXPECT_NE(text.find(u"\r\n[VELK_386]\r\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"VELK_383"), std::u16string::npos);

  // Sections before 375: decimal colours index the palette the file brings.
  Options older;
  // Palette lists hex colours in order: Farbe5=1 takes the second entry and FarbeLeer=0 the first.
  // FarbeHgr is read as three hex bytes, and Stat=80 sets the bits checked below.
  ASSERT_EQ(readText(older, u"[VELK_370]\nPalette=102030,405060\nFarbe5=1\nStat=80\nFarbeHgr=0A,14,1E\nFarbeLeer=0\n"),
            kOptionsOk);
  EXPECT_EQ(older.colours[5], 0x405060u);
  EXPECT_EQ(older.colours[131], 0x0A141Eu);
  EXPECT_EQ(older.colours[132], 0x102030u);
  EXPECT_EQ(older.statOptions & (0x80 | 0x200 | 0x10 | 0x20), 0x80u | 0x200 | 0x10 | 0x20);

  Options none;
  // A file without a VELK_ section is reported as not found.
  EXPECT_EQ(readText(none, u"[OTHER]\nFrameRate=5\n"), kOptionsNotFound);
}

// The same text is given in five byte forms. parseBytes must recognise UTF-16 by its mark in
// either byte order and UTF-8 with or without a mark. It reads plain 8-bit bytes by the system
// code page, so that case runs only where the code page is CP1252.
TEST(OptionsRead, FileEncodings) {
  const std::u16string text = u"[VELK_386]\r\nSuchText0=\"Größe Łódź\"\r\nFrameRate=50\r\n";
  std::string le = encodeOptionsFile(text);
  std::string be = "\xFE\xFF";
  for (char16_t c : text) {
    // Big-endian bytes are built by hand, high byte first, after the FE FF mark.
    be += char(c >> 8);
    be += char(c & 0xFF);
  }
  std::string utf8 = u8(text);
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* want;
  } cases[] = {
      {"UTF-16 LE", le, u"Größe Łódź"},
      {"UTF-16 BE", be, u"Größe Łódź"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8, u"Größe Łódź"},
      {"UTF-8", utf8, u"Größe Łódź"},
      {"8-bit",
       "[VELK_386]\nSuchText0=\"Gr\xF6\xDF"
       "e\"\nFrameRate=50\n",
       u"Größe"},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "8-bit" && systemCodePageName() != "CP1252") continue;
    Options o;
    ASSERT_EQ(o.read(IniFile::parseBytes(c.bytes)), kOptionsOk) << c.name;
    EXPECT_EQ(o.frameRate, 50) << c.name;
    // Compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(u8(o.searchTexts[0]), u8(c.want)) << c.name;
  }
}

TEST(HotKeys, DefaultsLookupAndAssignment) {
  auto t = texts();
  // Defaults mix fixed keys with letters taken from texts. lookup ignores modifier bits it does
  // not know, such as 64, and pressing the Alt key on its own gives no command.
  HotKeyTable keys;
  keys.resetToDefaults(&t);
  EXPECT_EQ(keys.lookup(kHotVirtual, 0x72), 257);                 // F3
  EXPECT_EQ(keys.lookup(kHotAlt, u'X'), 266);                     // Alt+X
  EXPECT_EQ(keys.lookup(kHotAlt, u'4'), 516);                     // Alt+4
  EXPECT_EQ(keys.lookup(kHotAlt, u'N'), 384);                     // letter 1 of text 920
  EXPECT_EQ(keys.lookup(kHotCtrl, u'Q'), 561);                    // Ctrl+Q (fixed)
  EXPECT_EQ(keys.lookup(kHotCtrl, u'X'), 322);                    // letter 15 of text 921
  EXPECT_EQ(keys.lookup(kHotVirtual | kHotAlt | 64, 0x0D), 497);  // other bits are ignored
  EXPECT_EQ(keys.lookup(kHotVirtual | kHotAlt, 18), 0);           // the Alt key itself
  EXPECT_FALSE(keys.key(27).assigned());

  // A text too short or with '-' gives no default.
  test::MapTexts shortTexts{{920, u"M-"}, {921, u"ab"}};
  // Slot 34 plus i takes letter i of text 920, and slot 38 plus i takes letter i of text 921. So
  // 'M' goes to slot 34, the '-' leaves 35 empty, and 36 runs past the text; 'b' goes to slot 39
  // and 40 runs past the text.
  EXPECT_EQ(HotKeyTable::defaultKey(34, &shortTexts), (HotKey{kHotAlt, u'M'}));
  EXPECT_FALSE(HotKeyTable::defaultKey(35, &shortTexts).assigned());
  EXPECT_FALSE(HotKeyTable::defaultKey(36, &shortTexts).assigned());
  EXPECT_EQ(HotKeyTable::defaultKey(39, &shortTexts), (HotKey{kHotCtrl, u'B'}));  // upper-cased
  EXPECT_FALSE(HotKeyTable::defaultKey(40, &shortTexts).assigned());
  test::MapTexts noTexts;  // missing texts come as "?@F920": no letters from them
  EXPECT_FALSE(HotKeyTable::defaultKey(34, &noTexts).assigned());
  EXPECT_FALSE(HotKeyTable::defaultKey(38, &noTexts).assigned());

  // Ctrl+K belongs to slot 53, shown on list line 71.
  EXPECT_EQ(keys.assign(27, kHotCtrl, u'K'), 53);
  EXPECT_EQ(HotKeyTable::listLineOfSlot(53), 71);
  EXPECT_FALSE(keys.key(27).assigned());
  EXPECT_EQ(keys.assign(27, kHotCtrl | kHotShift, u'K'), -1);
  EXPECT_EQ(keys.lookup(kHotCtrl | kHotShift, u'K'), 256);
  EXPECT_EQ(keys.assign(53, 0, 0), -1);
  EXPECT_EQ(keys.lookup(kHotCtrl, u'K'), 0);
  EXPECT_EQ(keys.assign(105, kHotCtrl, u'Z'), -2);
  EXPECT_EQ(HotKeyTable::slotOfListLine(1), 27);
  EXPECT_EQ(HotKeyTable::slotOfListLine(105), 87);

  // A value is a quoted mask, a comma and hex digits. An empty value gives an empty key, while a
  // missing comma or trailing characters make parsing fail.
  EXPECT_EQ(parseHotKeyValue(u"\"C-S---\", 0041"), (HotKey{kHotCtrl | kHotShift, 0x41}));
  EXPECT_EQ(parseHotKeyValue(u""), HotKey{});
  EXPECT_FALSE(parseHotKeyValue(u"\"C-S---\" 0041"));
  EXPECT_FALSE(parseHotKeyValue(u"\"C-S---\", 0041x"));
}

TEST(RawKeys, OwnersValuesAreValidated) {
  Options o;
  // Raw keys hold their text as written. The owner's check decides, so case matters for Sige and
  // the number's range for StrUmb.
  EXPECT_EQ(o.raw("Sige"), u"S");
  EXPECT_TRUE(o.setRaw("Sige", u"A"));
  EXPECT_FALSE(o.setRaw("Sige", u"a"));
  EXPECT_FALSE(o.setRaw("FrameRate", u"5"));  // a typed key
  EXPECT_TRUE(o.setRaw("StrUmb", u"13,0,-1"));
  EXPECT_FALSE(o.setRaw("StrUmb", u"14,0,-1"));
  EXPECT_TRUE(o.setRaw("DispNAllg", u"XV"));
  EXPECT_FALSE(o.setRaw("DispNAllg", u"XVV"));
  EXPECT_EQ(o.raw("DispNn").size(), 29u);
  EXPECT_EQ(o.raw("DispNn")[2], u'B');  // kind 3 recorded
  EXPECT_EQ(o.raw("DispNn")[0], u'j');  // kind 1 not
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The default colours of the drawing read as what they colour.
TEST(DefaultColours, WaterBusLanesAndBallastLookTheirPart) {
  // Colours are 0xRRGGBB. Water's blue must exceed red by more than 60, and every stone colour
  // from 110 to 124 must keep its channels within 30 of each other.
  auto rgb = [](uint32_t c) { return std::array<int, 3>{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; };
  auto water = rgb(defaultColour(85));
  EXPECT_GT(water[2], water[0] + 60);  // blue
  EXPECT_GT(water[2], water[1] + 30);
  for (int c : {86, 87}) {
    auto lane = rgb(defaultColour(c));
    EXPECT_GT(lane[0], lane[1] + 50) << c;  // red
  }
  for (int c = 110; c <= 124; ++c) {
    auto stone = rgb(defaultColour(c));
    EXPECT_LE(std::max({stone[0], stone[1], stone[2]}) - std::min({stone[0], stone[1], stone[2]}), 30) << c;  // grey
  }
}

}  // namespace
}  // namespace velk
