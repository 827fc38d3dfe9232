/*
 * Describes the status window as a fixed table of field rectangles and commands, and derives
 * everything else from that table. statusFieldRect looks a field up and, in wide mode, stretches
 * its x. statusFieldAt hit-tests by asking statusFieldRect for each field in turn.
 * statusFieldTooltip combines a field's text with the hot key found for that field's command, and
 * buildingFieldText composes the building field's text from values the caller supplies.
 */
#include "program/commands/status_fields.h"

#include "base/format.h"
#include "program/commands/menu_model.h"

namespace velk {

const std::array<StatusField, kStatusFields>& statusFields() {
  // Built once on the first call and shared by every caller; each row holds x, y, width, height
  // and command. Field 3 has zero size, so no point ever lies in it.
  static const std::array<StatusField, kStatusFields> fields = {{
      {192, 0, 356, 64, 592},                           // 0 symbol bar
      {192, 64, 356, 16, 532},                          // 1 building set, page and track kind
      {552, 64, 16, 16, 533},                           // 2 page letter
      {0, 0, 0, 0, 0},                                  // 3 empty
      {552, 8, 16, 16, 593},                            // 4, 5 page spin bar
      {552, 24, 16, 16, 594},  {568, 48, 16, 16, 595},  // 6, 7 track-kind spin bar
      {552, 48, 16, 16, 596},  {684, 0, 15, 16, 534},   // 8-12 toggle buttons
      {700, 0, 15, 16, 549},   {716, 0, 15, 16, 550},  {732, 0, 15, 16, 551},
      {748, 0, 15, 16, 537},   {684, 16, 15, 16, 552},                         // 13-15
      {700, 16, 15, 16, 553},  {716, 16, 15, 16, 554}, {780, 0, 15, 16, 540},  // 16
      {684, 32, 15, 16, 536},                                                  // 17-21
      {700, 32, 15, 16, 535},  {716, 32, 15, 16, 539}, {732, 32, 15, 16, 538},
      {748, 32, 15, 16, 556},  {0, 8, 56, 16, 312},                             // 22 label "position"
      {56, 8, 112, 16, 582},                                                    // 23 cursor position
      {0, 24, 96, 16, 385},                                                     // 24 speed
      {0, 40, 168, 16, 386},                                                    // 25 day and time
      {0, 56, 56, 16, 384},                                                     // 26 run / STOP
      {64, 56, 112, 16, 387},                                                   // 27 alarm
      {720, 56, 24, 16, 430},                                                   // 28 dispatcher messages
      {600, 8, 32, 16, 599},                                                    // 29-31 building choices
      {600, 32, 32, 16, 600},  {600, 56, 32, 16, 601}, {640, 8, 32, 16, 602},   // 32-34
      {640, 32, 32, 16, 603},  {640, 56, 32, 16, 604}, {732, 16, 15, 16, 541},  // 35, 36
      {748, 16, 15, 16, 545},  {764, 0, 15, 16, 555},                           // 37, 38
      {764, 32, 15, 16, 548},  {168, 4, 12, 12, 341},                           // 39, 40 level spin bar
      {168, 16, 12, 12, 342},  {112, 24, 48, 16, 340},                          // 41 frame rate
      {764, 16, 15, 16, 546},                                                   // 42, 43
      {780, 16, 15, 16, 547},
  }};
  return fields;
}

FieldRect statusFieldRect(int field, bool wide, int clientWidth) {
  // An out-of-range field yields the default rectangle with width -1, which is not valid() and
  // contains no point.
  if (field < 0 || field >= kStatusFields) return {};
  const StatusField& f = statusFields()[static_cast<size_t>(field)];
  int x = f.x;
  // Only x scales; width, y and height stay. With clientWidth 1000, x 192 becomes (192000 - 16) /
  // 800 + 8 = 239 + 8 = 247, and x 0 becomes 0 + 8 = 8 because -16 / 800 truncates to 0.
  if (wide && clientWidth >= kWideMinimum) x = (x * clientWidth - 16) / kStatusWidth + 8;
  return {x, f.y, f.width, f.height};
}

int statusFieldAt(int x, int y, bool wide, int clientWidth) {
  // Where rectangles overlap, the lower field number wins.
  for (int f = 0; f < kStatusFields; ++f)
    if (statusFieldRect(f, wide, clientWidth).contains(x, y)) return f;
  return -1;
}

int statusFieldCommand(int field) {
  if (field < 0 || field >= kStatusFields) return 0;
  return statusFields()[static_cast<size_t>(field)].command;
}

HotKey hotKeyOfCommand(const HotKeyTable& keys, int command) {
  // Slots are searched in order, so the first slot mapped to the command that has a key assigned
  // decides; with none, a default HotKey comes back.
  for (int slot = 0; slot < kHotKeySlots; ++slot)
    if (HotKeyTable::command(slot) == command && keys.key(slot).assigned()) return keys.key(slot);
  return {};
}

std::u16string statusFieldTooltip(int field, const TextSource& texts, const HotKeyTable& keys) {
  const int command = statusFieldCommand(field);
  // This also covers field numbers outside 0..43, for which statusFieldCommand returns 0.
  if (!command) return u"?";
  std::u16string text = texts.text(static_cast<uint32_t>(1420 + field));
  const HotKey key = hotKeyOfCommand(keys, command);
  if (key.assigned()) text += u" [" + keyName(key.modifiers, key.key, texts) + u"]";
  // The cut comes after the key name is appended, so a long text can lose its bracketed key.
  if (text.size() > 199) text.resize(199);
  return text;
}

std::u16string buildingFieldText(const BuildingFieldValues& v, const TextSource& texts) {
  std::u16string s;
  // Set 1 with page letter 'B' gives "2B"; set 3, page 0 without a letter gives "4/1".
  if (v.pageLetter)
    s = format(u"%d%c", v.set + 1, int(v.pageLetter));
  else
    s = format(u"%d/%d", v.set + 1, v.page + 1);
  s += u" ";
  // A kind of 0 or less adds no kind name, only the page text.
  if (v.kind > 0) s += texts.text(static_cast<uint32_t>(5210 + v.kind)) + u": ";
  s += texts.text(static_cast<uint32_t>(v.pageText));
  if (v.turn) s += u" " + texts.text(5202);
  if (v.advance) s += u" " + texts.text(5203);
  return s;
}

}  // namespace velk
