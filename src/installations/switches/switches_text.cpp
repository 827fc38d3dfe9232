// The text forms of switches: depot target lists, the clipboard block
// "WEI_A", the settings copy of rule-list switches and the list export table.
#include <algorithm>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/switches/switches.h"
#include "sim/time_text.h"
#include "trains/depots.h"

namespace velk {

namespace {

// Longest line a text form may have; longer ones are refused or skipped.
constexpr size_t kMaxLine = 4000;
// Longest depot item readSwitchDepotTargets considers; longer items are skipped.
constexpr size_t kMaxDepotItem = 24;

// Strips every character up to and including the space, so control characters go too.
std::u16string trimmed(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return std::u16string(s.substr(a, b - a));
}

bool parseUnsigned(std::u16string_view s, bool hex, long long& out) {
  // At most ten digits, so even ten hex digits fit in long long. No sign is taken, and an empty
  // field fails.
  if (s.empty() || s.size() > 10) return false;
  long long v = 0;
  for (char16_t c : s) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + d;
  }
  out = v;
  return true;
}

bool parseNumber(std::u16string_view s, bool hex, long long& out) {
  // A lone "-" fails because the rest is empty.
  bool neg = !s.empty() && s[0] == u'-';
  if (neg) s.remove_prefix(1);
  if (!parseUnsigned(s, hex, out)) return false;
  if (neg) out = -out;
  return true;
}

// Comma-separated numbers, one per letter of `kinds` ('x' hexadecimal,
// 'd' decimal); a trailing comma is allowed when `trailing` is set.
bool numbers(std::u16string_view s, const char* kinds, std::vector<long long>& out, bool trailing = false) {
  // Without trailing, the last field must run to the end with no comma: kinds "dd" accepts "3,4"
  // but not "3,4,". With trailing, each field needs a comma and nothing may follow the last one:
  // "3,4," passes and "3,4" fails. On success out holds one value per letter.
  out.clear();
  const size_t n = std::char_traits<char>::length(kinds);
  size_t pos = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t end = s.find(u',', pos);
    const bool last = i + 1 == n;
    if (end == std::u16string_view::npos) {
      if (!last || trailing) return false;
      end = s.size();
    } else if (last && !trailing) {
      return false;
    }
    long long v;
    if (!parseNumber(s.substr(pos, end - pos), kinds[i] == 'x', v)) return false;
    out.push_back(v);
    pos = end + 1;
  }
  return !trailing || pos == s.size();
}

std::u16string withoutControls(std::u16string s) {
  // Removes every character below 32, line breaks included, so that one list always makes a single
  // line.
  s.erase(std::remove_if(s.begin(), s.end(), [](char16_t c) { return c < 32; }), s.end());
  return s;
}

}  // namespace

// ---- depot target lists ----

std::u16string switchDepotTargetsText(const std::vector<uint32_t>& pairs, const Depots* depots) {
  std::u16string out;
  // Words come in pairs of depot id and track; an odd last word is ignored.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    std::u16string name;
    const int track = static_cast<int>(pairs[i + 1]);
    if (!depots || depots->name(static_cast<uint16_t>(pairs[i]), -track, name) != 0) {
      // Unknown depots show their raw values: the pair {7,2} becomes "?7:2", and {7,0} becomes
      // "?7".
      name = track ? format(u"?%u:%d", pairs[i], track) : format(u"?%u", pairs[i]);
    }
    if (!out.empty()) out += u", ";
    out += name;
  }
  return out;
}

