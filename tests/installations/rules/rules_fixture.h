// What the rule and schedule text forms need in tests: the texts they use,
// a time text with ":" as separator, lines, depots and scripted messages.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "installations/rules/rule_list.h"
#include "sim/time_text.h"
#include "test_texts.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk::test {

// This fixture is shared by the rule and schedule text tests. Every test gets fresh lines, depots,
// texts and a scripted headless platform.
struct RulesFixture : ::testing::Test {
  RulesFixture() {
    // A ':' separator gives times such as 5:30. The schedule test sets it to 0 to check the form
    // without a separator.
    time.separator = u':';
    time.decimalSeparator = [] { return u'.'; };
    // Each new line's id is stored in its member so that tests can compare against it.
    lines.create(u"S1", 0, &s1);
    lines.create(u"S2", 0, &s2);
    lines.create(u"RE7", 0, &re7);
    depots.createTrack(100, 100, 0, 1, u"Nord", 1, &nord);
    // A second track under the name Nord is created, but its id is not kept.
    depots.createTrack(101, 100, 0, 2, u"Nord", 1);
    depots.createTrack(102, 100, 0, 1, u"Sued", 1, &sued);
  }
  // Message numbers shown since the last call.
  std::vector<int> shownMessages() {
    std::vector<int> out;
    for (const ShownItem& s : platform.script().shown)
      if (s.message.number != 0) out.push_back(s.message.number);
    platform.script().shown.clear();
    return out;
  }
  // With messages set, refusals are shown. The createLine callback records every name it is asked
  // for, but it creates a line only when createLines is true. It returns 0 when creation is not
  // allowed or fails.
  RuleTextContext dialog() {
    RuleTextContext c{texts, time, lines, &depots, &messages, {}};
    c.createLine = [this](std::u16string_view name) -> uint32_t {
      asked.emplace_back(name);
      uint32_t id = 0;
      if (!createLines || lines.create(name, 0, &id) != 0) return 0;
      return id;
    };
    return c;
  }
  // No messages object is set here. The schedule Refusals test expects the same refusal number to
  // be returned with nothing shown.
  RuleTextContext paste() { return RuleTextContext{texts, time, lines, &depots, nullptr, {}}; }

  MapTexts texts{
      {21700, u"TLHKUVABXYDRMOEZNPWGCS"},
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
      {17028, u"Daily"},
      {19600, u"A - High-speed"},
      {19601, u"B - Express"},
      {19602, u"C"},
      {19603, u"D"},
      {19604, u"E"},
      {19605, u"F"},
      {19606, u"G"},
      {19607, u"H"},
      {19608, u"I"},
      {19609, u"J - Special"},
      {19615, u"P - Passenger"},
      {19616, u"G - Goods"},
      {19617, u"E - Empty run"},
      {21001, u"Schedule, hour"},
      {8006, u"Please enter a valid number."},
  };
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  TimeText time{texts, &messages};
  LineTable lines;
  Depots depots;
  uint32_t s1 = 0, s2 = 0, re7 = 0;
  uint16_t nord = 0, sued = 0;
  // This is false by default, so names that are asked for are recorded but no line is created.
  bool createLines = false;
  std::vector<std::u16string> asked;
};

}  // namespace velk::test
