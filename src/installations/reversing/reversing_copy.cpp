// The reversing points' clipboard block "RP_A", the settings copy of their
// dialog and their table of the list export.
#include <algorithm>
#include <cstdlib>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/reversing/reversing.h"
#include "installations/rules/copy_fields.h"
#include "layout/grid.h"

namespace velk {

// Writes the points inside the box as one block between RP_A and RP_E. Each point gets a head line
// (x, y, level, type, directions, form), then a line of list counts and values, then one text line
// per non-empty list in the order excluded, selected, depot excluded, depot selected.
// readCopyBlock expects exactly this layout. Always returns 0.
int ReversingPoints::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                                    std::vector<std::u16string>& out, std::u16string&) const {
  static const DepotListTexts none;
  // With no depotTexts the empty static DepotListTexts is used, so the depot lists are written
  // only when a text function exists.
  const DepotListTexts& depots = depotTexts ? *depotTexts : none;
  out.push_back(u"RP_A");
  for (const ReversingPoint& p : list_) {
    if (!box.contains(p.x, p.y, p.level)) continue;
    // Lists whose text form is not available travel as empty.
    const bool depotText = static_cast<bool>(depots.text);
    // The depot counts are forced to 0 when no text form exists, so the reader never waits for a
    // line that was not written.
    const size_t n3 = depotText ? p.depotExcluded.size() : 0, n4 = depotText ? p.depotSelected.size() : 0;
    out.push_back(format(u"%x,%x,%i,%u,%x,%x", static_cast<unsigned>(p.x), static_cast<unsigned>(p.y), p.level, p.type,
                         static_cast<unsigned>(p.directions), p.form));
    // The first four fields are the list counts. The reader only tests them against zero.
    // splitIndex goes out through uint32_t, so a negative index is written as two's-complement
    // hex; for example -1 becomes ffffffff.
    out.push_back(format(u"%u,%u,%u,%u,%x,%x,%u,%u,%u,%u,%x", static_cast<unsigned>(p.excluded.size()),
                         static_cast<unsigned>(p.selected.size()), static_cast<unsigned>(n3), static_cast<unsigned>(n4),
                         p.action, static_cast<uint32_t>(p.splitIndex), p.parkDelay, p.frontWait, p.rearWait,
                         p.reverseWait, p.decision));
    if (!p.excluded.empty()) out.push_back(rulesText(p.excluded, rules));
    if (!p.selected.empty()) out.push_back(rulesText(p.selected, rules));
    if (n3) out.push_back(depots.text(p.depotExcluded));
    if (n4) out.push_back(depots.text(p.depotSelected));
  }
  out.push_back(u"RP_E");
  return 0;
}

