// The character-equivalence table ("velk.lnx"): groups of characters that
// searching and comparing treat as the same letter, e.g. a: à á â ä. Each
// line of the file holds a base character, a colon and its members
// separated by blanks or commas; the base is kept in lower case, the
// members in upper case.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/char_folding.h"

namespace velk {

class CharEquivalences : public CharFolding {
 public:
  // Loads the file: kLoadOk, kLoadNotFound or kLoadDamaged (no byte-order
  // mark, a read error, or a line whose part before the colon is not one
  // character). A failed load keeps the previous table.
  int load(const std::string& path);
  // Parses decoded text; kLoadOk or kLoadDamaged.
  int parse(std::u16string_view text);

  // The base character of the group that lists c (upper-cased when
  // keepCase is set or c is upper case); otherwise c upper-cased when
  // keepCase is set, else c unchanged.
  char16_t baseCharacter(char16_t c, bool keepCase) const;
  char16_t fold(char16_t c, bool ignoreCase) const override { return baseCharacter(c, ignoreCase); }

  size_t groupCount() const { return groups_; }
  void clear();

 private:
  // Records like the text tables: base character, member count, members.
  std::vector<char16_t> records_;
  size_t groups_ = 0;
  // Upper-case member -> base character; the first group that lists a
  // member wins, as a scan of the records in order would find.
  std::unordered_map<char16_t, char16_t> index_;
};

}  // namespace velk