bool readSwitchDepotTargets(std::u16string_view text, const Depots* depots, std::vector<uint32_t>& out) {
  out.clear();
  if (text.size() > kMaxLine) return false;
  size_t pos = 0;
  // An empty item ends the read, so "A,,B" yields only A. Items that are too long, have a bad
  // track or name no depot are skipped without error.
  while (pos <= text.size()) {
    size_t end = text.find(u',', pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string item = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    if (item.empty()) break;
    if (item.size() > kMaxDepotItem || !depots) continue;
    std::u16string name = item;
    long long track = 0;
    size_t colon = item.rfind(u':');
    if (colon != std::u16string::npos) {
      // The part after the last colon is a decimal track from 0 to 99; an item failing this is
      // skipped.
      if (!parseUnsigned(trimmed(std::u16string_view(item).substr(colon + 1)), false, track) || track > 99) continue;
      name = trimmed(std::u16string_view(item).substr(0, colon));
    }
    int id = depots->find(name, static_cast<int>(track));
    if (id <= 0) continue;
    // Fails only on the total word limit or an overlong text; the pairs already appended stay in
    // out.
    if (out.size() >= kMaxDepotTargetWords) return false;
    out.push_back(static_cast<uint32_t>(id));
    out.push_back(static_cast<uint32_t>(track));
  }
  return true;
}

// ---- clipboard block ----

int Switches::writeCopyBlock(const CopyBox& box, const SwitchTextContext& ctx, std::vector<std::u16string>& out,
                             std::u16string* which) const {
  // The block is built locally and appended to out only at the end, so a refused copy adds
  // nothing.
  std::vector<std::u16string> block{u"WEI_A"};
  for (const auto& p : list_) {
    const SwitchElement& e = *p;
    if (!box.contains(e.x, e.y, e.level)) continue;
    // Overwritten for each element, so after a refusal it names the element that caused it.
    if (which) *which = format(u"%d (%d,%d,%d)", e.number, e.x, e.y, e.level);
    // Sixteen fields, in the order and number bases that readCopyBlock parses with
    // "xxdddxxxxxdddddd".
    block.push_back(format(u"%x,%x,%i,%i,%u,%x,%x,%x,%x,%x,%i,%i,%i,%i,%i,%i", e.x, e.y, e.level, e.index,
                           unsigned(e.type), e.entry, e.exits[0], e.exits[1], e.exits[2], unsigned(e.form),
                           e.limitFacing[0], e.limitTrailing[0], e.limitFacing[1], e.limitTrailing[1], e.limitFacing[2],
                           e.limitTrailing[2]));
    switch (e.type) {
      case kSwitchCounting:
        block.push_back(format(u"%u,%u,%u,%x,%x,%x,%x,%x,%x", unsigned(e.weights[0]), unsigned(e.weights[1]),
                               unsigned(e.weights[2]), e.resetTime[0], unsigned(e.resetValue[0]), e.resetTime[1],
                               unsigned(e.resetValue[1]), e.resetTime[2], unsigned(e.resetValue[2])));
        break;
      case kSwitchRandom:
        block.push_back(format(u"%u,%u,%u", unsigned(e.weights[0]), unsigned(e.weights[1]), unsigned(e.weights[2])));
        break;
      case kSwitchCategory: {
        std::u16string l;
        for (const auto& g : e.groups) {
          // Each of the twelve words is followed by a comma; the reader expects exactly this
          // trailing comma.
          for (uint32_t w : g) l += format(u"%x,", w);
        }
        block.push_back(l);
        break;
      }
      case kSwitchSignalState:
        // The reader uses the non-zero sizes to know how many text lines follow, so each non-empty
        // expression must produce exactly one line, and an empty text refuses the copy.
        block.push_back(format(u"%u,%u,%u,%x", unsigned(e.expressions[0].size()), unsigned(e.expressions[1].size()),
                               unsigned(e.expressions[2].size()), unsigned(e.conflict)));
        for (const auto& x : e.expressions) {
          if (x.empty()) continue;
          std::u16string t = ctx.expressionText ? ctx.expressionText(x) : std::u16string();
          if (t.empty() || t.size() > kMaxLine) return kSwitchCopyTooLongText;
          block.push_back(t);
        }
        break;
      case kSwitchRules1:
      case kSwitchRules2:
      case kSwitchRules3: {
        block.push_back(format(u"%u,%u,%u,%u,%u,%u", unsigned(e.rules[0].size()), unsigned(e.rules[1].size()),
                               unsigned(e.rules[2].size()), unsigned(e.depotTargets[0].size()),
                               unsigned(e.depotTargets[1].size()), unsigned(e.depotTargets[2].size())));
        // Text lines come in the order rules 0 to 2 and then depots 0 to 2, skipping empty lists,
        // which is how the reader matches them to its six counts.
        for (const auto& r : e.rules) {
          if (r.empty()) continue;
          std::u16string t = withoutControls(rulesText(r, ctx.rules));
          // A list that does not fit its line refuses the copy rather than
          // arriving cut.
          if (t.size() > kMaxLine) return kSwitchCopyTooLongText;
          block.push_back(t);
        }
        for (const auto& d : e.depotTargets) {
          if (d.empty()) continue;
          std::u16string t = switchDepotTargetsText(d, ctx.rules.depots);
          if (t.size() > kMaxLine) return kSwitchCopyTooLongText;
          block.push_back(t);
        }
        break;
      }
      default: break;
    }
  }
  block.push_back(u"WEI_E");
  out.insert(out.end(), block.begin(), block.end());
  return 0;
}

CopyRead Switches::readCopyBlock(PasteLines& in, int dx, int dy, int dlevel, const SwitchTextContext& ctx) {
  std::u16string line;
  // Anything but the WEI_A header marks the whole block as damaged; a damaged line anywhere stops
  // reading, while a refused element only affects itself.
  if (!in.next(line) || trimmed(line) != u"WEI_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  std::vector<long long> n;
  auto nextLine = [&](std::u16string& l) { return in.next(l) && l.size() <= kMaxLine; };
  for (;;) {
    if (!nextLine(line)) return CopyRead::Damaged;
    if (trimmed(line) == u"WEI_E") break;
    if (!numbers(line, "xxdddxxxxxdddddd", n)) return CopyRead::Damaged;
    // Coordinates in the block are relative and are shifted by the paste offset; index and type
    // are taken as they stand.
    const int x = static_cast<int>(n[0]) + dx, y = static_cast<int>(n[1]) + dy;
    const int level = static_cast<int>(n[2]) + dlevel;
    const int index = static_cast<int>(n[3]), type = static_cast<int>(n[4]);
    SwitchLegs legs{uint32_t(n[5]), uint32_t(n[6]), uint32_t(n[7]), uint32_t(n[8])};
    // The type data lines follow whatever becomes of the element.
    std::vector<long long> data;
    std::array<std::u16string, 6> texts;
    bool dataOk = true;
    if (type == kSwitchCounting || type == kSwitchRandom || type == kSwitchCategory || type == kSwitchSignalState ||
        isRuleSwitchType(type)) {
      if (!nextLine(line)) return CopyRead::Damaged;
      const char* kinds = type == kSwitchCounting      ? "dddxxxxxx"
                          : type == kSwitchRandom      ? "ddd"
                          : type == kSwitchCategory    ? "xxxxxxxxxxxx"
                          : type == kSwitchSignalState ? "dddx"
                                                       : "dddddd";
      if (!numbers(line, kinds, data, type == kSwitchCategory)) return CopyRead::Damaged;
      if (type == kSwitchSignalState || isRuleSwitchType(type)) {
        // texts 0 to 2 hold expressions or rule lists, and texts 3 to 5 hold depot lists; a list
        // with count zero has no line.
        const int lists = type == kSwitchSignalState ? 3 : 6;
        for (int k = 0; k < lists; ++k) {
          if (data[k] < 0) return CopyRead::Damaged;
          if (data[k] == 0) continue;
          if (!nextLine(texts[k])) return CopyRead::Damaged;
        }
      }
    }
    const std::u16string where = PasteLines::posText(x, y, level);
    // A place refused here has already had its data lines consumed, so the next element line is
    // read correctly.
    if (!in.place(PasteLines::moved(n[0], dx), PasteLines::moved(n[1], dy), PasteLines::moved(n[2], dlevel))) {
      result = CopyRead::Refused;
      continue;
    }
    // Weights that leave fewer than two exits (0,1,0; or a weight for the
    // third exit of a two-way switch) would make an element no file can
    // hold: the element is refused before it is made.
    if (type == kSwitchCounting || type == kSwitchRandom) {
      const bool threeWay = legs.exit3 != 0;
      int nonZero = 0;
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        // The third weight must be zero unless exit3 is set, which matches the threeWay test of
        // the file reader.
        if (data[k] < 0 || data[k] > 99 || (k == 2 && !threeWay && data[k] != 0)) ok = false;
        nonZero += data[k] != 0;
      }
      if (!ok || nonZero < 2) {
        in.refuse(kPasteIssueRefused, where);
        result = CopyRead::Refused;
        continue;
      }
    }
    int32_t number = nextFreeNumber();
    // An existing element anywhere on this cell lends its number, so the sub-elements of one
    // switch share a single number.
    if (const SwitchElement* here = find(x, y, level, -1)) number = here->number;
    const int form = static_cast<int>(n[9]);
    if (create(x, y, level, form, legs, number, type, index) != 0) {
      in.refuse(kPasteIssueRefused, where);
      result = CopyRead::Refused;
      continue;
    }
    // Facing limits come from fields 10, 12 and 14 and trailing limits from 11, 13 and 15,
    // matching the pairwise order of the copy line.
    setLimits(x, y, level, index, {int32_t(n[10]), int32_t(n[12]), int32_t(n[14])},
              {int32_t(n[11]), int32_t(n[13]), int32_t(n[15])});
    switch (type) {
      case kSwitchCounting: {
        std::array<int32_t, 3> w{int32_t(data[0]), int32_t(data[1]), int32_t(data[2])};
        // Times and values alternate in the data line: time, value, time, value, time, value.
        std::array<uint32_t, 3> times{uint32_t(data[3]), uint32_t(data[5]), uint32_t(data[7])};
        std::array<uint16_t, 3> values{uint16_t(data[4]), uint16_t(data[6]), uint16_t(data[8])};
        dataOk = setCounting(x, y, level, index, w, times, values, 0) == 0;
        break;
      }
      case kSwitchRandom:
        dataOk = setRandom(x, y, level, index, {int32_t(data[0]), int32_t(data[1]), int32_t(data[2])}) == 0;
        break;
      case kSwitchCategory: {
        std::array<std::array<uint32_t, 4>, 3> g{};
        // Row-major order: data[5] goes to g[1][1].
        for (int k = 0; k < 12; ++k) g[k / 4][k % 4] = uint32_t(data[k]);
        dataOk = setCategory(x, y, level, index, g) == 0;
        break;
      }
      case kSwitchSignalState: {
        std::array<std::vector<uint32_t>, 3> x3;
        for (int k = 0; k < 3 && dataOk; ++k) {
          if (texts[k].empty()) continue;
          // A missing readExpression callback counts as failure.
          dataOk = ctx.readExpression && ctx.readExpression(texts[k], x3[k]) == 0;
        }
        if (dataOk) dataOk = setSignalState(x, y, level, index, x3, uint8_t(data[3])) == 0;
        break;
      }
      case kSwitchRules1:
      case kSwitchRules2:
      case kSwitchRules3: {
        std::array<RuleWords, 3> rules;
        std::array<std::vector<uint32_t>, 3> depots;
        for (int k = 0; k < 3 && dataOk; ++k) {
          if (!texts[k].empty()) dataOk = readRulesText(texts[k], kRulesCondition, ctx.rules, rules[k]) == 0;
        }
        for (int k = 0; k < 3 && dataOk; ++k) {
          if (texts[k + 3].empty()) continue;
          dataOk = readSwitchDepotTargets(texts[k + 3], ctx.rules.depots, depots[k]);
          // Every item must name a depot of this layout: one that does not
          // is no target the switch could keep.
          size_t items = 0;
          for (size_t at = 0; at <= texts[k + 3].size();) {
            const size_t end = std::min(texts[k + 3].find(u',', at), texts[k + 3].size());
            if (trimmed(std::u16string_view(texts[k + 3]).substr(at, end - at)).empty()) break;
            ++items;
            at = end + 1;
          }
          if (dataOk && depots[k].size() != 2 * items) dataOk = false;
        }
        if (dataOk) dataOk = setRuleLists(x, y, level, index, rules, depots) == 0;
        break;
      }
      default: break;
    }
    if (!dataOk) {
      // An element whose data did not take is not left half made.
      remove(x, y, level, index);
      in.refuse(kPasteIssueRefused, where);
      result = CopyRead::Refused;
    }
  }
  return result;
}

int Switches::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                             std::vector<std::u16string>& out, std::u16string& why) const {
  // The unnamed text argument is not used; a context is built from rules, and why receives the
  // element being written.
  return writeCopyBlock(box, textContext(rules), out, &why);
}