CopyRead ReversingPoints::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                        const RuleTextContext& rules) {
  static const DepotListTexts none;
  const DepotListTexts& depots = depotTexts ? *depotTexts : none;
  std::u16string line;
  // The block must open with RP_A. Running out of lines before RP_E also marks the paste damaged.
  if (!in.next(line) || line != u"RP_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  std::vector<int64_t> head, values;
  for (;;) {
    if (!in.next(line)) return CopyRead::Damaged;
    if (line == u"RP_E") break;
    if (!readFields(line, "xxiuxx", head)) return CopyRead::Damaged;
    if (!in.next(line) || !readFields(line, "uuuuxxuuuux", values)) return CopyRead::Damaged;
    ReversingPoint p;
    // The offsets place the copy at the paste target; a point copied at x 0x10 and pasted with dx
    // 5 lands at x 21.
    p.x = static_cast<int>(head[0]) + dx;
    p.y = static_cast<int>(head[1]) + dy;
    p.level = static_cast<int>(head[2]) + dlevel;
    p.type = static_cast<uint32_t>(head[3]);
    // Out-of-range values are narrowed, not refused: directions keep their low 16 bits and form is
    // capped at 3.
    p.directions = static_cast<uint16_t>(head[4] & 0xFFFF);
    p.form = static_cast<uint32_t>(std::min<int64_t>(head[5], 3));
    p.action = static_cast<uint32_t>(values[4]);
    // Reading the hex back through uint32_t restores the sign, so ffffffff becomes -1 again.
    p.splitIndex = static_cast<int32_t>(static_cast<uint32_t>(values[5]));
    p.parkDelay = static_cast<uint32_t>(values[6]);
    p.frontWait = static_cast<uint32_t>(values[7]);
    p.rearWait = static_cast<uint32_t>(values[8]);
    p.reverseWait = static_cast<uint32_t>(values[9]);
    // Only the hidden, pass-once and act-once bits of the decision are taken from the copy.
    p.decision = static_cast<uint32_t>(values[10]) & (kReversingHidden | kReversingPassOnce | kReversingActOnce);
    // The list lines follow for the lists the head calls non-empty; a
    // list that does not read is refused.
    for (int k = 0; k < 4; ++k) {
      // values[0..3] are the counts written by writeCopyBlock; a zero count means no line follows
      // for that list.
      if (values[static_cast<size_t>(k)] == 0) continue;
      std::u16string text;
      if (!in.next(text)) return CopyRead::Damaged;
      bool read;
      if (k < 2) {
        RuleWords& l = k == 0 ? p.excluded : p.selected;
        // The excluded list reads as condition rules and the selected list as reversing rules. A
        // list that fails to read or validate is emptied and reported, and the block becomes
        // Refused, but the point is still placed.
        read = readRulesText(text, k == 0 ? kRulesCondition : kRulesReversing, rules, l) == 0 && validRuleWords(l);
        if (!read) l.clear();
      } else {
        DepotPairs& l = k == 2 ? p.depotExcluded : p.depotSelected;
        // Without a depot read function, every non-empty depot list is refused.
        read = depots.read && depots.read(text, l) && validDepotPairs(l);
        if (!read) l.clear();
      }
      if (!read) {
        in.refuse(kPasteIssueRefused, text);
        result = CopyRead::Refused;
      }
    }
    // A point whose values do not take does not stay behind.
    placePasted(
        in, head, dx, dy, dlevel, p,
        [this](const ReversingPoint& r) {
          // A non-zero return means the point was not placed. If setValues fails, the point just
          // created is removed again, so no point with default values is left on the cell.
          if (create(r.x, r.y, r.level, r.directions, r.type) != 0) return 1;
          if (setValues(r) == 0) return 0;
          remove(r.x, r.y, r.level);
          return 1;
        },
        result);
  }
  return result;
}

// Returns seven lines by position: excluded rules, selected rules, action, depot excluded, depot
// selected, split index with the waits, and type. The waits here are in the order reverse, front,
// rear, park, unlike the clipboard block.
std::vector<std::u16string> ReversingPoints::settingsCopy(const ReversingPoint& p, const std::u16string (&lists)[4]) {
  return {lists[0],
          lists[1],
          format(u"%u", p.action),
          lists[2],
          lists[3],
          format(u"%i,%u,%u,%u,%u", p.splitIndex, p.reverseWait, p.frontWait, p.rearWait, p.parkDelay),
          format(u"%i", static_cast<int>(p.type))};
}

void ReversingPoints::pasteSettings(const std::vector<std::u16string>& lines, ReversingPoint& p,
                                    std::u16string (&lists)[4]) {
  // Missing lines read as empty, so a shorter copy gives empty lists and falls back on the
  // defaults below.
  auto lineAt = [&](size_t i) { return i < lines.size() ? lines[i] : std::u16string(); };
  lists[0] = lineAt(0);
  lists[1] = lineAt(1);
  lists[2] = lineAt(3);
  lists[3] = lineAt(4);
  std::vector<int64_t> f;
  if (readFields(lineAt(2), "u", f)) p.action = static_cast<uint32_t>(f[0]);
  if (readFields(lineAt(5), "iuuuu", f) && f[0] >= INT32_MIN && f[0] <= INT32_MAX) {
    p.splitIndex = static_cast<int32_t>(f[0]);
    p.reverseWait = static_cast<uint32_t>(f[1]);
    p.frontWait = static_cast<uint32_t>(f[2]);
    p.rearWait = static_cast<uint32_t>(f[3]);
    p.parkDelay = static_cast<uint32_t>(f[4]);
  } else {
    p.splitIndex = 1;
    p.reverseWait = 0;
    p.frontWait = 15;
    p.rearWait = 15;
    p.parkDelay = 30;
  }
  // The type changes only to one of the two known types; any other value leaves p.type as it was.
  if (readFields(lineAt(6), "u", f) && (f[0] == kReversingSelectedOnly || f[0] == kReversingAllButExcluded))
    p.type = static_cast<uint32_t>(f[0]);
}

// Builds the list export: a heading with the point count, then a block per point with position,
// action, type, waits, the four lists and optional info. Each part is closed by a line of 60
// dashes framed by CRLF.
std::u16string ReversingPoints::listTable(const KindListContext& c) const {
  const TextSource& texts = c.texts;
  const RuleTextContext* rules = &c.rules;
  const DepotListTexts* depots = depotTexts;
  const auto& info = c.info;
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  std::u16string out = format(t(15680), static_cast<unsigned>(list_.size()));
  out += separator;
  auto ruleList = [&](int text, const RuleWords& l) {
    out += t(text);
    // An empty list prints text 15645. A non-empty list without a text form prints only the line
    // break.
    if (l.empty()) {
      out += t(15645);
    } else {
      if (rules) out += rulesText(l, *rules);
      out += u"\r\n";
    }
  };
  auto depotList = [&](int text, const DepotPairs& l) {
    out += t(text);
    if (l.empty()) {
      out += t(15645);
    } else {
      if (depots && depots->text) out += depots->text(l);
      out += u"\r\n";
    }
  };
  for (const ReversingPoint& p : list_) {
    out += format(u"%s %5d,%5d,%+d\r\n", t(15640), p.x, p.y, p.level);
    const bool split = p.action & kReversingSplit;
    const bool park = p.action & (kReversingPark | 0x02);
    if (split) {
      // The split index is shown as its magnitude, and the sign picks the text: -3 prints 3
      // followed by text 15652.
      out += format(t(15650), p.splitIndex < 0 ? -p.splitIndex : p.splitIndex);
      out += t(p.splitIndex >= 0 ? 15651 : 15652);
    } else {
      out += t(park ? 15653 : 15654);
    }
    out += t(p.type == kReversingSelectedOnly ? 15657 : 15658);
    out += format(u"%s %3d %s", t(15660), static_cast<int>(p.reverseWait), t(15663));
    if (split)
      out += format(u"%s %3d/%3d %s", t(15661), static_cast<int>(p.frontWait), static_cast<int>(p.rearWait), t(15663));
    // Split takes precedence in the action line, but the park wait line is still printed whenever
    // a park bit is set.
    if (park) out += format(u"%s %3d %s", t(15662), static_cast<int>(p.parkDelay), t(15663));
    ruleList(15641, p.excluded);
    ruleList(15642, p.selected);
    depotList(15646, p.depotExcluded);
    depotList(15648, p.depotSelected);
    if (info) {
      const std::u16string text = info(p.x, p.y, p.level);
      // Info is added only when non-empty, prefixed by text 3820.
      if (!text.empty()) out += t(3820) + text + u"\r\n";
    }
    out += separator;
  }
  return out;
}

}  // namespace velk
