/*
 * Maps a control request, and for static controls the control number, to colour-table numbers for
 * text, background and brush; -1 leaves the system's colour.
 */
#include "frame/dialogs/colour_scheme.h"

namespace velk {

namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The brush equals the background, so the filled area matches the text's background.
SchemeColours pair(int text, int background) { return {text, background, background}; }

}  // namespace

SchemeColours colourScheme(ColourRequest request, int control) {
  switch (request) {
    case ColourRequest::Dialog: return {-1, -1, 0};
    case ColourRequest::Static:
      if (in(control, 190, 279) || in(control, 400, 509) || in(control, 1040, 1071) || in(control, 1076, 1079) ||
          in(control, 1088, 1119))
        return pair(8, 9);
      if (in(control, 140, 189) || in(control, 1152, 1167)) return pair(72, 73);
      if (in(control, 1120, 1151)) return pair(16, 18);
      // A static control outside the listed ranges, such as 300, gets {-1, -1, -1}: every colour
      // stays the system's.
      return {};
    case ColourRequest::ListBox: return pair(16, 18);
    case ColourRequest::Edit: return pair(10, 11);
    case ColourRequest::MessageBox: return {-1, -1, 11};
    case ColourRequest::Button: return pair(8, 9);
  }
  return {};
}

}  // namespace velk
