// Rule lists as text: the writer used by dialogs and copy blocks, and the
// reader with the owner's permissions, the dialog's messages and the
// paste's leniency.
#include <algorithm>
#include <optional>

#include "base/format.h"
#include "base/subject_text.h"
#include "frame/dialogs/messages.h"
#include "installations/rules/rule_list.h"
#include "installations/rules/rule_walk.h"
#include "sim/time_text.h"
#include "sim/time_word.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk {

using namespace rules;

namespace {

// These are numbers of language texts: key letters, vehicle classes, the clear character, state
// and depot action choices, the next and last words, state codes and the marker. Group and
// category letters sit at kGroupText plus 1..3 and kCategoryText plus 1..10.
constexpr int kKeyText = 21700, kClassText = 21701, kClearText = 21702, kStateActionText = 21703,
              kDepotActionText = 21704, kNextText = 21705, kLastText = 21706, kStateText = 21707, kMarkerText = 19000,
              kCategoryText = 19599, kGroupText = 19614;

// These are the reader's limits: line keys per rule, time windows per rule, and words of a numbers
// list. A range takes three words and a single number takes one.
constexpr size_t kMaxKeys = 40, kMaxWindows = 40, kMaxNumberWords = 39;

// The flag bits in the order of their key letters in text 21700.
constexpr uint32_t kKeyOrder[22] = {0x8000,  0x4000,  0x0800,  0x0400,   0x2000,    0x1000,   0x0200, 0x0100,
                                    0x0080,  0x0040,  0x0020,  0x0010,   0x0008,    0x0004,   0x0002, 0x0001,
                                    0x10000, 0x20000, 0x40000, 0x800000, 0x1000000, 0x2000000};

// Characters of a language text, the built-in letters when the text is
// missing or too short (a missing text reads "?@F<n>").
std::u16string letters(const TextSource& texts, int number, std::u16string_view fallback) {
  // A text shorter than the fallback is replaced as a whole, so indexing by the fallback's
  // positions stays inside the string. With the 22 built-in key letters, a 20-character
  // translation falls back entirely.
  std::u16string t = texts.text(number);
  if (t.size() < fallback.size() || t.rfind(u"?@F", 0) == 0) return std::u16string(fallback);
  return t;
}

// Letter k belongs to flag kKeyOrder[k]. With the built-in letters, windows (0x8000) is 'T' and
// the depot action (0x20000) is 'P'.
std::u16string keyLetters(const TextSource& t) { return letters(t, kKeyText, u"TLHKUVABXYDRMOEZNPWGCS"); }

// This is a linear search over the 22 flag bits, and it gives '?' for a bit that has no key
// letter.
char16_t keyOf(const std::u16string& keys, uint32_t bit) {
  for (size_t k = 0; k < 22; ++k)
    if (kKeyOrder[k] == bit) return keys[k];
  return u'?';
}

// Gives the first character of a text, or the fallback when the text is empty or carries the
// missing-text mark.
char16_t firstChar(const TextSource& t, int number, char16_t fallback) {
  const std::u16string s = t.text(number);
  return s.empty() || s.rfind(u"?@F", 0) == 0 ? fallback : s[0];
}

// Group g in 1..3 takes its letter from text kGroupText+g, with built-ins P, G and E. Any other
// value shows '?'.
char16_t groupLetter(const TextSource& t, uint32_t g) {
  return g >= 1 && g <= 3 ? firstChar(t, kGroupText + int(g), u"PGE"[g - 1]) : u'?';
}
// Category c in 1..10 takes its letter from text kCategoryText+c, with built-ins A..J. Any other
// value shows '?'.
char16_t categoryLetter(const TextSource& t, uint32_t c) {
  return c >= 1 && c <= 10 ? firstChar(t, kCategoryText + int(c), u"ABCDEFGHIJ"[c - 1]) : u'?';
}

// Case folding covers ASCII only, so letters outside A..Z must match exactly in the reader.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
bool sameLetter(char16_t a, char16_t b) { return lowerAscii(a) == lowerAscii(b); }

// Gives '?' when there is no depot table or the name lookup fails. Bit 0x8000 of the track is the
// entry marker and is masked off before the track, negated, is handed to the lookup.
std::u16string depotRef(const RuleTextContext& ctx, uint32_t depot, uint32_t track) {
  std::u16string name;
  if (!ctx.depots || ctx.depots->name(static_cast<uint16_t>(depot), -static_cast<int>(track & 0x7FFF), name) != 0)
    return u"?";
  return name;
}

// ---- writer ----

// Minutes; a value that is not a whole minute (only files hold such)
// keeps its seconds behind the time separator, so it reads back the same.
std::u16string minutesText(const RuleTextContext& ctx, uint32_t seconds) {
  // For example, 120 seconds gives "2", and 90 seconds with separator ':' gives "1:30", which
  // readMinutes reads back as 90.
  if (seconds % 60 == 0) return format(u"%u", seconds / 60);
  return format(u"%u%c%02u", seconds / 60, ctx.time.separator ? ctx.time.separator : u':', seconds % 60);
}

// A repeat word holds the period in its high 16 bits and the length in its low 16 bits, both in
// seconds. For example, (1800 << 16) | 600 prints as "(30, 10)".
std::u16string windowText(const RuleTextContext& ctx, uint32_t from, uint32_t to, uint32_t repeat) {
  std::u16string s = ctx.time.time_text(from);
  if (to != 0) s += u"-" + ctx.time.time_text(to);
  if (repeat != 0) s += u"(" + minutesText(ctx, repeat >> 16) + u", " + minutesText(ctx, repeat & 0xFFFF) + u")";
  return s;
}

// w[p] is the entry count. Each entry is four words: time word, depot, track and index. The key is
// followed by the entry's index, as in "<key>2=...".
std::u16string entriesText(const RuleTextContext& ctx, const uint32_t* w, size_t p, char16_t key) {
  std::u16string out;
  const char16_t clear = firstChar(ctx.texts, kClearText, u'-');
  const char16_t marker = firstChar(ctx.texts, kMarkerText, u'!');
  for (size_t q = 0; q < w[p]; ++q) {
    const uint32_t* e = w + p + 1 + 4 * q;
    if (!out.empty()) out += u'\x1';  // item boundary, replaced by the caller
    // An entry whose bits 16..23 equal 24 is the clear entry the reader stores as 24u << 16. It
    // has no time or depot, so only the clear character is written.
    if (((e[0] >> 16) & 0xFF) == 24) {
      out += format(u"%c%i=%c", key, int(e[3]), clear);
      continue;
    }
    // A depot of 0 means the entry names no depot, so no ":depot" part is written. Track bit
    // 0x8000 appends the marker, which readEntry recognises as the value's last character.
    out += format(u"%c%i=%s", key, int(e[3]), ctx.time.time_text(e[0] & 0xFFFFFF00u));
    if (e[1] > 0) out += u":" + depotRef(ctx, e[1], e[2]);
    if (e[2] & 0x8000) out += marker;
  }
  return out;
}

// codes[0] ends every state and codes[1..3] are the state letters. Bits 0x02 and 0x08 are the
// marked forms, and the third letter has none. With the built-ins, mask 0x03 gives "D/D!/".
std::u16string stateCodes(const TextSource& t, uint32_t mask) {
  const std::u16string codes = letters(t, kStateText, u"/DRU");
  const char16_t marker = firstChar(t, kMarkerText, u'!');
  std::u16string out;
  if (mask & 0x01) out += {codes[1], codes[0]};
  if (mask & 0x02) out += {codes[1], marker, codes[0]};
  if (mask & 0x04) out += {codes[2], codes[0]};
  if (mask & 0x08) out += {codes[2], marker, codes[0]};
  if (mask & 0x10) out += {codes[3], codes[0]};
  return out;
}

// Builds one located rule's items in the order appendTo stores the parts, each written as
// "<key>=<value>". A departures or calls list yields one item per entry.
std::vector<std::u16string> ruleItems(const uint32_t* w, const RuleSpan& r, const RuleTextContext& ctx) {
  const TextSource& t = ctx.texts;
  const std::u16string keys = keyLetters(t);
  std::vector<std::u16string> items;
  auto key = [&](uint32_t bit) { return keyOf(keys, bit); };
  auto word = [&](int part) { return w[r.at[part]]; };
  // Windows are stored as triples (from, to, repeat) behind their count and are joined by " +".
  if (r.has(kPartWindows)) {
    const size_t p = r.at[kPartWindows];
    std::u16string s = format(u"%c=", key(kRuleWindows));
    for (size_t i = 0; i < w[p]; ++i) {
      if (i) s += u" +";
      s += windowText(ctx, w[p + 1 + 3 * i], w[p + 2 + 3 * i], w[p + 3 + 3 * i]);
    }
    items.push_back(s);
  }
  if (r.has(kPartNumbers)) {
    const size_t p = r.at[kPartNumbers];
    const size_t c = w[p];
    std::u16string s = format(u"%c=", key(kRuleNumbers));
    // A range is stored as a, -1, b and a single number as one word. For example, the words 5,
    // 0xFFFFFFFF, 9, 12 print "5-9+12". The `i + 2 < c` test keeps a -1 near the end from reading
    // past the list.
    for (size_t i = 0; i < c;) {
      if (i) s += u'+';
      const int32_t a = static_cast<int32_t>(w[p + 1 + i]);
      if (i + 2 < c && static_cast<int32_t>(w[p + 2 + i]) == -1) {
        s += format(u"%d-%d", a, static_cast<int32_t>(w[p + 3 + i]));
        i += 3;
      } else {
        s += format(u"%d", a);
        ++i;
      }
    }
    items.push_back(s);
  }
  if (r.has(kPartGroupMask)) {
    // Bits 0..2 of the mask stand for groups 1..3. readLetters builds the mask the same way.
    std::u16string s = format(u"%c=", key(kRuleGroupMask));
    for (uint32_t g = 1; g <= 3; ++g)
      if (word(kPartGroupMask) & (1u << (g - 1))) s += groupLetter(t, g);
    items.push_back(s);
  }
  if (r.has(kPartCategoryMask)) {
    std::u16string s = format(u"%c=", key(kRuleCategoryMask));
    for (uint32_t c = 1; c <= 10; ++c)
      if (word(kPartCategoryMask) & (1u << (c - 1))) s += categoryLetter(t, c);
    items.push_back(s);
  }
  if (r.has(kPartStateMask))
    items.push_back(format(u"%c=%s", key(kRuleStateMask), stateCodes(t, word(kPartStateMask))));
  if (r.has(kPartNewLine)) {
    std::u16string name;
    ctx.lines.name(word(kPartNewLine), name);
    items.push_back(format(u"%c=%s", key(kRuleNewLine), name));
  }
  // The low 16 bits are the lower bound and the high 16 bits the upper bound, as readDwell packs
  // them. For example, 0x001E000A prints "10-30".
  if (r.has(kPartDwell))
    items.push_back(
        format(u"%c=%i-%i", key(kRuleDwellPair), int(word(kPartDwell) & 0xFFFF), int(word(kPartDwell) >> 16)));
  if (r.has(kPartNewGroup)) items.push_back(format(u"%c=%c", key(kRuleNewGroup), groupLetter(t, word(kPartNewGroup))));
  if (r.has(kPartNewCategory))
    items.push_back(format(u"%c=%c", key(kRuleNewCategory), categoryLetter(t, word(kPartNewCategory))));
  // Bit 0x40000000 marks "next free from value" and 0x20000000 "last free from value". Their
  // defaults, 1 and 99999, print the bare word. Without either bit, the word is a plain signed
  // number.
  if (r.has(kPartNewNumber)) {
    const uint32_t v = word(kPartNewNumber);
    const int value = static_cast<int>(v & 0x1FFFFFFF);
    std::u16string s;
    if (v & 0x40000000)
      s = value == 1 ? t.text(kNextText) : format(u"%s:%d", t.text(kNextText), value);
    else if (v & 0x20000000)
      s = value == 99999 ? t.text(kLastText) : format(u"%s:%d", t.text(kLastText), value);
    else
      s = format(u"%d", static_cast<int32_t>(v));
    items.push_back(format(u"%c=%s", key(kRuleNewNumber), s));
  }
  // readClass stores the three letters as 1, 4 and 2. Bit 1 is tested first, then bit 4, and any
  // other value prints the third letter.
  if (r.has(kPartVehicleClass)) {
    const std::u16string classes = letters(t, kClassText, u"RBW");
    const uint32_t v = word(kPartVehicleClass);
    items.push_back(format(u"%c=%c", key(kRuleVehicleClass), (v & 1) ? classes[0] : (v & 4) ? classes[1] : classes[2]));
  }
  // The stored value is scaled by two decimals, as readAcceleration reads it with read_decimal(v,
  // 2).
  if (r.has(kPartAcceleration))
    items.push_back(format(u"%c=%s", key(kRuleAcceleration), ctx.time.decimal_text(int(word(kPartAcceleration)), 2)));
  if (r.has(kPartDeceleration))
    items.push_back(format(u"%c=%s", key(kRuleDeceleration), ctx.time.decimal_text(int(word(kPartDeceleration)), 2)));
  if (r.has(kPartFlagA)) items.push_back(format(u"%c=%i", key(kRuleFlagWordA), int(word(kPartFlagA))));
  if (r.has(kPartFlagB)) items.push_back(format(u"%c=%i", key(kRuleFlagWordB), int(word(kPartFlagB))));
  // Each departure or call entry becomes an item of its own. A list with count 0 writes nothing.
  // The key letter is found through the part's flag bit.
  for (int part : {int(kPartDepartures), int(kPartCalls)}) {
    if (!r.has(part) || w[r.at[part]] == 0) continue;
    const std::u16string s = entriesText(ctx, w, r.at[part], key(kPartBits[part]));
    size_t from = 0;
    for (size_t cut; (cut = s.find(u'\x1', from)) != std::u16string::npos; from = cut + 1)
      items.push_back(s.substr(from, cut - from));
    items.push_back(s.substr(from));
  }
  // The maximum speed is scaled by three decimals, as readMaxSpeed reads it.
  if (r.has(kPartMaxSpeed))
    items.push_back(format(u"%c=%s", key(kRuleMaxSpeed), ctx.time.decimal_text(int(word(kPartMaxSpeed)), 3)));
  if (r.has(kPartLeadVehicle)) items.push_back(format(u"%c=%i", key(kRuleLeadVehicle), int(word(kPartLeadVehicle))));
  if (r.has(kPartWaitLimit))
    items.push_back(format(u"%c=%s", key(kRuleWaitLimit), ctx.time.duration_text(int(word(kPartWaitLimit)))));
  // Maps a stored choice to its letter position: 0 gives the first, a set bit 2 the third, and
  // anything else the second. The reader stores 0, 1 and 3, and the depot action may add bit 4 (5
  // gives 1, 7 gives 2).
  auto choice = [](uint32_t v) { return v == 0 ? 0 : (v & 2) ? 2 : 1; };
  if (r.has(kPartStateAction)) {
    const std::u16string c = letters(t, kStateActionText, u"NYM");
    items.push_back(format(u"%c=%c", key(kRuleStateAction), c[choice(word(kPartStateAction))]));
  }
  if (r.has(kPartDepotAction)) {
    const size_t p = r.at[kPartDepotAction];
    const std::u16string c = letters(t, kDepotActionText, u"NYM");
    std::u16string s = format(u"%c=%c", key(kRuleDepotAction), c[choice(w[p])]);
    // Bit 4 of the depot action's first word says that a depot and a track follow it, as
    // readDepotAction stores choice|4, depot, track.
    if ((w[p] & 4) && w[p + 1] != 0) s += u":" + depotRef(ctx, w[p + 1], w[p + 2]);
    items.push_back(s);
  }
  return items;
}

}  // namespace

