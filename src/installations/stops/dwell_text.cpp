// The dwell time list as the stop dialog shows and reads it.
#include <set>

#include "base/format.h"
#include "installations/rules/field_text.h"
#include "installations/stops/stop_dialog.h"

namespace velk {

namespace {
constexpr int kTextDwellUnit = 17180;
}  // namespace

// Joins the pairs with commas as seconds, unit letter, colon, weight, where the unit is the first
// character of the unit text. With unit u, {30, 2} and {60, 1} become "30u:2,60u:1"; an empty list
// gives an empty string.
std::u16string dwellText(const std::vector<DwellPair>& dwells, const TextSource& texts) {
  const std::u16string unit = texts.text(kTextDwellUnit).substr(0, 1);
  std::u16string out;
  for (const DwellPair& p : dwells) {
    if (!out.empty()) out += u',';
    out += format(u"%d", static_cast<int>(p.seconds)) + unit + format(u":%d", static_cast<int>(p.weight));
  }
  return out;
}

// Parses text in dwellText's form and returns 0, or a message number from 350 to 354: too many
// items, bad syntax, too many seconds, weight out of range, or a repeated time. For a repeated
// time, bad holds the seconds. out is cleared first, and on an error it keeps the pairs parsed so
// far.
int readDwellText(std::u16string_view text, const TextSource& texts, std::vector<DwellPair>& out, int& bad) {
  out.clear();
  bad = 0;
  const std::u16string unit = texts.text(kTextDwellUnit).substr(0, 1);
  std::vector<std::u16string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(u',', start);
    items.push_back(trimmedField(
        text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start)));
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  // The count check runs before any item is parsed, so too many items report 350 even if some
  // items are also malformed.
  if (items.size() > kMaxDwellPairs) return 350;
  std::set<long> seen;
  for (const std::u16string& item : items) {
    // "<seconds><unit>:<weight>"; the unit letter may be left out.
    const size_t colon = item.find(u':');
    if (colon == std::u16string::npos) return 351;
    std::u16string time = trimmedField(std::u16string_view(item).substr(0, colon));
    // One trailing unit letter is dropped in either case, since XOR 0x20 flips the case of an
    // ASCII letter; "30U" and "30u" both read as 30.
    if (!unit.empty() && !time.empty() && (time.back() == unit[0] || time.back() == (unit[0] ^ 0x20))) time.pop_back();
    long seconds = 0, weight = 0;
    if (!unsignedField(time, seconds) || !unsignedField(std::u16string_view(item).substr(colon + 1), weight))
      return 351;
    if (seconds > kMaxDwellSeconds) return 352;
    if (weight < 1 || weight > kMaxDwellWeight) return 353;
    // Two items with the same seconds, for example "30:1,30:2", stop at the second one with bad
    // set to 30.
    if (!seen.insert(seconds).second) {
      bad = static_cast<int>(seconds);
      return 354;
    }
    out.push_back({static_cast<uint16_t>(seconds), static_cast<uint16_t>(weight)});
  }
  return 0;
}

}  // namespace velk
