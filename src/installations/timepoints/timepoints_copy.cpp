// The time points' clipboard block "TP_A", their settings copy and their
// table of the list export with the schedule in its list form.
#include <algorithm>
#include <set>

#include "base/format.h"
#include "base/text_source.h"
#include "installations/rules/copy_fields.h"
#include "installations/timepoints/timepoints.h"
#include "layout/grid.h"
#include "sim/time_text.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// Places of one copied point join one point under this marker and the
// copied number; the paste ends by giving them free copy names.
constexpr std::u16string_view kPasteMarker = u"__W7QC2P5X_";

// Strips every character below 0x20, line breaks and tabs among them, so the rule text fills
// exactly one line of the settings copy.
std::u16string withoutControls(std::u16string s) {
  std::erase_if(s, [](char16_t c) { return c < 0x20; });
  return s;
}

}  // namespace

// ---- clipboard ----

void TimePoints::rulesInBox(const CopyBox& box, std::vector<const RuleWords*>& out) const {
  // A point adds its rule list once, however many of its places lie in the box. The pointers point
  // into list_ and stay good only while list_ is not changed.
  for (const TimePoint& t : list_) {
    if (std::any_of(t.places.begin(), t.places.end(),
                    [&](const TpPlace& p) { return box.contains(p.x, p.y, p.level); }))
      out.push_back(&t.rules);
  }
}

// Each place inside the box gives one block: "TP_A", the field line, the schedule as hex byte
// lines, the rule text, then "TP_E". Point-wide values such as flags, capacity, resets and
// schedule repeat in every place's block. The tag and the reason text are not used, and the result
// is always 0.
int TimePoints::writeCopyBlock(std::u16string_view, const CopyBox& box, const RuleTextContext& rules,
                               std::vector<std::u16string>& out, std::u16string&) const {
  // The box corners may come in any order, so each axis is put in order first.
  const int lo = std::min(box.level1, box.level2), hi = std::max(box.level1, box.level2);
  const int y1 = std::min(box.y1, box.y2), y2 = std::max(box.y1, box.y2);
  const int x1 = std::min(box.x1, box.x2), x2 = std::max(box.x1, box.x2);
  // Level by level, row by row, cell by cell.
  std::vector<std::pair<std::tuple<int, int, int>, std::pair<size_t, size_t>>> found;
  // The key (-level, y, x) sorts higher levels first, then rows and columns upward. For example, a
  // place on level 1 comes before one on level 0 because -1 < 0.
  for (size_t i = 0; i < list_.size(); ++i) {
    for (size_t k = 0; k < list_[i].places.size(); ++k) {
      const TpPlace& q = list_[i].places[k];
      if (q.level >= lo && q.level <= hi && q.y >= y1 && q.y <= y2 && q.x >= x1 && q.x <= x2)
        found.push_back({{-q.level, q.y, q.x}, {i, k}});
    }
  }
  std::sort(found.begin(), found.end());
  for (const auto& f : found) {
    const TimePoint& p = list_[f.second.first];
    const TpPlace& q = p.places[f.second.second];
    out.push_back(u"TP_A");
    // The field order must match readCopyBlock's "uxxxixxuuuxxxxxxu". x and y are printed as the
    // unsigned hex of the int, so -3 becomes fffffffd. The queue size is written, but the reader
    // skips it. The limit is written as 0 when kTpHasLimit is clear.
    out.push_back(format(u"%u,%x,%x,%x,%i,%x,%x,%u,%u,%u,%x,%x,%x,%x,%x,%x,%u", p.number, p.flags,
                         static_cast<unsigned>(q.x), static_cast<unsigned>(q.y), q.level, q.directions, q.form,
                         static_cast<unsigned>(p.queue.size()), static_cast<unsigned>(p.capacity),
                         static_cast<unsigned>(p.schedule.size()), p.resets[0], p.resets[1], p.resets[2], p.resets[3],
                         p.resets[4], p.resets[5], static_cast<unsigned>((p.flags & kTpHasLimit) ? p.limit : 0)));
    std::u16string line;
    // Each byte becomes two hex digits with commas between them. A line ends after every 40th byte
    // and after the last one, so 85 bytes give lines of 40, 40 and 5. An empty schedule writes no
    // line, and the reader then expects none.
    for (size_t k = 0; k < p.schedule.size(); ++k) {
      line += format(u"%02x", static_cast<unsigned>(p.schedule[k]));
      if (k % 40 == 39 || k + 1 == p.schedule.size()) {
        out.push_back(line);
        line.clear();
      } else {
        line += u',';
      }
    }
    out.push_back(rulesText(p.rules, rules));
    out.push_back(u"TP_E");
  }
  return 0;
}