// Each rule prints as its '+'-joined key line names, followed by its items in parentheses. For
// example, keys A and B with one window give "A+B(T=...)". Rules are separated by ", ", or by
// ",\n" in multi-line mode.
std::u16string rulesText(const RuleWords& words, const RuleTextContext& ctx, bool multiLine) {
  std::u16string out;
  RuleSpan r;
  for (size_t pos = 0; pos < words.size(); pos = r.end) {
    // When locateRule cannot place a rule, the text ends there, and the rules already written
    // stay.
    if (!locateRule(words.data(), words.size(), pos, r)) break;
    if (pos > 0) out += multiLine ? u",\n" : u", ";
    for (size_t i = 0; i < r.keyCount; ++i) {
      if (i) out += u'+';
      std::u16string name;
      ctx.lines.name(words[r.keys + i], name);
      out += name;
    }
    // A rule without flags, or whose flags yield no item, gets no parentheses.
    if (r.flags == 0) continue;
    const std::vector<std::u16string> items = ruleItems(words.data(), r, ctx);
    if (items.empty()) continue;
    out += u'(';
    for (size_t i = 0; i < items.size(); ++i) {
      out += items[i];
      // The last item closes the list with ')'. In multi-line mode a space follows each ','.
      out += i + 1 < items.size() ? u"," : u")";
      if (multiLine && i + 1 < items.size()) out += u' ';
    }
  }
  return out;
}

