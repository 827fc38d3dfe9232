/*
 * Registers the protection-code dialog template on first use and runs it. A descriptor binds the
 * edit field to a local string, which is returned on OK; any other outcome returns nothing.
 */
#include "program/startup/code_dialog.h"

#include "base/strings.h"
#include "frame/dialogs/descriptor.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/dialog_templates.h"

namespace velk {

namespace {

constexpr int kTextCaption = 1011;   // "Protection code"
constexpr int kTextAskCode = 11141;  // the code of this layout
constexpr int kTextSetCode = 11142;  // a new code, empty removes it
constexpr int kHelpTopic = 43010;    // the page of this dialog

DialogTemplate makeTemplate() {
  return TemplateBuilder(kCodeDialog, 220, 74)
      .label(190, 8, 8, 204, 20)
      .edit(140, 8, 32, 120)
      .defaultButton(1, 8, 54)
      .button(2, 64, 54)
      .button(100, 162, 54)
      .build();
}

}  // namespace

std::optional<std::u16string> askProtectionCode(DialogFramework& dialogs, bool setting) {
  // The template is added once per framework; later calls find it and reuse it.
  if (!dialogs.templates().find(kCodeDialog)) dialogs.templates().add(makeTemplate());
  std::u16string code;
  const std::u16string caption = captionFromMenuText(dialogs.texts().text(kTextCaption));
  Descriptor d;
  // The setting flag changes only the label text: the same edit field serves both for asking for a
  // code and for setting a new one.
  d.captionLiteral(&caption, kHelpTopic, 140)
      .label(190, setting ? kTextSetCode : kTextAskCode)
      .edit(140, &code, 17, kEditTrimLeading)
      .ok()
      .cancel()
      .help();
  // Every result other than kDialogOk gives nullopt. An empty code confirmed with OK therefore
  // stays distinct from a cancel.
  if (dialogs.runSimple(DialogOwner::Default, kCodeDialog, d) != kDialogOk) return std::nullopt;
  return code;
}

}  // namespace velk