CopyRead TimePoints::readCopyBlock(std::u16string_view, PasteLines& in, int dx, int dy, int dlevel,
                                   const RuleTextContext& rules) {
  std::u16string line;
  // A missing line or a wrong line anywhere in the block marks it Damaged, which ends the paste.
  if (!in.next(line) || line != u"TP_A") return CopyRead::Damaged;
  std::vector<int64_t> f;
  if (!in.next(line) || !readFields(line, "uxxxixxuuuxxxxxxu", f)) return CopyRead::Damaged;
  const int64_t scheduleLength = f[9];
  // The declared schedule length bounds how many bytes are read.
  if (scheduleLength > 65536) return CopyRead::Damaged;
  CopyRead result = CopyRead::Done;
  TpPlaceValues v;
  // Number modulo 100000 keeps the marker name within 16 characters.
  v.name = std::u16string(kPasteMarker) + format(u"%05u", static_cast<unsigned>(f[0] % 100000));
  v.flags = static_cast<uint32_t>(f[1]);
  // Only the low 16 bits are kept, read as signed: fffffffd gives 0xfffd, which is -3, and then
  // the offset is added.
  v.x = static_cast<int>(static_cast<int16_t>(f[2] & 0xFFFF)) + dx;
  v.y = static_cast<int>(static_cast<int16_t>(f[3] & 0xFFFF)) + dy;
  // The level is clamped to -128 .. 127 before the offset. The form is capped at 18, the top of
  // the form range.
  v.level = static_cast<int>(std::clamp<int64_t>(f[4], -128, 127)) + dlevel;
  v.directions = static_cast<uint32_t>(f[5]);
  v.form = static_cast<uint32_t>(std::min<int64_t>(f[6], 18));
  // A pasted point starts with an empty queue: the entries are not copied.
  v.capacity = static_cast<uint16_t>(std::min<int64_t>(f[8], kMaxTpQueue));
  // A reset time that does not normalize is dropped as 0, which means none.
  for (size_t k = 0; k < kTpResets; ++k) v.resets[k] = static_cast<uint32_t>(f[10 + k]);
  for (uint32_t& r : v.resets) {
    if (!normalizeResetTime(r)) r = 0;
  }
  v.limit = static_cast<int32_t>(std::min<int64_t>(f[16], kMaxTpLimit));
  // The limit is capped at 600000. The limit flag survives only with a limit of at least 1.
  if ((v.flags & kTpHasLimit) && v.limit < 1) v.flags &= ~kTpHasLimit;
  // Lines are read until the declared byte count is reached, and each line is split at its commas.
  // More than 40 items on one line, or more bytes than declared, makes the block Damaged.
  while (v.schedule.size() < static_cast<size_t>(scheduleLength)) {
    if (!in.next(line)) return CopyRead::Damaged;
    size_t at = 0;
    size_t items = 0;
    while (at <= line.size()) {
      const size_t comma = std::min(line.find(u',', at), line.size());
      std::vector<int64_t> b;
      if (!readFields(std::u16string_view(line).substr(at, comma - at), "x", b) || b[0] > 0xFF)
        return CopyRead::Damaged;
      v.schedule.push_back(static_cast<uint8_t>(b[0]));
      if (++items > 40 || v.schedule.size() > static_cast<size_t>(scheduleLength)) return CopyRead::Damaged;
      at = comma + 1;
    }
  }
  // A bad schedule does not stop the place. The place is still created with an empty schedule, and
  // the block is reported Refused.
  if (!v.schedule.empty() && !validSchedule(v.schedule)) {
    v.schedule.clear();
    in.refuse(kPasteIssueRefused, PasteLines::posText(v.x, v.y, v.level));
    result = CopyRead::Refused;
  }
  if (!in.next(line)) return CopyRead::Damaged;
  // Unreadable or invalid rule words are dropped in the same way: the place is kept with no rules.
  if (readRulesText(line, kRulesTimePoint, rules, v.rules) != 0 || !validRuleWords(v.rules)) {
    v.rules.clear();
    in.refuse(kPasteIssueRefused, line);
    result = CopyRead::Refused;
  }
  if (!in.next(line) || line != u"TP_E") return CopyRead::Damaged;
  // A point that exists under the marker keeps its queue (a later place of
  // the same copy): the capacity is not lowered below it.
  if (const TimePoint* p = find(v.name))
    v.capacity = std::max<uint16_t>(v.capacity, static_cast<uint16_t>(p->queue.size()));
  // When the target cell cannot be placed, the block is Refused with no message added here.
  if (!in.place(v.x, v.y, v.level)) {
    result = CopyRead::Refused;
  } else if (createPlace(v) != 0) {
    in.refuse(kPasteIssueRefused, PasteLines::posText(v.x, v.y, v.level));
    result = CopyRead::Refused;
  }
  return result;
}