// ---- reader ----

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A whole decimal integer with an optional sign; false unless all of s is one.
bool wholeInt(std::u16string_view s, long long& v) {
  // Allows at most nine digits after the sign, so the value stays within ±999999999. For example,
  // " -42 " reads -42, while "", "+" and "1e3" fail.
  s = trim(s);
  bool negative = false;
  if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 9) return false;
  v = 0;
  for (char16_t c : s) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - u'0');
  }
  if (negative) v = -v;
  return true;
}

// The seconds of the week covered by a window, as half-open ranges, by the
// rules of the window test.
std::vector<std::pair<int64_t, int64_t>> windowRanges(uint32_t from, uint32_t to) {
  // Times map to seconds of a week counted from day 1's midnight. Day bits above bit 24 are read
  // through dayMaskOf, and the time of day through the hour, minute and second fields.
  constexpr int64_t day = 86400, week = 7 * day;
  std::vector<std::pair<int64_t, int64_t>> out;
  auto tod = [](uint32_t t) { return int64_t(hoursOf(t)) * 3600 + minutesOf(t) * 60 + secondsOf(t); };
  // Both ends wrap into [0, week). A range that crosses the week's end is split in two. For
  // example, a = 601200 (day 7, 23:00) and b = 608400 wrap to [601200, 604800) and [0, 3600).
  auto add = [&](int64_t a, int64_t b) {
    a = ((a % week) + week) % week;
    b = ((b % week) + week) % week;
    if (a < b)
      out.push_back({a, b});
    else {
      out.push_back({a, week});
      if (b > 0) out.push_back({0, b});
    }
  };
  const uint32_t fromDays = dayMaskOf(from), toDays = dayMaskOf(to);
  // A window that starts every day gives one range per day. Its end moves to the next day when the
  // end's time of day is not after the start's.
  if (fromDays == kEveryDay) {
    for (int d = 0; d < 7; ++d) {
      const int64_t f = d * day + tod(from), t = d * day + tod(to);
      add(f, tod(from) < tod(to) ? t : t + day);
    }
    return out;
  }
  // Otherwise each start day gives one range. The end takes its own lowest day when it carries
  // days. Without days, it falls on the same day when its time (days masked off) is later, else on
  // the next day, with 7 wrapping to 1.
  const int fixedTo = toDays ? lowestDay(toDays) : 0;
  for (int i = 1; i <= 7; ++i) {
    if (!(fromDays & dayBit(i))) continue;
    const uint32_t ft = from & 0xFFFFFF, tt = to & 0xFFFFFF;
    const int toDay = fixedTo ? fixedTo : (ft < tt ? i : i % 7 + 1);
    add((i - 1) * day + tod(from), (toDay - 1) * day + tod(to));
  }
  return out;
}

// Two windows overlap when any pair of their half-open ranges intersects. Ranges that merely
// touch, such as [a, b) and [b, c), do not overlap.
bool windowsOverlap(uint32_t f1, uint32_t t1, uint32_t f2, uint32_t t2) {
  for (const auto& a : windowRanges(f1, t1))
    for (const auto& b : windowRanges(f2, t2))
      if (a.first < b.second && b.first < a.second) return true;
  return false;
}

// Holds one rule as the reader collects it. appendTo encodes it: key count, keys, flags, then each
// part whose flag is set, in this fixed order. Parts with a count (windows, numbers, departures,
// calls) store that count before their words.
struct RuleData {
  std::vector<uint32_t> keys;
  uint32_t flags = 0;
  std::vector<uint32_t> windows;  // triples
  std::vector<uint32_t> numbers;
  uint32_t groupMask = 0, categoryMask = 0, stateMask = 0;
  uint32_t newLine = 0, dwell = 0, newGroup = 0, newCategory = 0, vehicleClass = 0, newNumber = 0;
  uint32_t acceleration = 0, deceleration = 0, flagA = 0, flagB = 0, maxSpeed = 0, leadVehicle = 0, waitLimit = 0;
  uint32_t stateAction = 0;
  // Departures and calls are quadruples of time word, depot, track and index, as readEntry appends
  // them.
  std::vector<uint32_t> departures, calls;  // quadruples
  // The depot action is one word (the choice) or three words (choice|4, depot, track).
  std::vector<uint32_t> depotAction;

  void appendTo(RuleWords& out) const {
    out.push_back(static_cast<uint32_t>(keys.size()));
    out.insert(out.end(), keys.begin(), keys.end());
    out.push_back(flags);
    // A count is written in units of the part, so two windows write 2 followed by their six words.
    auto counted = [&](const std::vector<uint32_t>& v, size_t unit) {
      out.push_back(static_cast<uint32_t>(v.size() / unit));
      out.insert(out.end(), v.begin(), v.end());
    };
    if (flags & kRuleWindows) counted(windows, 3);
    if (flags & kRuleNumbers) counted(numbers, 1);
    if (flags & kRuleGroupMask) out.push_back(groupMask);
    if (flags & kRuleCategoryMask) out.push_back(categoryMask);
    if (flags & kRuleStateMask) out.push_back(stateMask);
    if (flags & kRuleNewLine) out.push_back(newLine);
    if (flags & kRuleDwellPair) out.push_back(dwell);
    if (flags & kRuleNewGroup) out.push_back(newGroup);
    if (flags & kRuleNewCategory) out.push_back(newCategory);
    if (flags & kRuleVehicleClass) out.push_back(vehicleClass);
    if (flags & kRuleNewNumber) out.push_back(newNumber);
    if (flags & kRuleAcceleration) out.push_back(acceleration);
    if (flags & kRuleDeceleration) out.push_back(deceleration);
    if (flags & kRuleFlagWordA) out.push_back(flagA);
    if (flags & kRuleFlagWordB) out.push_back(flagB);
    if (flags & kRuleDepartures) counted(departures, 4);
    if (flags & kRuleCalls) counted(calls, 4);
    if (flags & kRuleMaxSpeed) out.push_back(maxSpeed);
    if (flags & kRuleLeadVehicle) out.push_back(leadVehicle);
    if (flags & kRuleWaitLimit) out.push_back(waitLimit);
    if (flags & kRuleStateAction) out.push_back(stateAction);
    // The depot action carries no count. Its length follows from bit 4 of its first word, as
    // ruleItems reads it.
    if (flags & kRuleDepotAction) out.insert(out.end(), depotAction.begin(), depotAction.end());
  }
};