CopyRead Switches::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                 const RuleTextContext& rules) {
  return readCopyBlock(in, dx, dy, dlevel, textContext(rules));
}

// ---- settings copy ----

std::vector<std::u16string> Switches::settingsLines(const SwitchElement& e, const SwitchTextContext& ctx) const {
  std::vector<std::u16string> out;
  for (const auto& r : e.rules) out.push_back(withoutControls(rulesText(r, ctx.rules)));
  for (const auto& d : e.depotTargets) out.push_back(withoutControls(switchDepotTargetsText(d, ctx.rules.depots)));
  for (const auto& l : out) {
    // An empty result means no copy is possible because a line is too long.
    if (l.size() > kMaxLine) return {};
  }
  // The type comes last, as the seventh line, and is not part of the length check.
  out.push_back(format(u"%d", e.type));
  return out;
}

int Switches::pasteSettings(int x, int y, int level, int index, const std::vector<std::u16string>& lines,
                            const SwitchTextContext& ctx) {
  SwitchElement* e = find(x, y, level, index);
  if (!e) return 1;
  if (!isRuleSwitchType(e->type)) return 3;
  // Working copies start from the current lists, so a line that is skipped keeps the old list.
  std::array<RuleWords, 3> rules = e->rules;
  std::array<std::vector<uint32_t>, 3> depots = e->depotTargets;
  bool any = false;
  auto bareNumber = [](const std::u16string& t) {
    long long v;
    return parseNumber(t, false, v);
  };
  for (size_t i = 0; i < lines.size() && i < 6; ++i) {
    const std::u16string t = trimmed(lines[i]);
    if (t.size() > kMaxLine) continue;
    if (i < 3) {
      RuleWords w;
      // A bare number is another block's value, never a line name.
      if (!t.empty() && (bareNumber(t) || readRulesText(t, kRulesCondition, ctx.rules, w) != 0)) continue;
      rules[i] = std::move(w);
    } else {
      std::vector<uint32_t> d;
      // A depot line that yields no known target is skipped, not applied as empty.
      if (!t.empty() && (bareNumber(t) || !readSwitchDepotTargets(t, ctx.rules.depots, d) || d.empty())) continue;
      depots[i - 3] = std::move(d);
    }
    any = true;
  }
  // A two-way switch has no third list, whatever the lines hold.
  if (!e->threeWay()) {
    rules[2].clear();
    depots[2].clear();
  }
  // Returns 1 both when no element exists and when no line was taken.
  if (!any) return 1;
  if (int r = setRuleLists(x, y, level, index, rules, depots)) return r;
  // The type is changed only after the lists have been set, and only to a rule type that
  // exitAllowed accepts for this element.
  if (lines.size() >= 7) {
    long long type;
    if (parseNumber(trimmed(lines[6]), false, type) && isRuleSwitchType(static_cast<int>(type)) &&
        exitAllowed(*e, static_cast<int>(type)))
      e->type = static_cast<int>(type);
  }
  return 0;
}

