// The system's font dialog: the user picks a face, a size and a style for
// one of the program's fonts.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace velk {

// A font as the options file keeps it: the face name and six creation
// values. values[0] is the height in pixels (negative: the height of the
// characters, positive: of the character cell), values[1] the average
// width (0: the face's own), values[2] the weight (100 thin .. 400 normal
// .. 700 bold .. 900), values[3] italic, values[4] underlined, values[5]
// struck out (non-zero: on).
struct FontSpec {
  std::u16string face;
  std::array<int, 6> values{};
  bool operator==(const FontSpec&) const = default;
};

// Pixel heights and points on the screen of 96 pixels per inch the sizes
// are reckoned in.
constexpr int kFontPixelsPerInch = 96;
// The size of a font in points, rounded (the height's sign ignored).
int fontPoints(const FontSpec& font);
// A character height in pixels (negative, as stored) for a size in points.
int fontHeightForPoints(int points);
// The font with its size brought into minPoints..maxPoints (a height of 0,
// the face's default, stays).
FontSpec clampFontSize(FontSpec font, int minPoints, int maxPoints);

class FontChooser {
 public:
  virtual ~FontChooser() = default;
  // Opens the font dialog on `current`: screen fonts that exist, no
  // vertical fonts, sizes from minPoints to maxPoints; with fixedOnly only
  // fixed-pitch faces are offered. Help in the dialog opens `helpTopic`
  // through onHelp. Nothing when the user cancelled; otherwise the chosen
  // font, its size within the limits.
  virtual std::optional<FontSpec> chooseFont(const FontSpec& current, bool fixedOnly, int minPoints, int maxPoints,
                                             int helpTopic) = 0;
  // Opens a help topic (the dialog's Help button or F1).
  std::function<void(int topic)> onHelp;
};

}  // namespace velk
