#include "frame/dialogs/value_stepping.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

class Names : public DialogCounts {
 public:
  int count(int32_t) const override { return 0; }
  std::vector<std::u16string> names(int32_t kind) const override {
    if (kind == kStepLineName) return {u"A1", u"B2", u"C3"};
    return {};
  }
};

TEST(ValueStepping, StepsTheTokenUnderTheCaretWithinItsRange) {
  struct Case {
    const char16_t* text;
    int caret;
    int key;
    int32_t k1, k2;
    const char16_t* want;  // nullptr: nothing changes
  };
  Names names;
  const Case cases[] = {
      // Hours stop at 0..23: Page Up from 20 is 23, not 30; Page Down from 5 is 0.
      {u"20", 2, kKeyPageUp, kStepHour, kStepHour, u"23"},
      {u"20", 2, kKeyPageDown, kStepHour, kStepHour, u"10"},
      {u"5", 1, kKeyPageDown, kStepHour, kStepHour, u"0"},
      {u"23", 0, kKeyUp, kStepHour, kStepHour, u"23"},
      // Only the token under the caret changes; separators , : ( ) & | !
      {u"3,17,40", 4, kKeyUp, kStepUpTo300, kStepUpTo300, u"3,18,40"},
      {u"(7|8)&!9", 7, kKeyDown, kStepUpTo300, kStepUpTo300, u"(7|8)&!8"},
      {u"1, 2", 4, kKeyUp, kStepWeekday, kStepWeekday, u"1, 3"},
      // Time lists: hours before the colon, minutes (two digits) after it.
      {u"8:30, 9:55", 9, kKeyPageUp, kStepTimeList, kStepTimeList, u"8:30, 9:59"},
      {u"8:30, 9:55", 6, kKeyPageUp, kStepTimeList, kStepTimeList, u"8:30, 19:55"},
      {u"8:05", 4, kKeyDown, kStepTimeList, kStepTimeList, u"8:04"},
      {u"12:00:09", 8, kKeyUp, kStepTimeList, kStepTimeList, u"12:00:10"},
      // Different kind values are the bounds themselves.
      {u"48", 2, kKeyPageUp, 40, 50, u"50"},
      // A field without a number starts at the minimum; zero padding is kept.
      {u"", 0, kKeyUp, kStepWeekday, kStepWeekday, u"1"},
      {u"07", 2, kKeyUp, kStepUpTo300, kStepUpTo300, u"08"},
      // Names step through the provider's list (compared ignoring case).
      {u" b2", 3, kKeyUp, kStepLineName, kStepLineName, u" C3"},
      {u"C3", 0, kKeyUp, kStepLineName, kStepLineName, u"C3"},
      {u"zz", 2, kKeyDown, kStepLineName, kStepLineName, u"A1"},
      // Empty ranges and other keys change nothing.
      {u"1", 1, kKeyUp, kStepDepot, kStepDepot, nullptr},
      {u"1", 1, kKeyHome, kStepHour, kStepHour, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<SteppedText> r = stepToken(c.text, c.caret, c.key, c.k1, c.k2, &names);
    std::string label = "'" + std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + "' key " +
                        std::to_string(c.key);
    if (!c.want) {
      EXPECT_FALSE(r.has_value()) << label;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << label;
    EXPECT_EQ(r->text, c.want) << label;
  }
}

TEST(ValueStepping, CaretFollowsTheChangedToken) {
  std::optional<SteppedText> r = stepToken(u"9:59", 1, kKeyUp, kStepTimeList, kStepTimeList, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text, u"10:59");
  EXPECT_EQ(r->caret, 2);
}

}  // namespace
}  // namespace velk
