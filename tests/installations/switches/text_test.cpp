/*
 * Tests the text forms of the switches: the copy block an area copy writes and pastes back, the
 * per-element settings lines and how they paste onto another element, and the list table export.
 * TextWorld gives numbered texts, two lines, one depot track and a simple comma-joined expression
 * form, all shared through SwitchTextContext. fill() places one element of each settings type at x
 * = 10, 12 and so on, numbered by x. Paste tests build a second fixture with the same cell
 * symbols, because an element is only made where its cell has a switch symbol.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/format.h"
#include "base/utf.h"
#include "sim/time_text.h"
#include "sim/time_word.h"
#include "switch_fixture.h"
#include "trains/depots.h"
#include "trains/lines.h"

namespace velk::test {
namespace {

constexpr uint16_t kTwoWay = 48;
constexpr uint16_t kThreeWay = 72;

// Lines, depots and the text forms the blocks use. Expressions are written
// as their numbers joined by "," (the signals module gives the real form).
struct TextWorld {
  // Texts looked up by number. The list export tests match their output against these strings.
  MapTexts texts{{15000, u"SWITCHES: %u\n"},
                 {15004, u"Counting: %u\n"},
                 {15011, u"Two-way: %u\n"},
                 {15016, u"Total: %u\n"},
                 {15041, u"Switch "},
                 {15049, u"at"},
                 {15061, u"counting\n"},
                 {15085, u"Weights: %u, %u\n"},
                 {15087, u"counted:"},
                 {15089, u"resets:"},
                 {15090, u"at"},
                 {15091, u"to"},
                 {15088, u"no resets"},
                 {15042, u"R1: "},
                 {15043, u"R2: "},
                 {15045, u"none\n"},
                 {15046, u"D1: "},
                 {15047, u"D2: "}};
  TimeText time{texts};
  LineTable lines;
  Depots depots;
  // lines.create and depots.createTrack fill these with the ids that the rule and depot lists
  // below refer to.
  uint32_t s1 = 0, s2 = 0;
  uint16_t depot = 0;
  RuleTextContext rules{texts, time, lines, &depots, nullptr, {}};
  SwitchTextContext ctx{rules, nullptr, nullptr};

  TextWorld() {
    time.decimalSeparator = [] { return u'.'; };
    lines.create(u"S1", 0, &s1);
    lines.create(u"S2", 0, &s2);
    depots.createTrack(900, 900, 0, 2, u"Nord", 1, &depot);
    depots.createTrack(901, 900, 0, 3, u"Nord", 1);
    // For example {7, 8} is written as "7,8".
    ctx.expressionText = [](const std::vector<uint32_t>& x) {
      std::u16string s;
      for (uint32_t t : x) s += (s.empty() ? u"" : u",") + format(u"%u", t);
      return s;
    };
    // Digits build up a token, a comma ends it, and any other character fails with 956. For
    // example "12,3" reads as {12, 3}.
    ctx.readExpression = [](std::u16string_view s, std::vector<uint32_t>& out) {
      out.clear();
      uint32_t v = 0;
      bool any = false;
      for (char16_t c : s) {
        if (c == u',') {
          out.push_back(v);
          v = 0;
          any = false;
        } else if (c >= u'0' && c <= u'9') {
          v = v * 10 + (c - u'0');
          any = true;
        } else {
          return 956;
        }
      }
      // The last token is only added when a digit was seen. So "" reads as an empty list, and "4,"
      // reads as {4}.
      if (any) out.push_back(v);
      return 0;
    };
  }
};

// Elements of every type with settings at x = 10, 12, ...
void fill(SwitchFixture& f, TextWorld& w) {
  int x = 10;
  auto next = [&](uint16_t symbol, int type) {
    EXPECT_EQ(f.place(x, 4, symbol, type, x), 0);
    x += 2;
    return x - 2;
  };
  next(kTwoWay, kSwitchManual);
  int c = next(kThreeWay, kSwitchCounting);
  // Weights 3, 2 and 1 with counter 2. PasteRebuildsEveryType checks that the paste does not keep
  // this counter.
  EXPECT_EQ(f.sw.setCounting(c, 4, 0, 0, {3, 2, 1}, {makeTime(dayBit(3), 7, 15, 30), 0, 0}, {4, 0, 0}, 2), 0);
  EXPECT_EQ(f.sw.setLimits(c, 4, 0, 0, {40000, 0, 30000}, {0, 60000, 20000}), 0);
  int r = next(kTwoWay, kSwitchRandom);
  EXPECT_EQ(f.sw.setRandom(r, 4, 0, 0, {5, 7, 0}), 0);
  int g = next(kThreeWay, kSwitchCategory);
  EXPECT_EQ(f.sw.setCategory(g, 4, 0, 0, {{{1, 2, 3, 4}, {0x3FF, 0, 0, 8}, {0, 0, 0x200, 1}}}), 0);
  int s = next(kThreeWay, kSwitchSignalState);
  EXPECT_EQ(f.sw.setSignalState(s, 4, 0, 0, {std::vector<uint32_t>{7, 8}, {}, {9}}, 0x25), 0);
  int l = next(kThreeWay, kSwitchRules2);
  EXPECT_EQ(f.sw.setRuleLists(l, 4, 0, 0, {RuleWords{1, w.s1, 0}, {}, RuleWords{2, w.s1, w.s2, 0}},
                              {std::vector<uint32_t>{w.depot, 0}, {}, {w.depot, 3}}),
            0);
}

std::vector<std::u16string> copied(const Switches& s, const TextWorld& w, const CopyBox& box) {
  std::vector<std::u16string> out;
  // Any nonzero code from writeCopyBlock fails the test, and the lines are returned all the same.
  EXPECT_EQ(s.writeCopyBlock(box, w.ctx, out), 0);
  return out;
}

TEST(SwitchCopyBlock, PasteRebuildsEveryType) {
  TextWorld w;
  SwitchFixture from;
  fill(from, w);
  const CopyBox box{0, 0, 0, 100, 100, 0};
  const auto block = copied(from.sw, w, box);
  ASSERT_EQ(block.front(), u"WEI_A");
  ASSERT_EQ(block.back(), u"WEI_E");
  EXPECT_EQ(block[3], u"3,2,1,4070f1e,4,0,0,0,0") << "weights, reset entries in hexadecimal";
  // Paste into a layout with the same cells and one switch in the way of
  // the numbers.
  SwitchFixture to;
  // The target copies the symbols of cells 10 to 20 at x + 50, matching the dx of 50 given to
  // readCopyBlock.
  for (int x = 10; x < 22; x += 2) to.world.grid.set(x + 50, 4, 0, from.world.grid.get(x, 4, 0));
  // Number 1 is already taken in the target, so pasted elements cannot keep their copied numbers.
  ASSERT_EQ(to.place(1, 1, kTwoWay, kSwitchManual, 1), 0);
  PasteLines in{block};
  ASSERT_EQ(to.sw.readCopyBlock(in, 50, 0, 0, w.ctx), CopyRead::Done);
  EXPECT_EQ(in.at, block.size());
  EXPECT_EQ(to.sw.size(), 7u);
  EXPECT_EQ(to.sw.checkInvariants(), "");
  const SwitchElement* c = to.sw.find(62, 4, 0, 0);
  ASSERT_NE(c, nullptr);
  // The manual element takes 2, the first free number, so the counting element, which was 12,
  // takes 3.
  EXPECT_EQ(c->number, 3) << "the next free numbers";
  // 6 is the weight sum 3 + 2 + 1. The copied counter of 2 is not carried over.
  EXPECT_EQ(c->counter, 6) << "a fresh cycle";
  EXPECT_EQ(c->limitTrailing[1], 60000);
  // Copying the pasted area gives the same lines, moved.
  const auto again = copied(to.sw, w, {60, 0, 0, 100, 100, 0});
  ASSERT_EQ(again.size(), block.size());
  for (size_t i = 0; i < block.size(); ++i) {
    // Head lines have 16 fields and hold the position, which differs by 50 after the move. Every
    // other line must match exactly.
    if (std::count(block[i].begin(), block[i].end(), u',') == 15) continue;  // head lines carry the position
    EXPECT_EQ(again[i], block[i]) << i;
  }
  EXPECT_EQ(to.sw.find(68, 4, 0, 0)->expressions[0], (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(to.sw.find(68, 4, 0, 0)->conflict, 0x25);
  const SwitchElement* rl = to.sw.find(70, 4, 0, 0);
  EXPECT_EQ(rl->rules[2], (RuleWords{2, w.s1, w.s2, 0}));
  EXPECT_EQ(rl->depotTargets[2], (std::vector<uint32_t>{w.depot, 3}));
}

TEST(SwitchCopyBlock, PasteResults) {
  TextWorld w;
  SwitchFixture f;
  f.world.grid.set(1, 1, 0, kTwoWay);
  f.world.grid.set(5, 1, 0, kThreeWay);
  struct Case {
    std::vector<std::u16string> lines;
    CopyRead result;
    size_t elements;
  };
  // A head line has 16 fields. 15 fields, a foreign block tag or a missing WEI_E give Damaged. An
  // element read before a missing end stays.
  const Case cases[] = {
      {{u"WEI_A", u"1,1,0,0,1,4,8,10,0,0,0,0,0,0,0,0", u"WEI_E"}, CopyRead::Done, 1},
      {{u"WEI_A", u"1,1,0,0,1,4,8,10,0,0,0,0,0,0,0", u"WEI_E"}, CopyRead::Damaged, 0},  // 15 fields
      {{u"WEI_A", u"DEP_A"}, CopyRead::Damaged, 0},
      {{u"WEI_A", u"1,1,0,0,1,4,8,10,0,0,0,0,0,0,0,0"}, CopyRead::Damaged, 1},            // no end
      {{u"WEI_A", u"3,1,0,0,1,4,8,10,0,0,0,0,0,0,0,0", u"WEI_E"}, CopyRead::Refused, 0},  // no switch symbol
      // One weight: refused before the element is made.
      {{u"WEI_A", u"1,1,0,0,11,4,8,10,0,0,0,0,0,0,0,0", u"3,0,0,0,0,0,0,0,0", u"WEI_E"}, CopyRead::Refused, 0},
      {{u"WEI_A", u"1,1,0,0,12,4,8,10,0,0,0,0,0,0,0,0", u"0,0,4", u"WEI_E"},
       CopyRead::Refused,
       0},  // a third exit it lacks
      // An expression that does not read: the element is not left behind.
      {{u"WEI_A", u"5,1,0,0,15,2,1,20,80,0,0,0,0,0,0,0", u"1,0,0,0", u"x", u"WEI_E"}, CopyRead::Refused, 0},
      {{u"WEI_A", u"5,1,0,0,15,2,1,20,80,0,0,0,0,0,0,0", u"1,0,0,0"}, CopyRead::Damaged, 0},  // expression line missing
      {{u"WEI_A", u"5,1,0,0,15,2,1,20,80,0,0,0,0,0,0,0", u"1,0,0,0", u"4", u"WEI_E"}, CopyRead::Done, 1},
  };
  for (const Case& c : cases) {
    SwitchFixture g;
    g.world.grid.set(1, 1, 0, kTwoWay);
    // Cell 3,1 carries 0x7000, which is not a switch symbol, so a head at 3,1 is refused.
    g.world.grid.set(3, 1, 0, 0x7000);
    g.world.grid.set(5, 1, 0, kThreeWay);
    std::vector<PasteIssue> issues;
    PasteLines in{c.lines, 0, nullptr, &issues};
    EXPECT_EQ(g.sw.readCopyBlock(in, 0, 0, 0, w.ctx), c.result) << u8(c.lines[1]);
    EXPECT_EQ(g.sw.size(), c.elements) << u8(c.lines[1]);
    EXPECT_EQ(g.sw.checkInvariants(), "");
    // Each refused element is noted; the cells are the area paste's to
    // put back (it writes nothing when a block refuses an object).
    EXPECT_EQ(issues.size(), c.result == CopyRead::Refused ? 1u : 0u) << u8(c.lines[1]);
    EXPECT_EQ(g.world.grid.get(3, 1, 0), 0x7000);
  }
}

TEST(SwitchCopyBlock, ListTooLongForItsLineRefusesTheCopy) {
  TextWorld w;
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchRules1, 1), 0);
  std::vector<uint32_t> many;
  // 700 depot and value pairs, 1400 numbers in all, more than one text line can hold.
  for (int i = 0; i < 700; ++i) {
    many.push_back(w.depot);
    many.push_back(2);
  }
  ASSERT_EQ(f.sw.setRuleLists(1, 1, 0, 0, {}, {many, {}, {}}), 0);
  std::vector<std::u16string> out{u"before"};
  EXPECT_EQ(f.sw.writeCopyBlock({0, 0, 0, 5, 5, 0}, w.ctx, out), kSwitchCopyTooLongText);
  // The lines from before the call are left as they were, and no part of the block is added.
  EXPECT_EQ(out, std::vector<std::u16string>{u"before"}) << "nothing half written";
  EXPECT_TRUE(f.sw.settingsLines(*f.sw.find(1, 1, 0, 0), w.ctx).empty());
}

TEST(SwitchSettingsCopy, SevenLinesAndPositionalPaste) {
  TextWorld w;
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kThreeWay, kSwitchRules3, 1), 0);
  ASSERT_EQ(f.sw.setRuleLists(1, 1, 0, 0, {RuleWords{1, w.s1, 0}, {}, RuleWords{1, w.s2, 0}},
                              {std::vector<uint32_t>{}, {w.depot, 2}, {}}),
            0);
  const auto lines = f.sw.settingsLines(*f.sw.find(1, 1, 0, 0), w.ctx);
  // Three rule lines, three depot lines and the type as the seventh line. An empty list is an
  // empty line.
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"S1", u"", u"S2", u"", u"Nord:2", u"", u"23"}));
  ASSERT_EQ(f.place(3, 1, kThreeWay, kSwitchRules1, 2), 0);
  // Pasting onto a Rules1 element also takes the copied type.
  ASSERT_EQ(f.sw.pasteSettings(3, 1, 0, 0, lines, w.ctx), 0);
  const SwitchElement* e = f.sw.find(3, 1, 0, 0);
  EXPECT_EQ(e->type, kSwitchRules3);
  EXPECT_EQ(e->rules[0], (RuleWords{1, w.s1, 0}));
  EXPECT_EQ(e->depotTargets[1], (std::vector<uint32_t>{w.depot, 2}));
  // Lines of another kind of settings: a bare number and text that is no
  // list keep the element's lists at those places.
  ASSERT_EQ(f.sw.pasteSettings(3, 1, 0, 0, {u"S2", u"15", u"((", u"", u"", u"", u"x"}, w.ctx), 0);
  EXPECT_EQ(e->rules[0], (RuleWords{1, w.s2, 0}));
  EXPECT_EQ(e->rules[2], (RuleWords{1, w.s2, 0})) << "kept";
  EXPECT_EQ(e->type, kSwitchRules3) << "a type that does not read stays";
  ASSERT_EQ(f.place(5, 1, kThreeWay, kSwitchCounting, 3), 0);
  // Rule lines pasted onto a counting element are refused with 3.
  EXPECT_EQ(f.sw.pasteSettings(5, 1, 0, 0, lines, w.ctx), 3);
}

TEST(SwitchListExport, CountsAndCountingRow) {
  TextWorld w;
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchCounting, 7), 0);
  ASSERT_EQ(f.sw.setCounting(1, 1, 0, 0, {2, 1, 0}, {makeTime(0x7F, 6, 30), 0, 0}, {3, 0, 0}, 1), 0);
  const std::u16string t = f.sw.listTable(w.texts, w.ctx, false, nullptr);
  EXPECT_NE(t.find(u"SWITCHES: 1\n?@F15001"), std::u16string::npos) << u8(t);
  EXPECT_NE(t.find(u"Counting: 1\n"), std::u16string::npos);
  EXPECT_NE(t.find(u"Two-way: 1\n"), std::u16string::npos);
  EXPECT_NE(t.find(u"Total: 1\n"), std::u16string::npos);
  // The coordinates are padded to five places.
  EXPECT_NE(t.find(u"Switch 7 at     1,    1,+0\r\n"), std::u16string::npos) << u8(t);
  EXPECT_NE(t.find(u"Weights: 2, 1\ncounted: 1, resets: at 6:30 to 0\r\n"), std::u16string::npos) << u8(t);
  // Entries are separated by a row of 60 dashes between CRLFs.
  EXPECT_NE(t.find(u"\r\n" + std::u16string(60, u'-') + u"\r\n"), std::u16string::npos);
}

TEST(SwitchListExport, RuleListRows) {
  TextWorld w;
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchRules1, 2), 0);
  ASSERT_EQ(f.sw.setRuleLists(1, 1, 0, 0, {RuleWords{1, w.s1, 0}, {}, {}}, {std::vector<uint32_t>{w.depot, 0}, {}, {}}),
            0);
  // With true, each entry gets the text from the callback after it.
  const std::u16string t = f.sw.listTable(w.texts, w.ctx, true, [](int, int, int) { return std::u16string(u"info"); });
  EXPECT_NE(t.find(u"R1: S1\r\nR2: none\nD1: Nord\r\nD2: none\n"), std::u16string::npos) << u8(t);
  EXPECT_NE(t.find(u"info\r\n"), std::u16string::npos);
}

TEST(SwitchListExport, CategoryAndSignalRows) {
  TextWorld w;
  w.texts.texts[19600] = u"A - High-speed";
  w.texts.texts[19602] = u"C - Regional express";
  w.texts.texts[19615] = u"P - Passenger";
  w.texts.texts[19616] = u"G - Goods";
  w.texts.texts[15100] = u"E1: ";
  w.texts.texts[15101] = u"E2: ";
  w.texts.texts[15120] = u"no trains\n";
  w.texts.texts[15121] = u"departed marked,";
  w.texts.texts[15095] = u"Signal expression";
  SwitchFixture f;
  ASSERT_EQ(f.place(1, 1, kTwoWay, kSwitchCategory, 1), 0);
  ASSERT_EQ(f.sw.setCategory(1, 1, 0, 0, {{{0x5, 0x1, 0, 1}, {}, {}}}), 0);
  ASSERT_EQ(f.place(3, 1, kTwoWay, kSwitchSignalState, 2), 0);
  ASSERT_EQ(f.sw.setSignalState(3, 1, 0, 0, {std::vector<uint32_t>{4, 5}, {}, {}}, 0), 0);
  const std::u16string t = f.sw.listTable(w.texts, w.ctx, false, nullptr);
  EXPECT_NE(t.find(u"E1: PA,PC,GA,departed marked\nE2: no trains\n"), std::u16string::npos) << u8(t);
  EXPECT_NE(t.find(u"Signal expression 1:\n4,5\r\nSignal expression 2:\n\r\n"), std::u16string::npos) << u8(t);
}

}  // namespace
}  // namespace velk::test