// A rule that cannot be read: refuse the list with a message number, or
// (paste only) drop the rule and read on.
struct Failure {
  // This is the message number, which may be 0 when a paste drops a rule for an unknown line.
  int number = 0;
  bool dropRule = false;
};

// Reads rule text with one cursor. read loops over comma-separated rules. readRule reads the
// '+'-joined keys and an optional parenthesised item list. readItem picks a value reader by key
// letter. In dialog mode the first fault shows its message and refuses the list; in paste mode,
// failures marked dropRule skip just that rule.
class RuleReader {
 public:
  RuleReader(std::u16string_view text, RuleOwner owner, const RuleTextContext& ctx)
      : s_(text), owner_(owner), ctx_(ctx), t_(ctx.texts), dialog_(ctx.messages != nullptr) {
    // The key letters and the marker are read once here, because every item and every entry
    // compares against them.
    keys_ = keyLetters(t_);
    marker_ = firstChar(t_, kMarkerText, u'!');
  }

  int read(RuleWords& out) {
    RuleWords words;
    skipSpace();
    while (p_ < s_.size()) {
      RuleData rule;
      const size_t start = p_;
      std::optional<Failure> f = readRule(rule);
      if (f) {
        // A failure refuses the whole list unless it asks for a drop in paste mode. In that case
        // skipRule moves to the ',' ending the rule, and the skipped text goes to `dropped` so the
        // paste can report what it left out.
        if (!f->dropRule || dialog_) return f->number;
        skipRule();
        if (ctx_.dropped) ctx_.dropped->push_back(std::u16string(s_.substr(start, p_ - start)));
      } else {
        rule.appendTo(words);
        // The size is checked after each append, so a rule that pushes the list past kMaxRuleWords
        // refuses the list rather than being cut.
        if (words.size() > kMaxRuleWords) return refuse(851, t_.text(21016));
      }
      skipSpace();
      if (p_ >= s_.size()) break;
      // Anything other than ',' behind a rule stops the read with 856, quoting the text at the
      // cursor.
      if (s_[p_] != u',') return refuse(856, cannotRead());
      ++p_;
      skipSpace();
    }
    // `out` is assigned only here, so any refusal leaves the caller's list as it was.
    out = std::move(words);
    return 0;
  }

 private:
  int refuse(int number, const std::u16string& text) {
    // The number is returned in both modes. Only dialog mode shows it with its text.
    if (dialog_) ctx_.messages->error(number, text);
    return number;
  }
  // dropRule is false, so this failure refuses the list even in paste mode.
  Failure fail(int number, const std::u16string& text) { return {refuse(number, text), false}; }
  Failure fail(int number, int textNumber) { return fail(number, t_.text(textNumber)); }
  // Paste: a failing line or depot-entry item drops the rule, silently.
  Failure dropOr(int number, const std::u16string& text) {
    // In dialog mode the same fault refuses the list with its message shown.
    if (!dialog_) return {number, true};
    return fail(number, text);
  }
  std::u16string cannotRead() const {
    // Quotes up to six characters from the cursor, fewer near the end of the text, inside text
    // 21031.
    return subjectText(t_.text(21031), std::u16string(s_.substr(p_, std::min<size_t>(6, s_.size() - p_))));
  }

  void skipSpace() {
    while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
  }

  // Behind the current rule: to the "," that ends it (outside parentheses).
  void skipRule() {
    // When the failure came inside the item list, depth starts at 1, so commas between items are
    // passed over until the ')' closes the list. For example, a failure at "Q=1), B" walks past
    // ")" and stops at the ',' before B.
    int depth = inItems_ ? 1 : 0;
    for (; p_ < s_.size(); ++p_) {
      const char16_t c = s_[p_];
      if (c == u'(')
        ++depth;
      else if (c == u')' && depth > 0)
        --depth;
      else if (c == u',' && depth == 0)
        return;
    }
  }

  // The value of an item: up to the "," or ")" that ends it (parentheses
  // inside nest). A decimal value may hold the decimal comma: a "," with a
  // digit behind it continues the number, as no item begins with a digit.
  std::u16string_view itemValue(bool decimal) {
    const size_t start = p_;
    // For example, with ',' as the decimal separator, "1,5,B=2" yields "1,5": the first ',' has a
    // digit behind it, and the second does not.
    const char16_t sep = ctx_.time.decimalSeparator ? ctx_.time.decimalSeparator() : u'.';
    int depth = 0;
    for (; p_ < s_.size(); ++p_) {
      const char16_t c = s_[p_];
      if (c == u'(')
        ++depth;
      else if (c == u')' && depth > 0)
        --depth;
      else if (decimal && c == u',' && sep == u',' && p_ + 1 < s_.size() && isDigit(s_[p_ + 1]))
        continue;
      else if ((c == u',' || c == u')') && depth == 0)
        break;
    }
    return s_.substr(start, p_ - start);
  }

  std::optional<Failure> readLineName(std::u16string_view name, uint32_t& id, bool forKey) {
    // A positive result is the line's id, and a negative result or an empty name is a bad name.
    // Zero with a name means the table lacks the line. A paste then drops the rule with number 0,
    // and a dialog offers to create the line.
    const int32_t found = ctx_.lines.find(name);
    if (found > 0) {
      id = static_cast<uint32_t>(found);
      return std::nullopt;
    }
    if (found < 0 || name.empty()) {
      // An empty name for a new-line item gets 846. Otherwise the name, cut to six characters, is
      // quoted with 856.
      if (!forKey && name.empty()) return fail(846, t_.text(21031));
      return fail(856, subjectText(t_.text(21031), std::u16string(name.substr(0, 6))));
    }
    if (!dialog_) return Failure{0, true};
    if (!ctx_.createLine) return fail(662, subjectText(t_.text(12002), std::u16string(name)));
    id = ctx_.createLine(name);
    // This failure does not go through refuse, so the reader shows no message of its own.
    if (id == 0) return Failure{660, false};  // the user declined to create it
    return std::nullopt;
  }

  std::optional<Failure> readKeys(RuleData& rule) {
    for (;;) {
      skipSpace();
      const size_t start = p_;
      // A name runs to a blank, '+', '(', ',' or ')'. "*" stands for key 0 and skips the line
      // lookup.
      while (p_ < s_.size() && !isSpace(s_[p_]) && s_[p_] != u'+' && s_[p_] != u'(' && s_[p_] != u',' && s_[p_] != u')')
        ++p_;
      const std::u16string_view name = s_.substr(start, p_ - start);
      uint32_t id = 0;
      if (name != u"*") {
        if (name.empty()) {
          p_ = start;
          return fail(856, cannotRead());
        }
        if (auto f = readLineName(name, id, true)) return f;
      }
      // The 41st key refuses with 759.
      if (rule.keys.size() >= kMaxKeys) return fail(759, 21086);
      // Only dialogs refuse duplicate keys and require key 0 to stand alone. "*+A", "A+*" and
      // "*+*" all get 760, and "A+A" gets 761. A paste keeps such keys as read.
      if (dialog_) {
        if (std::find(rule.keys.begin(), rule.keys.end(), id) != rule.keys.end()) {
          if (id == 0) return fail(760, 21087);
          return fail(761, subjectText(t_.text(21088), std::u16string(name)));
        }
        if (!rule.keys.empty() && (id == 0 || rule.keys.front() == 0)) return fail(760, 21087);
      }
      rule.keys.push_back(id);
      skipSpace();
      if (p_ < s_.size() && s_[p_] == u'+') {
        ++p_;
        continue;
      }
      return std::nullopt;
    }
  }

