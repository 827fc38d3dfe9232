// The signal dialogs run headless: a new installation with its refusals
// and timer, the element dialog with names created on the way, and the
// list's delete, empty and fill buttons.
#include "installations/signals/signal_dialogs.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "frame/platform/headless/headless_platform.h"
#include "frame/platform/message_box.h"
#include "signal_fixture.h"
#include "sim/time_text.h"
#include "trains/lines.h"

namespace velk::test {
namespace {

using A = DialogAction;

// This builds on SignalFixture with a scripted headless platform. The callbacks record help
// topics, change notices and the timer clipboard, so the tests can check them after a dialog
// closes.
struct SignalDialogs : SignalFixture {
  SignalDialogs() {
    ctx.rules = &rules;
    ctx.help = [this](int topic) { helpTopics.push_back(topic); };
    ctx.changed = [this] { ++changes; };
    ctx.copyTimer = [this](const std::vector<std::u16string>& l) { clipboard = l; };
    // The paste callback fails while the clipboard is empty. Otherwise it hands back type 'A' and
    // the copied lines.
    ctx.pasteTimer = [this](char& type, std::vector<std::u16string>& l) {
      if (clipboard.empty()) return false;
      type = 'A';
      l = clipboard;
      return true;
    };
  }
  HeadlessPlatform platform;
  Messages messages{platform, texts};
  TimeText time{texts, &messages};
  LineTable lines;
  RuleTextContext rules{texts, time, lines, nullptr, &messages, {}};
  // The dialogs run against the fixture's signal data through *sig, and they show their refusals
  // through messages.
  SignalDialogContext ctx{messages.dialogs(), messages, *sig, nullptr, {}, {}, {}, {}};
  std::vector<int> helpTopics;
  std::vector<std::u16string> clipboard;
  int changes = 0;
};

TEST_F(SignalDialogs, NewInstallationRefusesBadValuesAndStaysOpen) {
  // Each press(1) tries to close the dialog. A refused value shows a message and leaves the dialog
  // open, and the actions after it correct that field before the next press. The scripted order
  // must match the order in which the refusals come.
  platform.script().answerDialog({A::setText(kCtlSigName, u" Block "), A::setText(kCtlSigCapacity, u"0"), A::press(1),
                                  A::setText(kCtlSigCapacity, u"3"), A::setText(kCtlSigThreshold, u"4"), A::press(1),
                                  A::setText(kCtlSigThreshold, u"x"), A::press(1), A::setText(kCtlSigThreshold, u"2"),
                                  A::setText(kCtlSigCount, u"5"), A::press(1), A::setText(kCtlSigCount, u"2"),
                                  A::press(1)});
  uint32_t made = 0;
  ASSERT_TRUE(runSignalInstallation(ctx, 0, &made)) << platform.script().describe();
  EXPECT_TRUE(platform.script().wasShown(963, 22012));
  EXPECT_TRUE(platform.script().wasShown(965, 22014));
  EXPECT_TRUE(platform.script().wasShown(961, 8006));
  EXPECT_TRUE(platform.script().wasShown(966, 22015));
  const SignalInstallation* i = sig->installation(made);
  ASSERT_NE(i, nullptr);
  // The name is stored with its surrounding spaces removed.
  EXPECT_EQ(i->name, u"Block");
  EXPECT_EQ(i->capacity, 3u);
  EXPECT_EQ(i->threshold, 2u);
  EXPECT_EQ(i->count, 2u);
  EXPECT_EQ(i->value, kSignalFalse);
  // The refused presses report no change; only the successful close counts.
  EXPECT_EQ(changes, 1);
  // The name is taken now.
  platform.script().answerDialog({A::setText(kCtlSigName, u"block"), A::press(1)});
  EXPECT_FALSE(runSignalInstallation(ctx, 0));
  ASSERT_NE(platform.script().findMessage(942), nullptr);
}

TEST_F(SignalDialogs, TimerScheduleIsEditedByDayAndCopied) {
  // Day 1: 8:00 and 8:30; day 2: 9:15.
  std::u16string day1 = std::u16string(8, u'\n') + u"0,30";
  std::u16string day2 = std::u16string(9, u'\n') + u"15";
  // The duration 36001 is refused first. Selecting day 1 keeps the text typed for the first day
  // and edits the second day, and Copy fills the clipboard before OK.
  platform.script().answerDialog({A::setText(kCtlSigName, u"Clock"), A::check(kCtlSigTimer), A::check(kCtlSigAdds),
                                  A::setText(kCtlSigDuration, u"36001"), A::press(1),
                                  A::setText(kCtlSigDuration, u"60"), A::setText(kCtlSigSchedule, day1),
                                  A::select(kCtlSigDay, 1), A::setText(kCtlSigSchedule, day2), A::press(kCtlSigCopy),
                                  A::press(1)});
  uint32_t made = 0;
  ASSERT_TRUE(runSignalInstallation(ctx, 0, &made)) << platform.script().describe();
  EXPECT_TRUE(platform.script().wasShown(972, 22016));
  const SignalInstallation& i = *sig->installation(made);
  EXPECT_EQ(i.flags, kInstallationTimer);
  EXPECT_EQ(i.timerFlags, kTimerAdds);
  EXPECT_EQ(i.duration, 60u);
  EXPECT_EQ(scheduled(i.schedule, makeTime(dayBit(1), 8, 30, 0)), 1);
  EXPECT_EQ(scheduled(i.schedule, makeTime(dayBit(2), 9, 15, 0)), 1);
  EXPECT_EQ(scheduled(i.schedule, makeTime(dayBit(2), 8, 30, 0)), 0);
  // The 168 lines are 7 days × 24 hours, with further lines before and after them.
  ASSERT_EQ(clipboard.size(), 3u + 168 + 1);
  EXPECT_EQ(clipboard[2], u"   60");
  // A second installation takes the timer from the clipboard.
  platform.script().answerDialog(
      {A::setText(kCtlSigName, u"Copy"), A::check(kCtlSigTimer), A::press(kCtlSigPaste), A::press(1)});
  ASSERT_TRUE(runSignalInstallation(ctx, 0, &made)) << platform.script().describe();
  EXPECT_EQ(sig->installation(made)->duration, 60u);
  EXPECT_EQ(sig->installation(made)->schedule, i.schedule);
}

TEST_F(SignalDialogs, ElementDialogReadsNamesAndCreatesMissingInstallations) {
  const uint32_t block = installation(u"Block");
  const uint32_t main = element(3, 3, 56);
  element(4, 3, 53);
  const std::u16string mainName = sig->element(main)->name;
  // The scripted presses are refused in turn: a name already used by an installation, an
  // unbalanced expression, then the list, before the last press succeeds. The missing name "Next"
  // is created because the Yes box answers the question about it.
  platform.script().answerDialog(
      {A::setText(kCtlElemName, u"Block"), A::press(1), A::setText(kCtlElemName, u"Home"),
       A::setText(kCtlElemExpression, u"Block&(Next"), A::setText(kCtlElemListA, u"Block+,Block"), A::press(1),
       A::setText(kCtlElemExpression, u"Block&!Next"), A::press(1), A::setText(kCtlElemListA, u"Block+"),
       A::check(kCtlElemDelays), A::setText(kCtlElemDelayA, u"20"), A::setText(kCtlElemDelayB, u"30"),
       A::check(kCtlElemLimitOn), A::setText(kCtlElemLimit, u"700"), A::press(1)});
  platform.script().answerBox(kBoxOk);   // the name of an installation
  platform.script().answerBox(kBoxYes);  // create "Next"
  ASSERT_TRUE(runSignalElement(ctx, 3, 3, 0)) << platform.script().describe();
  EXPECT_TRUE(platform.script().findMessage(976));
  EXPECT_TRUE(platform.script().findMessage(940));
  EXPECT_TRUE(platform.script().findMessage(951));
  EXPECT_TRUE(platform.script().findMessage(974));  // delay B for an empty list: dropped
  EXPECT_TRUE(platform.script().findMessage(939));  // 700 km/h: dropped
  const SignalElement& e = *sig->element(main);
  const uint32_t next = sig->installationNamed(u"Next");
  ASSERT_NE(next, 0u);
  EXPECT_EQ(e.name, u"Home");
  // The expression is stored as installation ids and operator tokens in written order, with Next's
  // new id in it.
  EXPECT_EQ(e.expression, (std::vector<uint32_t>{block, kTokenAnd, kTokenNot, next}));
  EXPECT_EQ(e.listA, std::vector<int32_t>{static_cast<int32_t>(block)});
  // Only the delay flag remains set. The refused speed limit leaves no flag, and delay B is stored
  // as 0.
  EXPECT_EQ(e.flags, kElemDelays);
  EXPECT_EQ(e.delayA, 20u);
  EXPECT_EQ(e.delayB, 0u);
  // The distant signal links to it by name; a contact name is refused.
  const uint32_t contact = element(5, 3, 49);
  // A contact's name and an unknown name are both refused as the link. The caution speed 601 is
  // refused and 40 is accepted.
  platform.script().answerDialog({A::setText(kCtlElemLink, sig->element(contact)->name), A::press(1),
                                  A::setText(kCtlElemLink, u"Nobody"), A::press(1), A::setText(kCtlElemLink, u"Home"),
                                  A::setText(kCtlElemCaution, u"601"), A::press(1), A::setText(kCtlElemCaution, u"40"),
                                  A::press(1)});
  ASSERT_TRUE(runSignalElement(ctx, 4, 3, 0)) << platform.script().describe();
  EXPECT_TRUE(platform.script().findMessage(979));
  EXPECT_TRUE(platform.script().findMessage(978));
  EXPECT_TRUE(platform.script().wasShown(949, 22007));
  EXPECT_EQ(sig->signalAt(4, 3, 0)->link, main);
  // The caution speed of 40 is stored as 40000.
  EXPECT_EQ(sig->signalAt(4, 3, 0)->cautionSpeed, 40000);
  // An empty string means every invariant check passed.
  EXPECT_EQ(sig->checkInvariants(), "");
}

// An installation used by an element cannot be deleted from the list; message 943 is expected for
// that refusal. An unused installation is deleted at once.
TEST_F(SignalDialogs, ListDeletesOnlyUnusedInstallationsAndSetsCounts) {
  const uint32_t used = installation(u"Used", 4, 4);
  installation(u"Free");
  element(3, 3, 56, expr({used}));
  // Rows in name order: Free, Used.
  platform.script().answerDialog([](DialogControls& c) { EXPECT_EQ(c.entryCount(kCtlSigList), 2); },
                                 {A::select(kCtlSigList, 1), A::press(kCtlSigDelete), A::press(kCtlSigFill),
                                  A::select(kCtlSigList, 0), A::press(kCtlSigDelete), A::press(2)});
  runSignalInstallationList(ctx);
  EXPECT_TRUE(platform.script().findMessage(943)) << platform.script().describe();
  EXPECT_EQ(count(used), 4u);
  EXPECT_EQ(sig->installationNamed(u"Free"), 0u);
  EXPECT_EQ(groupAt(3, 3), 56);  // full: stop
}

}  // namespace
}  // namespace velk::test
