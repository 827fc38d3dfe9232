// The text forms of signals: expressions and installation lists with
// installations by name, the clipboard blocks "SIGANL_A" and "SIGELEM_A",
// the timer settings copy (data type A) and the list export tables.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "installations/rules/rule_list.h"
#include "installations/signals/signals.h"
#include "trains/copy_blocks.h"

namespace velk {

// ---- names, expressions and lists ----

// A name that can stand in expressions, lists and blocks: 1..20 units, no
// control characters and none of | & ! ( ) , + ".
bool validSignalName(std::u16string_view name);

// "|", "&", "!", "(", ")" and installation names, nothing between tokens.
std::u16string expressionText(const Signals& s, const std::vector<uint32_t>& tokens);
// Names separated by ",", each followed by "+" when the reference adds.
std::u16string listText(const Signals& s, const std::vector<int32_t>& refs);

// Reading names in expressions and lists. An unknown name is given to
// `missing` (the dialog asks whether to create the installation and returns
// its number, 0 when it was declined or failed); without it the name is
// refused.
struct NameReading {
  std::function<uint32_t(const std::u16string& name)> missing;
  std::u16string bad;  // the name a refusal is about
};

// Results of the readers: 0 read, else the message number of the refusal:
// 940 unbalanced parentheses, 968 more than 100 tokens, 967 cannot be
// evaluated, 950 more than 50 names, 951 a name twice, 954 an empty name,
// 955 a name longer than 20, 956 a name that does not parse, 957 the name
// of an element, 958 an unknown name that was not created.
int readExpressionText(const Signals& s, std::u16string_view text, std::vector<uint32_t>& out, NameReading& names);
int readListText(const Signals& s, std::u16string_view text, std::vector<int32_t>& out, NameReading& names);

// ---- clipboard blocks ----

// What the text forms of rule lists and depot lists need: the rule-list
// writer and reader (paste mode: nothing is shown) and the depots.
struct SignalTextContext {
  std::function<std::u16string(const RuleWords&)> rulesText;
  // True when the text was read as a rule list.
  std::function<bool(std::u16string_view, RuleWords&)> readRules;
  const Depots* depots = nullptr;
};
// The context over the rule-list text forms of a RuleTextContext.
inline SignalTextContext signalTextContext(const RuleTextContext& rules, const Depots* depots) {
  SignalTextContext c;
  c.rulesText = [&rules](const RuleWords& w) { return velk::rulesText(w, rules); };
  c.readRules = [&rules](std::u16string_view t, RuleWords& out) {
    return readRulesText(t, kRulesCondition, rules, out) == 0;
  };
  c.depots = depots;
  return c;
}

constexpr size_t kSignalBlockLineMax = 4000;
// "A list is too long to be copied; shorten it first."
constexpr int kSignalCopyTooLongText = 21032;

// "SIGANL_A" .. "SIGANL_E": the installations that the elements inside the
// box refer to, those the depot tracks inside it refer to, and `also`
// (the numbers that type-15 switches inside the box name).
void writeSignalInstallationBlock(const Signals& s, const CopyBox& box, const std::set<uint32_t>& also,
                                  std::vector<std::u16string>& out);
// The cursor stands on "SIGANL_A". Result bits: 2 a malformed line (the
// block fails), 4 a name that exists already (skipped), 8 no free number,
// 0x10 an installation could not be created.
int readSignalInstallationBlock(Signals& s, PasteLines& in);

// "SIGELEM_A" .. "SIGELEM_E": every element inside the box. 0 written;
// else the number of the text that says why an element cannot be carried
// (a condition or list longer than a line holds), with the element named
// in `which`, and nothing appended.
int writeSignalElementBlock(const Signals& s, const CopyBox& box, const SignalTextContext& ctx,
                            std::vector<std::u16string>& out, std::u16string* which = nullptr);
// The cursor stands on "SIGELEM_A"; the cells were pasted already. Result
// bits: 2 a malformed line (the block fails), 4 an element could not be
// created (its cell becomes plain track). `counter` numbers the pastes of
// the session and makes the new names unique.
int readSignalElementBlock(Signals& s, PasteLines& in, int dx, int dy, int dlevel, const SignalTextContext& ctx,
                           unsigned& counter);

// ---- settings copy (data type A) ----

// The lines after the clipboard header: a first line that pasting ignores
// (the installation's name), an empty line, the duration as "%5d", 7 x 24
// schedule hour lines (day 1 first), an empty line.
std::vector<std::u16string> timerCopyLines(const std::u16string& name, uint32_t duration, const ScheduleBytes& schedule,
                                           const RuleTextContext& ctx);
// Pastes data type 'A' (duration and schedule), 'T' (the schedule of a
// time point's copy, from its fourth line on) or 'D' (nothing of a timer). 0 done, else the refusing message number
// (971 a duration that does not parse, 972 out of 0..36000, or the schedule reader's).
int pasteTimerLines(char type, const std::vector<std::u16string>& lines, uint32_t& duration, ScheduleBytes& schedule,
                    const RuleTextContext& ctx);

// ---- list export ----

struct SignalListContext {
  const TextSource& texts;
  SignalTextContext lists;
  bool withTexts = false;  // the include-texts option
  // The info point text of a cell, empty when it has none.
  std::function<std::u16string(int x, int y, int level)> infoText;
  // The schedule in the export form of the time points.
  std::function<std::u16string(const ScheduleBytes&)> scheduleText;
};
// The tables of installations (kListSignals, 0x80) and elements
// (kListSignalElements, 0x200) as the bits ask.
std::u16string signalListTables(const Signals& s, uint32_t bits, const SignalListContext& ctx);

}  // namespace velk
