// Time schedules: the byte form (day blocks of hour entries of minutes and
// seconds), its validation, the scheduled test, the next scheduled time and
// the text of one day as 24 hour lines.
#include <algorithm>
#include <array>

#include "base/format.h"
#include "frame/dialogs/messages.h"
#include "installations/rules/rule_list.h"
#include "sim/time_text.h"
#include "sim/time_word.h"

namespace velk {

namespace {

// A mask byte of 0 ends the schedule, so no block has an empty day mask; 0xFE ends an hour entry
// and 0xFF ends a block.
constexpr uint8_t kEndOfHour = 0xFE, kEndOfBlock = 0xFF, kEndOfSchedule = 0;

struct Slot {
  // sort is 1 or 2, and it is the value scheduled returns for the slot.
  uint8_t minute = 0, second = 0, sort = 1;
  bool operator==(const Slot&) const = default;
};
struct HourEntry {
  int from = 0, to = 0;
  std::vector<Slot> slots;
};
struct Block {
  uint32_t mask = 0;
  std::vector<HourEntry> hours;
};

// Second bytes and the to-hour byte have bit 7 set. A second of at most 59 with the sort bit 0x40
// reaches at most 0xFB, below both end markers.
bool isSecondByte(uint8_t b) { return (b & 0x80) && b != kEndOfHour && b != kEndOfBlock; }

// Walks the bytes; false unless they form a complete schedule whose final
// 0 is the last byte. Fills `out` when given.
bool decode(const uint8_t* bytes, size_t count, std::vector<Block>* out) {
  // A block is a day mask byte with bit 7 clear, then hour entries up to 0xFF. An entry is an hour
  // 0..23, an optional 0x80 | last hour, then minute bytes up to 0xFE, each with optional second
  // bytes.
  if (count == 0 || !bytes) return false;
  size_t p = 0;
  for (;;) {
    if (p >= count) return false;
    const uint8_t mask = bytes[p++];
    if (mask == kEndOfSchedule) break;
    if (mask & 0x80) return false;
    Block block{mask, {}};
    int lastHour = -1;
    for (;;) {
      if (p >= count) return false;
      const uint8_t h = bytes[p++];
      if (h == kEndOfBlock) break;
      // Hours must rise, and lastHour is the end of the previous range, so ranges never overlap:
      // after 6..9 the next entry starts at 10 or later.
      if (h > 23 || int(h) <= lastHour) return false;
      HourEntry entry{h, h, {}};
      if (p < count && isSecondByte(bytes[p])) {
        const int to = bytes[p++] & 0x7F;
        // to may equal the hour, which is a range of one hour.
        if (to < h || to > 23) return false;
        entry.to = to;
      }
      lastHour = entry.to;
      int lastMinute = -1;
      for (;;) {
        if (p >= count) return false;
        const uint8_t m = bytes[p++];
        if (m == kEndOfHour) break;
        if (m & 0x80) return false;
        // Without second bytes, bit 0x40 of the minute byte gives the sort. When second bytes
        // follow, each carries its own sort bit and the minute's bit is ignored.
        const int minute = m & 0x3F;
        if (minute > 59 || minute <= lastMinute) return false;
        lastMinute = minute;
        int lastSecond = -1;
        bool seconds = false;
        while (p < count && isSecondByte(bytes[p])) {
          const uint8_t s = bytes[p++];
          const int second = s & 0x3F;
          if (second > 59 || second <= lastSecond) return false;
          lastSecond = second;
          seconds = true;
          // Minute byte 0x05 followed by 0xDE gives 05:30 of sort 2.
          entry.slots.push_back({uint8_t(minute), uint8_t(second), uint8_t(s & 0x40 ? 2 : 1)});
        }
        if (!seconds) entry.slots.push_back({uint8_t(minute), 0, uint8_t(m & 0x40 ? 2 : 1)});
      }
      block.hours.push_back(std::move(entry));
    }
    if (out) out->push_back(std::move(block));
  }
  // Bytes after the final 0 make the schedule invalid.
  return p == count;
}

// A day's scheduled times: second of the day and sort, ascending.
struct DayTime {
  int32_t second = 0;
  uint8_t sort = 1;
  bool operator==(const DayTime&) const = default;
};
using Day = std::vector<DayTime>;

// The days 1..7 (index 0 unused); a day takes the first block that names it.
std::array<Day, 8> daysOf(const std::vector<Block>& blocks) {
  std::array<Day, 8> days;
  // Times come out ascending, since hour entries and the slots within an hour rise. A range entry
  // repeats its slots in each hour from from to to.
  for (int d = 1; d <= 7; ++d) {
    for (const Block& b : blocks) {
      if (!(b.mask & dayBit(d))) continue;
      for (const HourEntry& e : b.hours)
        for (int h = e.from; h <= e.to; ++h)
          for (const Slot& s : e.slots) days[d].push_back({h * 3600 + s.minute * 60 + s.second, s.sort});
      // Only the first block naming the day counts.
      break;
    }
  }
  return days;
}

std::vector<Slot> hourSlots(const Day& day, int hour) {
  std::vector<Slot> out;
  for (const DayTime& t : day)
    if (t.second / 3600 == hour) out.push_back({uint8_t(t.second / 60 % 60), uint8_t(t.second % 60), t.sort});
  return out;
}

void encodeDay(const Day& day, ScheduleBytes& out) {
  std::array<std::vector<Slot>, 24> hours;
  for (int h = 0; h < 24; ++h) hours[h] = hourSlots(day, h);
  // Runs of hours with equal slots, sorts included, become one range entry. Hours 6 to 9, each at
  // minutes 0 and 30, become 6, 0x89, 0x00, 0x1E, 0xFE.
  for (int h = 0; h < 24;) {
    if (hours[h].empty()) {
      ++h;
      continue;
    }
    int last = h;
    while (last < 23 && hours[last + 1] == hours[h]) ++last;
    out.push_back(uint8_t(h));
    if (last > h) out.push_back(uint8_t(0x80 | last));
    const std::vector<Slot>& slots = hours[h];
    for (size_t i = 0; i < slots.size();) {
      size_t j = i;
      while (j < slots.size() && slots[j].minute == slots[i].minute) ++j;
      // A minute holding only second 0 is a bare minute byte with the sort in bit 0x40, as decode
      // reads it. Otherwise the minute byte is followed by one second byte per slot.
      if (j == i + 1 && slots[i].second == 0) {
        out.push_back(uint8_t(slots[i].minute | (slots[i].sort == 2 ? 0x40 : 0)));
      } else {
        out.push_back(slots[i].minute);
        for (size_t k = i; k < j; ++k) out.push_back(uint8_t(0x80 | slots[k].second | (slots[k].sort == 2 ? 0x40 : 0)));
      }
      i = j;
    }
    out.push_back(kEndOfHour);
    h = last + 1;
  }
}

// Days with equal times share one block; no times at all is the empty schedule.
ScheduleBytes encode(const std::array<Day, 8>& days) {
  ScheduleBytes out;
  uint32_t done = 0;
  for (int d = 1; d <= 7; ++d) {
    // Days with no times get no block, and days already covered by an earlier block are skipped.
    if (days[d].empty() || (done & dayBit(d))) continue;
    uint32_t mask = 0;
    for (int e = d; e <= 7; ++e)
      if (days[e] == days[d]) mask |= dayBit(e);
    done |= mask;
    out.push_back(uint8_t(mask));
    encodeDay(days[d], out);
    out.push_back(kEndOfBlock);
  }
  // With no times on any day, the result is emptySchedule rather than a lone end byte.
  if (out.empty()) return emptySchedule();
  out.push_back(kEndOfSchedule);
  return out;
}

char16_t sortMark(const TextSource& texts) {
  const std::u16string t = texts.text(21110);
  // Only the first character of the text is used; an empty text gives '?'.
  return t.empty() ? u'?' : t[0];
}

int32_t secondOfDay(uint32_t t) {
  return int32_t(hoursOf(t)) * 3600 + int32_t(minutesOf(t)) * 60 + int32_t(secondsOf(t));
}

}  // namespace

ScheduleBytes emptySchedule() { return {0x7F, kEndOfBlock, kEndOfSchedule}; }

bool validSchedule(const uint8_t* bytes, size_t count) { return decode(bytes, count, nullptr); }

int scheduled(const ScheduleBytes& s, uint32_t time) {
  std::vector<Block> blocks;
  // Returns the sort of a slot at exactly this hour, minute and second, or 0.
  if (!decode(s.data(), s.size(), &blocks)) return 0;
  const uint32_t days = dayMaskOf(time);
  const unsigned hour = hoursOf(time), minute = minutesOf(time), second = secondsOf(time);
  for (const Block& b : blocks) {
    if (!(b.mask & days)) continue;
    // Only the first block that shares a day is asked, as the schedule
    // dialogs write one block per set of days.
    for (const HourEntry& e : b.hours) {
      // Entries rise and do not overlap, so the first entry covering the hour is the only one, and
      // no matching slot there means 0.
      if (e.from > int(hour)) break;
      if (int(hour) > e.to) continue;
      for (const Slot& slot : e.slots)
        if (slot.minute == minute && slot.second == second) return slot.sort;
      return 0;
    }
    return 0;
  }
  return 0;
}

uint32_t nextScheduled(const ScheduleBytes& s, uint32_t time) {
  std::vector<Block> blocks;
  if (!decode(s.data(), s.size(), &blocks)) return 0;
  const std::array<Day, 8> days = daysOf(blocks);
  int today = lowestDay(dayMaskOf(time));
  // A time with no day bits counts as day 1.
  if (today == 0) today = 1;
  const int32_t now = secondOfDay(time);
  // Offset 7 is today a week later, where times at or before now count too, so a schedule with a
  // single time still finds it. The result is 0 when no day has a time or the schedule does not
  // decode.
  for (int offset = 0; offset <= 7; ++offset) {
    const int d = (today - 1 + offset) % 7 + 1;
    for (const DayTime& t : days[d]) {
      if (offset == 0 && t.second <= now) continue;
      return makeTime(dayBit(d), unsigned(t.second / 3600), unsigned(t.second / 60 % 60), unsigned(t.second % 60));
    }
  }
  return 0;
}

std::vector<std::u16string> scheduleDayLines(const ScheduleBytes& s, int day, const RuleTextContext& ctx) {
  // Each line lists the hour's times, each followed by a comma; an invalid day or schedule gives
  // 24 empty lines.
  std::vector<std::u16string> lines(24);
  std::vector<Block> blocks;
  if (day < 1 || day > 7 || !decode(s.data(), s.size(), &blocks)) return lines;
  const Day times = daysOf(blocks)[day];
  const char16_t mark = sortMark(ctx.texts);
  const char16_t sep = ctx.time.separator;
  for (const DayTime& t : times) {
    const unsigned minute = unsigned(t.second / 60 % 60), second = unsigned(t.second % 60);
    std::u16string& line = lines[t.second / 3600];
    // Second 0 writes the minute alone. Otherwise, minute 5 and second 30 become 5:30 with
    // separator ':', and 0530 with no separator.
    if (second == 0)
      line += format(u"%u", minute);
    else if (sep)
      line += format(u"%u%c%02u", minute, sep, second);
    else
      line += format(u"%02u%02u", minute, second);
    // Sort 2 gets the mark that readScheduleDay reads back.
    if (t.sort == 2) line += mark;
    line += u',';
  }
  return lines;
}

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool digitsOnly(std::u16string_view s) {
  if (s.empty() || s.size() > 6) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

int number(std::u16string_view s) {
  // digitsOnly allows at most six digits, so v stays within int.
  int v = 0;
  for (char16_t c : s) v = v * 10 + (c - u'0');
  return v;
}

// One time of an hour line: minute, or minute and second. False when it
// cannot be read.
bool readSlotTime(std::u16string_view item, char16_t sep, int& minute, int& second) {
  second = 0;
  if (sep) {
    const size_t at = item.find(sep);
    if (at == std::u16string_view::npos) {
      if (!digitsOnly(item)) return false;
      minute = number(item);
      return true;
    }
    // Blanks on either side of the separator are allowed.
    const std::u16string_view m = trimmed(item.substr(0, at)), s = trimmed(item.substr(at + 1));
    if (!digitsOnly(m) || !digitsOnly(s)) return false;
    minute = number(m);
    second = number(s);
    return true;
  }
  // Without a separator, up to four digits are read: one or two are a minute, and three or four
  // end in the second, so 130 is 1:30 and 0530 is 5:30.
  if (!digitsOnly(item) || item.size() > 4) return false;
  if (item.size() <= 2) {
    minute = number(item);
  } else {
    minute = number(item.substr(0, item.size() - 2));
    second = number(item.substr(item.size() - 2));
  }
  return true;
}

}  // namespace

int readScheduleDay(ScheduleBytes& s, int day, const std::vector<std::u16string>& lines, bool twoSorts,
                    const RuleTextContext& ctx) {
  // Returns 0 on success, or the error number, which is also reported when messages is set; on
  // error s is left as it was.
  if (day < 1 || day > 7) return 0;
  Messages* messages = ctx.messages;
  auto refuse = [&](int number, int text) {
    if (messages) messages->error(number, text);
    return number;
  };
  const char16_t mark = sortMark(ctx.texts);
  std::array<std::vector<Slot>, 24> hours;
  for (int h = 0; h < 24; ++h) {
    // Lines past the end of the vector count as empty hours.
    const std::u16string_view line = h < int(lines.size()) ? trimmed(lines[h]) : std::u16string_view();
    if (line == u"*" || line == u"#") {
      // * copies the hour before and # the hour two before, so neither may stand in hour 0, nor #
      // in hour 1.
      const int back = line == u"*" ? 1 : 2;
      if (h < back) return refuse(861, 21006);
      hours[h] = hours[h - back];
      continue;
    }
    int previous = -1;
    size_t p = 0;
    // The <= lets the item after the last comma be read, and the loop ends with p one past the
    // line.
    while (p <= line.size()) {
      size_t comma = line.find(u',', p);
      if (comma == std::u16string_view::npos) comma = line.size();
      std::u16string_view item = trimmed(line.substr(p, comma - p));
      p = comma + 1;
      if (item.empty()) continue;
      uint8_t sort = 1;
      // A trailing sort mark makes the time sort 2, allowed only when twoSorts.
      if (item.back() == mark) {
        if (!twoSorts) return refuse(865, 21009);
        sort = 2;
        item = trimmed(item.substr(0, item.size() - 1));
      }
      int minute = 0, second = 0;
      if (!readSlotTime(item, ctx.time.separator, minute, second)) {
        if (messages) messages->error(864, format(u"%s %d: %s", ctx.texts.text(21001), h, ctx.texts.text(8006)));
        return 864;
      }
      if (minute > 59) return refuse(862, 21007);
      if (second > 59) return refuse(780, 21072);
      // Times in an hour must rise, compared in seconds: 5 followed by 5:00 is refused, as both
      // are 300.
      if (minute * 60 + second <= previous) return refuse(863, 21008);
      previous = minute * 60 + second;
      hours[h].push_back({uint8_t(minute), uint8_t(second), sort});
    }
  }
  std::vector<Block> blocks;
  std::array<Day, 8> days;
  // The other days come from s as it stands; if s does not decode, they start empty and are lost.
  if (decode(s.data(), s.size(), &blocks)) days = daysOf(blocks);
  days[day].clear();
  for (int h = 0; h < 24; ++h)
    for (const Slot& slot : hours[h]) days[day].push_back({h * 3600 + slot.minute * 60 + slot.second, slot.sort});
  // encode regroups all seven days, so blocks may merge or split after one day changes.
  s = encode(days);
  return 0;
}

}  // namespace velk
