/*
 * Holds the fixed table of 105 hot-key slots, each with a command id and a way to get its default,
 * and the order in which the hot-key manager lists them. HotKeyTable keeps one HotKey per slot. A
 * default is either taken from the table or is a letter read from text 920 (with Alt) or 921 (with
 * Ctrl) at a given position. lookup maps a pressed key to its command by scanning the slots, and
 * assign keeps each modifier/key pair in at most one slot. formatHotKeyValue and parseHotKeyValue
 * convert between a HotKey and its options-file text using the same parallel flag arrays.
 */
#include "frame/options/hotkeys.h"

#include "base/format.h"
#include "base/strings.h"

namespace velk {

namespace {

// None gives no default; Fixed uses the entry's modifiers and key; the two letter kinds take a
// character from text 920 or 921.
enum class DefaultKind : uint8_t { None, Fixed, AltLetter920, CtrlLetter921 };

struct SlotDef {
  uint16_t command;
  DefaultKind kind;
  uint8_t modifiers;  // Fixed
  uint16_t key;       // Fixed: the key; letters: the letter's index in the text
};

constexpr uint8_t V = kHotVirtual;
constexpr uint8_t C = kHotCtrl;
constexpr uint8_t S = kHotShift;
constexpr uint8_t A = kHotAlt;
// Function key n counting from F1: F(3) is kVkF1 + 2, which is 0x72.
constexpr uint16_t F(int n) { return uint16_t(kVkF1 + n - 1); }

constexpr SlotDef fixed(uint16_t cmd, uint8_t mods, uint16_t key) { return {cmd, DefaultKind::Fixed, mods, key}; }
constexpr SlotDef none(uint16_t cmd) { return {cmd, DefaultKind::None, 0, 0}; }
constexpr SlotDef alt920(uint16_t cmd, uint16_t n) { return {cmd, DefaultKind::AltLetter920, 0, n}; }
constexpr SlotDef ctrl921(uint16_t cmd, uint16_t n) { return {cmd, DefaultKind::CtrlLetter921, 0, n}; }

// An entry's position is its slot number, used by command, defaultKey and the stored keys;
// reordering entries changes which command every slot means. Fixed entries without V hold an
// upper-case character such as 'X' or '0'.
constexpr SlotDef kSlots[kHotKeySlots] = {
    fixed(257, V, F(3)),           // 0
    fixed(258, V, F(2)),           // 1
    fixed(266, A, u'X'),           // 2
    fixed(308, V, kVkSpace),       // 3
    fixed(321, V | S, kVkDelete),  // 4
    ctrl921(322, 15),              // 5
    ctrl921(323, 16),              // 6
    fixed(324, V | C, kVkDelete),  // 7
    fixed(311, V, F(5)),           // 8
    fixed(312, V | C, F(5)),       // 9
    fixed(400, V | C, F(3)),       // 10
    fixed(401, V | A, F(3)),       // 11
    fixed(402, V, F(6)),           // 12
    fixed(403, V | C, F(6)),       // 13
    fixed(404, V | S, F(6)),       // 14
    fixed(512, A, u'0'),
    fixed(513, A, u'1'),
    fixed(514, A, u'2'),
    fixed(515, A, u'3'),  // 15-18
    fixed(516, A, u'4'),
    fixed(517, A, u'5'),
    fixed(518, A, u'6'),           // 19-21
    fixed(497, V | A, kVkReturn),  // 22
    fixed(508, V | A, F(12)),      // 23
    fixed(509, V | S, F(12)),      // 24
    fixed(510, V, F(12)),          // 25
    fixed(511, V | C, F(12)),      // 26
    none(256),                     // 27
    none(259),                     // 28
    fixed(528, V, F(11)),          // 29
    fixed(529, V, F(4)),           // 30
    fixed(530, V | C, F(4)),       // 31
    fixed(531, V | S, F(4)),       // 32
    fixed(532, V, F(10)),          // 33
    alt920(430, 0),
    alt920(384, 1),
    alt920(330, 2),
    alt920(331, 3),  // 34-37
    ctrl921(534, 0),
    ctrl921(535, 1),
    ctrl921(536, 2),
    ctrl921(537, 3),
    ctrl921(538, 4),  // 38-42
    ctrl921(309, 5),
    ctrl921(310, 6),
    ctrl921(539, 7),
    ctrl921(338, 8),
    ctrl921(540, 9),  // 43-47
    ctrl921(541, 10),
    ctrl921(544, 11),
    ctrl921(325, 12),
    ctrl921(327, 13),                // 48-51
    ctrl921(548, 14),                // 52
    fixed(560, C, u'K'),             // 53
    fixed(561, C, u'Q'),             // 54
    fixed(341, V | C, kVkPrior),     // 55
    fixed(342, V | C, kVkNext),      // 56
    fixed(562, V, kVkHome),          // 57
    fixed(563, V, kVkLeft),          // 58
    fixed(564, V, kVkRight),         // 59
    fixed(565, V, kVkUp),            // 60
    fixed(566, V, kVkDown),          // 61
    fixed(567, V, kVkDelete),        // 62
    fixed(568, V, kVkEnd),           // 63
    fixed(569, V, kVkPrior),         // 64
    fixed(570, V, kVkNext),          // 65
    fixed(571, V | A, kVkLeft),      // 66
    fixed(572, V | A, kVkRight),     // 67
    fixed(573, V | A, kVkUp),        // 68
    fixed(574, V | A, kVkDown),      // 69
    fixed(313, V, kVkBack),          // 70
    fixed(314, V | C, kVkBack),      // 71
    fixed(576, V, kVkReturn),        // 72
    fixed(577, V | C, kVkReturn),    // 73
    fixed(578, V | S, kVkAdd),       // 74
    fixed(579, V | S, kVkSubtract),  // 75
    fixed(580, V, kVkOemPlus),       // 76
    fixed(581, V, kVkOemMinus),      // 77
    fixed(336, V, kVkMultiply),      // 78
    fixed(337, V, kVkDivide),        // 79
    fixed(593, V, F(7)),             // 80
    fixed(594, V, F(8)),             // 81
    fixed(597, V | C, F(7)),         // 82
    fixed(598, V | C, F(8)),         // 83
    fixed(595, V, F(9)),             // 84
    fixed(596, V | C, F(9)),         // 85
    fixed(606, V | S, F(9)),         // 86
    fixed(607, V | A, F(9)),         // 87
    none(545),
    none(546),
    none(547),
    none(556),  // 88-91
    none(552),
    none(553),
    none(554),  // 92-94
    none(549),
    none(550),
    none(551),
    none(555),  // 95-98
    none(315),
    none(316),
    none(317),
    none(318),  // 99-102
    none(319),
    none(320),  // 103-104
};

// Slots in the order of the hot-key manager's list (line 1 first).
constexpr uint8_t kListOrder[kHotKeySlots] = {
    27, 0,  1,  28, 2,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 8,  9,  3,  99, 100, 101, 102, 103, 104, 4,
    5,  6,  7,  23, 24, 25, 26, 22, 29, 30, 31, 32, 33, 34, 35, 36, 37, 43, 44, 50, 51, 42,  38,  45,  39,  40,  41,
    46, 47, 48, 49, 88, 89, 90, 96, 92, 93, 94, 95, 97, 98, 52, 91, 53, 54, 55, 56, 57, 58,  59,  60,  61,  62,  63,
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,  86,  87,
};

// Parallel arrays: position i is the i-th character inside the quotes, so Ctrl+Shift with a
// virtual key prints "C-SV--".
constexpr char16_t kFlagLetters[6] = {u'C', u'A', u'S', u'V', u'L', u'R'};
constexpr uint8_t kFlagBits[6] = {kHotCtrl, kHotAlt, kHotShift, kHotVirtual, kHotLeftWin, kHotRightWin};

}  // namespace

uint16_t HotKeyTable::command(int slot) { return slot >= 0 && slot < kHotKeySlots ? kSlots[slot].command : 0; }

HotKey HotKeyTable::defaultKey(int slot, const TextSource* texts) {
  if (slot < 0 || slot >= kHotKeySlots) return {};
  const SlotDef& d = kSlots[slot];
  switch (d.kind) {
    case DefaultKind::None: return {};
    case DefaultKind::Fixed: return {d.modifiers, d.key};
    case DefaultKind::AltLetter920:
    case DefaultKind::CtrlLetter921: {
      // Without a text source the letter slots get no default.
      if (!texts) return {};
      const unsigned number = d.kind == DefaultKind::AltLetter920 ? 920 : 921;
      std::u16string t = texts->text(number);
      // A missing text comes back as this marker, and no letter may be taken from it.
      if (t == format(u"?@F%u", number)) return {};  // the language file lacks the text
      // d.key indexes the text: if text 920 were "FEDS", alt920(330, 2) would give Alt+'D'. An
      // index past the end, a '-', or a blank or control character leaves the slot unassigned.
      if (d.key >= t.size() || t[d.key] == u'-' || t[d.key] <= 32) return {};
      // The letter is upper-cased because character keys are kept in upper case.
      return {d.kind == DefaultKind::AltLetter920 ? kHotAlt : kHotCtrl, toUpperChar(t[d.key])};
    }
  }
  return {};
}

int HotKeyTable::slotOfListLine(int line) { return line >= 1 && line <= kHotKeySlots ? kListOrder[line - 1] : -1; }

int HotKeyTable::listLineOfSlot(int slot) {
  // Linear search returning the first line that holds the slot.
  for (int i = 0; i < kHotKeySlots; ++i)
    if (kListOrder[i] == slot) return i + 1;
  return -1;
}

void HotKeyTable::resetToDefaults(const TextSource* texts) {
  // Every slot is overwritten, so keys without a default become unassigned.
  for (int s = 0; s < kHotKeySlots; ++s) keys_[s] = defaultKey(s, texts);
}

void HotKeyTable::clearAll() { keys_.fill(HotKey{}); }

uint16_t HotKeyTable::lookup(uint8_t modifiers, uint16_t key) const {
  if ((modifiers & kHotVirtual) && key == 18) return 0;  // the Alt key itself
  // Only the six known modifier bits take part in the comparison.
  uint8_t mods = modifiers & (kHotCtrl | kHotShift | kHotAlt | kHotLeftWin | kHotRightWin | kHotVirtual);
  // set does not check for duplicates, so when two slots hold the same pair the lower slot's
  // command wins.
  for (int s = 0; s < kHotKeySlots; ++s)
    if (keys_[s].assigned() && keys_[s].modifiers == mods && keys_[s].key == key) return kSlots[s].command;
  return 0;
}

int HotKeyTable::assign(int slot, uint8_t modifiers, uint16_t key) {
  if (slot < 0 || slot >= kHotKeySlots) return -2;
  if (key == 0) {
    keys_[slot] = {};
    return -1;
  }
  // The conflict check compares modifiers unmasked and returns the lowest other slot with the same
  // pair.
  for (int s = 0; s < kHotKeySlots; ++s)
    if (s != slot && keys_[s].assigned() && keys_[s].modifiers == modifiers && keys_[s].key == key) return s;
  keys_[slot] = {modifiers, key};
  return -1;
}

std::u16string formatHotKeyValue(const HotKey& k) {
  std::u16string flags;
  for (int i = 0; i < 6; ++i) flags += (k.modifiers & kFlagBits[i]) ? kFlagLetters[i] : u'-';
  // Alt+'X' (key 0x58) is written as `"-A----", 0058`.
  return format(u"\"%s\", %04x", flags, unsigned(k.key));
}

std::optional<HotKey> parseHotKeyValue(std::u16string_view v) {
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  // A value that is empty or only blanks is an unassigned key, not an error.
  if (v.empty()) return HotKey{};
  // Quotes at positions 0 and 7 enclose six flag characters; each position accepts only its own
  // letter (any case) or '-'.
  if (v.size() < 8 || v[0] != u'"' || v[7] != u'"') return std::nullopt;
  HotKey k;
  for (int i = 0; i < 6; ++i) {
    char16_t c = toUpperChar(v[1 + i]);
    if (c == kFlagLetters[i])
      k.modifiers |= kFlagBits[i];
    else if (c != u'-')
      return std::nullopt;
  }
  v.remove_prefix(8);
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  if (v.empty() || v[0] != u',') return std::nullopt;
  v.remove_prefix(1);
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  // One to four hex digits in either case: "0058" gives 0x58 and "72" gives 0x72.
  if (v.empty() || v.size() > 4) return std::nullopt;
  unsigned code = 0;
  for (char16_t c : v) {
    int d = c >= u'0' && c <= u'9'   ? c - u'0'
            : c >= u'a' && c <= u'f' ? c - u'a' + 10
            : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                     : -1;
    if (d < 0) return std::nullopt;
    code = code * 16 + unsigned(d);
  }
  k.key = uint16_t(code);
  // Key 0 means unassigned, so the modifiers are cleared and the result equals HotKey{}.
  if (!k.key) k.modifiers = 0;
  return k;
}

}  // namespace velk
