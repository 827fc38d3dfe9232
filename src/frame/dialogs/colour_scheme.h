// The colours of dialog controls, chosen by control number. Numbers are
// entries of the colour table of the options (0..184).
#pragma once
#include <array>
#include <cstdint>

#include "frame/platform/dialog_host.h"

namespace velk {

// Where colour numbers become RGB values: the options' colour table.
class ColourLookup {
 public:
  virtual ~ColourLookup() = default;
  // 0xRRGGBB of colour number n (0..184).
  virtual uint32_t colour(int n) const = 0;
};

// Text colour, background colour and brush of a control; -1 = the system's.
struct SchemeColours {
  int text = -1;
  int background = -1;
  int brush = -1;
};

// The colour scheme: which colour numbers a control request gets.
SchemeColours colourScheme(ColourRequest request, int control);

// The colours of the five brushes that exist while a dialog is open.
constexpr std::array<int, 5> kDialogBrushColours = {0, 18, 11, 73, 9};

}  // namespace velk
