// Small helpers of the program's dialogs: whole numbers typed in
// fields, controls of templates, and the OK / Cancel / Help row every one
// of them ends with.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_templates.h"

namespace velk {

// A whole number, blanks around it allowed (leading "-" for negative
// values); false for anything else, also for more than nine digits.
inline bool readWholeNumber(const std::u16string& s, long& v) {
  size_t p = 0;
  while (p < s.size() && s[p] == u' ') ++p;
  const bool negative = p < s.size() && s[p] == u'-';
  if (negative) ++p;
  if (p >= s.size() || s[p] < u'0' || s[p] > u'9') return false;
  long x = 0;
  int digits = 0;
  while (p < s.size() && s[p] >= u'0' && s[p] <= u'9') {
    x = x * 10 + (s[p] - u'0');
    if (++digits > 9) return false;
    ++p;
  }
  while (p < s.size() && s[p] == u' ') ++p;
  if (p != s.size()) return false;
  v = negative ? -x : x;
  return true;
}

// The clipboard of the settings copies of installation dialogs: `copy`
// puts lines under a data type; `paste` takes the clipboard's lines when
// its data type is one of `accepted` (the type found in `type`), else false.
struct SettingsClipboard {
  std::function<void(char16_t type, const std::vector<std::u16string>& lines)> copy;
  std::function<bool(std::u16string_view accepted, char16_t& type, std::vector<std::u16string>& lines)> paste;
};

// Control numbers of the common buttons.
enum : int { kCtlDialogOk = 1, kCtlDialogCancel = 2, kCtlDialogHelp = 100 };

// OK and Cancel at the left, Help at the right of the bottom row.
inline void addDialogButtons(TemplateBuilder& b, int width, int height) {
  const int y = height - 20;
  b.defaultButton(kCtlDialogOk, 8, y).button(kCtlDialogCancel, 64, y).button(kCtlDialogHelp, width - 58, y);
}

// A control of a template with no text of its own (labels and buttons take
// theirs from the language texts when the dialog opens).
inline ControlTemplate dialogControl(ControlKind kind, int id, int x, int y, int w, int h = 12, uint32_t style = 0) {
  return {id, kind, x, y, w, h, style, u""};
}

// The bottom row of a template: OK (unless `withOk` is false) and Cancel at
// the left, Help at the right.
inline void addButtonRow(DialogTemplate& t, bool withOk = true) {
  const int y = t.height - 20;
  if (withOk) t.controls.push_back(dialogControl(ControlKind::DefaultButton, kCtlDialogOk, 8, y, 50, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlDialogCancel, withOk ? 64 : 8, y, 50, 14));
  t.controls.push_back(dialogControl(ControlKind::Button, kCtlDialogHelp, t.width - 58, y, 50, 14));
}

}  // namespace velk
