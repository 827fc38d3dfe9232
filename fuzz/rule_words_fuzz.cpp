// libFuzzer target for rule lists and time schedules. The first byte picks
// what the rest is: 'W' stored rule words (u32, little-endian), 'R' a rule
// list text (UTF-8) read for each owner kind as a paste, 'S' schedule
// bytes, 'D' the 24 hour lines of a schedule day (UTF-8, one per line).
// Nothing may crash or hang; what is accepted must walk cleanly, and a list
// or schedule that was read must come back unchanged through its text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_source.h"
#include "base/utf.h"
#include "installations/rules/rule_list.h"
#include "sim/time_text.h"
#include "sim/time_word.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace {

using namespace velk;

// Fixture shared by all inputs: a text table, time text settings, a line table with three lines
// and a depot with two tracks, all tied together by ctx. The body runs after every member below is
// built, so the tables it fills already exist.
struct Setup {
  Setup() {
    lines.create(u"S1", 0, &s1);
    lines.create(u"S2", 0);
    lines.create(u"RE7", 0);
    depots.createTrack(100, 100, 0, 1, u"Nord", 1);
    depots.createTrack(101, 100, 0, 2, u"Nord", 1);
    time.separator = u':';
    time.decimalSeparator = [] { return u'.'; };
  }
  // Fixed strings for the text numbers the rule and time text code looks up. Writing and reading
  // both use this one table, so a text round trip sees the same words each way.
  MapTextSource texts{{21700, u"TLHKUVABXYDRMOEZNPWGCS"},
                      {21701, u"RBW"},
                      {21702, u"-"},
                      {21703, u"NYM"},
                      {21704, u"NYM"},
                      {21705, u"next"},
                      {21706, u"last"},
                      {21707, u"/DRU"},
                      {21110, u"*"},
                      {19000, u"!"},
                      {17021, u"Mo"},
                      {17022, u"Tu"},
                      {17023, u"We"},
                      {17024, u"Th"},
                      {17025, u"Fr"},
                      {17026, u"Sa"},
                      {17027, u"Su"},
                      {19615, u"P"},
                      {19616, u"G"},
                      {19617, u"E"}};
  TimeText time{texts};
  LineTable lines;
  Depots depots;
  uint32_t s1 = 0;
  // Declared after texts, time, lines and depots, so it is built after the objects it refers to.
  RuleTextContext ctx{texts, time, lines, &depots, nullptr, {}};
};

// A function-local static, built on the first call and reused by every later input in every mode.
Setup& setup() {
  static Setup s;
  return s;
}

// Traps rather than returning, so the fuzzer records a failed check as a crash.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Only whole 4-byte words count; a tail of 1 to 3 bytes is dropped. For example, 10 bytes give 2
// words, and bytes 01 02 03 04 give 0x04030201.
void words(const uint8_t* data, size_t size) {
  RuleWords w(size / 4);
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16 |
           uint32_t(data[4 * i + 3]) << 24;
  // Conversion runs on a copy, so the checks below still see the raw words; a list the converter
  // accepts must come out valid.
  RuleWords old = w;
  if (convertOldRuleWords(old)) check(validRuleWords(old));
  // Matching stops at a damaged tail; the edits keep a whole list whole.
  const bool valid = validRuleWords(w);
  RuleActionContext actions;
  // Number lookups return their start unchanged, and only depot 1, track 1 exists, so the actions
  // stay fixed and give the same result every time.
  actions.nextFreeNumber = [](uint32_t, int32_t from) { return from; };
  actions.lastFreeNumber = [](uint32_t, int32_t from) { return from; };
  actions.depotTrackExists = [](uint16_t d, uint16_t t) { return d == 1 && t == 1; };
  // Filter fields come from the time word, so each of the four times gives a different train. The
  // line comes from the first word modulo 5, or 1 for an empty list. Results are thrown away:
  // these calls only must not crash.
  for (uint32_t now : {makeTime(1, 0, 0), makeTime(4, 12, 30, 15), makeTime(0x40, 23, 59, 59), makeTime(0x7F, 6, 4)}) {
    TrainFilter f;
    f.line = w.empty() ? 1 : w[0] % 5;
    f.number = int32_t(now % 11);
    f.category = now % 13;
    f.categoryGroup = now % 5;
    f.flags = now;
    matchRules(w, f, now);
    TrainAttrs a;
    a.line = f.line;
    applyFirstRule(w, a, now, actions);
  }
  rulesText(w, setup().ctx, true);
  // The edits run only on valid lists, and after all four edits the list must still be valid.
  if (!valid) return;
  RuleWords edited = w;
  removeRuleLine(edited, 1);
  renumberRuleLine(edited, 2, 3);
  removeRuleDepot(edited, 1, 0);
  renumberRuleDepot(edited, 2, 1, 5);
  check(validRuleWords(edited));
  rulesContainLine(edited, 3);
}

