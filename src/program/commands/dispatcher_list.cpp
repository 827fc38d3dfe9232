/*
 * Shows the dispatcher's message list and the two settings dialogs reached from it, and moves the
 * dispatcher settings to and from the stored option strings. Each entry point first makes sure its
 * dialog template is registered, then runs a dialog procedure on the shared DispatcherListContext.
 * ListDialog draws one row per message with dispatcherRow and can jump to a message's place,
 * delete, clear, copy or open the settings. OptionsDialog and KindsDialog share SettingsDialog,
 * whose OK path checks, applies and then writes everything back through
 * dispatcherSettingsToOptions. dispatcherIndicator condenses the message count and read state into
 * a small code.
 */
#include "program/commands/dispatcher_list.h"

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "frame/dialogs/dialog_fields.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlCancel = 2, kCtlHelp = 100;
constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
constexpr int kTextNoMessages = 4000;
constexpr int kTextListTitle = 4200;
constexpr int kTextListButtons = 4201;  // 4201..4209: the buttons of the list
constexpr int kTextClose = 4210;
constexpr int kTextOptionLabels = 4212;  // 4212..4216: the options dialog
constexpr int kTextKindChoices = 4217;   // 4217..4219: not recorded, recorded, stop
constexpr int kTextLongWait = 4239;
constexpr int kCaptionOptions = 1201;
// Indexed by the kinds group 0..2 when KindsDialog picks its caption.
constexpr int kCaptionKinds[3] = {1202, 1204, 1203};
constexpr int kTextDayNames = 17020;
constexpr int kTextKindNames = 4500;
constexpr int kTextUnread = 4220, kTextCloseAnyway = 4221, kTextShowList = 4222;
constexpr int kTextQuestionCaption = 8010, kTextMessageNumber = 8040;
constexpr int kMessageCloseUnread = 298;
constexpr int kCtlCloseText = 190, kCtlCloseAnyway = 120, kCtlCloseShow = 121;

// Five buttons 92 units apart on the first row and four buttons 116 apart on the second, each row
// counted up from its first control id.
DialogTemplate makeList() {
  DialogTemplate t{kDispatcherListDialog, 470, 250, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::ListBox, kCtlDispList, 8, 8, 454, 170, kStyleFixedFont));
  for (int i = 0; i < 5; ++i)
    t.controls.push_back(dialogControl(ControlKind::Button, kCtlDispGoTo + i, 8 + 92 * i, 184, 86, 14));
  for (int i = 0; i < 4; ++i)
    t.controls.push_back(dialogControl(ControlKind::Button, kCtlDispOptions + i, 8 + 116 * i, 202, 110, 14));
  addButtonRow(t, false);
  return t;
}

// Only the first of the three radios starts a group, so the three stop choices exclude each other;
// fill labels five controls counting from kCtlDispStopEvery, which covers the two check boxes only
// while their ids follow the radios.
DialogTemplate makeOptions() {
  DialogTemplate t{kDispatcherOptionsDialog, 240, 140, u"", {}};
  for (int i = 0; i < 3; ++i)
    t.controls.push_back(dialogControl(ControlKind::RadioButton, kCtlDispStopEvery + i, 8, 8 + 14 * i, 224, 10,
                                       i == 0 ? kStyleGroupStart : 0u));
  t.controls.push_back(dialogControl(ControlKind::CheckBox, kCtlDispStopFull, 8, 56, 224, 10));
  t.controls.push_back(dialogControl(ControlKind::CheckBox, kCtlDispSound, 8, 72, 224, 10));
  t.controls.push_back(dialogControl(ControlKind::Label, kCtlDispLongWaitLabel, 8, 90, 190, 10));
  t.controls.push_back(dialogControl(ControlKind::Edit, kCtlDispLongWait, 200, 88, 32));
  addButtonRow(t, true);
  return t;
}