// Each point still named with the marker prefix gets "_____COPY_T" and five digits, starting from
// its number modulo 100000 and counting up, with 99999 wrapping to 0. For example, number 123456
// tries 23456, then 23457. After 100000 taken names the point keeps its marker name.
void TimePoints::pasteFinished() {
  std::set<std::u16string> used;
  for (const TimePoint& p : list_) used.insert(p.name);
  for (TimePoint& p : list_) {
    if (p.name.compare(0, kPasteMarker.size(), kPasteMarker) != 0) continue;
    uint32_t n = p.number % 100000;
    for (int tries = 0; tries < 100000; ++tries) {
      const std::u16string name = format(u"_____COPY_T%05u", n);
      if (!used.count(name)) {
        used.erase(p.name);
        p.name = name;
        used.insert(name);
        break;
      }
      n = n == 99999 ? 0 : n + 1;
    }
    world_.markModified();
  }
}

// The queue length is passed on its own because v.queueLength may be -1. An empty or invalid
// schedule is replaced by the empty schedule, and each day is cut or padded to 24 lines. So there
// are always 7 x 24 hour lines.
std::vector<std::u16string> timePointSettingsLines(const TpPlaceValues& v, size_t queueLength,
                                                   std::u16string_view signal, const RuleTextContext& rules) {
  std::vector<std::u16string> out;
  out.push_back(v.name);
  out.push_back(withoutControls(rulesText(v.rules, rules)));
  // With no limit the field is -1, which readTimePointSettingsLine turns back into no limit.
  out.push_back(format(u"%x,%u,%u,%x,%x,%x,%x,%x,%x,%i,\"%s\"", v.flags, static_cast<unsigned>(queueLength),
                       static_cast<unsigned>(v.capacity), v.resets[0], v.resets[1], v.resets[2], v.resets[3],
                       v.resets[4], v.resets[5], (v.flags & kTpHasLimit) ? v.limit : -1, std::u16string(signal)));
  const ScheduleBytes schedule = v.schedule.empty() || !validSchedule(v.schedule) ? emptySchedule() : v.schedule;
  for (int day = 1; day <= 7; ++day) {
    std::vector<std::u16string> hours = scheduleDayLines(schedule, day, rules);
    hours.resize(24);
    for (std::u16string& l : hours) out.push_back(std::move(l));
  }
  out.push_back(u"");
  return out;
}

// The line must end in a quote, and the first quote must follow a comma. Only the first quote is
// searched for, so the name may itself hold quotes: `...,"A"B"` gives A"B.
bool readTimePointSettingsLine(std::u16string_view line, TpPlaceValues& v, std::u16string& signal) {
  // The signal's name is the quoted last field.
  const size_t quote = line.find(u'"');
  if (quote == std::u16string_view::npos || quote == 0 || line[quote - 1] != u',' || line.size() < quote + 2 ||
      line.back() != u'"')
    return false;
  std::vector<int64_t> f;
  if (!readFields(line.substr(0, quote - 1), "xuuxxxxxxi", f)) return false;
  // The capacity may be at most 60, and the queue length may not exceed the capacity. The reset
  // times are stored here without normalizing.
  if (f[2] > static_cast<int64_t>(kMaxTpQueue) || f[1] > f[2]) return false;
  v.flags = static_cast<uint32_t>(f[0]);
  v.queueLength = static_cast<int32_t>(f[1]);
  v.capacity = static_cast<uint16_t>(f[2]);
  for (size_t k = 0; k < kTpResets; ++k) v.resets[k] = static_cast<uint32_t>(f[3 + k]);
  // Any value of 0 or less, the -1 written for no limit among them, clears the flag. Values above
  // 600000 are capped.
  v.limit = f[9] > 0 ? static_cast<int32_t>(std::min<int64_t>(f[9], kMaxTpLimit)) : 0;
  if (v.limit > 0)
    v.flags |= kTpHasLimit;
  else
    v.flags &= ~kTpHasLimit;
  signal = std::u16string(line.substr(quote + 1, line.size() - quote - 2));
  return true;
}

std::vector<std::u16string> TimePoints::settingsCopy(int x, int y, int level, const RuleTextContext& rules,
                                                     const std::function<std::u16string(uint32_t)>& signalName) const {
  const TimePoint* p = pointAt(x, y, level);
  const TpPlace* q = placeAt(x, y, level);
  // A cell with no place gives no lines at all.
  if (!p || !q) return {};
  TpPlaceValues v;
  v.name = p->name;
  v.rules = p->rules;
  v.flags = p->flags;
  v.capacity = p->capacity;
  v.resets = p->resets;
  v.limit = p->limit;
  v.schedule = p->schedule;
  // The signal name is looked up only when the place has a departure signal and a lookup was
  // given. Otherwise the field is empty.
  const std::u16string signal = q->departureSignal && signalName ? signalName(q->departureSignal) : u"";
  return timePointSettingsLines(v, p->queue.size(), signal, rules);
}

