// The language file reader: tokens, escapes, number rules and encodings.
#include "frame/texts/language_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include "base/utf.h"
#include "frame/texts/texts.h"

namespace velk {
namespace {

// This is the folder of test language files, used as the directory argument of loadLanguageFile.
const std::u16string kData = u16(VELK_TEST_DATA "/texts");

// Each case gives the text as written in the file, the text expected after decoding, and whether
// decoding must flag it as faulty.
struct EscapeCase {
  const char* raw;
  const char16_t* stored;
  bool faulty;
};

// "##" stands for '#', "#1" and "#2" for that many blanks, "#0" ends the text (the blanks before
// it stay), "#H" is '&', "#n" is "\r\n", "#t" is a tab, and "#U" takes four hex digits. Blanks
// around the whole text are trimmed. An unknown, short or dangling escape becomes '?' and the text
// is flagged, while the characters after it are kept.
TEST(LanguageEntryText, EscapesAndBlanks) {
  const EscapeCase cases[] = {
      {"plain text", u"plain text", false},
      {"  blanks around  ", u"blanks around", false},
      {"a##b", u"a#b", false},
      {"#1x", u" x", false},
      {"x#2y", u"x  y", false},
      {"trailing  #0ignored", u"trailing  ", false},
      {"Save #Has", u"Save &as", false},
      {"one#ntwo", u"one\r\ntwo", false},
      {"a#tb", u"a\tb", false},
      {"K#U00E4se", u"K\u00e4se", false},
      {"#U20ac", u"\u20ac", false},
      {"bad #x escape", u"bad ? escape", true},
      {"short #U12", u"short ?12", true},
      {"ends in #", u"ends in ?", true},
  };
  for (const EscapeCase& c : cases) {
    bool faulty = false;
    EXPECT_EQ(decodeEntryText(u16(c.raw), faulty), c.stored) << c.raw;
    EXPECT_EQ(faulty, c.faulty) << c.raw;
  }
}

// A stored text holds at most 248 characters, and a text cut to fit is flagged as faulty.
TEST(LanguageEntryText, CutAt248Characters) {
  bool faulty = false;
  EXPECT_EQ(decodeEntryText(std::u16string(248, u'x'), faulty).size(), 248u);
  EXPECT_FALSE(faulty);
  std::u16string t = decodeEntryText(std::u16string(249, u'x'), faulty);
  EXPECT_EQ(t.size(), 248u);
  EXPECT_TRUE(faulty);
  // An escape that would cross the limit counts too: 247 + "#n" (two characters).
  faulty = false;
  // The limit counts decoded characters: 247 plus the two characters of "#n" makes 249, so the
  // text is cut to 248 and flagged.
  EXPECT_EQ(decodeEntryText(std::u16string(247, u'x') + u"#n", faulty).size(), 248u);
  EXPECT_TRUE(faulty);
}

// A ';' where a number or text is due starts a comment that runs to the end of the line. A number
// and its text may sit on separate lines with blanks around them, which is how 200 and 300 get
// their texts. A lone '.' where a number is due ends the file, so 400 is never read.
TEST(LanguageParse, TokensCommentsAndEndMark) {
  ParsedLanguage p = parseLanguageText(
      u"; heading\r\n100\tfirst\r\n  200  \r\n second \r\n300\t;not a text\r\nthird\n.\n400\tafter the end\n", false);
  ASSERT_EQ(p.result, kLoadOk);
  EXPECT_EQ(p.table.numbers(), (std::vector<uint32_t>{100, 200, 300}));
  EXPECT_EQ(std::u16string(p.table.find(200)), u"second");
  EXPECT_EQ(std::u16string(p.table.find(300)), u"third");
  EXPECT_TRUE(p.faulty.empty());

  // A text may start with a point; only a point where a number is due ends
  // the file.
  ParsedLanguage dots = parseLanguageText(u"100\t...and more\r\n200\t.5 km\r\n.\r\n300\tgone\r\n", false);
  ASSERT_EQ(dots.result, kLoadOk);
  EXPECT_EQ(std::u16string(dots.table.find(100)), u"...and more");
  EXPECT_EQ(std::u16string(dots.table.find(200)), u".5 km");
  // Text 300 comes after the end mark, so it is not in the table.
  EXPECT_EQ(dots.table.find(300), nullptr);
}

// Each case gives the expected result, the message number of the single issue (0 for none), and
// the numbers that issue carries.
struct NumberCase {
  const char16_t* text;
  bool secondary;
  int result;
  int message;
  std::vector<int64_t> values;
};

// Primary numbers must be below 40000 and secondary numbers at least 40000, and numbers must rise
// strictly. Message 581 carries the last number accepted before the fault, or 0 when there is
// none. Message 582 carries the previous number and the one out of order, for example {20, 15}.
TEST(LanguageParse, NumberRules) {
  const NumberCase cases[] = {
      {u"39999\tlast primary\n", false, kLoadOk, 0, {}},
      {u"40000\tfirst secondary\n", true, kLoadOk, 0, {}},
      {u"40000\tnot primary\n", false, kLoadWrongContents, 581, {0}},
      {u"40000\tok\n39999\tnot secondary\n", true, kLoadWrongContents, 581, {40000}},
      {u"10\ta\n10\tb\n", false, kLoadWrongContents, 582, {10, 10}},
      {u"10\ta\n20\tb\n15\tc\n", false, kLoadWrongContents, 582, {20, 15}},
      {u"10\ta\n1x\tb\n", false, kLoadWrongContents, 581, {10}},
      {u"10 a\n", false, kLoadWrongContents, 581, {0}},
      {u"-5\ta\n", false, kLoadWrongContents, 581, {0}},
      {u"99999999999\ta\n", true, kLoadWrongContents, 581, {0}},
      {u"10\ta\n20\n", false, kLoadWrongContents, 581, {10}},  // a number without its text
  };
  for (const NumberCase& c : cases) {
    ParsedLanguage p = parseLanguageText(c.text, c.secondary);
    SCOPED_TRACE(u8(c.text));
    EXPECT_EQ(p.result, c.result);
    if (c.message == 0) {
      EXPECT_TRUE(p.issues.empty());
      continue;
    }
    ASSERT_EQ(p.issues.size(), 1u);
    EXPECT_EQ(p.issues[0].message, c.message);
    EXPECT_EQ(p.issues[0].values, c.values);
    // One issue throws away the whole table, including the entries read before it.
    EXPECT_TRUE(p.table.empty());
  }
}

// A file with no entries is refused, whether it holds only comments or nothing at all.
TEST(LanguageParse, FileWithoutEntriesIsRefused) {
  EXPECT_EQ(parseLanguageText(u"; only a comment\n\n", false).result, kLoadWrongContents);
  EXPECT_EQ(parseLanguageText(u"", false).result, kLoadWrongContents);
}

// Faulty texts are still stored in decoded form, and their numbers are listed in file order. Text
// 3 is cut from 300 characters, and the table then reports its length as 249.
TEST(LanguageParse, FaultyTextsAreStoredAndListed) {
  ParsedLanguage p = parseLanguageText(u"1\tok\n2\tbad #q\n3\t" + std::u16string(300, u'y') + u"\n", false);
  ASSERT_EQ(p.result, kLoadOk);
  EXPECT_EQ(p.faulty, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(std::u16string(p.table.find(2)), u"bad ?");
  EXPECT_EQ(p.table.length(3), 249u);
}

// Each case names a test file, a text number in it, and the text that number must hold once the
// file is loaded.
struct EncodingCase {
  const char* file;
  uint32_t number;
  const char16_t* text;
};

// A byte-order mark selects UTF-8, UTF-16BE or UTF-16LE, and all three files must decode to the
// same text.
TEST(LanguageFileLoad, Encodings) {
  const EncodingCase cases[] = {
      {"primary.lng", 100, u"First text"},
      {"utf16be.lng", 100, u"Gr\u00fc\u00dfe \u20ac"},
      {"utf16le.lng", 100, u"Gr\u00fc\u00dfe \u20ac"},
      // No byte-order mark: every byte is its own character code.
      {"latin8.lng", 100, u"K\u00e4se \u0080"},
  };
  for (const EncodingCase& c : cases) {
    Texts texts;
    ASSERT_EQ(texts.loadLanguageFile(u16(c.file), LanguageKind::Primary, kData), kLoadOk) << c.file;
    EXPECT_EQ(texts.text(c.number), c.text) << c.file;
  }
}

// A missing file and a path that is a directory both give kLoadNotFound, and the primary file name
// stays at its default, "velk.lng".
TEST(LanguageFileLoad, NotFoundAndDirectory) {
  Texts texts;
  EXPECT_EQ(texts.loadLanguageFile(u"missing.lng", LanguageKind::Primary, kData), kLoadNotFound);
  EXPECT_EQ(texts.loadLanguageFile(kData, LanguageKind::Primary, u""), kLoadNotFound);  // a directory
  EXPECT_EQ(texts.fileName(LanguageKind::Primary), u"velk.lng");
}

// Random bytes must be refused (or read) in time and memory bounded by the
// file: the reader stores at most 248 characters of any token.
TEST(LanguageFileLoad, TenMegabytesOfGarbage) {
  // The process id is put in the file names so that parallel test runs do not share files.
  std::string path = testing::TempDir() + "velk_garbage_" + std::to_string(::getpid()) + ".lng";
  {
    // A fixed seed makes the 10 MiB of garbage the same on every run.
    std::mt19937 rng(7);
    std::string bytes(10u << 20, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Also garbage that passes the number rules: one huge text after a number.
  std::string path2 = testing::TempDir() + "velk_longtext_" + std::to_string(::getpid()) + ".lng";
  {
    // This file starts with a UTF-8 byte-order mark, then number 1 and a tab, so the number rules
    // pass and the 10 MiB of 'z' that follow are all text.
    std::string bytes =
        "\xEF\xBB\xBF"
        "1\t";
    bytes.append(10u << 20, 'z');
    std::ofstream(path2, std::ios::binary) << bytes;
  }
  Texts texts;
  auto start = std::chrono::steady_clock::now();
  std::vector<TextWarning> warnings;
  // The garbage file is refused with exactly one warning, not one for each bad token.
  int r = texts.loadLanguageFile(u16(path), LanguageKind::Primary, u"", &warnings);
  EXPECT_EQ(r, kLoadWrongContents);
  EXPECT_EQ(warnings.size(), 1u);
  ASSERT_EQ(texts.loadLanguageFile(u16(path2), LanguageKind::Primary, u""), kLoadOk);
  EXPECT_EQ(texts.length(1), 249u);
  // The table stays under 8192 bytes although the file carried a 10 MiB text, because the text is
  // cut when it is read.
  EXPECT_LT(texts.table(LanguageKind::Primary).bytes(), 8192u);
  // Both loads together must finish within 20 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  std::remove(path.c_str());
  std::remove(path2.c_str());
}

}  // namespace
}  // namespace velk
