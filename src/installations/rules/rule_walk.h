// The walker over stored rule words, shared by matching, the actions, the
// maintenance edits and the text forms: where each optional part of a rule
// starts, with every count checked against the end of the list.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "installations/rules/rule_list.h"

namespace velk::rules {

// The optional parts of a rule in their stored order.
enum Part : int {
  kPartWindows,
  kPartNumbers,
  kPartGroupMask,
  kPartCategoryMask,
  kPartStateMask,
  kPartNewLine,
  kPartDwell,
  kPartNewGroup,
  kPartNewCategory,
  kPartVehicleClass,
  kPartNewNumber,
  kPartAcceleration,
  kPartDeceleration,
  kPartFlagA,
  kPartFlagB,
  kPartDepartures,
  kPartCalls,
  kPartMaxSpeed,
  kPartLeadVehicle,
  kPartWaitLimit,
  kPartStateAction,
  kPartDepotAction,
  kPartCount
};

constexpr std::array<uint32_t, kPartCount> kPartBits = {
    kRuleWindows,      kRuleNumbers,   kRuleGroupMask,   kRuleCategoryMask, kRuleStateMask, kRuleNewLine,
    kRuleDwellPair,    kRuleNewGroup,  kRuleNewCategory, kRuleVehicleClass, kRuleNewNumber, kRuleAcceleration,
    kRuleDeceleration, kRuleFlagWordA, kRuleFlagWordB,   kRuleDepartures,   kRuleCalls,     kRuleMaxSpeed,
    kRuleLeadVehicle,  kRuleWaitLimit, kRuleStateAction, kRuleDepotAction};

// The condition bits; the first action part follows the state mask.
constexpr uint32_t kConditionBits = kRuleWindows | kRuleNumbers | kRuleGroupMask | kRuleCategoryMask | kRuleStateMask;
constexpr int kFirstAction = kPartNewLine;

constexpr size_t kAbsent = static_cast<size_t>(-1);

// One rule located in the words: [begin, end). keys is the index of the
// first line key, flagsAt that of the flags word; at[p] the index of part
// p's first word (its count word for the counted parts), kAbsent when the
// rule does not have it.
struct RuleSpan {
  size_t begin = 0, keys = 0, keyCount = 0, flagsAt = 0, actions = 0, end = 0;
  uint32_t flags = 0;
  std::array<size_t, kPartCount> at{};
  bool has(int p) const { return at[p] != kAbsent; }
};

// Locates the rule at `pos`; false when a count runs past `count`.
// oldWindows: time windows are (from, to) pairs, as in files before 14422.
bool locateRule(const uint32_t* words, size_t count, size_t pos, RuleSpan& out, bool oldWindows = false);

}  // namespace velk::rules
