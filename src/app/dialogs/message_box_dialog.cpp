#include "app/dialogs/message_box_dialog.h"

namespace velk {

namespace {

DialogTemplate makeTemplate(bool question) {
  DialogTemplate t;
  t.number = question ? 2 : 1;
  t.width = 220;
  t.height = 90;
  t.controls.push_back({1000, ControlKind::Label, 10, 10, 200, 48, 0, u""});
  if (question) {
    t.controls.push_back({6, ControlKind::DefaultButton, 10, 68, 46, 14, 0, u"Yes"});
    t.controls.push_back({7, ControlKind::Button, 62, 68, 46, 14, 0, u"No"});
    t.controls.push_back({2, ControlKind::Button, 114, 68, 46, 14, 0, u"Cancel"});
  } else {
    t.controls.push_back({1, ControlKind::DefaultButton, 62, 68, 46, 14, 0, u"OK"});
  }
  t.controls.push_back({100, ControlKind::Button, 166, 68, 46, 14, 0, u"Help"});
  return t;
}

class MessageBoxProcedure : public DialogProcedure {
 public:
  MessageBoxProcedure(const TextSource& texts, const std::u16string& caption, const std::u16string& text,
                      int number, unsigned flags, const std::function<void(int)>& onHelp)
      : texts_(texts), caption_(caption), text_(text), number_(number), flags_(flags), onHelp_(onHelp) {}

  int onInit(DialogControls& c) override {
    c.setCaption(caption_);
    c.setText(1000, text_);
    if (flags_ & 1) {
      c.setText(6, texts_.text(8102));
      c.setText(7, texts_.text(8103));
      if (flags_ & 2) c.setText(2, texts_.text(8101));
      else c.setEnabled(2, false);
      c.focus(6);
    } else {
      c.setText(1, texts_.text(8100));
      c.focus(1);
    }
    c.setText(100, texts_.text(8104));
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == 1 || id == 2 || id == 6 || id == 7) c.end(id);
    else if (id == 100 && onHelp_) onHelp_(helpTopic());
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return (50000 + number_) & 0xFFFF; }

 private:
  const TextSource& texts_;
  std::u16string caption_, text_;
  int number_;
  unsigned flags_;
  std::function<void(int)> onHelp_;
};

}  // namespace

const DialogTemplate& messageBoxTemplate(bool question) {
  static const DialogTemplate notice = makeTemplate(false);
  static const DialogTemplate ask = makeTemplate(true);
  return question ? ask : notice;
}

int runMessageBox(Platform& platform, const TextSource& texts, const std::u16string& caption,
                  const std::u16string& text, int number, unsigned flags, MessageInfo info,
                  const std::function<void(int)>& onHelp) {
  MessageBoxProcedure proc(texts, caption, text, number, flags, onHelp);
  DialogRun run;
  run.dialog = &messageBoxTemplate(flags & 1);
  run.procedure = &proc;
  run.message = info;
  int code = platform.dialogs().run(run);
  switch (code) {
    case 1: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return 1;
  }
}

}  // namespace velk