  std::optional<Failure> readRule(RuleData& rule) {
    // Cleared first so that skipRule, after a failure among the keys, does not assume an open
    // parenthesis.
    inItems_ = false;
    if (auto f = readKeys(rule)) return f;
    skipSpace();
    if (p_ < s_.size() && s_[p_] == u'(') {
      ++p_;
      inItems_ = true;
      for (;;) {
        skipSpace();
        // An empty list "()" is accepted and sets no flags.
        if (p_ < s_.size() && s_[p_] == u')') {
          ++p_;
          break;
        }
        if (auto f = readItem(rule)) return f;
        // Text ending inside the list, such as "A(T=1" without ')', refuses with 856.
        if (p_ >= s_.size()) return fail(856, cannotRead());
        // readItem leaves the cursor on the ',' or ')' that ended the item's value. ')' closes the
        // list, and ',' moves on to the next item.
        if (s_[p_++] == u')') break;
      }
      inItems_ = false;
    }
    if (dialog_) {
      // Only dialogs check these. A changer rule needs at least one flag outside kConditionBits.
      // For other owners, a rule made of the lone key "*" needs a condition or a new line.
      const uint32_t conditions = rule.flags & kConditionBits;
      if (owner_ == kRulesChanger && (rule.flags & ~kConditionBits) == 0) return fail(852, 21037);
      if (owner_ != kRulesChanger && !(rule.flags & kRuleNewLine) && rule.keys.size() == 1 && rule.keys[0] == 0 &&
          conditions == 0)
        return fail(868, 21030);
    }
    return std::nullopt;
  }

  int keyIndex(char16_t c) const {
    // Matching ignores ASCII case, so 't' and 'T' both select the flag at position 0.
    for (size_t k = 0; k < 22; ++k)
      if (sameLetter(keys_[k], c)) return int(k);
    return -1;
  }

  // Which owners an action may be given by, and the message when not.
  std::optional<Failure> checkOwner(uint32_t bit) {
    // kinds is indexed by the RuleOwner value, and index 0 is unused. Bits missing from the table,
    // the conditions among them, pass for every owner. The state and depot actions pass only for
    // kRulesChanger, and the new number and new line pass for every owner but kRulesCondition.
    struct Rule {
      uint32_t bit;
      bool kinds[5];  // by owner kind 1..4
      int message, text;
    };
    static constexpr Rule rules[] = {
        {kRuleNewGroup, {0, 0, 1, 1, 0}, 894, 21054},     {kRuleNewCategory, {0, 0, 1, 1, 0}, 766, 21081},
        {kRuleDwellPair, {0, 0, 1, 1, 0}, 803, 21049},    {kRuleMaxSpeed, {0, 0, 1, 1, 0}, 776, 21073},
        {kRuleLeadVehicle, {0, 0, 1, 1, 0}, 771, 21025},  {kRuleWaitLimit, {0, 0, 1, 1, 0}, 742, 21097},
        {kRuleDepartures, {0, 0, 1, 1, 0}, 779, 21071},   {kRuleCalls, {0, 0, 1, 1, 0}, 779, 21071},
        {kRuleVehicleClass, {0, 0, 1, 1, 0}, 795, 21055}, {kRuleAcceleration, {0, 0, 1, 1, 0}, 793, 21055},
        {kRuleDeceleration, {0, 0, 1, 1, 0}, 793, 21055}, {kRuleFlagWordA, {0, 0, 1, 1, 0}, 791, 21055},
        {kRuleFlagWordB, {0, 0, 1, 1, 0}, 789, 21055},    {kRuleNewNumber, {0, 0, 1, 1, 1}, 797, 21055},
        {kRuleNewLine, {0, 0, 1, 1, 1}, 845, 21013},      {kRuleStateAction, {0, 0, 0, 1, 0}, 768, 21055},
        {kRuleDepotAction, {0, 0, 0, 1, 0}, 751, 21055},
    };
    for (const Rule& r : rules)
      if (r.bit == bit && !r.kinds[owner_]) return fail(r.message, r.text);
    return std::nullopt;
  }

  std::optional<Failure> readItem(RuleData& rule) {
    const size_t start = p_;
    const int k = p_ < s_.size() ? keyIndex(s_[p_]) : -1;
    if (k < 0) return fail(849, cannotRead());
    const uint32_t bit = kKeyOrder[k];
    const char16_t key = keys_[k];
    ++p_;
    int index = 1;
    const bool entries = bit == kRuleDepartures || bit == kRuleCalls;
    skipSpace();
    // Departures and calls may carry a single digit 0..6 behind the key, as in "<key>2=". Without
    // one, the index is 1, and 7..9 refuse with 856.
    if (entries && p_ < s_.size() && isDigit(s_[p_])) {
      index = s_[p_++] - u'0';
      if (index > 6) {
        p_ = start;
        return fail(856, cannotRead());
      }
      skipSpace();
    }
    if (p_ >= s_.size() || s_[p_] != u'=') return fail(799, t_.text(21066));
    ++p_;
    // The owner is checked before the value is read, so a forbidden action refuses even when its
    // value would be valid.
    if (auto f = checkOwner(bit)) return f;
    // A part other than entries may appear only once per rule. The five condition parts have their
    // own messages, and the others quote their key.
    if (!entries && (rule.flags & bit)) {
      switch (bit) {
        case kRuleWindows: return fail(857, 21033);
        case kRuleNumbers: return fail(757, 21089);
        case kRuleGroupMask: return fail(787, 21034);
        case kRuleCategoryMask: return fail(788, 21035);
        case kRuleStateMask: return fail(805, 21036);
        default: return fail(850, format(u"%s: \"%c=\"", t_.text(21000), key));
      }
    }
    // The state action and the depot action exclude each other, whichever comes first.
    if ((bit == kRuleStateAction && (rule.flags & kRuleDepotAction))) return fail(770, 21094);
    if ((bit == kRuleDepotAction && (rule.flags & kRuleStateAction))) return fail(750, 21094);
    // Only these three values may hold a decimal comma, so only for them does itemValue let a ','
    // followed by a digit continue the value.
    const bool decimal = bit == kRuleAcceleration || bit == kRuleDeceleration || bit == kRuleMaxSpeed;
    const std::u16string_view value = trim(itemValue(decimal));
    std::optional<Failure> f;
    switch (bit) {
      case kRuleWindows: f = readWindows(value, rule); break;
      case kRuleNumbers: f = readNumbers(value, rule); break;
      case kRuleGroupMask: f = readLetters(value, 3, rule.groupMask, 858, true); break;
      case kRuleCategoryMask: f = readLetters(value, 10, rule.categoryMask, 859, false); break;
      case kRuleStateMask: f = readStates(value, rule.stateMask); break;
      case kRuleNewLine: f = readNewLine(value, rule); break;
      case kRuleDwellPair: f = readDwell(value, rule.dwell); break;
      case kRuleNewGroup: f = readLetter(value, 3, rule.newGroup, 858, true); break;
      case kRuleNewCategory: f = readLetter(value, 10, rule.newCategory, 859, false); break;
      case kRuleVehicleClass: f = readClass(value, rule.vehicleClass); break;
      case kRuleNewNumber: f = readNewNumber(value, rule.newNumber); break;
      case kRuleAcceleration: f = readAcceleration(value, rule.acceleration); break;
      case kRuleDeceleration: f = readAcceleration(value, rule.deceleration); break;
      case kRuleFlagWordA: f = readFlag(value, rule.flagA, 792); break;
      case kRuleFlagWordB: f = readFlag(value, rule.flagB, 790); break;
      case kRuleDepartures: f = readEntry(value, index, rule.departures); break;
      case kRuleCalls: f = readEntry(value, index, rule.calls); break;
      case kRuleMaxSpeed: f = readMaxSpeed(value, rule.maxSpeed); break;
      case kRuleLeadVehicle: f = readLead(value, rule.leadVehicle); break;
      case kRuleWaitLimit: f = readWaitLimit(value, rule.waitLimit); break;
      case kRuleStateAction: f = readChoice(value, kStateActionText, rule.stateAction, 769); break;
      case kRuleDepotAction: f = readDepotAction(value, rule.depotAction); break;
      default: break;
    }
    // The flag is set only after the value reads, so a failed item leaves the rule's flags as they
    // were. Each departure or call entry sets the same flag again.
    if (f) return f;
    rule.flags |= bit;
    return std::nullopt;
  }

