/*
 * Asks what a paste should do with a line the layout lacks, using a four-button question, and
 * returns the answer. askNewLine adds the dialog template on its first use and then runs a
 * NewLineQuestion. That procedure fills the caption, the question with the line's name and the
 * button texts in onInit, and in onCommand records the pressed answer before ending the dialog.
 */
#include "edit/paste_dialog.h"

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/dialog_templates.h"

namespace velk {

namespace {

class NewLineQuestion : public DialogProcedure {
 public:
  NewLineQuestion(const TextSource& texts, const std::u16string& name) : texts_(texts), name_(name) {}
  // Starts as Skip, so a dialog that ends without a handled command still returns Skip.
  NewLineChoice choice = NewLineChoice::Skip;

  int onInit(DialogControls& c) override {
    c.setCaption(texts_.text(12002));
    c.setText(kCtlNewLineText, texts_.text(12125) + u": \"" + name_ + u"\"");
    // The four buttons take texts 12126 to 12129 in control order Create, CreateAll, CreateNone,
    // Skip, which relies on control numbers 11 to 14 being consecutive.
    for (int k = 0; k < 4; ++k) c.setText(kCtlNewLineCreate + k, texts_.text(static_cast<uint32_t>(12126 + k)));
    c.focus(kCtlNewLineCreate);
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    switch (id) {
      case kCtlNewLineCreate: choice = NewLineChoice::Create; break;
      case kCtlNewLineCreateAll: choice = NewLineChoice::CreateAll; break;
      case kCtlNewLineCreateNone: choice = NewLineChoice::CreateNone; break;
      case kCtlNewLineSkip:
      // Command 2 (closing the dialog) counts as Skip.
      case 2:  // closed
        choice = NewLineChoice::Skip;
        break;
      // Any other command is ignored and the dialog stays open.
      default: return;
    }
    c.end(id);
  }
  void onDestroy(DialogControls&) override {}

 private:
  const TextSource& texts_;
  std::u16string name_;
};

// A 280 by 62 layout: the question text on top and the four answers in one row at y 40, with
// Create as the default button.
DialogTemplate questionTemplate() {
  return TemplateBuilder(kNewLineQuestionDialog, 280, 62)
      .label(kCtlNewLineText, 8, 8, 264, 20)
      .defaultButton(kCtlNewLineCreate, 8, 40, 62)
      .button(kCtlNewLineCreateAll, 76, 40, 62)
      .button(kCtlNewLineCreateNone, 144, 40, 62)
      .button(kCtlNewLineSkip, 212, 40, 60)
      .build();
}

}  // namespace

NewLineChoice askNewLine(DialogFramework& dialogs, const std::u16string& name) {
  // The template is added only once; later questions reuse it.
  if (!dialogs.templates().find(kNewLineQuestionDialog)) dialogs.templates().add(questionTemplate());
  NewLineQuestion q(dialogs.texts(), name);
  dialogs.run(DialogOwner::Default, kNewLineQuestionDialog, &q);
  return q.choice;
}

}  // namespace velk
