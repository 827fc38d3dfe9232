// Small helpers of the dialogs in this folder: whole numbers typed in
// fields, and the OK / Cancel / Help row every one of them ends with.
#pragma once
#include <string>

#include "app/dialogs/dialog_templates.h"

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

// Control numbers of the common buttons.
enum : int { kCtlDialogOk = 1, kCtlDialogCancel = 2, kCtlDialogHelp = 100 };

// OK and Cancel at the left, Help at the right of the bottom row.
inline void addDialogButtons(TemplateBuilder& b, int width, int height) {
  const int y = height - 20;
  b.defaultButton(kCtlDialogOk, 8, y).button(kCtlDialogCancel, 64, y).button(kCtlDialogHelp, width - 58, y);
}

}  // namespace velk
