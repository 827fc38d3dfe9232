// The character-equivalence file and the base character of a letter.
#include "frame/texts/equivalences.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/texts/text_file.h"

namespace velk {
namespace {

const std::string kData = VELK_TEST_DATA "/texts/";

TEST(CharEquivalences, LoadsGroupsFromFile) {
  CharEquivalences eq;
  ASSERT_EQ(eq.load(kData + "small.lnx"), kLoadOk);
  EXPECT_EQ(eq.groupCount(), 3u);  // the line without a colon is ignored
  struct Case {
    char16_t in;
    bool keepCase;
    char16_t out;
  };
  const Case cases[] = {
      {u'\u00e4', false, u'a'},      {u'\u00c4', false, u'A'},  // the case of the input stays
      {u'\u00e4', true, u'A'},       {u'\u00f8', false, u'o'},
      {u'\u00e8', false, u'e'},                           // base written in upper case is stored in lower case
      {u'a', false, u'a'},           {u'a', true, u'A'},  // not a member
      {u'\u00fc', false, u'\u00fc'}, {u'\u00fc', true, u'\u00dc'},
      {u'x', false, u'x'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eq.baseCharacter(c.in, c.keepCase), c.out) << int(c.in) << " keep " << c.keepCase;
  // The folding interface the string utilities use gives the same answers.
  const CharFolding& folding = eq;
  EXPECT_EQ(folding.fold(u'\u00e1', true), u'A');
}

TEST(CharEquivalences, FileErrors) {
  CharEquivalences eq;
  EXPECT_EQ(eq.load(kData + "none.lnx"), kLoadNotFound);
  EXPECT_EQ(eq.load(kData + "nobom.lnx"), kLoadDamaged);  // the file must carry a byte-order mark
  ASSERT_EQ(eq.load(kData + "small.lnx"), kLoadOk);
  // A damaged file keeps the table that was loaded.
  EXPECT_EQ(eq.parse(u"a: \u00e0\nab: x\n"), kLoadDamaged);
  EXPECT_EQ(eq.groupCount(), 3u);
  EXPECT_EQ(eq.baseCharacter(u'\u00e0', false), u'a');
}

TEST(CharEquivalences, FirstGroupListingAMemberWins) {
  CharEquivalences eq;
  ASSERT_EQ(eq.parse(u"a: x\r\nb: X y\r\n"), kLoadOk);
  EXPECT_EQ(eq.baseCharacter(u'x', false), u'a');
  EXPECT_EQ(eq.baseCharacter(u'Y', false), u'B');
}

}  // namespace
}  // namespace velk