// Eleven rows, each with a label and three radios whose id is kCtlKindRadio + 3 * row + choice
// (row 2, choice 1 is +7); each row's first radio starts its own group, so every row keeps its own
// single choice. Height is 24 + 154 + 28 = 206.
DialogTemplate makeKinds() {
  const int rows = 11;
  DialogTemplate t{kDispatcherKindsDialog, 380, 24 + 14 * rows + 28, u"", {}};
  for (int r = 0; r < rows; ++r) {
    const int y = 22 + 14 * r;
    t.controls.push_back(dialogControl(ControlKind::Label, kCtlKindLabel + r, 8, y, 190, 10));
    for (int c = 0; c < 3; ++c)
      t.controls.push_back(dialogControl(ControlKind::RadioButton, kCtlKindRadio + 3 * r + c, 204 + 58 * c, y, 56, 10,
                                         c == 0 ? kStyleGroupStart : 0u));
  }
  // Column headers with ids 190..192; KindsDialog writes the choice names here and leaves the
  // radio texts empty.
  for (int c = 0; c < 3; ++c) t.controls.push_back(dialogControl(ControlKind::Label, 190 + c, 204 + 58 * c, 8, 56, 10));
  addButtonRow(t, true);
  return t;
}

DialogTemplate makeCloseQuestion() {
  DialogTemplate t{kDispatcherCloseDialog, 300, 70, u"", {}};
  t.controls.push_back(dialogControl(ControlKind::Label, kCtlCloseText, 8, 8, 284, 24));
  t.controls.push_back(dialogControl(ControlKind::DefaultButton, kCtlCloseAnyway, 8, 50, 80, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlCloseShow, 94, 50, 80, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlCancel, 180, 50, 50, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlHelp, 242, 50, 50, 14));
  return t;
}

// Adds the template only when its number is not registered yet, so later calls reuse the first
// one.
void ensure(DialogFramework& fw, int number, DialogTemplate (*make)()) {
  if (!fw.templates().find(number)) fw.templates().add(make());
}

// Id 0, or any nonzero result from the lookup, gives the dash placeholder so the column keeps its
// width.
std::u16string lineName(const LineTable& lines, uint32_t id) {
  std::u16string s;
  if (id == 0 || lines.name(id, s, true) != 0) return u"------------";
  return s;
}

class ListDialog : public DialogProcedure {
 public:
  explicit ListDialog(DispatcherListContext& ctx) : ctx_(ctx) {}

  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    // Nine labels are set by counting from kCtlDispGoTo, so the four lower buttons get their texts
    // only while their ids directly follow the five upper ones.
    for (int i = 0; i < 9; ++i) c.setText(kCtlDispGoTo + i, t.text(static_cast<uint32_t>(kTextListButtons + i)));
    c.setText(kCtlCancel, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    c.setFont(kCtlDispList, DialogFont::Fixed);
    refill(c, 0);
    c.focus(kCtlDispList);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int code) override {
    // The selection is read once before the switch; valid guards every indexed use, while remove
    // checks the index itself.
    const int sel = c.selection(kCtlDispList);
    const auto& list = ctx_.dispatcher.messages();
    const bool valid = sel >= 0 && static_cast<size_t>(sel) < list.size();
    switch (id) {
      case kCtlDispList:
        // Only notification code 2 from the list box jumps to the message; other list
        // notifications are ignored.
        if (code == 2 && valid) goTo(c, list[static_cast<size_t>(sel)]);
        break;
      case kCtlDispGoTo:
        if (valid) goTo(c, list[static_cast<size_t>(sel)]);
        break;
      case kCtlDispDelete: remove(c, sel); break;
      // Clearing empties the list, so the dialog is closed instead of being refilled.
      case kCtlDispClear:
        ctx_.dispatcher.clear();
        changed();
        c.end(2);
        break;
      case kCtlDispKindHelp:
        if (valid && ctx_.help) ctx_.help(kHelpDispatcherKindBase + list[static_cast<size_t>(sel)].kind);
        break;
      case kCtlDispCopy: copy(); break;
      case kCtlDispOptions: runDispatcherOptions(ctx_); break;
      case kCtlDispKinds1:
      case kCtlDispKinds2:
      // The offset from the first kinds button gives the group; runDispatcherKinds maps anything
      // outside 0..2 to 0.
      case kCtlDispKinds3: runDispatcherKinds(ctx_, id - kCtlDispKinds1); break;
      case kCtlCancel: c.end(2); break;
      case kCtlHelp:
        if (ctx_.help) ctx_.help(kHelpDispatcherList);
        break;
      default: break;
    }
  }