// ---- list export ----

std::u16string Switches::listTable(const KindListContext& c) const {
  // The kListTexts bit decides whether info texts are added.
  return listTable(c.texts, textContext(c.rules), (c.bits & kListTexts) != 0, c.info);
}

std::u16string Switches::listTable(const TextSource& texts, const SwitchTextContext& ctx, bool withTexts,
                                   const std::function<std::u16string(int, int, int)>& infoText) const {
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  std::u16string out;
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  out += format(t(15000), unsigned(list_.size()));
  const auto types = countPerType();
  for (int k = 0; k < 7; ++k) out += format(t(15001 + k), unsigned(types[k]));
  out += separator;
  out += t(15010);
  const auto kinds = countPerCellKind();
  for (int k = 0; k < 5; ++k) out += format(t(15011 + k), unsigned(kinds[k]));
  // Adds every kind except kinds[2].
  out += format(t(15016), unsigned(kinds[0] + kinds[1] + kinds[3] + kinds[4]));
  out += separator;
  auto letter = [&](int n) {
    std::u16string s = t(n);
    return s.empty() ? u'?' : s[0];
  };
  for (const auto& p : list_) {
    const SwitchElement& e = *p;
    // The number is followed by the sub-element letter: index 0 gives a blank and index 1 gives
    // 'a'.
    out += format(u"%s%i%c", t(15041), e.number, e.index == 0 ? u' ' : char16_t(u'a' + e.index - 1));
    out += format(u"%s %5i,%5i,%+i\r\n", t(15049), e.x, e.y, e.level);
    out += t(15080) + t(e.index ? 15082 : e.threeWay() ? 15084 : 15081);
    out += t(15040) + t(15050 + e.type);
    switch (e.type) {
      case kSwitchRules1:
      case kSwitchRules2:
      case kSwitchRules3: {
        const int n = e.threeWay() ? 3 : 2;
        for (int k = 0; k < n; ++k) {
          out += t(15042 + k);
          out += e.rules[k].empty() ? t(15045) : rulesText(e.rules[k], ctx.rules) + u"\r\n";
        }
        for (int k = 0; k < n; ++k) {
          out += t(15046 + k);
          out += e.depotTargets[k].empty() ? t(15045)
                                           : switchDepotTargetsText(e.depotTargets[k], ctx.rules.depots) + u"\r\n";
        }
        break;
      }
      case kSwitchCounting: {
        const unsigned sum = unsigned(e.weightSum());
        out += e.threeWay() ? format(t(15086), unsigned(e.weights[0]), unsigned(e.weights[1]), unsigned(e.weights[2]))
                            : format(t(15085), unsigned(e.weights[0]), unsigned(e.weights[1]));
        // Shows the weight sum minus the counter, and below it each reset as the sum minus its
        // reset value.
        out += format(u"%s %u, ", t(15087), unsigned(sum - unsigned(e.counter)));
        std::u16string resets;
        for (int k = 0; k < 3; ++k) {
          if (!e.resetTime[k]) continue;
          if (resets.empty()) resets += t(15089);
          resets += format(u" %s %s %s %u,", t(15090), ctx.rules.time.time_text(e.resetTime[k]), t(15091),
                           unsigned(sum - e.resetValue[k]));
        }
        if (resets.empty())
          out += t(15088);
        else
          out += resets.substr(0, resets.size() - 1);
        out += u"\r\n";
        break;
      }
      case kSwitchRandom:
        out += e.threeWay() ? format(t(15094), unsigned(e.weights[0]), unsigned(e.weights[1]), unsigned(e.weights[2]))
                            : format(t(15093), unsigned(e.weights[0]), unsigned(e.weights[1]));
        break;
      case kSwitchCategory: {
        const int n = e.threeWay() ? 3 : 2;
        for (int k = 0; k < n; ++k) {
          out += t(15100 + k);
          std::u16string g;
          for (int j = 0; j < 3; ++j) {
            for (int c = 0; c < 10; ++c) {
              // Bits 0 to 9 of words 0 to 2 each add two letters and a comma.
              if (e.groups[k][j] & (1u << c)) {
                g += letter(19615 + j);
                g += letter(19600 + c);
                g += u',';
              }
            }
          }
          static const int kStateText[4][2] = {{1, 15121}, {4, 15122}, {2, 15123}, {8, 15124}};
          for (const auto& s : kStateText) {
            if (e.groups[k][3] & uint32_t(s[0])) g += t(s[1]);
          }
          if (g.empty()) {
            out += t(15120);
          } else {
            // The last character, which is the comma after a letter pair, becomes the line end.
            g.back() = u'\n';
            out += g;
          }
        }
        break;
      }
      case kSwitchSignalState: {
        const int n = e.threeWay() ? 3 : 2;
        for (int k = 0; k < n; ++k) {
          out += format(u"%s %d:\n", t(15095), k + 1);
          if (ctx.expressionText) out += ctx.expressionText(e.expressions[k]);
          out += u"\r\n";
        }
        break;
      }
      default: break;
    }
    if (withTexts && infoText) {
      std::u16string info = infoText(e.x, e.y, e.level);
      // Info text is added only when it was asked for, a callback exists and the text is not
      // empty.
      if (!info.empty()) out += t(3820) + info + u"\r\n";
    }
    out += separator;
  }
  return out;
}

}  // namespace velk