  // ---- values ----

  // Why a time text was not read: the number of the message, shown here.
  Failure timeFailure(std::u16string_view text) {
    // Parses the text again only to choose the message. A leading non-digit must be a day list
    // (else 745) with an optional separator. The clock part then gets 356 when unreadable, 342 for
    // hours outside 0..24, 344 for minutes and 348 for seconds. A text passing all of these falls
    // to 345.
    size_t p = 0;
    while (p < text.size() && isSpace(text[p])) ++p;
    if (p < text.size() && !isDigit(text[p])) {
      size_t used = 0;
      if (!ctx_.time.read_day_list(text.substr(p), used, false)) return fail(745, 21003);
      p += used;
      while (p < text.size() && isSpace(text[p])) ++p;
      if (ctx_.time.separator && p < text.size() && text[p] == ctx_.time.separator) ++p;
    }
    int h = 0, m = 0, sec = 0;
    if (ctx_.time.read_clock(text.substr(p), h, m, &sec) == 0) return fail(356, 18028);
    if (h < 0 || h > 24) return fail(342, 18012);
    if (m < 0 || m > 59) return fail(344, 18011);
    if (sec < 0 || sec > 59) return fail(348, 18042);
    return fail(345, 18013);
  }

  // A time text at the start of `text`; `used` gets its length.
  std::optional<Failure> readTime(std::u16string_view text, bool withSeconds, TimeRead& r) {
    // A result above 0 is an error. A result below 0, which readWindows relies on, means only days
    // were given. The read length goes to r.end.
    r = ctx_.time.read_time(text, withSeconds, false);
    if (r.result > 0) return timeFailure(text);
    return std::nullopt;
  }

  std::optional<Failure> readWindows(std::u16string_view v, RuleData& rule) {
    size_t p = 0;
    std::vector<uint32_t> w;
    for (;;) {
      TimeRead start;
      if (auto f = readTime(v.substr(p), true, start)) return f;
      p += start.end;
      uint32_t from = start.time, to = 0;
      const bool daysOnly = start.result < 0;
      // A start with days only keeps its day bits and ends at time 0 of the next day, because its
      // day mask is rotated by one.
      if (daysOnly) {
        from = start.time & 0x7F000000u;
        to = rotateDays(dayMaskOf(from), 1) << 24;
      }
      while (p < v.size() && isSpace(v[p])) ++p;
      if (p < v.size() && v[p] == u'-') {
        ++p;
        TimeRead end;
        if (auto f = readTime(v.substr(p), true, end)) return f;
        // An end must carry a time, and days alone there refuse with the message timeFailure
        // finds.
        if (end.result < 0) return timeFailure(v.substr(p));
        p += end.end;
        to = end.time;
      }
      // fitEnd runs only when an end was given or the start is days-only. A plain start time keeps
      // to = 0, which windowText prints as the start alone.
      if (to != 0 || daysOnly) to = fitEnd(from, to);
      while (p < v.size() && isSpace(v[p])) ++p;
      uint32_t repeat = 0;
      // The repeat "(period, length)" is read in minutes, with optional seconds. Both are checked
      // in seconds: period 1..21600 and length 1 up to period-1. For example, "(30, 10)" is packed
      // as (1800 << 16) | 600.
      if (p < v.size() && v[p] == u'(') {
        const size_t close = v.find(u')', p);
        if (close == std::u16string_view::npos) return fail(749, cannotRead());
        const std::u16string_view inner = v.substr(p + 1, close - p - 1);
        const size_t comma = inner.find(u',');
        long long period = 0, length = 0;
        if (comma == std::u16string_view::npos || !readMinutes(inner.substr(0, comma), period) ||
            !readMinutes(inner.substr(comma + 1), length))
          return fail(749, cannotRead());
        if (period < 1 || period > 360 * 60 || length < 1 || length >= period) return fail(748, cannotRead());
        repeat = (uint32_t(period) << 16) | uint32_t(length);
        p = close + 1;
      }
      // A window that ends where it begins is refused.
      if (from == to) return fail(843, cannotRead());
      // Each new window is compared with every earlier window of the same rule. An overlap refuses
      // with both windows quoted.
      for (size_t i = 0; i < w.size(); i += 3)
        if (windowsOverlap(w[i], w[i + 1], from, to))
          return fail(762, format(u"%s: \"%s\" \"%s\"", t_.text(21027), windowText(ctx_, w[i], w[i + 1], w[i + 2]),
                                  windowText(ctx_, from, to, repeat)));
      // At most 40 windows are allowed, and the 41st refuses with 763.
      if (w.size() / 3 >= kMaxWindows) return fail(763, cannotRead());
      w.insert(w.end(), {from, to, repeat});
      while (p < v.size() && isSpace(v[p])) ++p;
      if (p >= v.size()) break;
      if (v[p] != u'+') return fail(856, cannotRead());
      ++p;
    }
    rule.windows = std::move(w);
    return std::nullopt;
  }

  // Minutes as the writer writes them: "m", or "m" and the seconds behind
  // the time separator (or ":"); in seconds.
  bool readMinutes(std::u16string_view v, long long& seconds) const {
    // For example, "1:30" gives 90 seconds and "2" gives 120. More than 100000 minutes, or seconds
    // outside 0..59, fail.
    v = trim(v);
    const char16_t sep = ctx_.time.separator ? ctx_.time.separator : u':';
    const size_t at = v.find(sep);
    long long m = 0, sec = 0;
    if (!wholeInt(v.substr(0, at), m) || m < 0 || m > 100000) return false;
    if (at != std::u16string_view::npos && (!wholeInt(v.substr(at + 1), sec) || sec < 0 || sec > 59)) return false;
    seconds = m * 60 + sec;
    return true;
  }

  // The end's days fitted to the start's.
  static uint32_t fitEnd(uint32_t from, uint32_t to) {
    // A start on every day gives the end every day. A start on several days drops the end's days,
    // and windowRanges then pairs each start day with the end time. A start on one day with an end
    // of no days or several lands on the start's day when the end's time is later, else on the
    // next day. Otherwise the end stays as given.
    const uint32_t fromDays = dayMaskOf(from), toDays = dayMaskOf(to);
    const uint32_t toTime = to & 0xFFFFFF;
    const int fromCount = __builtin_popcount(fromDays), toCount = __builtin_popcount(toDays);
    if (fromDays == kEveryDay) return (kEveryDay << 24) | toTime;
    if (fromCount > 1) return toTime;
    if (fromCount == 1 && toCount != 1) {
      const uint32_t day = (from & 0xFFFFFF) < toTime ? fromDays : rotateDays(fromDays, 1);
      return (day << 24) | toTime;
    }
    return to;
  }

