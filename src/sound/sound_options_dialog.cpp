/*
 * Builds and runs the sound options dialog. makeDialog lays out check boxes for sounds on, user
 * actions and events, then a label over three radio buttons (no train sounds, all trains, the
 * followed train). Check boxes for animation, crossings and alarm and the button row follow.
 * runSoundOptionsDialog registers the template once. The procedure fills texts and states from the
 * caller's on and groups at init and writes them back only on OK.
 */
#include "sound/sound_options_dialog.h"

#include "base/text_source.h"
#include "frame/dialogs/dialog_fields.h"
#include "sound/sounds.h"

namespace velk {

namespace {

constexpr int kTextOk = 8100, kTextCancel = 8101, kTextHelp = 8104;
// The ten labels follow the order of the labels array in onInit, from 15321 for the sounds-on box
// to 15330 for the alarm box.
constexpr int kTextCaption = 15320;  // then the labels 15321 .. 15330

DialogTemplate makeDialog() {
  DialogTemplate t{kSoundOptionsDialog, 260, 166, u"", {}};
  auto& c = t.controls;
  auto check = [&](int id, int y) { c.push_back(dialogControl(ControlKind::CheckBox, id, 8, y, 244, 10)); };
  check(kCtlSoundOn, 8);
  check(kCtlSoundUser, 24);
  check(kCtlSoundEvents, 36);
  c.push_back(dialogControl(ControlKind::Label, kCtlSoundLabel, 8, 50, 244, 10));
  for (int i = 0; i < 3; ++i)
    c.push_back(dialogControl(ControlKind::RadioButton, kCtlSoundTrainsNone + i, 16, 62 + 12 * i, 236, 10,
                              i == 0 ? kStyleGroupStart : 0u));
  // Starting a new group here keeps the three train buttons as a group of their own.
  c.push_back(dialogControl(ControlKind::CheckBox, kCtlSoundAnimation, 8, 102, 244, 10, kStyleGroupStart));
  check(kCtlSoundCrossings, 114);
  check(kCtlSoundAlarm, 126);
  addButtonRow(t, true);
  return t;
}

class SoundOptionsDialog : public DialogProcedure {
 public:
  SoundOptionsDialog(const TextSource& texts, bool& on, unsigned& groups, const std::function<void(int)>& help)
      : texts_(texts), on_(on), groups_(groups), help_(help) {}
  bool changed = false;

  int onInit(DialogControls& c) override {
    const TextSource& t = texts_;
    auto text = [&](int n) { return t.text(static_cast<uint32_t>(n)); };
    c.setCaption(text(kTextCaption));
    const int labels[] = {kCtlSoundOn,         kCtlSoundUser,           kCtlSoundEvents,         kCtlSoundLabel,
                          kCtlSoundTrainsNone, kCtlSoundTrainsNone + 1, kCtlSoundTrainsNone + 2, kCtlSoundAnimation,
                          kCtlSoundCrossings,  kCtlSoundAlarm};
    for (int i = 0; i < 10; ++i) c.setText(labels[i], text(kTextCaption + 1 + i));
    c.setText(kCtlDialogOk, text(kTextOk));
    c.setText(kCtlDialogCancel, text(kTextCancel));
    c.setText(kCtlDialogHelp, text(kTextHelp));
    c.setChecked(kCtlSoundOn, on_);
    c.setChecked(kCtlSoundUser, groups_ & kSoundUserAction);
    c.setChecked(kCtlSoundEvents, groups_ & kSoundEvents);
    // If both train bits are set, all trains wins with index 1; followed only gives 2, and neither
    // gives 0 (the none button).
    const int trains = (groups_ & kSoundTrainsAll) ? 1 : (groups_ & kSoundTrainsFollowed) ? 2 : 0;
    for (int i = 0; i < 3; ++i) c.setChecked(kCtlSoundTrainsNone + i, i == trains);
    c.setChecked(kCtlSoundAnimation, groups_ & kSoundAnimation);
    c.setChecked(kCtlSoundCrossings, groups_ & kSoundCrossings);
    c.setChecked(kCtlSoundAlarm, groups_ & kSoundAlarm);
    return 0;
  }

  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlDialogOk) {
      // g is built from scratch from the controls; the none button adds no bit.
      unsigned g = 0;
      if (c.checked(kCtlSoundUser)) g |= kSoundUserAction;
      if (c.checked(kCtlSoundEvents)) g |= kSoundEvents;
      if (c.checked(kCtlSoundTrainsNone + 1)) g |= kSoundTrainsAll;
      if (c.checked(kCtlSoundTrainsNone + 2)) g |= kSoundTrainsFollowed;
      if (c.checked(kCtlSoundAnimation)) g |= kSoundAnimation;
      if (c.checked(kCtlSoundCrossings)) g |= kSoundCrossings;
      if (c.checked(kCtlSoundAlarm)) g |= kSoundAlarm;
      const bool on = c.checked(kCtlSoundOn);
      // changed is computed before the caller's variables, reached through on_ and groups_, are
      // overwritten. Cancel leaves them untouched.
      changed = on != on_ || g != groups_;
      on_ = on;
      groups_ = g;
      c.end(1);
    } else if (id == kCtlDialogCancel) {
      c.end(2);
    } else if (id == kCtlDialogHelp && help_) {
      // Help is shown only when the caller gave a callback.
      help_(kHelpSoundOptions);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpSoundOptions; }

 private:
  const TextSource& texts_;
  bool& on_;
  unsigned& groups_;
  const std::function<void(int)>& help_;
};

}  // namespace

bool runSoundOptionsDialog(DialogFramework& dialogs, bool& on, unsigned& groups,
                           const std::function<void(int topic)>& help) {
  // The template is added on the first call and reused afterwards.
  if (!dialogs.templates().find(kSoundOptionsDialog)) dialogs.templates().add(makeDialog());
  SoundOptionsDialog d(dialogs.texts(), on, groups, help);
  dialogs.run(DialogOwner::Default, kSoundOptionsDialog, &d);
  // The result is also false after Cancel, and after OK with nothing changed.
  return d.changed;
}

}  // namespace velk
