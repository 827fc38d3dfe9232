/*
 * Runs modal dialogs through the platform's dialog host and routes their events into the fill,
 * read-back, stepping and painting helpers. DialogFramework keeps a stack of open dialogs, each
 * with its procedure and the controls recorded when it fills. It chooses an owner window and
 * builds a fresh FillContext for each helper call. SimpleDialog is the generic procedure: it fills
 * on init, ends on the closing commands, reads back on destroy, and passes step keys, spins and
 * paints on to the framework. messageBox builds a descriptor and runs it with a subclass that
 * hides Cancel.
 */
#include "frame/dialogs/dialog_framework.h"

#include "base/format.h"

namespace velk {

// Maps 1, 6 and 7 to their results and passes 103..105, 120..137 and 590 through unchanged;
// everything else, including 2 and 8, becomes kDialogCancel.
int mapDialogResult(int code) {
  switch (code) {
    case 1: return kDialogOk;
    case 6: return kDialogYes;
    case 7: return kDialogNo;
    default: break;
  }
  if ((code >= 103 && code <= 105) || (code >= 120 && code <= 137) || code == 590) return code;
  return kDialogCancel;
}

namespace {

// A message box: the generic procedure, with the Cancel button of the
// question template shown only when asked for.
class MessageBoxDialog : public SimpleDialog {
 public:
  MessageBoxDialog(DialogFramework& fw, Descriptor& d, unsigned flags) : SimpleDialog(fw, d), flags_(flags) {}
  int onInit(DialogControls& c) override {
    int r = SimpleDialog::onInit(c);
    // Hides control 2 on question boxes not built with kBoxWithCancel.
    if ((flags_ & kBoxQuestion) && !(flags_ & kBoxWithCancel)) c.setVisible(2, false);
    return r;
  }