  bool onKey(DialogControls& c, int message, int key) override {
    if (message == kMessageKey && key == 0x2E) {  // Delete
      remove(c, c.selection(kCtlDispList));
      return true;
    }
    return false;
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpDispatcherList; }

  // Set only when the goTo callback accepted the position and the dialog was ended with 1.
  bool wentTo = false;

 private:
  void changed() {
    if (ctx_.redrawIndicator) ctx_.redrawIndicator();
  }
  // Rebuilds the caption, rows and button states after any change; the selection is clamped, so
  // deleting row 4 of 5 selects row 3 of the remaining 4.
  void refill(DialogControls& c, int select) {
    const auto& list = ctx_.dispatcher.messages();
    c.setCaption(format(ctx_.dialogs.texts().text(kTextListTitle), static_cast<unsigned>(list.size())));
    c.clearEntries(kCtlDispList);
    // Day numbers in every row are counted from the first message's dayCount.
    const int oldest = list.empty() ? 0 : list.front().dayCount;
    for (size_t i = 0; i < list.size(); ++i)
      c.addEntry(kCtlDispList, dispatcherRow(ctx_, list[i], oldest), static_cast<int64_t>(i));
    if (!list.empty()) c.select(kCtlDispList, std::min(select, static_cast<int>(list.size()) - 1));
    const bool any = !list.empty();
    // With an empty list the buttons that need a message are disabled.
    for (int id : {kCtlDispGoTo, kCtlDispDelete, kCtlDispClear, kCtlDispKindHelp, kCtlDispCopy}) c.setEnabled(id, any);
  }
  void remove(DialogControls& c, int sel) {
    if (sel < 0 || static_cast<size_t>(sel) >= ctx_.dispatcher.messages().size()) return;
    ctx_.dispatcher.remove(static_cast<size_t>(sel));
    changed();
    refill(c, sel);
  }
  // The dialog stays open when there is no goTo callback or it reports failure.
  void goTo(DialogControls& c, const DispatcherMessage& m) {
    if (ctx_.goTo && ctx_.goTo(m.x, m.y, m.level)) {
      wentTo = true;
      c.end(1);
    }
  }
  // Every row is followed by CRLF, including the last one.
  void copy() {
    const auto& list = ctx_.dispatcher.messages();
    const int oldest = list.empty() ? 0 : list.front().dayCount;
    std::u16string all;
    for (const DispatcherMessage& m : list) all += dispatcherRow(ctx_, m, oldest) + u"\r\n";
    ctx_.messages.platform().system().setClipboardText(all);
  }

  DispatcherListContext& ctx_;
};