  std::optional<Failure> readNumbers(std::u16string_view v, RuleData& rule) {
    std::vector<std::pair<long long, long long>> ranges;
    std::vector<uint32_t> w;
    size_t p = 0;
    for (;;) {
      size_t plus = v.find(u'+', p);
      if (plus == std::u16string_view::npos) plus = v.size();
      const std::u16string_view item = trim(v.substr(p, plus - p));
      // The dash is searched from the second character, so a leading '-' is a sign. "-3" is one
      // number, which the range check then refuses.
      const size_t dash = item.find(u'-', 1);
      long long a = 0, b = 0;
      if (dash == std::u16string_view::npos) {
        if (!wholeInt(item, a)) return fail(755, cannotRead());
        b = a;
      } else if (!wholeInt(item.substr(0, dash), a) || !wholeInt(item.substr(dash + 1), b) || b <= a) {
        return fail(755, cannotRead());
      }
      // Numbers must lie in 1..99999, and a range needs b > a. A range that overlaps or shares a
      // number with an earlier one refuses, so "5-9+9" fails with 755.
      if (a < 1 || b > 99999) return fail(755, cannotRead());
      for (const auto& r : ranges)
        if (a <= r.second && r.first <= b) return fail(755, cannotRead());
      ranges.push_back({a, b});
      if (a == b)
        w.push_back(uint32_t(a));
      else
        w.insert(w.end(), {uint32_t(a), 0xFFFFFFFFu, uint32_t(b)});
      // At most 39 words fit: thirteen ranges, or 39 single numbers.
      if (w.size() > kMaxNumberWords) return fail(756, cannotRead());
      if (plus >= v.size()) break;
      p = plus + 1;
    }
    rule.numbers = std::move(w);
    return std::nullopt;
  }

  std::optional<Failure> readLetters(std::u16string_view v, uint32_t count, uint32_t& mask, int message, bool groups) {
    // Every non-blank character must be one of the first `count` letters, and repeats only set the
    // same bit again. With the built-ins, "PE" gives mask 0b101 = 5. An all-blank value refuses.
    mask = 0;
    for (char16_t c : v) {
      if (isSpace(c)) continue;
      uint32_t found = 0;
      for (uint32_t i = 1; i <= count && !found; ++i)
        if (sameLetter(c, groups ? groupLetter(t_, i) : categoryLetter(t_, i))) found = i;
      if (!found) return fail(message, cannotRead());
      mask |= 1u << (found - 1);
    }
    if (mask == 0) return fail(message, cannotRead());
    return std::nullopt;
  }

  std::optional<Failure> readLetter(std::u16string_view v, uint32_t count, uint32_t& value, int message, bool groups) {
    uint32_t mask = 0;
    // The value must be exactly one character. The lowest bit of its mask gives the value, so 'G'
    // gives mask 2 and value 2.
    if (v.size() != 1) return fail(message, cannotRead());
    if (auto f = readLetters(v, count, mask, message, groups)) return f;
    value = uint32_t(__builtin_ctz(mask)) + 1;
    return std::nullopt;
  }

  std::optional<Failure> readStates(std::u16string_view v, uint32_t& mask) {
    // Each state is a letter, an optional marker, then codes[0]. With the built-ins, "R!/U/" gives
    // 0x08|0x10 = 0x18, and "U!/" refuses because the third letter has no marked form.
    const std::u16string codes = letters(t_, kStateText, u"/DRU");
    mask = 0;
    size_t p = 0;
    while (p < v.size()) {
      if (isSpace(v[p])) {
        ++p;
        continue;
      }
      const char16_t c = v[p++];
      bool marked = false;
      if (p < v.size() && v[p] == marker_) {
        marked = true;
        ++p;
      }
      if (p >= v.size() || v[p] != codes[0]) return fail(847, cannotRead());
      ++p;
      uint32_t bit = 0;
      if (sameLetter(c, codes[1]))
        bit = marked ? 0x02 : 0x01;
      else if (sameLetter(c, codes[2]))
        bit = marked ? 0x08 : 0x04;
      else if (sameLetter(c, codes[3]) && !marked)
        bit = 0x10;
      if (!bit) return fail(847, cannotRead());
      mask |= bit;
    }
    if (mask == 0) return fail(847, cannotRead());
    return std::nullopt;
  }

  std::optional<Failure> readNewLine(std::u16string_view v, RuleData& rule) {
    if (v.empty()) return fail(846, t_.text(21031));
    uint32_t id = 0;
    if (auto f = readLineName(v, id, false)) return f;
    // The new line must not be one of the rule's own keys, or the rule refuses with 848.
    if (std::find(rule.keys.begin(), rule.keys.end(), id) != rule.keys.end()) return fail(848, 21015);
    rule.newLine = id;
    return std::nullopt;
  }

  std::optional<Failure> readDwell(std::u16string_view v, uint32_t& out) {
    const size_t dash = v.find(u'-');
    long long a = 0, b = 0;
    // For example, "10-30" packs as 10 | (30 << 16). Each bound must be 1..960, and the second
    // must not be below the first.
    if (dash == std::u16string_view::npos || !wholeInt(v.substr(0, dash), a) || a < 1 || a > 960)
      return fail(804, cannotRead());
    if (!wholeInt(v.substr(dash + 1), b) || b < 1 || b > 960) return fail(806, cannotRead());
    if (b < a) return fail(807, cannotRead());
    out = uint32_t(a) | (uint32_t(b) << 16);
    return std::nullopt;
  }

  std::optional<Failure> readClass(std::u16string_view v, uint32_t& out) {
    const std::u16string classes = letters(t_, kClassText, u"RBW");
    if (v.size() == 1) {
      // By letter position the values are 1, 4 and 2, and ruleItems maps them back in that order.
      static constexpr uint32_t values[3] = {1, 4, 2};
      for (int i = 0; i < 3; ++i)
        if (sameLetter(v[0], classes[i])) {
          out = values[i];
          return std::nullopt;
        }
    }
    return fail(856, cannotRead());
  }

  std::optional<Failure> readNewNumber(std::u16string_view v, uint32_t& out) {
    long long n = 0;
    // Accepts a plain number 1..99999, or the next or last word with an optional ":from" of
    // 1..99999. For example, "<next>:50" gives 0x40000000|50, and a bare "<last>" gives
    // 0x20000000|99999.
    if (wholeInt(v, n)) {
      if (n < 1 || n > 99999) return fail(798, cannotRead());
      out = uint32_t(n);
      return std::nullopt;
    }
    const size_t colon = v.find(u':');
    const std::u16string_view word = trim(v.substr(0, colon));
    uint32_t kind = 0;
    long long value = 0;
    if (sameTextIgnoringCase(word, t_.text(kNextText))) {
      kind = 0x40000000;
      value = 1;
    } else if (sameTextIgnoringCase(word, t_.text(kLastText))) {
      kind = 0x20000000;
      value = 99999;
    } else {
      return fail(798, cannotRead());
    }
    if (colon != std::u16string_view::npos && (!wholeInt(v.substr(colon + 1), value) || value < 1 || value > 99999))
      return fail(798, cannotRead());
    out = kind | uint32_t(value);
    return std::nullopt;
  }

  std::optional<Failure> readAcceleration(std::u16string_view v, uint32_t& out) {
    const int value = ctx_.time.read_decimal(v, 2);
    // 0 passes, and otherwise the value must be 5..300 in read_decimal's two-decimal units.
    // decimalOnly must hold too, so only digits and the separator are accepted.
    if (!decimalOnly(v) || (value != 0 && (value < 5 || value > 300))) return fail(794, cannotRead());
    out = uint32_t(value);
    return std::nullopt;
  }

  // A decimal number and nothing else.
  bool decimalOnly(std::u16string_view v) const {
    // Requires at least one digit, so "" fails, and so does "-1" because its sign is not a digit.
    const char16_t sep = ctx_.time.decimalSeparator ? ctx_.time.decimalSeparator() : u'.';
    bool digit = false;
    for (char16_t c : v) {
      if (isDigit(c))
        digit = true;
      else if (c != sep)
        return false;
    }
    return digit;
  }

  std::optional<Failure> readFlag(std::u16string_view v, uint32_t& out, int message) {
    if (v != u"0" && v != u"1") return fail(message, cannotRead());
    out = v == u"1" ? 1 : 0;
    return std::nullopt;
  }

