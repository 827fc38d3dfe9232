// The protection-code dialog: one field for the code of a protected layout
// (asked before saving), or the new code (command 265: empty removes it).
#pragma once
#include <optional>
#include <string>

namespace velk {

class DialogFramework;

constexpr int kCodeDialog = 30;

// The typed text, or nothing when the user cancelled.
std::optional<std::u16string> askProtectionCode(DialogFramework& dialogs, bool setting);

}  // namespace velk