// Base for the settings dialogs: subclasses supply fill, apply and optionally valid, and this
// class keeps the OK, Cancel and Help handling.
class SettingsDialog : public DialogProcedure {
 public:
  SettingsDialog(DispatcherListContext& ctx, int caption, int topic) : ctx_(ctx), caption_(caption), topic_(topic) {}
  bool applied = false;
  int onInit(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    c.setCaption(captionFromMenuText(t.text(static_cast<uint32_t>(caption_))));
    c.setText(kCtlOk, t.text(kTextOk));
    c.setText(kCtlCancel, t.text(kTextCancel));
    c.setText(kCtlHelp, t.text(kTextHelp));
    fill(c);
    return 1;
  }
  void onCommand(DialogControls& c, int id, int) override {
    // On OK the order is check, apply to the dispatcher, then persist; a failed check leaves the
    // dialog open with nothing changed.
    if (id == kCtlOk) {
      if (!valid(c)) return;
      apply(c);
      dispatcherSettingsToOptions(ctx_.dispatcher, ctx_.options);
      applied = true;
      c.end(1);
    } else if (id == kCtlCancel) {
      c.end(2);
    } else if (id == kCtlHelp && ctx_.help) {
      ctx_.help(topic_);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return topic_; }

 protected:
  virtual void fill(DialogControls& c) = 0;
  // False (with the message shown) when a value cannot be taken.
  virtual bool valid(DialogControls&) { return true; }
  virtual void apply(DialogControls& c) = 0;
  DispatcherListContext& ctx_;

 private:
  int caption_, topic_;
};

class OptionsDialog : public SettingsDialog {
 public:
  explicit OptionsDialog(DispatcherListContext& ctx) : SettingsDialog(ctx, kCaptionOptions, kHelpDispatcherOptions) {}

 private:
  void fill(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int i = 0; i < 5; ++i) c.setText(kCtlDispStopEvery + i, t.text(static_cast<uint32_t>(kTextOptionLabels + i)));
    const uint32_t o = ctx_.dispatcher.options;
    // If both stop bits are set, "every message" wins over "marked kinds".
    c.setChecked((o & kStopEveryMessage)  ? kCtlDispStopEvery
                 : (o & kStopMarkedKinds) ? kCtlDispStopMarked
                                          : kCtlDispStopNone,
                 true);
    c.setChecked(kCtlDispStopFull, o & kStopWhenFull);
    // The sound check box mirrors the second letter of this option string, ticked only when it is
    // 'T'.
    const std::u16string sound = ctx_.options.raw("RadauOpt");
    c.setChecked(kCtlDispSound, sound.size() > 1 && sound[1] == u'T');
    c.setText(kCtlDispLongWaitLabel, t.text(kTextLongWait));
    // Shown in whole minutes, so 600 seconds appears as "10".
    c.setText(kCtlDispLongWait, format(u"%d", ctx_.dispatcher.longWaitSeconds / 60));
  }
  // The long wait: whole minutes 0..1440.
  bool valid(DialogControls& c) override {
    if (longWait(c) < 0) {
      ctx_.messages.error(960, 8006);
      c.focus(kCtlDispLongWait);
      return false;
    }
    return true;
  }
  // Accepts one number with optional surrounding spaces and returns -1 otherwise. " 90 " gives 90;
  // "12 3" fails because text remains after the spaces; "1441" fails the final range test; blank
  // fails early. Checking v > 1440 before each multiply keeps v below 14410, so it cannot
  // overflow.
  static int longWait(DialogControls& c) {
    const std::u16string s = c.text(kCtlDispLongWait);
    int v = 0;
    size_t i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    if (i == s.size()) return -1;
    for (; i < s.size() && s[i] != u' '; ++i) {
      if (s[i] < u'0' || s[i] > u'9' || v > 1440) return -1;
      v = v * 10 + (s[i] - u'0');
    }
    while (i < s.size() && s[i] == u' ') ++i;
    return i == s.size() && v <= 1440 ? v : -1;
  }
  void apply(DialogControls& c) override {
    // When neither stop radio is checked, no stop bit is set.
    uint32_t o = 0;
    if (c.checked(kCtlDispStopEvery))
      o |= kStopEveryMessage;
    else if (c.checked(kCtlDispStopMarked))
      o |= kStopMarkedKinds;
    if (c.checked(kCtlDispStopFull)) o |= kStopWhenFull;
    ctx_.dispatcher.options = o;
    ctx_.dispatcher.longWaitSeconds = longWait(c) * 60;
    // The message sounds are the second letter of the sound options.
    std::u16string sound = ctx_.options.raw("RadauOpt");
    // The sound choice is written back only when the string has exactly six letters; otherwise the
    // check box change is dropped.
    if (sound.size() == 6) {
      sound[1] = c.checked(kCtlDispSound) ? u'T' : u'-';
      ctx_.options.setRaw("RadauOpt", sound);
    }
  }
};