 private:
  unsigned flags_;
};

// Keys the hook hands to the procedure: F1..F12, Insert, Delete, the up, down and page keys, Home,
// and A..Z.
bool forwarded(int key) {
  return (key >= kKeyF1 && key <= kKeyF12) || key == kKeyInsert || key == kKeyDelete || key == kKeyUp ||
         key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown || key == kKeyHome || (key >= 'A' && key <= 'Z');
}

}  // namespace

DialogFramework::DialogFramework(Platform& platform, const TextSource& texts) : platform_(platform), texts_(texts) {}

// Built anew for each call, so changes to the counts, painter or colours apply from the next
// helper call on.
FillContext DialogFramework::context() const {
  FillContext ctx{texts_};
  ctx.counts = counts_;
  ctx.painter = painter_;
  ctx.colours = colours_;
  return ctx;
}

int DialogFramework::run(DialogOwner owner, int templateNumber, DialogProcedure* procedure, MessageInfo message) {
  return runInternal(owner, templateNumber, procedure, message, false);
}

int DialogFramework::runSimple(DialogOwner owner, int templateNumber, Descriptor& descriptor) {
  SimpleDialog proc(*this, descriptor);
  return run(owner, templateNumber, &proc);
}

// Returns cancel without opening a dialog for an unknown template, a null procedure, or kMaxOpen
// dialogs already open.
int DialogFramework::runInternal(DialogOwner owner, int templateNumber, DialogProcedure* procedure, MessageInfo message,
                                 bool messageBox) {
  const DialogTemplate* t = templates_.find(templateNumber);
  if (!t || !procedure) return kDialogCancel;
  if (static_cast<int>(stack_.size()) >= kMaxOpen) return kDialogCancel;

  DialogRun run;
  run.dialog = t;
  run.procedure = procedure;
  run.message = message;
  // Missing callbacks mean no edit window, and a status window that is assumed to exist.
  int edit = currentEditWindow ? currentEditWindow() : -1;
  bool status = statusWindowExists ? statusWindowExists() : true;
  // Message boxes over an open dialog belong to the top dialog; otherwise the owner is the edit
  // window, then the status window, and only a message box may fall back to the desktop.
  if (owner == DialogOwner::Default) {
    if (messageBox && !stack_.empty())
      owner = DialogOwner::TopDialog;
    else if (edit >= 0)
      owner = DialogOwner::EditWindow;
    else if (status)
      owner = DialogOwner::StatusWindow;
    else if (messageBox)
      owner = DialogOwner::Desktop;
    else
      return kDialogCancel;  // no window to own the dialog
  }
  run.owner = owner;
  run.ownerEditWindow = owner == DialogOwner::EditWindow ? edit : -1;
  run.keyHook = [this, procedure](DialogControls& c, int key, int modifiers) {
    return forwardKey(c, *procedure, key, modifiers);
  };
  if (colours_) run.colours = [this](ColourRequest r, int control) { return colours(r, control); };

  // The first dialog to open computes the brush colours (0 without a lookup); nested dialogs share
  // them, and they are reset when the last dialog closes.
  if (stack_.empty()) {
    std::array<uint32_t, 5> b{};
    for (size_t i = 0; i < b.size(); ++i) b[i] = colours_ ? colours_->colour(kDialogBrushColours[i]) : 0;
    brushes_ = b;
    if (onOpenChanged) onOpenChanged(true);
  }
  // Controls stay null until fill records them, so topmost and forwardKeyToTopmost find nothing
  // before init.
  stack_.push_back({procedure, nullptr});
  int code = platform_.dialogs().run(run);
  stack_.pop_back();
  if (stack_.empty()) {
    brushes_.reset();
    if (onOpenChanged) onOpenChanged(false);
  }
  return mapDialogResult(code);
}

// Unless kBoxNoNumber is set, the caption gets text 8040 and the number. The help topic is (50000
// + number) & 0xFFFF, for example 12 gives 50012. Questions focus Yes (6) and use template 2,
// other boxes focus OK (1) and use template 1.
int DialogFramework::messageBox(const std::u16string& caption, const std::u16string& text, int number, unsigned flags,
                                MessageInfo message) {
  if (message.kind == MessageKind::None)
    message = {(flags & kBoxQuestion) ? MessageKind::Question : MessageKind::Notice, number, 0};
  std::u16string fullCaption = caption;
  if (!(flags & kBoxNoNumber)) fullCaption += format(u" %s%d", texts_.text(8040), number);
  bool question = flags & kBoxQuestion;
  Descriptor d;
  d.captionLiteral(&fullCaption, (50000 + number) & 0xFFFF, question ? 6 : 1);
  d.labelLiteral(kMessageTextControl, &text);
  if (question) {
    d.yes().no();
    if (flags & kBoxWithCancel) d.cancel();
  } else {
    d.ok();
  }
  d.help();
  MessageBoxDialog proc(*this, d, flags);
  return runInternal(DialogOwner::Default, question ? 2 : 1, &proc, message, true);
}

int DialogFramework::fill(DialogControls& controls, Descriptor& d) {
  if (!stack_.empty()) stack_.back().controls = &controls;
  return fillDialog(controls, d, context());
}

void DialogFramework::readBack(DialogControls& controls, Descriptor& d) { readBackDialog(controls, d, context()); }

bool DialogFramework::stepValue(DialogControls& controls, Descriptor& d, int key) {
  return stepFocusedValue(controls, d, key, context());
}

void DialogFramework::scrollSpin(DialogControls& controls, Descriptor& d, int spin, int code, int position) {
  velk::scrollSpin(controls, d, spin, code, position, context());
}

bool DialogFramework::paint(PaintRequest& request, const Descriptor& d) {
  return paintSymbolItems(request, d, context());
}

void DialogFramework::showHelp(int topic) {
  if (onHelp) onHelp(topic);
}

// The scheme's background wins over its brush, and a negative index leaves that colour unset; only
// the RGB bits are kept.
ControlColours DialogFramework::colours(ColourRequest request, int control) const {
  ControlColours out;
  if (!colours_) return out;
  SchemeColours s = colourScheme(request, control);
  int back = s.background >= 0 ? s.background : s.brush;
  if (s.text >= 0) {
    out.text = true;
    out.textRgb = colours_->colour(s.text) & 0xFFFFFF;
  }
  if (back >= 0) {
    out.background = true;
    out.backgroundRgb = colours_->colour(back) & 0xFFFFFF;
  }
  return out;
}

DialogControls* DialogFramework::topmost() const { return stack_.empty() ? nullptr : stack_.back().controls; }

// While capturingKeys is set, every key goes to the procedure and is used up. F1 opens the help
// index with Shift, sends command 99 with Ctrl and 100 without; step keys arrive as
// kMessageStepKey.
bool DialogFramework::forwardKey(DialogControls& controls, DialogProcedure& procedure, int key, int modifiers) {
  if (capturingKeys) {
    procedure.onKey(controls, kMessageKey, key);
    return true;
  }
  if (!forwarded(key)) return false;
  if (key == kKeyF1) {
    if (modifiers & kModShift) {
      if (onHelpIndex) onHelpIndex();
    } else {
      procedure.onCommand(controls, (modifiers & kModCtrl) ? 99 : 100, 0);
    }
    return true;
  }
  if (key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown)
    return procedure.onKey(controls, kMessageStepKey, key);
  return procedure.onKey(controls, kMessageKey, key);
}

bool DialogFramework::forwardKeyToTopmost(int key, int modifiers) {
  if (stack_.empty() || !stack_.back().controls) return false;
  Level top = stack_.back();
  return forwardKey(*top.controls, *top.procedure, key, modifiers);
}

// Commands that close a simple dialog; command 8 ends it but maps to cancel.
bool SimpleDialog::endsDialog(int command) {
  return command == 1 || command == 2 || command == 6 || command == 7 || command == 8 ||
         (command >= 103 && command <= 105) || (command >= 120 && command <= 137);
}

int SimpleDialog::onInit(DialogControls& controls) { return fw_.fill(controls, d_); }

void SimpleDialog::onCommand(DialogControls& controls, int id, int code) {
  if (code != 0) return;  // notifications of lists and fields
  if (endsDialog(id))
    controls.end(id);
  else if (id == 100)
    fw_.showHelp(helpTopic());
}

// Read-back happens on destroy, so the descriptor holds the input when run returns.
void SimpleDialog::onDestroy(DialogControls& controls) { fw_.readBack(controls, d_); }

bool SimpleDialog::onKey(DialogControls& controls, int message, int key) {
  // Only step keys are handled; any other key returns false.
  return message == kMessageStepKey && fw_.stepValue(controls, d_, key);
}

void SimpleDialog::onSpin(DialogControls& controls, int spin, int code, int position) {
  fw_.scrollSpin(controls, d_, spin, code, position);
}

bool SimpleDialog::onPaint(DialogControls&, PaintRequest& request) { return fw_.paint(request, d_); }

// The header's help topic, or 0 without a header.
int SimpleDialog::helpTopic() const {
  const DialogItem* h = d_.header();
  return h ? h->helpTopic : 0;
}

}  // namespace velk
