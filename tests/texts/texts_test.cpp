// Text lookup, the lookup cache, and replacing a table by a new file.
#include "frame/texts/texts.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/texts/text_file.h"

namespace velk {
namespace {

const std::u16string kData = u16(VELK_TEST_DATA "/texts");

TextTable tableOf(std::initializer_list<std::pair<uint32_t, const char16_t*>> entries) {
  TextTable t;
  for (auto& [n, s] : entries) t.append(n, s);
  return t;
}

// The cache must never make a lookup miss or return the wrong record,
// whichever order the numbers come in.
TEST(TextLookup, CacheAcrossForwardAndBackwardLookups) {
  TextTable t = tableOf({{5, u"five"}, {10, u"ten"}, {20, u"twenty"}, {30, u"thirty"}, {40, u"forty"}});
  struct Step {
    uint32_t n;
    const char16_t* text;  // nullptr: missing
    uint32_t cacheAfter;
  };
  const Step steps[] = {
      {20, u"twenty", 20}, {20, u"twenty", 20}, {30, u"thirty", 30},  // repeat, forward
      {10, u"ten", 10},                                               // backward from the cache
      {5, u"five", 5},     {25, nullptr, 5},    {40, u"forty", 40},   // a miss keeps the cache
      {41, nullptr, 40},   {4, nullptr, 40},    {30, u"thirty", 30},
  };
  for (const Step& s : steps) {
    const char16_t* got = t.find(s.n);
    if (s.text) {
      ASSERT_NE(got, nullptr) << s.n;
      EXPECT_EQ(std::u16string(got), s.text) << s.n;
    } else {
      EXPECT_EQ(got, nullptr) << s.n;
    }
    EXPECT_EQ(t.cachedNumber(), s.cacheAfter) << s.n;
  }
}

TEST(TextLookup, MissingNumbersLengthAndEightBit) {
  Texts texts;
  texts.setTable(LanguageKind::Primary, tableOf({{100, u"K\u00e4se"}, {39999, u""}}));
  texts.setTable(LanguageKind::Secondary, tableOf({{40000, u"second \u20ac"}}));
  EXPECT_EQ(texts.text(100), u"K\u00e4se");
  EXPECT_EQ(texts.text(40000), u"second \u20ac");
  EXPECT_EQ(texts.text(101), u"?@F101");
  EXPECT_EQ(texts.text(40001), u"?@F40001");
  EXPECT_EQ(texts.length(100), 5u);
  EXPECT_EQ(texts.length(39999), 1u);
  EXPECT_EQ(texts.length(101), 0u);
  EXPECT_EQ(texts.text8(100, 1252), "K\xe4se");
  EXPECT_EQ(texts.text8(40000, 1252), "second \x80");  // the euro sign of code page 1252
  EXPECT_EQ(texts.text8(40000, 1250), "second \x80");
  EXPECT_EQ(texts.text8(100, 866), "K?se");  // Cyrillic DOS code page has no a-umlaut
  EXPECT_EQ(texts.text8(7, 1252), "?@F7");
}

TEST(TextTableBuffer, RecordsAndGrowth) {
  TextTable t;
  for (uint32_t n = 0; n < 3000; ++n) t.append(n * 2, u"abc");
  EXPECT_EQ(t.count(), 3000u);
  EXPECT_EQ(t.bytes(), 3000u * (8 + 8));  // number, length, three characters and the 0
  EXPECT_EQ(std::u16string(t.find(5998)), u"abc");
  EXPECT_EQ(t.find(5999), nullptr);
}

TEST(LanguageSwitch, NewFileReplacesTableAndReportsFirstDifference) {
  Texts texts;
  ASSERT_EQ(texts.loadLanguageFile(u"primary.lng", LanguageKind::Primary, kData), kLoadOk);
  EXPECT_EQ(texts.text(11060), u"unnamed");
  EXPECT_EQ(texts.text(999), u"?@F999");  // after the end mark
  std::vector<TextWarning> warnings;
  ASSERT_EQ(texts.loadLanguageFile(u"primary_no11060.lng", LanguageKind::Primary, kData, &warnings), kLoadOk);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].number, 580);
  EXPECT_EQ(warnings[0].text, u"The texts differ from the previous file. First number: 11060");
  EXPECT_EQ(texts.text(100), u"Erster Text");
  EXPECT_EQ(texts.text(11060), u"?@F11060");
  EXPECT_EQ(texts.fileName(LanguageKind::Primary), u"primary_no11060.lng");
  // The same numbers again: no warning.
  warnings.clear();
  ASSERT_EQ(texts.loadLanguageFile(u"primary_no11060.lng", LanguageKind::Primary, kData, &warnings), kLoadOk);
  EXPECT_TRUE(warnings.empty());
}

TEST(LanguageSwitch, RefusedFileKeepsTableAndName) {
  Texts texts;
  ASSERT_EQ(texts.loadLanguageFile(u"primary.lng", LanguageKind::Primary, kData), kLoadOk);
  ASSERT_EQ(texts.loadLanguageFile(u"secondary.lnv", LanguageKind::Secondary, kData), kLoadOk);
  std::vector<TextWarning> warnings;
  // A secondary file used as primary: its numbers are out of range.
  EXPECT_EQ(texts.loadLanguageFile(u"secondary.lnv", LanguageKind::Primary, kData, &warnings), kLoadWrongContents);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].number, 581);
  EXPECT_EQ(warnings[0].text, u"Wrong number after 0");  // text of the table still loaded
  EXPECT_EQ(texts.text(100), u"First text");
  EXPECT_EQ(texts.fileName(LanguageKind::Primary), u"primary.lng");
  EXPECT_EQ(texts.loadLanguageFile(u"gone.lnv", LanguageKind::Secondary, kData), kLoadNotFound);
  EXPECT_EQ(texts.text(40050), u"Menus help");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(TextFileDecoding, MarkIsSkippedOnlyWhereItIs) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::u16string text;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "ab"s,
       TextEncoding::Utf8, u"ab"},
      {"ab"s, TextEncoding::Utf8, u"ab"},  // no mark: nothing cut
      {""s, TextEncoding::Utf8, u""},
      {"\xFF\xFE"
       "a\0"s,
       TextEncoding::Utf16Le, u"a"},
      {""s, TextEncoding::Utf16Le, u""},  // too short for a mark: no underflow
      {"x"s, TextEncoding::Utf16Be, u""},
      {"a\0b\0"s, TextEncoding::Utf16Le, u"ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeText(c.bytes, c.encoding), c.text) << c.bytes;
}

}  // namespace
}  // namespace velk
