// The system's own message box. Used only where the program's dialogs are not
// available yet (built-in start-up texts, the usage text) and for the
// internal error box "Trace".
#pragma once
#include <string>

namespace velk {

enum class BoxIcon { None, Hand, Exclamation, Question, Information };
enum class BoxButtons { Ok, YesNo, YesNoCancel };

// Result codes as the system reports them.
enum BoxResult { kBoxOk = 1, kBoxCancel = 2, kBoxYes = 6, kBoxNo = 7 };

struct SystemBox {
  std::u16string caption;
  std::u16string text;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  bool owned = false;  // false: no owner window (desktop)
};

class MessageBoxHost {
 public:
  virtual ~MessageBoxHost() = default;
  virtual int show(const SystemBox& box) = 0;
};

}  // namespace velk