// ---- reports ----

std::u16string scheduleListText(const ScheduleBytes& s, const TextSource& texts, const TimeText& time) {
  // The bytes form day blocks, each a day mask followed by hour entries, and 0xFF ends a block. A
  // day mask of 0 ends the list. An hour entry is the hour, an optional end hour with bit 0x80 for
  // a range, then minutes, each optionally followed by seconds with 0x80 set, and 0xFE ends the
  // entry. validSchedule keeps these reads in bounds.
  std::u16string out;
  if (!validSchedule(s)) return out;
  const std::u16string sortText = texts.text(21110);
  const char16_t mark = sortText.empty() ? u'?' : sortText[0];
  size_t p = 0;
  for (;;) {
    const uint8_t mask = s[p++];
    if (mask == 0) break;
    out += time.day_list_text(mask) + u"\r\n";
    bool anyHour = false;
    for (;;) {
      const uint8_t h = s[p++];
      if (h == 0xFF) break;
      anyHour = true;
      // For example, 07 05 9E FE prints "    7: 05:30". Bit 0x40 on a minute or second adds the
      // mark taken from text 21110.
      if (s[p] != 0xFE && (s[p] & 0x80) && s[p] != 0xFF) {
        out += format(u"%2u-%2u: ", static_cast<unsigned>(h), static_cast<unsigned>(s[p] & 0x7F));
        ++p;
      } else {
        out += format(u"   %2u: ", static_cast<unsigned>(h));
      }
      bool first = true;
      for (;;) {
        const uint8_t m = s[p++];
        if (m == 0xFE) break;
        bool seconds = false;
        while ((s[p] & 0x80) && s[p] != 0xFE && s[p] != 0xFF) {
          const uint8_t sec = s[p++];
          if (!first) out += u",";
          first = false;
          out += format(u"%02u:%02u", static_cast<unsigned>(m & 0x3F), static_cast<unsigned>(sec & 0x3F));
          if (sec & 0x40) out += mark;
          seconds = true;
        }
        if (!seconds) {
          if (!first) out += u",";
          first = false;
          out += format(u"%02u", static_cast<unsigned>(m & 0x3F));
          if (m & 0x40) out += mark;
        }
      }
      out += u"\r\n";
    }
    if (!anyHour) out += texts.text(21720);
  }
  return out;
}

// For each point the table gives its first place with coordinates, the further places numbered
// from 2, queue and capacity, resets, rules and schedule. A separator of 60 dashes follows each
// point.
std::u16string TimePoints::listTable(const KindListContext& c) const {
  const TextSource& texts = c.texts;
  const RuleTextContext* rules = &c.rules;
  const auto& info = c.info;
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  auto infoText = [&](const TpPlace& q) {
    if (!info) return std::u16string();
    const std::u16string text = info(q.x, q.y, q.level);
    return text.empty() ? std::u16string() : t(3820) + text + u"\r\n";
  };
  TimeText fallback(texts);
  const TimeText& time = rules ? rules->time : fallback;
  std::u16string out = format(t(9000), static_cast<unsigned>(list_.size()));
  out += separator;
  for (const TimePoint& p : list_) {
    out += t(9020);
    out += p.name;
    const TpPlace& first = p.places.front();
    out += format(u"%s %5i,%5i,%+i\r\n", t(9021), first.x, first.y, first.level);
    out += infoText(first);
    if (p.places.size() > 1) {
      out += format(t(9027), static_cast<unsigned>(p.places.size()));
      for (size_t k = 1; k < p.places.size(); ++k) {
        const TpPlace& q = p.places[k];
        out += format(t(9028), static_cast<unsigned>(k + 1));
        out += format(u"%5i,%5i,%+i\r\n", q.x, q.y, q.level);
        out += infoText(q);
      }
    }
    out += format(t(9029), static_cast<unsigned>(p.queue.size()), static_cast<unsigned>(p.capacity));
    out += u"\r\n";
    bool anyReset = false;
    std::u16string resets = t(9030);
    for (uint32_t r : p.resets) {
      if (r == 0) continue;
      anyReset = true;
      resets += u" " + time.time_text(r);
    }
    // With no reset time set, text 9031 stands in place of the list.
    out += anyReset ? resets + u"\r\n" : t(9031);
    if (p.rules.empty()) {
      out += t(9024);
    } else {
      out += t(9023);
      if (rules) out += rulesText(p.rules, *rules);
      out += u"\r\n";
    }
    // The schedule part is shown only when the schedule is neither empty nor equal to the empty
    // schedule.
    if (!p.schedule.empty() && p.schedule != emptySchedule()) {
      out += t(9026);
      out += scheduleListText(p.schedule, texts, time);
    } else {
      out += t(9025);
    }
    out += separator;
  }
  return out;
}

}  // namespace velk
