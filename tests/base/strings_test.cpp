/*
 * Tests the text helpers: blank handling, locale-independent upper casing, comparing and searching
 * under case, blank, folding and whole-word flags, escape codes for display, and turning menu
 * texts into captions. TestFolding is passed to compareText and searchText so that the kFoldChars
 * cases have a known equivalence group to work with.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

#include "base/char_folding.h"
#include "base/utf.h"

namespace velk {
namespace {

// One equivalence group: base "e" with the members É, È, Ê (stored upper
// case), folded as the texts module does.
class TestFolding : public CharFolding {
 public:
  // A member or base letter folds to 'E' when case is ignored or the input was already upper case,
  // and to 'e' otherwise. Any other character is upper-cased only when case is ignored.
  char16_t fold(char16_t c, bool ignoreCase) const override {
    char16_t u = toUpperChar(c);
    if (u == u'É' || u == u'È' || u == u'Ê' || u == u'E') {
      bool upper = ignoreCase || c == u;
      return upper ? u'E' : u'e';
    }
    return ignoreCase ? u : c;
  }
};

TEST(Blanks, PrefixRemovalAndOnlyBlanks) {
  // Code 1 counts as blank like space and tab, giving a prefix of 3.
  EXPECT_EQ(blankPrefixLength(u" \t\x01"
                              u"ab c"),
            3u);
  EXPECT_EQ(blankPrefixLength(u""), 0u);
  std::u16string s = u"  \tab c ";
  EXPECT_EQ(removeLeadingBlanks(s), 3u);
  EXPECT_EQ(s, u"ab c ");
  // The return value is the number of blanks removed: the inner space and the trailing one.
  EXPECT_EQ(removeAllBlanks(s), 2u);
  EXPECT_EQ(s, u"abc");
  EXPECT_TRUE(onlyBlanks(u" \t \r\n"));
  EXPECT_TRUE(onlyBlanks(u""));
  EXPECT_FALSE(onlyBlanks(u"  !"));
}

TEST(UpperCase, LocaleIndependentUnicode) {
  EXPECT_EQ(upperCased(u"abc xyz 09"), u"ABC XYZ 09");
  EXPECT_EQ(upperCased(u"äöüéłøčя ωάß"), u"ÄÖÜÉŁØČЯ ΩΆß");  // ß has no one-unit upper case
  EXPECT_EQ(toUpperChar(u'ÿ'), u'Ÿ');
  EXPECT_EQ(toUpperChar(u'ǆ'), u'Ǆ');
  EXPECT_EQ(toUpperChar(u'ᾳ'), u'ᾼ');
  EXPECT_EQ(toUpperChar(u'A'), u'A');
  // A lone surrogate unit has no upper case of its own and is returned unchanged.
  EXPECT_EQ(toUpperChar(char16_t(0xD83D)), char16_t(0xD83D));  // a surrogate stays
}

TEST(Compare, FlagsCaseBlanksAndFolding) {
  TestFolding folding;
  struct Case {
    const char16_t* a;
    const char16_t* b;
    unsigned flags;
    int sign;
  } cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"ABC", 0, 1},
      {u"abc", u"ABC", kIgnoreCase, 0},
      {u"  abc", u"ABC", kSkipBlanks | kIgnoreCase, 0},
      {u"  abc", u"ABC", kIgnoreCase, -1},
      {u"ab", u"abc", 0, -1},
      {u"abc", u"ab", kIgnoreCase, 1},
      {u"Café", u"Cafe", kFoldChars, 0},
      {u"CAFÉ", u"cafe", kFoldChars | kIgnoreCase, 0},
      {u"CAFÉ", u"cafe", kFoldChars, -1},  // case kept: 'C' < 'c'
      {u"Caf", u"Café", kFoldChars, -1},
      {u"Cafés", u"Cafe", kFoldChars, 1},
  };
  // kSkipBlanks ignores the leading spaces. Without it the spaces sort before 'A' and the result
  // is negative.
  for (const Case& c : cases) {
    int r = compareText(c.a, c.b, c.flags, &folding);
    // Only the sign of the result is checked, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << u8(c.a) << " / " << u8(c.b) << " flags " << c.flags;
  }
}

TEST(Search, PositionsWordsCaseAndFolding) {
  TestFolding folding;
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    unsigned flags;
    long want;
  } cases[] = {
      {u"abc", u"ab", 0, 0},
      {u"abc", u"ab", kWholeWords, -1},
      {u"x ab y", u"ab", kWholeWords, 2},
      {u"xab ab", u"ab", kWholeWords, 4},
      {u"  ab", u"ab", kWholeWords, 2},
      {u"ab\tx", u"ab", kWholeWords, 0},
      {u"xyz ABC", u"abc", 0, -1},
      {u"xyz ABC", u"abc", kIgnoreCase, 4},
      {u"le Café noir", u"cafe", kFoldChars | kIgnoreCase, 3},
      {u"le Café noir", u"Cafe", kFoldChars, 3},
      {u"ab", u"abc", 0, -1},
      {u"", u"", 0, 0},
  };
  // want is the index of the first match or -1. With kWholeWords a match needs a blank or a text
  // end on each side, so "xab ab" matches only at 4.
  for (const Case& c : cases)
    EXPECT_EQ(searchText(c.text, c.pattern, c.flags, &folding), c.want) << u8(c.text) << " / " << u8(c.pattern);
}

TEST(Search, LongFoldedPatternIsAnInternalError) {
  TestFolding folding;
  std::u16string text(400, u'a');
  std::u16string reported;
  auto sink = [&](const std::u16string& t) { reported = t; };
  // A folded pattern of 300 characters still works. At 301, searchText returns -1 and reports the
  // text to the sink.
  EXPECT_EQ(searchText(text, std::u16string(300, u'a'), kFoldChars, &folding, sink), 0);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(searchText(text, std::u16string(301, u'a'), kFoldChars, &folding, sink), -1);
  EXPECT_EQ(reported, u"MISC.StrStr2().Bufsize error");
  // Without folding the length is no limit.
  EXPECT_EQ(searchText(text, std::u16string(301, u'a'), 0), 0);
}

TEST(Escape, SpecialCodesRoundTrip) {
  const std::u16string def = u"~12345678";  // escape character '~'
  std::u16string text =
      u"a\x18"
      u"b~c\x1F\r\n";
  std::u16string shown = escapeForDisplay(text, def, 100);
  EXPECT_EQ(shown, u"a~5b~~c~1\r\n");  // code 24 is the fifth letter
  EXPECT_EQ(unescapeFromDisplay(shown, def), text);
  // Letters compare upper-cased; other codes below 32 show as a doubled E.
  EXPECT_EQ(unescapeFromDisplay(u"~A~z", u"~abcdefgh"), u"\x1F~z");
  EXPECT_EQ(escapeForDisplay(u"\x09", def, 10), u"~~");
}

TEST(Escape, BufferSizeCutsWithoutSplittingAPair) {
  const std::u16string def = u"~12345678";
  EXPECT_EQ(escapeForDisplay(u"abc\x18", def, 5), u"abc");  // "~5" would need 5 characters + terminator
  // With a size of 6, the two-character escape fits together with the terminator.
  EXPECT_EQ(escapeForDisplay(u"abc\x18", def, 6), u"abc~5");
  EXPECT_EQ(escapeForDisplay(u"abc", def, 0), u"");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(CaptionFromMenuText, DropsMnemonicsAndTrailingDots) {
  struct Case {
    const char16_t* in;
    const char16_t* want;
  } cases[] = {
      {u"Simulation spee&d...", u"Simulation speed"},
      {u"Protection &code...", u"Protection code"},
      {u"Harbour && Ring", u"Harbour & Ring"},
      {u"Plain", u"Plain"},
      {u"Trailing &", u"Trailing &"},
  };
  // An ampersand before a character is dropped, "&&" becomes a single '&', a lone trailing '&' is
  // kept, and a trailing "..." is removed.
  for (const Case& c : cases) EXPECT_EQ(captionFromMenuText(c.in), c.want);
}

}  // namespace
}  // namespace velk
