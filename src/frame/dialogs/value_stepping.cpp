/*
 * Computes the value range of a step kind and steps the token under the caret of an edit field.
 * stepToken finds the token between separators around the caret and trims its blanks. It then
 * moves through a name kind's list, or parses the token as a decimal, adds the key's delta and
 * clamps it into the range. Only the token is replaced, and the caret lands after it. Counted and
 * name kinds take their sizes from the DialogCounts provider, which may be null.
 */
#include "frame/dialogs/value_stepping.h"

#include <algorithm>

#include "base/strings.h"

namespace velk {

namespace {

bool separator(char16_t c) {
  return c == u',' || c == u':' || c == u'(' || c == u')' || c == u'&' || c == u'|' || c == u'!';
}

// Control characters and space count as blanks; character 0 does not.
bool blank(char16_t c) { return c >= 1 && c <= 32; }

int delta(int key) {
  switch (key) {
    case kKeyUp: return 1;
    case kKeyDown: return -1;
    case kKeyPageUp: return 10;
    case kKeyPageDown: return -10;
    default: return 0;
  }
}

// Zero-pads the magnitude to the width and then puts the sign in front, so number(-7, 2) gives
// "-07".
std::u16string number(int64_t v, size_t width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  while (s.size() < width) s.insert(s.begin(), '0');
  if (v < 0) s.insert(s.begin(), '-');
  return std::u16string(s.begin(), s.end());
}

// The token's value, or nothing when it is not a plain (optionally negative)
// decimal number.
std::optional<int64_t> parse(std::u16string_view t) {
  if (t.empty()) return std::nullopt;
  size_t i = t[0] == u'-' ? 1 : 0;
  // Rejects a lone "-" and more than 12 digits, which keeps v * 10 well inside int64.
  if (i == t.size() || t.size() - i > 12) return std::nullopt;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
    v = v * 10 + (t[i] - u'0');
  }
  return t[0] == u'-' ? -v : v;
}

}  // namespace

StepRange stepKindRange(int32_t kind, const DialogCounts* counts) {
  // Without a provider, or with a count of 0, this gives {0, -1}, an empty range, so stepping that
  // field does nothing.
  auto counted = [&](int32_t k) { return StepRange{0, static_cast<int64_t>(counts ? counts->count(k) : 0) - 1}; };
  switch (kind) {
    case kStepDepot:
    case kStepLine:
    case kStepTimePoint:
    case kStepTrainChanger:
    case kStepSignalElement:
    case kStepSignal: return counted(kind);
    case kStepOneToTen: return {1, 10};
    case kStepUpTo300: return {0, 300};
    case kStepUpTo600000: return {0, 600000};
    case kStepWeekday: return {1, 7};
    case kStepHour:
    case kStepTimeList: return {0, 23};
    case kStepMinute: return {0, 59};
    default:
      if (isNameKind(kind)) return {0, static_cast<int64_t>(counts ? counts->names(kind).size() : 0) - 1};
      return {0, 100};
  }
}

StepRange spinRange(const DialogItem* item, const DialogCounts* counts) {
  if (!item || item->type != kItemEdit || !(item->flags & kEditStepKinds)) return {0, 100};
  if (item->stepKind1 == item->stepKind2) return stepKindRange(item->stepKind1, counts);
  // Differing kinds are the bounds themselves, so kinds 5 and 50 give the range 5..50.
  return {item->stepKind1, item->stepKind2};
}

std::optional<SteppedText> stepToken(const std::u16string& text, int caret, int key, int32_t kind1, int32_t kind2,
                                     const DialogCounts* counts) {
  int d = delta(key);
  if (d == 0) return std::nullopt;
  // Clamping the caret keeps the search inside the text even when the caret lies past its end.
  size_t pos = static_cast<size_t>(std::clamp(caret, 0, static_cast<int>(text.size())));
  size_t start = pos, end = pos;
  while (start > 0 && !separator(text[start - 1])) --start;
  while (end < text.size() && !separator(text[end])) ++end;
  // The token itself, without the blanks around it.
  size_t a = start, b = end;
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  std::u16string_view token(text.data() + a, b - a);

  std::u16string replacement;
  if (kind1 == kind2 && isNameKind(kind1)) {
    std::vector<std::u16string> names = counts ? counts->names(kind1) : std::vector<std::u16string>{};
    // With no names there is nothing to step to.
    if (names.empty()) return std::nullopt;
    int n = static_cast<int>(names.size());
    int index = -1;
    for (int i = 0; i < n && index < 0; ++i)
      if (compareText(names[i], token, kSkipBlanks | kIgnoreCase) == 0) index = i;
    // An unknown name jumps to the first name. A known one stops at the ends, so index 1 with Page
    // Down (-10) gives 0.
    index = index < 0 ? 0 : std::clamp(index + d, 0, n - 1);
    replacement = names[index];
  } else {
    StepRange range;
    if (kind1 != kind2) {
      range = {kind1, kind2};
    } else if (kind1 == kStepTimeList) {
      // Hours before the first colon of a time, minutes and seconds after.
      int colons = 0;
      // Counts colons back to the nearest other separator. In "12:30, 8:05" with the caret in "30"
      // this finds one colon, giving minutes 0..59.
      for (size_t i = start; i > 0; --i) {
        char16_t c = text[i - 1];
        if (c == u':')
          ++colons;
        else if (separator(c))
          break;
      }
      range = colons == 0 ? StepRange{0, 23} : StepRange{0, 59};
    } else {
      range = stepKindRange(kind1, counts);
    }
    if (range.empty()) return std::nullopt;
    std::optional<int64_t> v = parse(token);
    // An unparsable token becomes the range minimum. "9" with Up in kStepOneToTen gives 10, and
    // "10" with Up stays 10.
    int64_t next = v ? std::clamp<int64_t>(*v + d, range.min, range.max) : range.min;
    // A leading zero keeps the token's width, so "05" with Up gives "06". Time-list minutes and
    // seconds are always two digits, so "7" with Up gives "08".
    bool padded = token.size() > 1 && (token[0] == u'0');
    bool minutes = kind1 == kStepTimeList && range.max == 59;
    replacement = number(next, minutes ? 2 : padded ? token.size() : 1);
  }
  SteppedText out;
  out.text = text.substr(0, a) + replacement + text.substr(b);
  out.caret = static_cast<int>(a + replacement.size());
  return out;
}

}  // namespace velk
