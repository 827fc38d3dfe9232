// What the core asks of the desktop beyond windows: time, input state,
// locale, screen, clipboard, beeps.
#pragma once
#include <cstdint>
#include <string>

#include "base/locale_info.h"

namespace velk {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

class SystemServices {
 public:
  virtual ~SystemServices() = default;
  // Milliseconds since some start; wraps at 2^32 like the system tick count.
  virtual uint32_t tickCount() = 0;
  // True when key, mouse-move, mouse-button or paint input arrived since the
  // last query.
  virtual bool inputPending() = 0;
  // Language index of the user's default language: 0 English, 1 German,
  // 2 French, 3 Dutch, 4 Polish, 5 Spanish.
  virtual int userLanguage() = 0;
  virtual LocaleInfo locale() = 0;
  virtual ScreenRect workArea() = 0;
  virtual void beep() = 0;
  virtual std::u16string clipboardText() = 0;
  virtual bool setClipboardText(const std::u16string& text) = 0;
};

}  // namespace velk
