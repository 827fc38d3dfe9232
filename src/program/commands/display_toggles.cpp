/*
 * Reads and flips the display switches held in the options or in the layout's flags. Most are
 * single letters at a fixed place in an option value, found through a table by command number; the
 * rest are handled by a switch over the command: animations, the background flag, train-label bits
 * and info marks. Train-label bits live in option ZugTxte as hexadecimal text, parsed by
 * trainLabelBits and written back by setTrainLabelBits.
 */
#include "program/commands/display_toggles.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/format.h"

namespace velk {

namespace {

// An option of one letter with its "on" and "off" letters.
struct LetterSwitch {
  int command;
  const char* key;
  size_t position;  // the letter's place in the value
  char16_t on, off;
};
// Commands 538 and 549 share key "H", using its ninth and first letter.
constexpr LetterSwitch kLetterSwitches[] = {
    {538, "H", 8, u'X', u'0'},  // the display option of the ninth letter of H
    {540, "Lwx", 0, u'L', u'N'},   {541, "Txte", 0, u'T', u'N'},     {549, "H", 0, u'K', u'0'},
    {551, "Log_P", 0, u'M', u'0'}, {552, "Schotter", 0, u'S', u'0'}, {553, "FwH2O", 0, u'W', u'0'},
    {554, "FwBus", 0, u'B', u'0'}, {555, "Rangp", 0, u'R', u'N'},    {556, "KrawallOpt", 0, u'1', u'0'},
};

const LetterSwitch* letterSwitch(int command) {
  for (const LetterSwitch& s : kLetterSwitches)
    if (s.command == command) return &s;
  return nullptr;
}

char16_t letterOf(const Options& o, const LetterSwitch& s) {
  const std::u16string v = o.raw(s.key);
  // A value too short to reach the letter counts as off.
  return s.position < v.size() ? v[s.position] : s.off;
}

constexpr unsigned kLabelBits[] = {0x01, 0x02, 0x20};  // commands 545, 546, 547

}  // namespace

void setTrainLabelBits(Options& o, unsigned bits) { o.setRaw("ZugTxte", format(u"%X", bits)); }

int trainLabelLength(const Options& o) {
  int n = 0;
  // Digits build a decimal number capped at 255. Any non-digit makes the result 255 from then on,
  // so "300" and "1x" both give 255, and an empty value gives 0.
  for (char16_t c : o.raw("ZugTxteZei")) n = c >= u'0' && c <= u'9' ? std::min(255, n * 10 + (c - u'0')) : 255;
  return n;
}

unsigned trainLabelBits(const Options& o) {
  unsigned v = 0;
  for (char16_t c : o.raw("ZugTxte")) {
    int d = c >= u'0' && c <= u'9'   ? c - u'0'
            : c >= u'A' && c <= u'F' ? c - u'A' + 10
            : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                     : -1;
    // Any character that is not a hex digit makes the whole option 0. The bound before multiplying
    // keeps v * 16 + d within 32 bits, so longer values also give 0.
    if (d < 0 || v > 0xFFFFFFF) return 0;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

bool isDisplayToggle(int command) {
  return letterSwitch(command) || command == 534 || command == 544 || command == 545 || command == 546 ||
         command == 547 || command == 548 || command == 550;
}

std::optional<bool> displayToggleState(int command, const Options& o, const GeneralSettings* g) {
  if (const LetterSwitch* s = letterSwitch(command)) return letterOf(o, *s) == s->on;
  switch (command) {
    case 534: return o.anyAnimation();
    case 548: return g ? std::optional<bool>((g->flags & kFlagBackground) != 0) : std::nullopt;
    case 544: return (trainLabelBits(o) & 0x23) != 0;
    case 545:
    case 546:
    case 547: return (trainLabelBits(o) & kLabelBits[command - 545]) != 0;
    case 550: return o.infoMarks;
    default: return std::nullopt;
  }
}

bool applyDisplayToggle(int command, Options& o, GeneralSettings* g) {
  if (const LetterSwitch* s = letterSwitch(command)) {
    std::u16string v = o.raw(s->key);
    // Pads with off letters so the position exists: with position 8, a value "K" becomes
    // "K00000000" before its ninth letter is flipped.
    if (v.size() <= s->position) v.resize(s->position + 1, s->off);
    v[s->position] = v[s->position] == s->on ? s->off : s->on;
    return o.setRaw(s->key, v);
  }
  switch (command) {
    case 534: {
      // All five animations off, or all on.
      const bool on = o.anyAnimation();
      // When anyAnimation reports one on, every animation character gets bit 0x20 set; otherwise
      // the bit is cleared in each.
      for (char16_t& c : o.animation) c = on ? static_cast<char16_t>(c | 0x20) : static_cast<char16_t>(c & ~0x20);
      return true;
    }
    case 548:
      if (!g) return false;
      g->flags ^= kFlagBackground;
      return true;
    case 544: {
      // 0, 1, 2, 3, 0x20, 0x21, 0x22, 0x23 and round again.
      const unsigned bits = trainLabelBits(o);
      // Treats bits 0x01, 0x02 and 0x20 as a 3-bit counter, with 0x20 as its top bit, and adds
      // one. For 0x03 the counter 3 becomes 4, giving 0x20; for 0x23 it becomes 8, giving 0. Other
      // bits are kept.
      const unsigned step = ((bits & 0x03) | ((bits & 0x20) >> 3)) + 1;
      setTrainLabelBits(o, (bits & ~0x23u) | (step & 0x03) | ((step & 0x04) << 3));
      return true;
    }
    case 545:
    case 546:
    case 547: setTrainLabelBits(o, trainLabelBits(o) ^ kLabelBits[command - 545]); return true;
    case 550: o.infoMarks = !o.infoMarks; return true;
    default: return false;
  }
}

}  // namespace velk
