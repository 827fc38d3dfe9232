// Templates 1 (notice: OK and Help) and 2 (question: Yes, No, optional
// Cancel, Help), and a message box run outside the application's dialog
// framework. Prefer Messages or DialogFramework::messageBox, which share the
// nesting stack and the help hook.
#pragma once
#include <functional>
#include <string>

#include "app/platform/platform.h"
#include "base/text_source.h"

namespace velk {

const DialogTemplate& messageBoxTemplate(bool question);

// Runs a message box; flags 1 = question, 2 = with Cancel, 0x80 = caption
// used as given. Returns 2 (OK), 3 (yes), 4 (no) or 1 (anything else).
// onHelp receives 50000 + number.
int runMessageBox(Platform& platform, const TextSource& texts, const std::u16string& caption,
                  const std::u16string& text, int number, unsigned flags, MessageInfo info,
                  const std::function<void(int)>& onHelp = {});

}  // namespace velk