  std::optional<Failure> readMaxSpeed(std::u16string_view v, uint32_t& out) {
    const int value = ctx_.time.read_decimal(v, 3);
    // The value must be 1..600000 in read_decimal's three-decimal units.
    if (!decimalOnly(v) || value <= 0 || value > 600000) return fail(777, cannotRead());
    out = uint32_t(value);
    return std::nullopt;
  }

  std::optional<Failure> readLead(std::u16string_view v, uint32_t& out) {
    long long n = 0;
    // The value must be -199..199, stored as the 32-bit two's-complement word, so -1 is stored as
    // 0xFFFFFFFF.
    if (!wholeInt(v, n) || n < -199 || n > 199) return fail(772, cannotRead());
    out = static_cast<uint32_t>(static_cast<int32_t>(n));
    return std::nullopt;
  }

  std::optional<Failure> readWaitLimit(std::u16string_view v, uint32_t& out) {
    int h = 0, m = 0, sec = 0;
    const size_t used = ctx_.time.read_clock(v, h, m, &sec);
    // Only a clock text with nothing behind it is accepted, with minutes and seconds up to 59. The
    // total may be at most 86400 seconds, so 24 hours passes and one second more refuses.
    if (used == 0 || !trim(v.substr(used)).empty() || m > 59 || sec > 59) return fail(743, cannotRead());
    const long long total = (long long)h * 3600 + m * 60 + sec;
    if (total > 86400) return fail(743, cannotRead());
    out = uint32_t(total);
    return std::nullopt;
  }

  std::optional<Failure> readChoice(std::u16string_view v, int text, uint32_t& out, int message) {
    const std::u16string c = letters(t_, text, u"NYM");
    // The first character picks 0, 1 or 3 by letter position. A longer value refuses, though `out`
    // has already been written.
    static constexpr uint32_t values[3] = {0, 1, 3};
    if (!v.empty())
      for (int i = 0; i < 3; ++i)
        if (sameLetter(v[0], c[i])) {
          out = values[i];
          return v.size() == 1 ? std::nullopt : std::optional<Failure>(fail(message, cannotRead()));
        }
    return fail(message, cannotRead());
  }

  // A depot reference "name[:track]"; a name without track means the
  // depot's first track.
  std::optional<Failure> readDepot(std::u16string_view v, int badCharMessage, bool lenient, uint32_t& depot,
                                   uint32_t& track) {
    // lenient, used by entries, lets a paste drop the rule instead of refusing. The depot action
    // reads strictly. The track must be 1..99, and without ":track" the depot's first track is
    // used.
    v = trim(v);
    const size_t colon = v.find(u':');
    const std::u16string_view name = trim(v.substr(0, colon));
    long long number = 0;
    auto refuse = [&](int number, const std::u16string& text) {
      return lenient ? dropOr(number, text) : fail(number, text);
    };
    if (colon != std::u16string_view::npos && (!wholeInt(v.substr(colon + 1), number) || number < 1 || number > 99))
      return refuse(302, t_.text(18007));
    if (name.size() > kDepotNameMax)
      return refuse(301, subjectText(t_.text(18025), std::u16string(name.substr(0, 17))));
    // Without a depot table the id is 0, so every named depot refuses with 309. A depot with no
    // first track refuses the same way.
    const int id = ctx_.depots ? ctx_.depots->find(name, int(number)) : 0;
    if (id < 0 || name.empty()) return refuse(badCharMessage, subjectText(t_.text(18018), std::u16string(name)));
    const int first = id > 0 ? ctx_.depots->firstTrack(uint16_t(id)) : 0;
    if (id == 0 || first == 0)
      return refuse(309, format(u"%s: \"%s:%d\"", t_.text(18021), std::u16string(name), int(number)));
    depot = uint32_t(id);
    track = uint32_t(number ? number : first);
    return std::nullopt;
  }

  // A depot departure or call; in a paste any fault drops the rule.
  std::optional<Failure> readEntry(std::u16string_view v, int index, std::vector<uint32_t>& list) {
    // The index: none twice, and 0 (all entries) alone.
    for (size_t q = 0; q < list.size(); q += 4) {
      // For example, once index 2 is present, a second 2 gets 841, and an index 0 gets 842. In a
      // paste both drop the rule.
      if (list[q + 3] == uint32_t(index)) return dropOr(841, t_.text(21010));
      if (index == 0 || list[q + 3] == 0) return dropOr(842, t_.text(21011));
    }
    const char16_t clear = firstChar(t_, kClearText, u'-');
    // A lone clear character stores the clear entry with no depot. Index 0 may be cleared even
    // though it cannot take a time.
    if (v.size() == 1 && v[0] == clear) {
      list.insert(list.end(), {24u << 16, 0, 0, uint32_t(index)});
      return std::nullopt;
    }
    TimeRead r;
    r = ctx_.time.read_time(v, false, false);
    if (r.result != 0) {
      // In a paste an unreadable time drops the rule with 356, without working out the exact
      // message.
      if (!dialog_) return Failure{356, true};
      return timeFailure(v);
    }
    // Index 0 stands for all entries and may only be cleared.
    if (index == 0) return dropOr(764, cannotRead());
    size_t p = r.end;
    while (p < v.size() && isSpace(v[p])) ++p;
    uint32_t depot = 0, track = 0;
    std::u16string_view rest = v.substr(p);
    bool marked = false;
    // A trailing marker sets bit 0x8000 of the track, which entriesText writes back as the marker.
    if (!rest.empty() && rest.back() == marker_) {
      marked = true;
      rest = trim(rest.substr(0, rest.size() - 1));
    }
    if (!rest.empty()) {
      if (rest[0] != u':') return dropOr(856, cannotRead());
      if (auto f = readDepot(rest.substr(1), 856, true, depot, track)) return f;
    }
    if (marked) track |= 0x8000;
    // The time word is stored with its low byte cleared, as entriesText masks it when writing.
    list.insert(list.end(), {r.time & 0xFFFFFF00u, depot, track, uint32_t(index)});
    return std::nullopt;
  }

  std::optional<Failure> readDepotAction(std::u16string_view v, std::vector<uint32_t>& out) {
    const size_t colon = v.find(u':');
    uint32_t choice = 0;
    // Only the part before the first ':' is the choice. The rest, "depot[:track]", goes to
    // readDepot.
    if (auto f = readChoice(trim(v.substr(0, colon)), kDepotActionText, choice, 752)) return f;
    out = {choice};
    if (colon == std::u16string_view::npos) return std::nullopt;
    // A depot may follow only a choice other than 0, the first letter.
    if (choice == 0) return fail(752, cannotRead());
    uint32_t depot = 0, track = 0;
    if (auto f = readDepot(v.substr(colon + 1), 752, false, depot, track)) return f;
    out = {choice | 4, depot, track};
    return std::nullopt;
  }

  std::u16string_view s_;
  // The cursor into s_. Every reader advances it, and a failure may leave it inside a rule for
  // skipRule to continue from.
  size_t p_ = 0;
  RuleOwner owner_;
  const RuleTextContext& ctx_;
  const TextSource& t_;
  bool dialog_;
  // Set while the cursor is inside a rule's parentheses, so skipRule knows that a ')' is still
  // open.
  bool inItems_ = false;
  std::u16string keys_;
  char16_t marker_;
};

}  // namespace

int readRulesText(std::u16string_view text, RuleOwner owner, const RuleTextContext& ctx, RuleWords& out) {
  // An owner outside 1..4 is read as kRulesCondition. This also keeps checkOwner's index inside
  // its five-entry table.
  if (owner < kRulesCondition || owner > kRulesReversing) owner = kRulesCondition;
  RuleReader reader(text, owner, ctx);
  return reader.read(out);
}

}  // namespace velk
