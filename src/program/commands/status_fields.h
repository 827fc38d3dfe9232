// The 44 fields of the status window: their rectangles (also in wide status
// mode), the field under a point, the command of a field and its tooltip.
#pragma once
#include <array>
#include <string>

#include "base/text_source.h"
#include "frame/options/hotkeys.h"

namespace velk {

constexpr int kStatusFields = 44;
constexpr int kStatusWidth = 800;  // client width in normal mode
constexpr int kStatusHeight = 80;  // client height
constexpr int kWideMinimum = 816;  // wide mode needs at least this client width

struct StatusField {
  int x, y, width, height;
  int command;  // 0: none
};

// The layout table, indexed by field number.
const std::array<StatusField, kStatusFields>& statusFields();

struct FieldRect {
  int x = -1, y = -1, width = -1, height = -1;
  bool valid() const { return width >= 0; }
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The rectangle of a field; in wide mode with a client area of at least 816
// pixels every x becomes (x * clientWidth - 16) / 800 + 8. -1 for a field
// number outside 0..43.
FieldRect statusFieldRect(int field, bool wide = false, int clientWidth = kStatusWidth);
// The first field, in field order, whose rectangle holds the point; -1 none.
int statusFieldAt(int x, int y, bool wide = false, int clientWidth = kStatusWidth);
// The command of a field; 0 when it has none.
int statusFieldCommand(int field);

// The tooltip of a field: text 1420 + field, and " [" key name "]" when a
// hot key is assigned to the field's command; "?" for a field without a
// command; at most 199 characters.
std::u16string statusFieldTooltip(int field, const TextSource& texts, const HotKeyTable& keys);

// What status field 1 shows of the building tools: the building set
// (shown 1-5), the page (its letter, or its number in sets 4 and 5), the
// page's name, the track kind (0: the set has none), turn and cursor
// advance.
struct BuildingFieldValues {
  int set = 0, page = 0;
  char16_t pageLetter = 0;
  int pageText = 0;
  int kind = 1;
  bool turn = false, advance = false;
};
// Texts: the kind names 5210 + kind, "turned" 5202, the advance mark 5203.
std::u16string buildingFieldText(const BuildingFieldValues& v, const TextSource& texts);

// The hot key assigned to a command (the first slot of it that has one).
HotKey hotKeyOfCommand(const HotKeyTable& keys, int command);

}  // namespace velk
