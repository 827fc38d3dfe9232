// Train rule lists and time schedules: the words of a rule list (conditions
// on trains and times, then actions), the validating walker every list read
// from a file or a paste goes through, matching, the actions, line and
// depot maintenance, the schedule bytes of timers, and the text forms of
// both for dialogs and copy blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "trains/installation_port.h"

namespace velk {

class LineTable;
class Depots;
class Messages;
class TextSource;
class TimeText;
struct Train;

// ---- rule lists ----

// A rule list in its stored form: its rules' words one after another.
using RuleWords = std::vector<uint32_t>;
constexpr size_t kMaxRuleWords = 1500;

// Flag bits of a rule (the optional words follow in this order).
enum : uint32_t {
  kRuleWindows = 0x8000,
  kRuleNumbers = 0x10000,
  kRuleGroupMask = 0x800000,
  kRuleCategoryMask = 0x1000000,
  kRuleStateMask = 0x2000000,
  kRuleNewLine = 0x4000,
  kRuleDwellPair = 0x0800,
  kRuleNewGroup = 0x0002,
  kRuleNewCategory = 0x0400,
  kRuleVehicleClass = 0x1000,
  kRuleNewNumber = 0x2000,
  kRuleAcceleration = 0x0200,
  kRuleDeceleration = 0x0100,
  kRuleFlagWordA = 0x0080,
  kRuleFlagWordB = 0x0040,
  kRuleDepartures = 0x0020,
  kRuleCalls = 0x0010,
  kRuleMaxSpeed = 0x0008,
  kRuleLeadVehicle = 0x0004,
  kRuleWaitLimit = 0x40000,
  kRuleStateAction = 0x0001,
  kRuleDepotAction = 0x20000,
};

// Checks that every rule's counts stay inside the list and the list inside
// kMaxRuleWords: true when the words can be walked safely. Every list read
// from a file or a paste is checked before it is stored.
bool validRuleWords(const uint32_t* words, size_t count);
inline bool validRuleWords(const RuleWords& w) { return validRuleWords(w.data(), w.size()); }

// Lists of files older than 14422 carry time windows as (from, to) pairs:
// rewrites them as triples with repeat 0. False when the old list is
// malformed or the result would exceed kMaxRuleWords.
bool convertOldRuleWords(RuleWords& words);

// The first matching rule: the index just behind its condition words (-1
// when no rule matches), its flags word and, when it has time windows, the
// end of the matching window. The train's line is the effective line
// (its current line, else its home line) as TrainFilter carries it.
struct RuleMatch {
  int index = -1;
  uint32_t flags = 0;
  uint32_t windowEnd = 0;
};
RuleMatch matchRules(const RuleWords& words, const TrainFilter& train, uint32_t now);
bool matchAnyRule(const RuleWords& words, const TrainFilter& train, uint32_t now);

// What applying actions needs from outside: free numbers of a line (next
// at or above, last at or below; 0 none) and whether a depot track exists.
struct RuleActionContext {
  std::function<int32_t(uint32_t line, int32_t from)> nextFreeNumber;
  std::function<int32_t(uint32_t line, int32_t from)> lastFreeNumber;
  std::function<bool(uint16_t depot, uint16_t track)> depotTrackExists;
};
// Writes the actions of the first matching rule into `attrs`: 1 when a rule
// matched, else 0.
int applyFirstRule(const RuleWords& words, TrainAttrs& attrs, uint32_t now, const RuleActionContext& ctx);

// Maintenance when lines or depots change. A rule that loses its last line
// key is removed.
bool rulesContainLine(const RuleWords& words, uint32_t line);
void removeRuleLine(RuleWords& words, uint32_t line);
void renumberRuleLine(RuleWords& words, uint32_t oldLine, uint32_t newLine);
void removeRuleDepot(RuleWords& words, uint16_t depot, uint16_t track);
void renumberRuleDepot(RuleWords& words, uint16_t depot, uint16_t oldTrack, uint16_t newTrack);

// ---- time schedules ----

using ScheduleBytes = std::vector<uint8_t>;
// The empty schedule.
ScheduleBytes emptySchedule();
// True when the bytes form a complete schedule (terminators present, hours
// 0..23 ascending, minutes and seconds 0..59 ascending).
bool validSchedule(const uint8_t* bytes, size_t count);
inline bool validSchedule(const ScheduleBytes& s) { return validSchedule(s.data(), s.size()); }
// 0 not scheduled, else 1 or 2 by the sort of the matching entry.
int scheduled(const ScheduleBytes& s, uint32_t time);
// The first scheduled time after `time` as a time word with one day bit;
// 0 for an empty schedule.
uint32_t nextScheduled(const ScheduleBytes& s, uint32_t time);

// ---- text forms ----

// What the text forms need: the language texts (key letters, day names),
// the time text with the user's separators, the lines and depots, and for
// dialogs the messages and the question whether a missing line is to be
// created (return its new id, 0 when the user declines).
struct RuleTextContext {
  const TextSource& texts;
  const TimeText& time;
  const LineTable& lines;
  const Depots* depots = nullptr;
  Messages* messages = nullptr;  // null: paste mode, nothing is shown
  std::function<uint32_t(std::u16string_view name)> createLine;
  // Paste mode: the rules dropped for an unknown line or depot are added
  // here (null: not kept), so that a paste can say what it left out.
  std::vector<std::u16string>* dropped = nullptr;
};

// The owner kinds of the reader.
enum RuleOwner : int { kRulesCondition = 1, kRulesTimePoint = 2, kRulesChanger = 3, kRulesReversing = 4 };

// The text of a list: rules separated by ", " (multiLine: ",\n").
std::u16string rulesText(const RuleWords& words, const RuleTextContext& ctx, bool multiLine = false);
// Reads a list. 0 read; otherwise the number of the message that refused
// it (shown through ctx.messages in dialog mode). In paste mode a rule with
// an unknown line or depot is dropped and reading goes on.
int readRulesText(std::u16string_view text, RuleOwner owner, const RuleTextContext& ctx, RuleWords& out);

// A schedule as 24 hour lines for one day (1..7) and back. twoSorts: the
// owner knows the second sort mark. readScheduleDay returns 0 or the
// refusing message number, and merges the day into `s`.
std::vector<std::u16string> scheduleDayLines(const ScheduleBytes& s, int day, const RuleTextContext& ctx);
int readScheduleDay(ScheduleBytes& s, int day, const std::vector<std::u16string>& lines, bool twoSorts,
                    const RuleTextContext& ctx);

}  // namespace velk
