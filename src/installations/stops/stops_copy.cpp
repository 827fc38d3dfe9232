// The stops' clipboard block "HST_A" and their table of the list export.
#include <algorithm>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/rules/copy_fields.h"
#include "installations/stops/stops.h"
#include "layout/grid.h"

namespace velk {

namespace {
bool hasRules(const Stop& s) { return (s.flags & (kStopRulesOnly | kStopRulesNot)) != 0; }
}  // namespace

// ---- clipboard ----

int Stops::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                          std::vector<std::u16string>& out, std::u16string&) const {
  // The block is framed by HST_A and HST_E. For each stop inside the box come one line of eight
  // fields, then a rule text line when a rule flag is set, then a count line and one line per pair
  // when the dwell flag is set.
  out.push_back(u"HST_A");
  for (const Stop& s : list_) {
    if (!box.contains(s.x, s.y, s.level)) continue;
    // The level is written as a signed decimal while the other fields are hex; the departure
    // signal is not written.
    out.push_back(format(u"%x,%x,%i,%x,%x,%x,%x,%x", static_cast<unsigned>(s.x), static_cast<unsigned>(s.y), s.level,
                         s.categories, s.flags, static_cast<unsigned>(s.directions), static_cast<unsigned>(s.limit),
                         s.form));
    if (hasRules(s)) out.push_back(rulesText(s.rules, rules));
    if (s.flags & kStopHasDwells) {
      out.push_back(format(u"%x", static_cast<unsigned>(s.dwells.size())));
      for (const DwellPair& p : s.dwells)
        out.push_back(format(u"%x,%x", static_cast<unsigned>(p.seconds), static_cast<unsigned>(p.weight)));
    }
  }
  out.push_back(u"HST_E");
  return 0;
}

CopyRead Stops::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                              const RuleTextContext& rules) {
  std::u16string line;
  // The reader must start on the opening tag; anything else marks the block damaged.
  if (!in.next(line) || line != u"HST_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  std::vector<int64_t> f;
  for (;;) {
    if (!in.next(line)) return CopyRead::Damaged;
    if (line == u"HST_E") break;
    if (!hexFields(line, 8, 2, f)) return CopyRead::Damaged;
    Stop s;
    // The paste offsets move each stop to its new position.
    s.x = static_cast<int>(f[0]) + dx;
    s.y = static_cast<int>(f[1]) + dy;
    s.level = static_cast<int>(f[2]) + dlevel;
    s.categories = static_cast<uint32_t>(f[3]);
    s.flags = static_cast<uint32_t>(f[4]);
    s.directions = static_cast<uint16_t>(f[5] & 0xFFFF);
    // The limit and form are clamped rather than refused, so 0x100000 becomes 600000 and a form of
    // 20 becomes 16.
    s.limit = static_cast<int32_t>(std::min<int64_t>(f[6], kMaxStopLimit));
    s.form = static_cast<uint32_t>(std::min<int64_t>(f[7], 16));
    if (hasRules(s) && !readPastedRules(in, rules, s.rules, s.flags, kStopRulesOnly | kStopRulesNot, result))
      return CopyRead::Damaged;
    if (s.flags & kStopHasDwells) {
      std::vector<int64_t> n;
      // A count above 50 damages the whole block, because the lines that follow could not be read
      // in step.
      if (!in.next(line) || !hexFields(line, 1, -1, n) || n[0] > static_cast<int64_t>(kMaxDwellPairs))
        return CopyRead::Damaged;
      bool valid = true;
      for (int64_t k = 0; k < n[0]; ++k) {
        std::vector<int64_t> p;
        if (!in.next(line) || !hexFields(line, 2, -1, p)) return CopyRead::Damaged;
        // A pair out of range does not stop the loop, so every pair line is consumed and the
        // stream stays aligned for the next stop.
        if (p[0] > kMaxDwellSeconds || p[1] < 1 || p[1] > kMaxDwellWeight) valid = false;
        s.dwells.push_back({static_cast<uint16_t>(std::min<int64_t>(p[0], 0xFFFF)),
                            static_cast<uint16_t>(std::min<int64_t>(p[1], 0xFFFF))});
      }
      // A bad list is dropped together with its flag, but the stop is still placed, and the block
      // is reported as refused.
      if (!valid || !validDwells(s.dwells)) {
        s.dwells.clear();
        s.flags &= ~kStopHasDwells;
        in.refuse(kPasteIssueRefused, PasteLines::posText(s.x, s.y, s.level));
        result = CopyRead::Refused;
      }
    }
    // Signal numbers are cleared here because signals are pasted in their own block.
    s.departureSignal = 0;  // signals travel in their own block
    placePasted(
        in, f, dx, dy, dlevel, s, [this](const Stop& r) { return create(r); }, result);
  }
  // The result is Done unless a dwell list or placePasted set it to Refused.
  return result;
}

// ---- reports ----

std::u16string Stops::listTable(const KindListContext& c) const {
  const TextSource& texts = c.texts;
  const RuleTextContext* rules = &c.rules;
  const auto& info = c.info;
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  unsigned none = 0, halted = 0, all = 0, limits = 0, dwells = 0, hidden = 0;
  for (const Stop& s : list_) {
    // kStopCloseUpAll takes precedence, so flags 0x03 are counted under "all", not under "halted".
    if (s.flags & kStopCloseUpAll)
      ++all;
    else if (s.flags & kStopCloseUpHalted)
      ++halted;
    else
      ++none;
    limits += (s.flags & kStopHasLimit) != 0;
    dwells += (s.flags & kStopHasDwells) != 0;
    hidden += (s.flags & kStopHidden) != 0;
  }
  std::u16string out = t(3400);
  out += format(t(3401), static_cast<unsigned>(list_.size()));
  out += format(t(3402), none);
  out += format(t(3403), halted);
  out += format(t(3404), all);
  out += format(t(3405), limits);
  out += format(t(3406), dwells);
  out += format(t(3407), hidden);
  out += separator;
  for (const Stop& s : list_) {
    out += t(3440);
    out += format(u"%s %5i,%5i,%+i", t(3441), s.x, s.y, s.level);
    if (s.flags & kStopHidden) out += t(3442);
    out += u"\r\n";
    if (hasRules(s)) {
      out += t((s.flags & kStopRulesOnly) ? 3445 : 3446);
      if (rules) out += rulesText(s.rules, *rules);
      out += u"\r\n";
    } else {
      out += t(3447);
    }
    out += t((s.flags & kStopCloseUpAll) ? 3453 : (s.flags & kStopCloseUpHalted) ? 3452 : 3451);
    out += t(3454);
    if (s.flags & kStopHasLimit)
      out += format(u" %i%s", s.limit / 1000, t(3456));
    else
      out += t(3455);
    out += t((s.flags & kStopHasDwells) ? 3458 : 3457);
    // info is optional; an empty answer adds no line.
    if (info) {
      const std::u16string text = info(s.x, s.y, s.level);
      if (!text.empty()) out += t(3820) + text + u"\r\n";
    }
    out += separator;
  }
  return out;
}

}  // namespace velk
