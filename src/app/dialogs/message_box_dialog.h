// Templates 1 (notice: OK and Help) and 2 (question: Yes, No, optional
// Cancel, Help) and the procedure that runs them.
#pragma once
#include <functional>
#include <string>

#include "app/platform/platform.h"
#include "base/text_source.h"

namespace velk {

const DialogTemplate& messageBoxTemplate(bool question);

// Runs a message box; flags 1 = question, 2 = with Cancel. Returns 2 (OK),
// 3 (yes), 4 (no) or 1 (anything else). onHelp receives 50000 + number.
int runMessageBox(Platform& platform, const TextSource& texts, const std::u16string& caption,
                  const std::u16string& text, int number, unsigned flags, MessageInfo info,
                  const std::function<void(int)>& onHelp = {});

}  // namespace velk
