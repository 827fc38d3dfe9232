#include "program/qt/qt_fonts.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "program/qt/qt_text.h"

namespace velk {

QFont qtFont(const std::u16string& face, const std::array<int, 6>& values) {
  QFont f(qs(face));
  // Heights are pixels: negative the characters, positive the cell; Qt
  // sizes the characters, so a cell height loses its leading (about a
  // fifth).
  if (values[0] < 0)
    f.setPixelSize(-values[0]);
  else if (values[0] > 0)
    f.setPixelSize(std::max(1, values[0] * 4 / 5));
  if (values[1] > 0 && values[0] != 0) f.setStretch(std::clamp(values[1] * 200 / std::abs(values[0]), 25, 400));
  if (values[2] > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(values[2], 100, 900)));
  f.setItalic(values[3] != 0);
  f.setUnderline(values[4] != 0);
  f.setStrikeOut(values[5] != 0);
  return f;
}

FontSpec fontSpecOf(const QFont& font) {
  FontSpec s;
  s.face = us(font.family());
  if (font.pixelSize() > 0)
    s.values[0] = -font.pixelSize();
  else if (font.pointSizeF() > 0)
    s.values[0] = fontHeightForPoints(static_cast<int>(std::lround(font.pointSizeF())));
  s.values[2] = static_cast<int>(font.weight());
  s.values[3] = font.italic() ? 1 : 0;
  s.values[4] = font.underline() ? 1 : 0;
  s.values[5] = font.strikeOut() ? 1 : 0;
  return s;
}

std::optional<FontSpec> QtFontChooser::chooseFont(const FontSpec& current, bool fixedOnly, int minPoints, int maxPoints,
                                                  int helpTopic) {
  // The dialog shows sizes in points.
  QFont start = qtFont(current);
  if (current.values[0] != 0) start.setPointSize(std::clamp(fontPoints(current), minPoints, maxPoints));
  // The dialog finds the style by its name; without one it would start on
  // the face's first style (often an oblique one).
  for (const QString& style : QFontDatabase::styles(start.family())) {
    // Oblique styles do not count as italic to the database; the font
    // they give does.
    const QFont candidate = QFontDatabase::font(start.family(), style, 10);
    if (candidate.style() == start.style() &&
        QFontDatabase::weight(start.family(), style) == static_cast<int>(start.weight())) {
      start.setStyleName(style);
      break;
    }
  }
  QFontDialog d(start, owner_());
  // Qt's own dialog, so that it can carry the Help button; scalable and
  // bitmap screen fonts alike, only fixed-pitch faces when asked (no
  // option: every face).
  d.setOption(QFontDialog::DontUseNativeDialog, true);
  d.setOption(QFontDialog::MonospacedFonts, fixedOnly);
  if (helpTopic && onHelp) {
    if (auto* buttons = d.findChild<QDialogButtonBox*>()) {
      QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
      help->setObjectName("help");
      help->setAutoDefault(false);
      QObject::connect(buttons, &QDialogButtonBox::helpRequested, [this, helpTopic] { onHelp(helpTopic); });
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &d);
    QObject::connect(f1, &QShortcut::activated, [this, helpTopic] { onHelp(helpTopic); });
  }
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  FontSpec chosen = fontSpecOf(d.selectedFont());
  // The size list of Qt's dialog cannot be limited; a size outside the
  // range is brought into it.
  return clampFontSize(chosen, minPoints, maxPoints);
}

}  // namespace velk
