// The time-point dialog run headless: a new place with its values, the
// field refusals, and renaming all places or only one place.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/dialogs/dialog_fields.h"
#include "frame/platform/headless/headless_platform.h"
#include "frame/platform/message_box.h"
#include "installations/timepoints/timepoint_dialog.h"
#include "sim/time_text.h"
#include "tp_fixture.h"

namespace velk {
namespace {

using A = DialogAction;
using test::kTpX0;
using test::kTpY;

struct TpDialog : ::testing::Test {
  test::TpWorld w;
  HeadlessPlatform platform;
  Messages messages{platform, w.s.texts};
  TimeText time{w.s.texts, &messages};
  RuleTextContext rules{w.s.texts, time, w.s.trains.lines, nullptr, &messages, {}};
  TimePointDialogContext ctx{messages.dialogs(), messages, w.tp, rules, time, {}, {}, {}, {}, {}};
  int changes = 0;

  TpDialog() {
    ctx.changed = [this] { ++changes; };
    ctx.findDepartureSignal = [](std::u16string_view name) { return name == u"S7" ? 7u : 0u; };
    ctx.signalName = [](uint32_t n) { return n == 7 ? std::u16string(u"S7") : std::u16string(); };
    for (int i = 0; i < 4; ++i) w.cell(i);
  }
  // Opens the dialog at place i with the actions; the message boxes it
  // shows are answered with `boxes` in turn.
  bool open(int i, std::vector<DialogAction> actions, std::vector<int> boxes = {}) {
    platform.script().answerDialog(std::move(actions));
    for (int b : boxes) platform.script().answerBox(b);
    return runTimePointDialog(ctx, kTpX0 + i, kTpY, 0);
  }
};

TEST_F(TpDialog, NewPlaceTakesTheValues) {
  ASSERT_TRUE(open(
      0, {A::setText(kCtlTpName, u" Hub "), A::setText(kCtlTpCapacity, u"4"), A::setText(kCtlTpLimit, u"50"),
          A::setText(kCtlTpSignal, u"S7"), A::check(kCtlTpPass + 2), A::check(kCtlTpMark), A::press(kCtlDialogOk)}))
      << platform.script().describe();
  const TimePoint* p = w.tp.find(u"Hub");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->capacity, 4u);
  EXPECT_EQ(p->limit, 50000);
  EXPECT_EQ(p->flags, uint32_t(kTpHasLimit | kTpPassCloseUp | kTpMarkReleased));
  EXPECT_EQ(p->places[0].departureSignal, 7u);
  EXPECT_NE(p->places[0].directions, 0u);
  EXPECT_EQ(changes, 1);
  // Opened again, the dialog shows the stored values.
  platform.script().answerDialog(
      [](DialogControls& c) {
        EXPECT_EQ(u8(c.text(kCtlTpName)), "Hub");
        EXPECT_EQ(u8(c.text(kCtlTpLimit)), "50");
        EXPECT_EQ(u8(c.text(kCtlTpSignal)), "S7");
        EXPECT_TRUE(c.checked(kCtlTpPass + 2));
      },
      {A::press(kCtlDialogCancel)});
  EXPECT_FALSE(runTimePointDialog(ctx, kTpX0, kTpY, 0));
  EXPECT_FALSE(runTimePointDialog(ctx, kTpX0 + 10, kTpY, 0));  // no time-point cell
}

TEST_F(TpDialog, FieldRefusals) {
  struct Case {
    int control;
    const char16_t* text;
    int message, textNumber;
  } cases[] = {
      {kCtlTpName, u"", 882, 21040},       {kCtlTpName, u"12345678901234567", 884, 21042},
      {kCtlTpCapacity, u"61", 878, 21061}, {kCtlTpCapacity, u"x", 878, 21061},
      {kCtlTpLimit, u"601", 786, 18038},   {kCtlTpLimit, u"0", 786, 18038},
      {kCtlTpSignal, u"Nope", 881, 21039},
  };
  for (const Case& c : cases) {
    std::vector<DialogAction> actions = {A::setText(kCtlTpName, u"Hub"), A::setText(kCtlTpCapacity, u"2")};
    actions.push_back(A::setText(c.control, c.text));
    actions.push_back(A::press(kCtlDialogOk));
    EXPECT_FALSE(open(0, actions)) << c.message;
    EXPECT_TRUE(platform.script().wasShown(c.message, c.textNumber)) << c.message << platform.script().describe();
  }
  EXPECT_EQ(w.tp.size(), 0u);
  EXPECT_EQ(changes, 0);
}

TEST_F(TpDialog, RenamingAllPlacesOrOnlyThisOne) {
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(open(i, {A::setText(kCtlTpName, u"Hub"), A::press(kCtlDialogOk)}));
  ASSERT_TRUE(open(3, {A::setText(kCtlTpName, u"Other"), A::press(kCtlDialogOk)}));
  ASSERT_EQ(w.tp.size(), 2u);
  // All places take the new name.
  ASSERT_TRUE(open(0, {A::setText(kCtlTpName, u"Centre"), A::press(kCtlDialogOk)}, {kBoxYes}))
      << platform.script().describe();
  EXPECT_EQ(w.tp.find(u"Centre")->places.size(), 2u);
  // All places cannot take the name of another point.
  EXPECT_FALSE(open(0, {A::setText(kCtlTpName, u"Other"), A::press(kCtlDialogOk)}, {kBoxYes}));
  EXPECT_TRUE(platform.script().wasShown(888, 21134));
  // Only this place: it joins "Other", which keeps its own settings.
  ASSERT_TRUE(open(1, {A::setText(kCtlTpName, u"Other"), A::press(kCtlDialogOk)}, {kBoxNo, kBoxYes, kBoxNo}))
      << platform.script().describe();
  EXPECT_EQ(w.tp.find(u"Other")->places.size(), 2u);
  EXPECT_EQ(w.tp.find(u"Centre")->places.size(), 1u);
  EXPECT_EQ(w.tp.checkInvariants(), "");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The departures are typed per day as hour lines: Monday's 07 line
// "0,20,40" releases at 07:00, 07:20 and 07:40 on Mondays only; a minute
// above 59 is refused and the dialog stays open.
TEST_F(TpDialog, DeparturesAreTypedAsHourLines) {
  std::u16string monday;
  for (int h = 0; h < 24; ++h) monday += (h ? u"\r\n" : u"") + std::u16string(h == 7 ? u"0,20,40" : u"");
  ASSERT_TRUE(open(0, {A::setText(kCtlTpName, u"Hub"), A::setText(kCtlTpCapacity, u"2"),
                       A::setText(kCtlTpSchedule, monday), A::press(kCtlDialogOk)}))
      << platform.script().describe();
  const TimePoint* p = w.tp.find(u"Hub");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(scheduled(p->schedule, makeTime(dayBit(1), 7, 20)), 1);
  EXPECT_EQ(scheduled(p->schedule, makeTime(dayBit(1), 7, 30)), 0);
  EXPECT_EQ(scheduled(p->schedule, makeTime(dayBit(2), 7, 20)), 0);
  // Shown again as it was typed.
  platform.script().answerDialog(
      [](DialogControls& c) { EXPECT_NE(u8(c.text(kCtlTpSchedule)).find("0,20,40"), std::string::npos); },
      {A::press(kCtlDialogCancel)});
  runTimePointDialog(ctx, kTpX0, kTpY, 0);
  // A minute above 59: refused, nothing changed.
  std::u16string bad;
  for (int h = 0; h < 24; ++h) bad += (h ? u"\r\n" : u"") + std::u16string(h == 8 ? u"61" : u"");
  EXPECT_FALSE(open(0, {A::setText(kCtlTpSchedule, bad), A::press(kCtlDialogOk)}));
  EXPECT_TRUE(platform.script().findMessage(862)) << platform.script().describe();
  EXPECT_EQ(scheduled(w.tp.find(u"Hub")->schedule, makeTime(dayBit(1), 8, 1)), 0);
}

// The settings copy (type T) carries every setting and the departures to
// another place; a copy of a train changer (type D) gives the rules only.
// Lowering the queue length keeps the first missed departures.
TEST_F(TpDialog, SettingsCopyPasteAndQueueLength) {
  char16_t clipType = 0;
  std::vector<std::u16string> clip;
  ctx.clipboard.copy = [&](char16_t type, const std::vector<std::u16string>& lines) {
    clipType = type;
    clip = lines;
  };
  ctx.clipboard.paste = [&](std::u16string_view accepted, char16_t& type, std::vector<std::u16string>& lines) {
    if (accepted.find(clipType) == std::u16string_view::npos) return false;
    type = clipType;
    lines = clip;
    return true;
  };
  std::u16string monday;
  for (int h = 0; h < 24; ++h) monday += (h ? u"\r\n" : u"") + std::u16string(h == 7 ? u"0,20,40" : u"");
  ASSERT_TRUE(open(0, {A::setText(kCtlTpName, u"Hub"), A::setText(kCtlTpCapacity, u"3"), A::setText(kCtlTpLimit, u"40"),
                       A::setText(kCtlTpReset, u"6:30"), A::check(kCtlTpPass + 1), A::check(kCtlTpNoLate),
                       A::setText(kCtlTpSchedule, monday), A::press(kCtlTpCopy), A::press(kCtlDialogOk)}))
      << platform.script().describe();
  ASSERT_EQ(clipType, u'T');
  ASSERT_EQ(clip.size(), 3u + 7 * 24 + 1);
  // Pasted into a new place under another name: a point of its own with
  // the same settings.
  ASSERT_TRUE(open(1, {A::press(kCtlTpPaste), A::setText(kCtlTpName, u"Hub2"), A::press(kCtlDialogOk)}))
      << platform.script().describe();
  const TimePoint* a = w.tp.find(u"Hub");
  const TimePoint* b = w.tp.find(u"Hub2");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->flags, a->flags);
  EXPECT_EQ(b->capacity, 3u);
  EXPECT_EQ(b->limit, 40000);
  EXPECT_EQ(b->resets, a->resets);
  EXPECT_EQ(b->schedule, a->schedule);
  const ScheduleBytes schedule = a->schedule;
  // A changer's copy: the rules only; the name stays.
  w.s.line(u"L4");
  clipType = u'D';
  clip = {u"Changer", u"L4", u""};
  ASSERT_TRUE(open(0, {A::press(kCtlTpPaste), A::press(kCtlDialogOk)})) << platform.script().describe();
  ASSERT_NE(w.tp.find(u"Hub"), nullptr);
  EXPECT_FALSE(w.tp.find(u"Hub")->rules.empty());
  EXPECT_EQ(w.tp.find(u"Hub")->schedule, schedule);
  // Missed departures: three queued, the dialog keeps the first one.
  w.runTo(makeTime(dayBit(1), 7, 0, 0));
  w.runTo(makeTime(dayBit(1), 7, 20, 0));
  w.runTo(makeTime(dayBit(1), 7, 40, 0));
  ASSERT_EQ(w.tp.find(u"Hub")->queue.size(), 3u);
  const uint32_t first = w.tp.find(u"Hub")->queue.front();
  // A capacity below the kept length is refused.
  EXPECT_FALSE(
      open(0, {A::setText(kCtlTpQueueLength, u"2"), A::setText(kCtlTpCapacity, u"1"), A::press(kCtlDialogOk)}));
  EXPECT_TRUE(platform.script().findMessage(877)) << platform.script().describe();
  ASSERT_TRUE(open(0, {A::setText(kCtlTpQueueLength, u"1"), A::setText(kCtlTpCapacity, u"1"), A::press(kCtlDialogOk)}))
      << platform.script().describe();
  ASSERT_EQ(w.tp.find(u"Hub")->queue.size(), 1u);
  EXPECT_EQ(w.tp.find(u"Hub")->queue.front(), first);
  // A longer length does not make up entries.
  ASSERT_TRUE(open(0, {A::setText(kCtlTpQueueLength, u"5"), A::setText(kCtlTpCapacity, u"5"), A::press(kCtlDialogOk)}));
  EXPECT_EQ(w.tp.find(u"Hub")->queue.size(), 1u);
}

}  // namespace
}  // namespace velk
