// The 105 redefinable hot keys: per slot a command id and the assigned key
// (modifier bits and key code), their defaults, lookup and assignment, and
// the form in which the options file keeps them ("HtK_%03d").
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_source.h"

namespace velk {

// Modifier bits of a hot key.
enum : uint8_t {
  kHotCtrl = 1,
  kHotShift = 2,
  kHotAlt = 4,
  kHotLeftWin = 8,
  kHotRightWin = 16,
  kHotVirtual = 128,  // the key is a virtual-key code (else an upper-case character)
};

// Virtual-key codes used by the defaults.
enum : uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkDelete = 0x2E,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkOemPlus = 0xBB,
  kVkOemMinus = 0xBD,
};

constexpr int kHotKeySlots = 105;

struct HotKey {
  uint8_t modifiers = 0;
  uint16_t key = 0;  // 0 = not assigned
  bool assigned() const { return key != 0; }
  bool operator==(const HotKey&) const = default;
};

class HotKeyTable {
 public:
  // Command id of a slot (0..104), 0 for a bad slot.
  static uint16_t command(int slot);
  // The default key of a slot; letters of the Alt and Ctrl defaults come
  // from texts 920 and 921 (nullptr: those slots get no default).
  static HotKey defaultKey(int slot, const TextSource* texts);
  // Slot shown on line n (1..105) of the hot-key manager; -1 outside.
  static int slotOfListLine(int line);
  // List line (1..105) of a slot; -1 for a bad slot.
  static int listLineOfSlot(int slot);

  HotKeyTable() = default;
  void resetToDefaults(const TextSource* texts);
  void clearAll();

  const HotKey& key(int slot) const { return keys_.at(slot); }
  void set(int slot, HotKey k) { keys_.at(slot) = k.key ? k : HotKey{}; }

  // The command of a key, or 0. A virtual-key event of the Alt key itself
  // never matches; modifiers are compared restricted to 1, 2, 4, 8, 16, 128.
  uint16_t lookup(uint8_t modifiers, uint16_t key) const;
  // Key 0 clears the slot. When another slot holds the same pair, returns
  // that slot's number and changes nothing. -1 = done, -2 = bad slot.
  int assign(int slot, uint8_t modifiers, uint16_t key);

 private:
  std::array<HotKey, kHotKeySlots> keys_{};

 public:
  bool operator==(const HotKeyTable&) const = default;
};

// The options-file value of a key: six flag letters in quotes (Ctrl "C",
// Alt "A", Shift "S", virtual "V", left Windows "L", right Windows "R",
// "-" when off), a comma, a blank and the key code as "%04x".
std::u16string formatHotKeyValue(const HotKey& k);
// Parses such a value; nullopt when it is malformed. An empty value is an
// unassigned key.
std::optional<HotKey> parseHotKeyValue(std::u16string_view value);

}  // namespace velk
