/*
 * Reads an equivalence file of "base: members" lines into a flat record list and an index from
 * each upper-cased member to its lower-case base. parse builds a separate object and replaces this
 * one only when every line has passed, so a damaged file keeps the previous contents.
 */
#include "frame/texts/equivalences.h"

#include "base/strings.h"
#include "frame/texts/char_case.h"
#include "frame/texts/text_file.h"

namespace velk {

namespace {
constexpr size_t kMaxFileBytes = 4u << 20;  // far more than any equivalence file needs
bool isSeparator(char16_t c) { return c == u' ' || c == u',' || c == u'\t'; }
}  // namespace

void CharEquivalences::clear() {
  records_.clear();
  index_.clear();
  groups_ = 0;
}

int CharEquivalences::load(const std::string& path) {
  std::string bytes;
  int r = readWholeFile(path, bytes, kMaxFileBytes);
  if (r != kLoadOk) return r;
  TextEncoding enc = detectEncoding(bytes);
  if (enc == TextEncoding::EightBit) return kLoadDamaged;  // the file must carry a byte-order mark
  return parse(decodeText(bytes, enc));
}

int CharEquivalences::parse(std::u16string_view text) {
  CharEquivalences next;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    std::u16string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) continue;  // not an entry
    std::u16string_view head = line.substr(0, colon);
    while (!head.empty() && isSeparator(head.front())) head.remove_prefix(1);
    while (!head.empty() && isSeparator(head.back())) head.remove_suffix(1);
    // Lines without a colon are skipped, but a line whose trimmed head is not exactly one unit
    // fails the whole file. For example, " A : ä, à" gives base 'a' and two members.
    if (head.size() != 1) return kLoadDamaged;
    char16_t base = lowerChar(head[0]);
    std::u16string members;
    for (char16_t c : line.substr(colon + 1))
      if (!isSeparator(c) && c >= 32) members.push_back(toUpperChar(c));
    if (members.size() > 0xFFFF) return kLoadDamaged;
    // Each record is the base, the member count, then the members; the count must fit in one unit,
    // hence the 0xFFFF limit.
    next.records_.push_back(base);
    next.records_.push_back(static_cast<char16_t>(members.size()));
    next.records_.insert(next.records_.end(), members.begin(), members.end());
    ++next.groups_;
    for (char16_t m : members) next.index_.emplace(m, base);
  }
  *this = std::move(next);
  return kLoadOk;
}

char16_t CharEquivalences::baseCharacter(char16_t c, bool keepCase) const {
  char16_t u = toUpperChar(c);
  auto it = index_.find(u);
  // A mapped character gives its base upper-cased when keepCase is set or c is itself upper case,
  // and lower-cased otherwise. An unmapped character comes back unchanged, or upper-cased when
  // keepCase is set.
  if (it != index_.end()) return (keepCase || isUpperChar(c)) ? toUpperChar(it->second) : it->second;
  return keepCase ? u : c;
}

}  // namespace velk
