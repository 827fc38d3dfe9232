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

TEST(Format, HostileWidthsAndPrecisionsAreBounded) {
  // Formats come from language files: a damaged one must not allocate
  // gigabytes, run for seconds or overflow.
  for (const char16_t* f : {u"%2000000000u", u"%300000000u", u"%99999999999u", u"%.99999999999d",
                            u"%99999999999.99999999999f", u"%.300000000s", u"%*u"}) {
    std::u16string out = format(f, 7u, u"seven");
    EXPECT_LE(out.size(), 600u) << u8(f);
  }
  EXPECT_NE(format(u"%99999999999u", 7u).find(u'7'), std::u16string::npos);
  EXPECT_EQ(u8(format(u"%.300000000s", u"seven")), "seven");
  EXPECT_EQ(format(u"%300u", 1u).size(), 256u);
  EXPECT_EQ(u8(format(u"%*u|", -3, 5u)), "5  |");  // a negative width argument left-justifies
  EXPECT_EQ(format(u"%*u", 1000000000, 5u).size(), 256u);
}

TEST(Format, CheckAgainstArguments) {
  struct Case {
    const char16_t* fmt;
    const char* args;
    bool fits;
  } cases[] = {
      {u"%u Bytes", "i", true},  {u"%s: %s", "ss", true}, {u"%02u:%02u 100%%", "ii", true},
      {u"Bytes", "i", true},      // a translation may leave a value out
      {u"%.2f MB", "i", true},    // an integer prints as a decimal number
      {u"%s Bytes", "i", false},  // a text field for a number
      {u"%u %u", "i", false},     // more fields than arguments
      {u"%*u", "i", false},       // the width takes the only argument
      {u"%k", "i", false},        // unknown conversion
      {u"%u %", "i", false},     {u"%d", "s", false},
  };
  for (const Case& c : cases) EXPECT_EQ(checkFormat(c.fmt, c.args).empty(), c.fits) << u8(c.fmt);
}

TEST(Utf, RoundTripAndInvalidInput) {
  std::string s = "Gr\xC3\xBC\xC3\x9F Gott \xF0\x9F\x9A\x82";
  EXPECT_EQ(u8(u16(s)), s);
  EXPECT_EQ(u16("\xC3"), u"\xFFFD");      // truncated sequence
  EXPECT_EQ(u16("\xC0\xAF"), u"\xFFFD");  // overlong form
}

}  // namespace
}  // namespace velk
