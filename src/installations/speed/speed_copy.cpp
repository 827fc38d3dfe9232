// The speed-limit installations' clipboard block "LFST_A" and their table
// of the list export.
#include <algorithm>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/rules/copy_fields.h"
#include "installations/speed/speed.h"
#include "layout/grid.h"

namespace velk {

namespace {
// True when either rule-list flag is set; both the copy block and the list table then emit the
// rule text after the limit's own line.
bool hasRules(const SpeedLimit& s) { return (s.flags & (kLimitRulesOnly | kLimitRulesNot)) != 0; }
}  // namespace

// Emits "LFST_A", then one line for each limit whose cell lies inside the box, then "LFST_E", and
// always returns 0. Each line has six hex head fields (x, y, level, flags, directions, form),
// followed by ten space-led items that each hold the three group speeds of one category. For
// example, a limit at 1A,2B on level 0 gives "1a,2b,0,…" plus " v0,v1,v2" ten times. A limit with
// rules adds a second line with its rule text, which readCopyBlock expects in the same order.
int SpeedLimits::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                                std::vector<std::u16string>& out, std::u16string&) const {
  out.push_back(u"LFST_A");
  for (const SpeedLimit& s : list_) {
    if (!box.contains(s.x, s.y, s.level)) continue;
    std::u16string line = format(u"%x,%x,%i,%x,%x,%x", static_cast<unsigned>(s.x), static_cast<unsigned>(s.y), s.level,
                                 s.flags, static_cast<unsigned>(s.directions), s.form);
    for (size_t k = 0; k < 10; ++k) line += format(u" %x,%x,%x", s.speeds[0][k], s.speeds[1][k], s.speeds[2][k]);
    out.push_back(line);
    if (hasRules(s)) out.push_back(rulesText(s.rules, rules));
  }
  out.push_back(u"LFST_E");
  return 0;
}

CopyRead SpeedLimits::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                    const RuleTextContext& rules) {
  std::u16string line;
  // The block must open with the header; anything else, including an empty source, is treated as
  // damaged.
  if (!in.next(line) || line != u"LFST_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  for (;;) {
    // Running out of lines before "LFST_E" counts as damage, so a cut-off block never pastes
    // partly and then reports success.
    if (!in.next(line)) return CopyRead::Damaged;
    if (line == u"LFST_E") break;
    // The head fields, then ten items " g1,g2,g3".
    std::vector<std::u16string_view> parts;
    std::u16string_view rest = line;
    for (size_t p; (p = rest.find(u' ')) != std::u16string_view::npos;) {
      parts.push_back(rest.substr(0, p));
      rest = rest.substr(p + 1);
    }
    parts.push_back(rest);
    // One head part plus ten speed items; a line with extra or missing spaces fails here, before
    // any field is parsed.
    if (parts.size() != 11) return CopyRead::Damaged;
    std::vector<int64_t> f;
    if (!hexFields(parts[0], 6, 2, f)) return CopyRead::Damaged;
    SpeedLimit s;
    // Pasted positions are shifted by the paste offset; the unshifted fields in f are still handed
    // to placePasted below.
    s.x = static_cast<int>(f[0]) + dx;
    s.y = static_cast<int>(f[1]) + dy;
    s.level = static_cast<int>(f[2]) + dlevel;
    s.flags = static_cast<uint32_t>(f[3]);
    // Only the low 16 bits of the directions field are kept.
    s.directions = static_cast<uint16_t>(f[4] & 0xFFFF);
    s.form = static_cast<uint32_t>(f[5]);
    for (size_t k = 0; k < 10; ++k) {
      std::vector<int64_t> v;
      if (!hexFields(parts[k + 1], 3, -1, v)) return CopyRead::Damaged;
      // Each speed is capped at kMaxSpeedValue, so an oversized value in the text is clamped
      // rather than rejected.
      for (size_t g = 0; g < 3; ++g) s.speeds[g][k] = static_cast<uint32_t>(std::min<int64_t>(v[g], kMaxSpeedValue));
    }
    // The rule line is read only when the head flags announce it, mirroring the order
    // writeCopyBlock writes in; readPastedRules receives both rule flags and may change result.
    if (hasRules(s) && !readPastedRules(in, rules, s.rules, s.flags, kLimitRulesOnly | kLimitRulesNot, result))
      return CopyRead::Damaged;
    placePasted(
        in, f, dx, dy, dlevel, s, [this](const SpeedLimit& r) { return create(r); }, result);
  }
  return result;
}

// Builds a text report: totals first, then one block per limit separated by a line of sixty
// dashes. The counts split the limits by kind (same speed, all zero, mixed), plus the number of
// hidden ones. Each block shows the position, the rule mode, and either the common speed in km/h
// or a mixed-speeds note, followed by optional extra text from info.
std::u16string SpeedLimits::listTable(const KindListContext& c) const {
  const TextSource& texts = c.texts;
  const RuleTextContext* rules = &c.rules;
  const auto& info = c.info;
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  // 1: all thirty speeds equal and not 0; 2: all 0; 0 otherwise.
  auto kind = [](const SpeedLimit& s) {
    const uint32_t first = s.speeds[0][0];
    for (const auto& g : s.speeds)
      for (uint32_t v : g)
        if (v != first) return 0;
    // A limit whose thirty speeds are all 80000 gives kind 1; one whose speeds are all 0 gives
    // kind 2.
    return first ? 1 : 2;
  };
  unsigned same = 0, zero = 0, other = 0, hidden = 0;
  for (const SpeedLimit& s : list_) {
    const int k = kind(s);
    same += k == 1;
    zero += k == 2;
    other += k == 0;
    hidden += (s.flags & kLimitHidden) != 0;
  }
  std::u16string out = t(7400);
  out += format(t(7401), static_cast<unsigned>(list_.size()));
  out += format(t(7402), same);
  out += format(t(7403), zero);
  out += format(t(7404), other);
  out += format(t(7407), hidden);
  out += separator;
  for (const SpeedLimit& s : list_) {
    out += t(7440);
    out += format(u"%s %5i,%5i,%+i", t(7441), s.x, s.y, s.level);
    if (s.flags & kLimitHidden) out += t(7442);
    out += u"\r\n";
    if (hasRules(s)) {
      out += t((s.flags & kLimitRulesOnly) ? 7445 : 7446);
      if (rules) out += rulesText(s.rules, *rules);
      out += u"\r\n";
    } else {
      out += t(7447);
    }
    const int k = kind(s);
    if (k == 2) {
      out += t(7451);
    } else {
      out += t(7452);
      if (k == 0)
        out += t(7453);
      else
        out += format(u" %i%s", static_cast<int>(s.speeds[0][0] / 1000), t(7454));
    }
    if (info) {
      const std::u16string text = info(s.x, s.y, s.level);
      // Nothing is added when the callback returns an empty string.
      if (!text.empty()) out += t(3820) + text + u"\r\n";
    }
    out += separator;
  }
  return out;
}

}  // namespace velk
