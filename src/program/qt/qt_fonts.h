// The program's fonts as Qt fonts, and the font dialog of the Qt backend.
#pragma once
#include <QFont>
#include <array>
#include <functional>
#include <string>

#include "frame/platform/font_chooser.h"

class QWidget;

namespace velk {

// A stored font (face and the six creation values of FontSpec) as a QFont.
QFont qtFont(const std::u16string& face, const std::array<int, 6>& values);
inline QFont qtFont(const FontSpec& f) { return qtFont(f.face, f.values); }
// A QFont chosen by the user as a stored font.
FontSpec fontSpecOf(const QFont& font);

class QtFontChooser : public FontChooser {
 public:
  explicit QtFontChooser(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  std::optional<FontSpec> chooseFont(const FontSpec& current, bool fixedOnly, int minPoints, int maxPoints,
                                     int helpTopic) override;

 private:
  std::function<QWidget*()> owner_;
};

}  // namespace velk
