// Character folding for comparison and search: maps a character to the base
// character of its equivalence group (accented letters to their plain
// letter). The groups come from the character-equivalence file that the
// texts module loads; the string utilities only see this interface.
#pragma once

namespace velk {

class CharFolding {
 public:
  virtual ~CharFolding() = default;
  // The folded form of c. With ignoreCase the result is upper case; without
  // it, a member of a group gives its base character in the case of c, and
  // any other character comes back unchanged.
  virtual char16_t fold(char16_t c, bool ignoreCase) const = 0;
};

}  // namespace velk