void ruleText(const uint8_t* data, size_t size) {
  const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  // Tries each owner kind in turn. A refused text is skipped; an accepted one must be valid, and
  // writing it as text and reading it back must give the same words.
  for (int owner = kRulesCondition; owner <= kRulesReversing; ++owner) {
    RuleWords w;
    if (readRulesText(text, RuleOwner(owner), setup().ctx, w) != 0) continue;
    check(validRuleWords(w));
    const std::u16string again = rulesText(w, setup().ctx);
    RuleWords back;
    check(readRulesText(again, RuleOwner(owner), setup().ctx, back) == 0);
    check(back == w);
  }
}

void schedule(const uint8_t* data, size_t size) {
  const ScheduleBytes s(data, data + size);
  const bool valid = validSchedule(s);
  // scheduled must answer 0, 1 or 2. A non-zero next time may come only from a valid schedule,
  // must carry exactly one day bit and must itself be scheduled.
  for (uint32_t t : {makeTime(1, 8, 15), makeTime(2, 0, 0), makeTime(0x40, 23, 59, 59), makeTime(0x7F, 12, 0, 30)}) {
    const int sort = scheduled(s, t);
    check(sort >= 0 && sort <= 2);
    const uint32_t next = nextScheduled(s, t);
    if (next) check(valid && __builtin_popcount(dayMaskOf(next)) == 1 && scheduled(s, next) != 0);
  }
  if (!valid) return;
  // Every day through its 24 lines into an empty schedule: the same times.
  ScheduleBytes copy = emptySchedule();
  for (int day = 1; day <= 7; ++day) {
    const std::vector<std::u16string> lines = scheduleDayLines(s, day, setup().ctx);
    check(readScheduleDay(copy, day, lines, true, setup().ctx) == 0);
    check(validSchedule(copy));
  }
  for (int day = 1; day <= 7; ++day)
    check(scheduleDayLines(copy, day, setup().ctx) == scheduleDayLines(s, day, setup().ctx));
}

void dayLines(const uint8_t* data, size_t size) {
  const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::u16string> lines;
  size_t from = 0;
  // Keeps at most 30 lines from the loop plus the remainder after the last newline. The day and
  // the flag come from the size: 10 bytes give day 4 and true.
  for (size_t at; (at = text.find(u'\n', from)) != std::u16string::npos && lines.size() < 30; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  ScheduleBytes s = emptySchedule();
  const int day = int(size % 7) + 1;
  if (readScheduleDay(s, day, lines, size % 2 == 0, setup().ctx) != 0) return;
  check(validSchedule(s));
  ScheduleBytes again = emptySchedule();
  check(readScheduleDay(again, day, scheduleDayLines(s, day, setup().ctx), true, setup().ctx) == 0);
  check(again == s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input has no kind byte; the size cap bounds the work spent on each input.
  if (size == 0 || size > 65536) return 0;
  const uint8_t kind = data[0];
  ++data;
  --size;
  switch (kind) {
    case 'W': words(data, size); break;
    case 'R': ruleText(data, size); break;
    case 'S': schedule(data, size); break;
    case 'D': dayLines(data, size); break;
    // Any other first byte is accepted and ignored.
    default: break;
  }
  return 0;
}