class KindsDialog : public SettingsDialog {
 public:
  // kinds_ refers to a static vector from dispatcherKindGroup, so the reference stays valid for
  // the dialog's lifetime.
  KindsDialog(DispatcherListContext& ctx, int group)
      : SettingsDialog(ctx, kCaptionKinds[group], kHelpDispatcherKinds), kinds_(dispatcherKindGroup(group)) {}

 private:
  void fill(DialogControls& c) override {
    const TextSource& t = ctx_.dialogs.texts();
    for (int k = 0; k < 3; ++k) c.setText(190 + k, t.text(static_cast<uint32_t>(kTextKindChoices + k)));
    // Rows past the group's size are hidden; group 2 has nine kinds, so rows 9 and 10 disappear.
    for (size_t r = 0; r < 11; ++r) {
      const int row = static_cast<int>(r);
      const bool used = r < kinds_.size();
      for (int k = 0; k < 3; ++k) {
        c.setVisible(kCtlKindRadio + 3 * row + k, used);
        c.setText(kCtlKindRadio + 3 * row + k, u"");
      }
      c.setVisible(kCtlKindLabel + row, used);
      if (!used) continue;
      const int kind = kinds_[r];
      c.setText(kCtlKindLabel + row, t.text(static_cast<uint32_t>(kTextKindNames + kind)));
      const int s = ctx_.dispatcher.settings[static_cast<size_t>(kind)];
      // Stored values above 2 are shown as the third choice.
      c.setChecked(kCtlKindRadio + 3 * row + std::min(s, 2), true);
    }
  }
  // The last checked radio in a row sets the value, and a row with none checked stores 0.
  void apply(DialogControls& c) override {
    for (size_t r = 0; r < kinds_.size(); ++r) {
      const int row = static_cast<int>(r);
      uint8_t s = 0;
      for (int k = 0; k < 3; ++k)
        if (c.checked(kCtlKindRadio + 3 * row + k)) s = static_cast<uint8_t>(k);
      ctx_.dispatcher.settings[static_cast<size_t>(kinds_[r])] = s;
    }
  }
  const std::vector<int>& kinds_;
};

}  // namespace

const std::vector<int>& dispatcherKindGroup(int group) {
  static const std::vector<int> groups[3] = {
      {6, 11, 7, 4, 3, 5, 1, 2, 12, 8, 9},
      {16, 18, 19, 20, 25, 21, 22, 23, 24, 28, 29},
      {10, 14, 15, 13, 26, 27, 17, kEventDeadlock, kEventLongWait},
  };
  // A group outside 0..2 falls back to group 0.
  return groups[group < 0 || group > 2 ? 0 : group];
}

std::u16string dispatcherRow(const DispatcherListContext& ctx, const DispatcherMessage& m, int oldestDay) {
  const TextSource& t = ctx.dialogs.texts();
  const int day = m.dayCount - oldestDay;
  std::u16string s = day >= 0 && day <= 999 ? format(u"%3u", static_cast<unsigned>(day)) : std::u16string(u"???");
  s += format(u" %3s ", t.text(static_cast<uint32_t>(kTextDayNames + m.weekday)));
  std::u16string time = format(u"%2d:%02d", m.hour, m.minute);
  // Seconds are added only when nonzero, so 7:05:00 prints " 7:05" and 7:05:09 prints " 7:05:09",
  // padded to eight characters.
  if (m.second) time += format(u":%02d", m.second);
  s += format(u"%8s ", time);
  s += lineName(ctx.lines, static_cast<uint32_t>(m.homeLine)) + u" " +
       lineName(ctx.lines, static_cast<uint32_t>(m.line)) + u" ";
  s += m.number ? format(u"%5d.", m.number) : std::u16string(u"----- ");
  s += u" " + ctx.dispatcher.text(m, t, ctx.depotAt);
  return s;
}

