#include "app/dialogs/message_box_dialog.h"

#include "app/dialogs/dialog_framework.h"

namespace velk {

const DialogTemplate& messageBoxTemplate(bool question) {
  static const DialogTemplates standard;
  return *standard.find(question ? 2 : 1);
}

int runMessageBox(Platform& platform, const TextSource& texts, const std::u16string& caption,
                  const std::u16string& text, int number, unsigned flags, MessageInfo info,
                  const std::function<void(int)>& onHelp) {
  DialogFramework dialogs(platform, texts);
  dialogs.onHelp = onHelp;
  // The caption is used as given, as the old callers passed it complete.
  return dialogs.messageBox(caption, text, number, flags | kBoxNoNumber, info);
}

}  // namespace velk
