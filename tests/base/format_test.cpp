#include "base/format.h"

#include <gtest/gtest.h>

#include "base/utf.h"

namespace velk {
namespace {

TEST(Format, PrintfConversions) {
  struct Case {
    std::u16string got, want;
  } cases[] = {
      {format(u"%s %i", u"Line", -42), u"Line -42"},
      {format(u"%02u:%02u", 5u, 7u), u"05:07"},
      {format(u"%04x/%X", 0xBEu, 255), u"00be/FF"},
      {format(u"%c%2u: ", u'A', 3u), u"A 3: "},
      {format(u"%3d: %-4s|", 7, u"ab"), u"  7: ab  |"},
      {format(u"?@F%u", 40050u), u"?@F40050"},
      {format(u"100%%"), u"100%"},
      {format(u"%.2f MB", 1.256), u"1.26 MB"},
      {format(u"%s and %s", u"one"), u"one and "},  // missing argument: empty field
  };
  for (const Case& c : cases) EXPECT_EQ(u8(c.got), u8(c.want));
}

TEST(Utf, RoundTripAndInvalidInput) {
  std::string s = "Gr\xC3\xBC\xC3\x9F Gott \xF0\x9F\x9A\x82";
  EXPECT_EQ(u8(u16(s)), s);
  EXPECT_EQ(u16("\xC3"), u"\xFFFD");       // truncated sequence
  EXPECT_EQ(u16("\xC0\xAF"), u"\xFFFD");   // overlong form
}

}  // namespace
}  // namespace velk
