// Rule lists as text: every item written and read back, the refusals of
// the reader with their messages, the owner kinds, and the leniency of a
// paste.
#include <gtest/gtest.h>

#include <initializer_list>

#include "base/utf.h"
#include "installations/rules/rule_list.h"
#include "rules_fixture.h"
#include "sim/time_word.h"

namespace velk {
namespace {

// Same layout as in the action tests: key count, keys, flag word, parts, so word 3 is the first
// part.
RuleWords rule(std::initializer_list<uint32_t> keys, uint32_t flags, std::initializer_list<uint32_t> parts = {}) {
  RuleWords w{static_cast<uint32_t>(keys.size())};
  w.insert(w.end(), keys);
  w.push_back(flags);
  w.insert(w.end(), parts);
  return w;
}

RuleWords list(std::initializer_list<RuleWords> rules) {
  RuleWords w;
  for (const RuleWords& r : rules) w.insert(w.end(), r.begin(), r.end());
  return w;
}

// Day bits: Monday 1 and Tuesday 2, with 4 used below for Wednesday; 0x7F stands for every day,
// and the text then writes no day prefix.
constexpr uint32_t kMonday = 1, kTuesday = 2;
uint32_t at(uint32_t days, unsigned h, unsigned m, unsigned s = 0) { return makeTime(days, h, m, s); }

using RuleText = test::RulesFixture;

// Each case is checked both ways: valid words are written as exactly this text, and reading that
// text as a changer list with paste checks returns 0 and the same words.
TEST_F(RuleText, EveryItemWrittenAndReadBack) {
  struct Case {
    RuleWords words;
    std::u16string text;
  };
  // Encodings seen here: a number range is its two ends with 0xFFFFFFFF between them; a window's
  // third word holds period and length in seconds in its high and low halves; next and last
  // numbers carry 0x40000000 or 0x20000000 and leave out an offset of 1 or 99999; accelerations
  // are in hundredths, max speed in thousandths, the wait limit in seconds; departure and call
  // entries end with their index.
  const Case cases[] = {
      {rule({0}, 0), u"*"},
      {rule({s1, s2}, 0), u"S1+S2"},
      {rule({s1}, kRuleWindows | kRuleNumbers,
            {2, at(0x7F, 8, 0), at(0x7F, 9, 0), 0, at(kMonday, 22, 0), at(kTuesday, 6, 0, 30), 0, 4, 5, 0xFFFFFFFFu, 9,
             12}),
       u"S1(T=8:00-9:00 +Mo:22:00-Tu:6:00:30,N=5-9+12)"},
      {rule({s1}, kRuleWindows, {1, at(0x7F, 6, 0), at(0x7F, 9, 0), (1200u << 16) | 300}), u"S1(T=6:00-9:00(20, 5))"},
      // Periods and lengths of files that are no whole minutes keep their seconds.
      {rule({s1}, kRuleWindows, {1, at(0x7F, 6, 0), at(0x7F, 9, 0), (90u << 16) | 2}), u"S1(T=6:00-9:00(1:30, 0:02))"},
      {rule({s1}, kRuleWindows, {1, at(0x7F, 22, 0), 0, 0}), u"S1(T=22:00)"},
      {rule({s1}, kRuleGroupMask | kRuleCategoryMask | kRuleStateMask, {0b101, 0x201, 0x1F}),
       u"S1(G=PE,C=AJ,S=D/D!/R/R!/U/)"},
      {rule({s1}, kRuleNewLine | kRuleDwellPair | kRuleNewGroup | kRuleNewCategory, {re7, (40u << 16) | 20, 2, 3}),
       u"S1(L=RE7,H=20-40,E=G,K=C)"},
      {rule({s1}, kRuleVehicleClass | kRuleNewNumber, {4, 4711}), u"S1(U=4711,V=B)"},
      {rule({s1}, kRuleNewNumber, {0x40000000u | 1}), u"S1(U=next)"},
      {rule({s1}, kRuleNewNumber, {0x40000000u | 5}), u"S1(U=next:5)"},
      {rule({s1}, kRuleNewNumber, {0x20000000u | 99999}), u"S1(U=last)"},
      {rule({s1}, kRuleNewNumber, {0x20000000u | 7}), u"S1(U=last:7)"},
      {rule({s1}, kRuleAcceleration | kRuleDeceleration | kRuleFlagWordA | kRuleFlagWordB, {120, 5, 1, 0}),
       u"S1(A=1.20,B=0.05,X=1,Y=0)"},
      {rule({s1}, kRuleDepartures | kRuleCalls,
            {2, at(kMonday, 6, 30), nord, 0x8002, 1, 24u << 16, 0, 0, 2, 1, at(0x7F, 7, 0), 0, 0, 3}),
       u"S1(D1=Mo:6:30:Nord:2!,D2=-,R3=7:00)"},
      {rule({s1}, kRuleCalls, {1, 24u << 16, 0, 0, 0}), u"S1(R0=-)"},
      {rule({s1}, kRuleMaxSpeed | kRuleLeadVehicle | kRuleWaitLimit, {80000, 0xFFFFFFFEu, 630}),
       u"S1(M=80.000,O=-2,W=0:10:30)"},
      {rule({s1}, kRuleStateAction, {3}), u"S1(Z=M)"},
      {rule({s1}, kRuleDepotAction, {7, sued, 1}), u"S1(P=M:Sued:1)"},
      {rule({s1}, kRuleDepotAction, {1}), u"S1(P=Y)"},
      {list({rule({s1}, kRuleDepotAction, {0}), rule({s2}, kRuleNumbers, {1, 8})}), u"S1(P=N), S2(N=8)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(validRuleWords(c.words));
    EXPECT_EQ(u8(rulesText(c.words, paste())), u8(c.text));
    RuleWords back;
    EXPECT_EQ(readRulesText(c.text, kRulesChanger, paste(), back), 0) << u8(c.text);
    EXPECT_EQ(back, c.words) << u8(c.text);
  }
}

// With the third argument true, each rule goes on its own line after the comma and a blank follows
// each comma inside the parentheses; the loose text below shows blanks and line breaks between
// parts being accepted.
TEST_F(RuleText, MultiLineFormAndLooseSpelling) {
  const RuleWords words = list({rule({s1}, kRuleNumbers | kRuleNewLine, {1, 5, s2}), rule({s2}, 0)});
  EXPECT_EQ(u8(rulesText(words, paste(), true)), "S1(N=5, L=S2),\nS2");
  RuleWords back;
  // Blanks and line breaks between the parts, key letters in either case.
  ASSERT_EQ(readRulesText(u" s1 ( n = 5 ,\n l=S2 ) ,\r\n S2 ", kRulesReversing, dialog(), back), 0);
  EXPECT_EQ(back, words);
  EXPECT_TRUE(shownMessages().empty());
}

// Each text is read as the only window of a condition rule, so the words are a count of 1, from,
// to, and a zero period word.
TEST_F(RuleText, TimeWindowsAsRead) {
  struct Case {
    std::u16string text;
    uint32_t from, to;
  };
  const Case cases[] = {
      // 24:00 is 0:00 of the following day.
      {u"Mo:22:00-Mo:24:00", at(kMonday, 22, 0), at(kTuesday, 0, 0)},
      // The end's days fitted to the start's.
      {u"Mo:22:00-6:00", at(kMonday, 22, 0), at(kTuesday, 6, 0)},
      {u"Mo:8:00-9:00", at(kMonday, 8, 0), at(kMonday, 9, 0)},
      {u"Mo+We:22:00-Fr:6:00", at(kMonday | 4, 22, 0), at(0, 6, 0)},
      {u"22:00-Fr:6:00", at(0x7F, 22, 0), at(0x7F, 6, 0)},
      // Days alone stand for the whole days.
      {u"Mo", at(kMonday, 0, 0), at(kTuesday, 0, 0)},
      {u"Mo-We", at(kMonday | kTuesday | 4, 0, 0), 0},
  };
  for (const Case& c : cases) {
    RuleWords out;
    ASSERT_EQ(readRulesText(u"S1(T=" + c.text + u")", kRulesCondition, paste(), out), 0) << u8(c.text);
    EXPECT_EQ(out, rule({s1}, kRuleWindows, {1, c.from, c.to, 0})) << u8(c.text);
  }
}

// Each refused text must return its message number, show exactly that one message, and leave the
// preset words as they were. The order of repeated actions picks the message: Z before P and P
// before Z give different numbers.
TEST_F(RuleText, DialogRefusals) {
  struct Case {
    const char16_t* text;
    RuleOwner owner;
    int message;
  };
  // The value cases just past each limit pair with AcceptedAtTheLimits: A=3.01, M=600.001, O=200,
  // W=24:00:01 and H=20-961 fail, while 3.00, 600, -199, 24:00 and 960 pass.
  const Case cases[] = {
      {u"S1(Q=1)", kRulesChanger, 849},
      {u"S1(T)", kRulesChanger, 799},
      {u"S1(T=8:00-9:00,T=10:00-11:00)", kRulesCondition, 857},
      {u"S1(N=1,N=2)", kRulesCondition, 757},
      {u"S1(G=P,G=E)", kRulesCondition, 787},
      {u"S1(C=A,C=B)", kRulesCondition, 788},
      {u"S1(S=D/,S=R/)", kRulesCondition, 805},
      {u"S1(L=S2,L=RE7)", kRulesChanger, 850},
      {u"S1(Z=Y,P=Y)", kRulesChanger, 750},
      {u"S1(P=Y,Z=Y)", kRulesChanger, 770},
      {u"S1(D1=6:00,D1=7:00)", kRulesChanger, 841},
      {u"S1(R0=-,R1=-)", kRulesChanger, 842},
      {u"S1(D1=-,D0=-)", kRulesChanger, 842},
      // Actions the owner does not take.
      {u"S1(E=P)", kRulesCondition, 894},
      {u"S1(K=A)", kRulesReversing, 766},
      {u"S1(H=20-40)", kRulesCondition, 803},
      {u"S1(M=80)", kRulesCondition, 776},
      {u"S1(O=1)", kRulesCondition, 771},
      {u"S1(W=0:10)", kRulesReversing, 742},
      {u"S1(D1=-)", kRulesCondition, 779},
      {u"S1(L=S2)", kRulesCondition, 845},
      {u"S1(V=R)", kRulesCondition, 795},
      {u"S1(A=1)", kRulesCondition, 793},
      {u"S1(X=1)", kRulesCondition, 791},
      {u"S1(Y=1)", kRulesCondition, 789},
      {u"S1(U=5)", kRulesCondition, 797},
      {u"S1(Z=Y)", kRulesTimePoint, 768},
      {u"S1(P=Y)", kRulesTimePoint, 751},
      // Rules the owner cannot use.
      {u"S1(T=8:00-9:00)", kRulesChanger, 852},
      {u"*", kRulesCondition, 868},
      {u"*(U=5)", kRulesReversing, 868},
      // Line keys.
      {u"S1+*", kRulesCondition, 760},
      {u"*+S1", kRulesCondition, 760},
      {u"S1+S2+s1", kRulesCondition, 761},
      {u"S1;x", kRulesCondition, 856},
      {u"S1 S2", kRulesCondition, 856},
      // Values.
      {u"S1(T=8:00-9:00(0, 5))", kRulesCondition, 748},
      {u"S1(T=8:00-9:00(20, 20))", kRulesCondition, 748},
      {u"S1(T=8:00-9:00(361, 5))", kRulesCondition, 748},
      {u"S1(T=8:00-9:00(20 5))", kRulesCondition, 749},
      {u"S1(T=8:00-9:00(20, 5:60))", kRulesCondition, 749},
      {u"S1(T=8:00-9:00(0:01, 0:01))", kRulesCondition, 748},
      {u"S1(T=8:00-8:00)", kRulesCondition, 843},
      {u"S1(T=8:00-10:00 +9:00-11:00)", kRulesCondition, 762},
      {u"S1(T=Mo:8:00-9:00 +8:30-8:40)", kRulesCondition, 762},
      {u"S1(T=Xy:8:00)", kRulesCondition, 745},
      {u"S1(T=25:00)", kRulesCondition, 342},
      {u"S1(T=8:61)", kRulesCondition, 344},
      {u"S1(T=24:30)", kRulesCondition, 345},
      {u"S1(T=8:00:61)", kRulesCondition, 348},
      {u"S1(T=)", kRulesCondition, 356},
      {u"S1(N=9-5)", kRulesCondition, 755},
      {u"S1(N=5+5)", kRulesCondition, 755},
      {u"S1(N=1-10+5)", kRulesCondition, 755},
      {u"S1(N=0)", kRulesCondition, 755},
      {u"S1(N=100000)", kRulesCondition, 755},
      {u"S1(N=x)", kRulesCondition, 755},
      {u"S1(G=Q)", kRulesCondition, 858},
      {u"S1(C=Z)", kRulesCondition, 859},
      {u"S1(S=D)", kRulesCondition, 847},
      {u"S1(S=U!/)", kRulesCondition, 847},
      {u"S1(L=)", kRulesChanger, 846},
      {u"S1(L=S1)", kRulesChanger, 848},
      {u"S1(H=0-40)", kRulesChanger, 804},
      {u"S1(H=20-961)", kRulesChanger, 806},
      {u"S1(H=40-20)", kRulesChanger, 807},
      {u"S1(U=0)", kRulesChanger, 798},
      {u"S1(U=next:0)", kRulesChanger, 798},
      {u"S1(U=soon)", kRulesChanger, 798},
      {u"S1(A=3.01)", kRulesChanger, 794},
      {u"S1(B=0.04)", kRulesChanger, 794},
      {u"S1(X=2)", kRulesChanger, 792},
      {u"S1(Y=2)", kRulesChanger, 790},
      {u"S1(M=0)", kRulesChanger, 777},
      {u"S1(M=600.001)", kRulesChanger, 777},
      {u"S1(O=200)", kRulesChanger, 772},
      {u"S1(W=24:00:01)", kRulesChanger, 743},
      {u"S1(W=soon)", kRulesChanger, 743},
      {u"S1(Z=Q)", kRulesChanger, 769},
      {u"S1(P=Q)", kRulesChanger, 752},
      {u"S1(P=Y:Nowhere)", kRulesChanger, 309},
      {u"S1(P=Y:Nord:7)", kRulesChanger, 309},
      {u"S1(D0=6:00)", kRulesChanger, 764},
      {u"S1(D1=6:00:Nowhere)", kRulesChanger, 309},
      {u"S1(N=5", kRulesCondition, 856},
      {u"S1(N=5) x", kRulesCondition, 856},
  };
  for (const Case& c : cases) {
    // Preset to the any-line rule so that an untouched result can be told apart from an emptied
    // one.
    RuleWords out = rule({0}, 0);
    EXPECT_EQ(readRulesText(c.text, c.owner, dialog(), out), c.message) << u8(c.text);
    EXPECT_EQ(out, rule({0}, 0)) << u8(c.text);  // a refused list leaves the words alone
    EXPECT_EQ(shownMessages(), std::vector<int>{c.message}) << u8(c.text);
  }
}

// Values right on each boundary are read with no message: period 360 with length 359 passes, while
// 361, an equal length or a zero period fails; a window that ends where the next starts is no
// overlap.
TEST_F(RuleText, AcceptedAtTheLimits) {
  struct Case {
    const char16_t* text;
    RuleOwner owner;
  };
  const Case cases[] = {
      {u"S1(A=0,B=3.00,M=600,O=-199,W=24:00,H=960-960,U=99999)", kRulesChanger},
      {u"S1(T=8:00-9:00(360, 359))", kRulesCondition},
      {u"S1(T=8:00-9:00 +9:00-10:00)", kRulesCondition},  // touching windows do not overlap
      {u"S1(R0=-)", kRulesTimePoint},
      {u"*(N=5)", kRulesCondition},
      {u"*(L=S2)", kRulesReversing},
      {u"S1(Z=N)", kRulesChanger},
  };
  for (const Case& c : cases) {
    RuleWords out;
    EXPECT_EQ(readRulesText(c.text, c.owner, dialog(), out), 0) << u8(c.text);
    EXPECT_TRUE(validRuleWords(out));
  }
  EXPECT_TRUE(shownMessages().empty());
}

// Count limits: 40 line keys, 40 windows and 39 numbers in one rule pass and one more fails; a
// list of 34 rules of 43 words each passes where 35, or 1505 words, fails.
TEST_F(RuleText, CountLimits) {
  // Returns first followed by n copies of item, with sep only between copies.
  auto joined = [](int n, const std::u16string& first, const std::u16string& item, const char16_t* sep) {
    std::u16string s = first;
    for (int i = 0; i < n; ++i) s += (i ? sep : u"") + item;
    return s;
  };
  std::u16string names;
  // Creates L1 to L41 as real lines, so only the count can make the read fail.
  for (int i = 1; i <= 41; ++i) {
    uint32_t id = 0;
    const std::u16string name = u"L" + u16(std::to_string(i));
    ASSERT_EQ(lines.create(name, 0, &id), 0);
    names += (i > 1 ? u"+" : u"") + name;
  }
  RuleWords out;
  EXPECT_EQ(readRulesText(names, kRulesCondition, dialog(), out), 759);
  EXPECT_EQ(readRulesText(names.substr(0, names.rfind(u'+')), kRulesCondition, dialog(), out), 0);
  // 40 keys make 42 words: the count, the keys and the flag word.
  EXPECT_EQ(out.size(), 42u);

  std::u16string windows = u"S1(T=";
  // Window i runs in hour i/2, from :00 to :10 for even i and from :30 to :40 for odd i, so the 41
  // windows never overlap; i = 40 is 20:00-20:10.
  for (int i = 0; i <= 40; ++i)
    windows += (i ? u" +" : u"") + u16(std::to_string(i / 2) + ":" + (i % 2 ? "30" : "00")) + u"-" +
               u16(std::to_string(i / 2) + ":" + (i % 2 ? "40" : "10"));
  EXPECT_EQ(readRulesText(windows + u")", kRulesCondition, dialog(), out), 763);
  EXPECT_EQ(readRulesText(windows.substr(0, windows.rfind(u" +")) + u")", kRulesCondition, dialog(), out), 0);
  // Word 3 is the window count.
  EXPECT_EQ(out[3], 40u);

  std::u16string numbers = u"S1(N=1";
  for (int i = 2; i <= 40; ++i) numbers += u"+" + u16(std::to_string(i));
  EXPECT_EQ(readRulesText(numbers + u")", kRulesCondition, dialog(), out), 756);
  const std::u16string n39 = numbers.substr(0, numbers.rfind(u'+')) + u")";
  EXPECT_EQ(readRulesText(n39, kRulesCondition, dialog(), out), 0);
  // Count, key, flags, the number count and 39 numbers make 43 words.
  EXPECT_EQ(out.size(), 43u);
  // 35 such rules are 1505 words.
  EXPECT_EQ(readRulesText(joined(35, u"", n39, u", "), kRulesCondition, dialog(), out), 851);
  EXPECT_EQ(readRulesText(joined(34, u"", n39, u", "), kRulesCondition, dialog(), out), 0);
  EXPECT_EQ(out.size(), 34u * 43);
  shownMessages();
}

// In a dialog an unknown line is asked about once; without creation the read fails with 660, and
// with createLines set the reader creates both the key line and the L= line and stores their new
// numbers.
TEST_F(RuleText, MissingLinesInADialog) {
  RuleWords out;
  EXPECT_EQ(readRulesText(u"S1, Neu(N=5)", kRulesCondition, dialog(), out), 660);
  EXPECT_EQ(asked, std::vector<std::u16string>{u"Neu"});
  createLines = true;
  ASSERT_EQ(readRulesText(u"S1, Neu(N=5), S2(L=Neu2)", kRulesReversing, dialog(), out), 0);
  const uint32_t neu = uint32_t(lines.find(u"Neu")), neu2 = uint32_t(lines.find(u"Neu2"));
  ASSERT_GT(neu, 0u);
  ASSERT_GT(neu2, 0u);
  EXPECT_EQ(out, list({rule({s1}, 0), rule({neu}, kRuleNumbers, {1, 5}), rule({s2}, kRuleNewLine, {neu2})}));
}

// A paste drops only a rule that names an unknown line or has a departure or call entry that fails
// its checks, and keeps the rest, with no question and no message.
TEST_F(RuleText, PasteDropsRulesWithUnknownLinesOrDepotEntries) {
  struct Case {
    const char16_t* text;
    RuleWords expected;
  };
  const Case cases[] = {
      {u"S1, Unknown(T=8:00-9:00(20, 5)), S2", list({rule({s1}, 0), rule({s2}, 0)})},
      {u"S1+Unknown(N=5), S2", rule({s2}, 0)},
      {u"S1(N=5,L=Unknown,U=7), S2(N=6)", rule({s2}, kRuleNumbers, {1, 6})},
      {u"S1(D1=6:00:Nowhere:1,U=7), S2", rule({s2}, 0)},
      {u"S1(D1=soon), S2", rule({s2}, 0)},
      {u"S1(D0=6:00), S2", rule({s2}, 0)},
      {u"S1(R1=-,R1=-), S2", rule({s2}, 0)},
      // No dialog checks: "*" alone and a changer rule without action are kept.
      {u"*, S1(N=1)", list({rule({0}, 0), rule({s1}, kRuleNumbers, {1, 1})})},
  };
  for (const Case& c : cases) {
    RuleWords out;
    EXPECT_EQ(readRulesText(c.text, kRulesChanger, paste(), out), 0) << u8(c.text);
    EXPECT_EQ(out, c.expected) << u8(c.text);
  }
  // Any other fault refuses the whole list, without a message.
  RuleWords out = rule({0}, 0);
  // A bad number, an unknown depot in a depot action or an action the owner does not take refuses
  // the whole paste with the code a dialog would show, and the words stay as they were.
  EXPECT_EQ(readRulesText(u"S1(N=0), S2", kRulesChanger, paste(), out), 755);
  EXPECT_EQ(readRulesText(u"S1(P=Y:Nowhere), S2", kRulesChanger, paste(), out), 309);
  EXPECT_EQ(readRulesText(u"S1(L=S2), S2", kRulesCondition, paste(), out), 845);
  EXPECT_EQ(out, rule({0}, 0));
  EXPECT_TRUE(shownMessages().empty());
  EXPECT_TRUE(asked.empty());
}

// Time separator 0 writes times as bare digits with leading zeros, the comma becomes the decimal
// sign, and text 21700 supplies the key letters; the words must still survive writing and reading
// back.
TEST_F(RuleText, WithoutSeparatorsAndWithOwnLetters) {
  time.separator = 0;
  time.decimalSeparator = [] { return u','; };
  texts.texts[21700] = u"tlhkuvabxydrmoezNPWGCS";
  const RuleWords words = rule({s1}, kRuleWindows | kRuleAcceleration | kRuleDepartures | kRuleWaitLimit,
                               {1, at(kMonday, 8, 0), at(kMonday, 9, 30), 0, 150, 1, at(0x7F, 6, 5), nord, 1, 2, 630});
  const std::u16string text = rulesText(words, paste());
  // Mo0800 is Monday 8:00, 1,50 is acceleration 150 in hundredths, d2 is the departure entry with
  // index 2, and 001030 is the 630-second wait.
  EXPECT_EQ(u8(text), "S1(t=Mo0800-Mo0930,a=1,50,d2=0605:Nord:1,W=001030)");
  RuleWords back;
  ASSERT_EQ(readRulesText(text, kRulesChanger, paste(), back), 0);
  EXPECT_EQ(back, words);
}

}  // namespace
}  // namespace velk
