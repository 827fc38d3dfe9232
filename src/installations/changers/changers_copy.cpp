// The changers' clipboard block "DWX_A", their settings copy and their
// table of the list export.
#include <algorithm>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/changers/changers.h"
#include "installations/rules/copy_fields.h"
#include "layout/grid.h"
#include "trains/names.h"

namespace velk {

namespace {
// Pasted changers carry this temporary name until the block ends.
constexpr std::u16string_view kPasteMarker = u"__W7QC3P6X_";
}  // namespace

// Writes the block as "DWX_A", then two lines for each changer inside the box, then "DWX_E", and
// always returns 0. The first line holds x, y, directions and form in hex and the level as a
// signed decimal; the second holds the rule text, which is empty for a changer without rules.
// Negative coordinates go out as the hex of their unsigned value.
int TrainChangers::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                                  std::vector<std::u16string>& out, std::u16string&) const {
  out.push_back(u"DWX_A");
  for (const TrainChanger& c : list_) {
    if (!box.contains(c.x, c.y, c.level)) continue;
    out.push_back(format(u"%x,%x,%i,%x,%x", static_cast<unsigned>(c.x), static_cast<unsigned>(c.y), c.level,
                         static_cast<unsigned>(c.directions), c.form));
    out.push_back(rulesText(c.rules, rules));
  }
  out.push_back(u"DWX_E");
  return 0;
}

// Changers are read as pairs of lines. A refused changer still has both of its lines consumed, so
// the next pair lines up, and the paste goes on. Damaged input or a missing end line stops the
// loop at once.
CopyRead TrainChangers::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                      const RuleTextContext& rules) {
  std::u16string line;
  if (!in.next(line) || line != u"DWX_A") return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  unsigned counter = 0;
  std::vector<int64_t> f;
  for (;;) {
    if (!in.next(line)) {
      result = CopyRead::Damaged;
      break;
    }
    if (line == u"DWX_E") break;
    // A header that does not parse into its five fields means the block is damaged. Any changers
    // already created stay in place.
    if (!hexFields(line, 5, 2, f)) {
      result = CopyRead::Damaged;
      break;
    }
    const int x = static_cast<int>(f[0]) + dx, y = static_cast<int>(f[1]) + dy, level = static_cast<int>(f[2]) + dlevel;
    std::u16string text;
    if (!in.next(text)) {
      result = CopyRead::Damaged;
      break;
    }
    // The counter advances for every changer read, including ones refused below. The third changer
    // of a block gets the marker followed by "00003".
    const std::u16string name = std::u16string(kPasteMarker) + format(u"%05u", ++counter % 100000);
    // The target cell is checked before anything is created. A refusal here skips both the create
    // and the rule text.
    if (!in.place(PasteLines::moved(f[0], dx), PasteLines::moved(f[1], dy), PasteLines::moved(f[2], dlevel))) {
      result = CopyRead::Refused;
      continue;
    }
    // Forms above 1 are clamped to 1, so 5 becomes 1. Only the low 16 bits of the direction field
    // are kept.
    if (create(x, y, level, static_cast<uint32_t>(std::min<int64_t>(f[4], 1)), static_cast<uint16_t>(f[3] & 0xFFFF),
               name) != 0) {
      in.refuse(kPasteIssueRefused, PasteLines::posText(x, y, level));
      result = CopyRead::Refused;
      continue;
    }
    // An empty text leaves the changer without rules; one that does not
    // read is refused.
    RuleWords words;
    // A changer whose rules fail to read or store stays created, but without rules.
    if (!text.empty() && (readRulesText(text, kRulesChanger, rules, words) != 0 || setRules(x, y, level, words) != 0)) {
      in.refuse(kPasteIssueRefused, text);
      result = CopyRead::Refused;
    }
  }
  // The pasted changers get names no changer uses: "_____COPY_L" and the
  // first free number from the changer count + 1 on.
  uint32_t number = static_cast<uint32_t>(list_.size() + 1) % 100000;
  for (TrainChanger& c : list_) {
    if (c.name.compare(0, kPasteMarker.size(), kPasteMarker) != 0) continue;
    for (uint32_t tries = 0; tries < 100000; ++tries, number = (number + 1) % 100000) {
      const std::u16string candidate = format(u"_____COPY_L%05u", number);
      if (!named(candidate)) {
        c.name = candidate;
        number = (number + 1) % 100000;
        break;
      }
    }
  }
  return result;
}

// Characters below 0x20 are dropped, line breaks among them, so the rule text becomes a single
// line.
std::vector<std::u16string> TrainChangers::settingsCopy(std::u16string_view name, std::u16string_view rulesText) {
  std::u16string text;
  for (char16_t c : rulesText) {
    if (c >= 0x20) text.push_back(c);
  }
  return {std::u16string(name), text, u""};
}

// The texts and the info function are taken before the loop because its variable c hides the
// context parameter. The header holds the changer count, and a 60-dash separator follows it and
// each changer.
std::u16string TrainChangers::listTable(const KindListContext& c) const {
  const TextSource& texts = c.texts;
  const RuleTextContext* rules = &c.rules;
  const auto& info = c.info;
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  std::u16string out = format(t(9600), static_cast<unsigned>(list_.size()));
  out += separator;
  for (const TrainChanger& c : list_) {
    out += t(9520);
    out += c.name;
    out += format(u"%s %5i,%5i,%+i\r\n", t(9521), c.x, c.y, c.level);
    if (info) {
      const std::u16string text = info(c.x, c.y, c.level);
      if (!text.empty()) out += t(3820) + text + u"\r\n";
    }
    if (c.rules.empty()) {
      out += t(9524);
    } else {
      out += t(9523);
      if (rules) out += rulesText(c.rules, *rules);
      out += u"\r\n";
    }
    out += separator;
  }
  return out;
}

}  // namespace velk