void runDispatcherList(DispatcherListContext& ctx) {
  // With no messages only a warning is shown and the read state is left unchanged.
  if (ctx.dispatcher.messages().empty()) {
    ctx.messages.warning(605, kTextNoMessages);
    return;
  }
  // Messages are marked read and the indicator redrawn before the list opens.
  ctx.dispatcher.markRead();
  if (ctx.redrawIndicator) ctx.redrawIndicator();
  ensure(ctx.dialogs, kDispatcherListDialog, makeList);
  ListDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kDispatcherListDialog, &d);
}

int askCloseWithUnreadMessages(DialogFramework& dialogs) {
  ensure(dialogs, kDispatcherCloseDialog, makeCloseQuestion);
  const TextSource& t = dialogs.texts();
  const std::u16string caption =
      format(u"%s %s%d", t.text(kTextQuestionCaption), t.text(kTextMessageNumber), kMessageCloseUnread);
  Descriptor d;
  d.captionLiteral(&caption, 50000 + kMessageCloseUnread, kCtlCloseAnyway)
      .label(kCtlCloseText, kTextUnread)
      .label(kCtlCloseAnyway, kTextCloseAnyway)
      .label(kCtlCloseShow, kTextShowList)
      .cancel()
      .help();
  const int r = dialogs.runSimple(DialogOwner::Default, kDispatcherCloseDialog, d);
  // Maps the pressed button to 1 for close anyway, 2 for show the list, and 0 for cancel or any
  // other end.
  return r == kCtlCloseAnyway ? 1 : r == kCtlCloseShow ? 2 : 0;
}

bool runDispatcherOptions(DispatcherListContext& ctx) {
  ensure(ctx.dialogs, kDispatcherOptionsDialog, makeOptions);
  OptionsDialog d(ctx);
  ctx.dialogs.run(DialogOwner::Default, kDispatcherOptionsDialog, &d);
  return d.applied;
}

bool runDispatcherKinds(DispatcherListContext& ctx, int group) {
  ensure(ctx.dialogs, kDispatcherKindsDialog, makeKinds);
  KindsDialog d(ctx, group < 0 || group > 2 ? 0 : group);
  ctx.dialogs.run(DialogOwner::Default, kDispatcherKindsDialog, &d);
  return d.applied;
}

void dispatcherSettingsFromOptions(Dispatcher& d, const Options& o) {
  // Settings are reset first, so texts that are missing or short leave the defaults in place.
  d.resetSettings();
  d.setOptionsText(o.raw("DispNAllg"));
  d.setSettingsText(o.raw("DispNn"));
  d.setStuckSettingsText(o.raw("DispNStau"));
  int minutes = 0;
  // Any non-digit, or a running value already above 1440, gives 10 minutes; blank gives 0. "2000"
  // ends at 2000 and is clamped to 1440, while "20000" passes 1440 at its fifth digit and becomes
  // 10.
  for (char16_t ch : o.raw("StauZeit")) {
    if (ch < u'0' || ch > u'9' || minutes > 1440) {
      minutes = 10;
      break;
    }
    minutes = minutes * 10 + (ch - u'0');
  }
  d.longWaitSeconds = std::min(minutes, 1440) * 60;
}

void dispatcherSettingsToOptions(const Dispatcher& d, Options& o) {
  o.setRaw("DispNAllg", d.optionsText());
  o.setRaw("DispNn", d.settingsText());
  o.setRaw("DispNStau", d.stuckSettingsText());
  // Stored in whole minutes, the same unit that dispatcherSettingsFromOptions reads.
  o.setRaw("StauZeit", format(u"%d", d.longWaitSeconds / 60));
}

// 0 for no messages, 3 when the count reaches kMaxMessages (ahead of the read state), 2 when any
// are unread, otherwise 1.
int dispatcherIndicator(const Dispatcher& d) {
  const size_t n = d.messages().size();
  if (n == 0) return 0;
  if (n >= static_cast<size_t>(kMaxMessages)) return 3;
  return d.unread() ? 2 : 1;
}

}  // namespace velk
