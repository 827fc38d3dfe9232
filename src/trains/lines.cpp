/*
 * Keeps the table of lines: each has an id from 1 to kMaxLineId, a name unique under sameName and
 * an optional text, held in a user-set order that compare follows. Lookups by id scan the vector,
 * and indexOf's miss of count() + 1 is what the other methods test with >= count(). create takes
 * ids from a rolling counter, renameMove renames and reorders, and write and read carry the table
 * through a save, with readOldLines taking the older layout.
 */
#include "trains/lines.h"

#include <algorithm>
#include <set>

#include "base/strings.h"
#include "trains/names.h"

namespace velk {

uint32_t LineTable::idAt(int index) const {
  return index >= 0 && index < count() ? lines_[static_cast<size_t>(index)].id : 0;
}

// A miss answers count() + 1 rather than -1, so callers test i >= count().
int LineTable::indexOf(uint32_t id) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].id == id) return static_cast<int>(i);
  }
  return count() + 1;
}

// Name faults from checkName come back as -1 to -3, a miss as 0, a hit as the positive id.
int32_t LineTable::find(std::u16string_view name) const {
  switch (checkName(name, kLineNameMax)) {
    case 1: return -1;
    case 2: return -2;
    case 3: return -3;
    default: break;
  }
  for (const Line& l : lines_) {
    if (sameName(l.name, name)) return static_cast<int32_t>(l.id);
  }
  return 0;
}

// Result 2 with "*" for id 0, 1 with "?" for an unknown id, else 0; with pad the name is set to
// the right by leading blanks up to kLineNameMax units.
int LineTable::name(uint32_t id, std::u16string& out, bool pad) const {
  int result = 0;
  if (id == 0) {
    out = u"*";
    result = 2;
  } else if (int i = indexOf(id); i < count()) {
    out = lines_[static_cast<size_t>(i)].name;
  } else {
    out = u"?";
    result = 1;
  }
  if (pad && out.size() < kLineNameMax) out.insert(0, kLineNameMax - out.size(), u' ');
  return result;
}

// 1 when a comes first in the table's order, 2 when b does, 0 for the same line, 11 when either id
// is unknown.
int LineTable::compare(uint32_t a, uint32_t b) const {
  int ia = indexOf(a), ib = indexOf(b);
  if (ia >= count() || ib >= count()) return 11;
  return ia < ib ? 1 : ia > ib ? 2 : 0;
}

int LineTable::create(std::u16string_view name, uint32_t afterId, uint32_t* newId) {
  if (count() >= kMaxLines) return 1;
  switch (checkName(name, kLineNameMax)) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    default: break;
  }
  if (find(name) > 0) return 2;
  std::set<uint32_t> used;
  for (const Line& l : lines_) used.insert(l.id);
  // The search wraps from kMaxLineId to 1: with counter_ at kMaxLineId, that id taken and 1 free,
  // the new id is 1; counter_ keeps the id given, so the next search starts there.
  uint32_t id = counter_;
  while (used.count(id)) id = id >= kMaxLineId ? 1 : id + 1;
  counter_ = id;
  Line line;
  line.id = id;
  line.name = std::u16string(nameCore(name));
  size_t at = lines_.size();
  // The new line goes right after afterId; an unknown or 0 afterId appends it.
  if (afterId != 0) {
    int i = indexOf(afterId);
    if (i < count()) at = static_cast<size_t>(i) + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  if (newId) *newId = id;
  return 0;
}

int LineTable::renameMove(uint32_t id, std::u16string_view newName, int64_t position) {
  int i = indexOf(id);
  if (i >= count()) return 1;
  // A blank name keeps the old one, and a name held by this same line is allowed.
  if (!onlyBlanks(newName)) {
    int c = checkName(newName, kLineNameMax);
    if (c == 2) return 3;
    if (c == 3) return 4;
    int32_t other = find(newName);
    if (other > 0 && static_cast<uint32_t>(other) != id) return 2;
    lines_[static_cast<size_t>(i)].name = std::u16string(nameCore(newName));
  }
  if (position == 0 || count() < 2) return 0;
  Line moved = std::move(lines_[static_cast<size_t>(i)]);
  lines_.erase(lines_.begin() + i);
  size_t at;
  // -1 moves one up and -2 one down, each wrapping round: with A, B, C, moving C by -2 erases it
  // at i = 2, count() is then 2, so it goes to 0, giving C, A, B. Any other position is the id of
  // a line to follow; an unknown id, or the line's own, puts it back at i.
  if (position == -1) {
    at = i == 0 ? lines_.size() : static_cast<size_t>(i - 1);
  } else if (position == -2) {
    at = i == count() ? 0 : static_cast<size_t>(i + 1);
  } else {
    int j = indexOf(static_cast<uint32_t>(position));
    at = j < count() ? static_cast<size_t>(j) + 1 : static_cast<size_t>(i);
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  return 0;
}

int LineTable::insert(const Line& line, int index) {
  if (count() >= kMaxLines) return 1;
  if (line.id < 1 || line.id > kMaxLineId || checkName(line.name, kLineNameMax) != 0) return 3;
  if (exists(line.id) || find(line.name) != 0) return 2;
  // An index out of range, negative ones included, appends the line.
  const size_t at = index >= 0 && index < count() ? static_cast<size_t>(index) : lines_.size();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
  return 0;
}

int LineTable::remove(uint32_t id) {
  int i = indexOf(id);
  if (i >= count()) return 1;
  lines_.erase(lines_.begin() + i);
  return 0;
}

int LineTable::text(uint32_t id, std::u16string& out) const {
  int i = indexOf(id);
  if (i >= count()) return -1;
  out = lines_[static_cast<size_t>(i)].text;
  // The size counts a terminator, as write stores it; 0 for no text, -1 for an unknown id.
  return out.empty() ? 0 : static_cast<int>(out.size()) + 1;
}

int LineTable::setText(uint32_t id, std::u16string_view text) {
  int i = indexOf(id);
  if (i >= count()) return 1;
  std::u16string& t = lines_[static_cast<size_t>(i)].text;
  if (onlyBlanks(text)) {
    t.clear();
  } else {
    // Kept one unit below kMaxLineTextUnits so the text with its terminator stays within the limit
    // read checks.
    t.assign(text.substr(0, kMaxLineTextUnits - 1));
  }
  return 0;
}

void LineTable::clear() {
  lines_.clear();
  // Ids are given from 1 again after a clear.
  counter_ = 1;
}

// Writes the tag, the count, then per line the name and a 0, the id, the text length counting its
// terminator and, when not 0, the text and its 0; read takes this for versions from 14393.
int LineTable::write(WriteSlot& w) const {
  for (char c : {'L', 'I', 'N', 'D'}) w.writeU8(static_cast<uint8_t>(c));
  w.writeU32(static_cast<uint32_t>(lines_.size()));
  for (const Line& l : lines_) {
    for (char16_t c : l.name) w.writeU16(c);
    w.writeU16(0);
    w.writeU32(l.id);
    uint32_t n = l.text.empty() ? 0 : static_cast<uint32_t>(l.text.size()) + 1;
    w.writeU32(n);
    if (n) {
      for (char16_t c : l.text) w.writeU16(c);
      w.writeU16(0);
    }
  }
  return 0;
}

// Up to 14388: a 16-bit tag 18764 and count, then per line 4 unused
// bytes, the name as 12 single-byte characters (6 before 13573, set to the
// right by leading blanks), ended by the first 0 and trimmed, and a 16-bit
// id; no text.
namespace {

// Each of the four unused bytes is read into b[0], which the first name byte then overwrites. A
// bad name, an id out of range, a repeated id or a repeated name fails the whole section, and out
// is set only once every line has passed.
SectionRead readOldLines(ReadSlot& r, int version, std::vector<Line>& out) {
  uint16_t tag, n;
  if (int e = r.readU16(tag)) return asSectionRead(e);
  if (tag != 18764) return kSectionInvalid;
  if (int e = r.readU16(n)) return asSectionRead(e);
  if (n > kMaxLines) return kSectionInvalid;
  const int nameBytes = version < 13573 ? 6 : 12;
  std::vector<Line> read;
  std::set<uint32_t> ids;
  for (uint32_t k = 0; k < n; ++k) {
    Line l;
    uint8_t b[12];
    for (int i = 0; i < 4 + nameBytes; ++i) {
      if (int e = r.readU8(b[i < 4 ? 0 : i - 4])) return asSectionRead(e);
    }
    for (int i = 0; i < nameBytes && b[i] != 0; ++i) l.name.push_back(static_cast<char16_t>(b[i]));
    while (!l.name.empty() && l.name.back() == u' ') l.name.pop_back();
    l.name = std::u16string(nameCore(l.name));
    uint16_t id;
    if (int e = r.readU16(id)) return asSectionRead(e);
    l.id = id;
    if (checkName(l.name, kLineNameMax) != 0) return kSectionInvalid;
    if (l.id < 1 || l.id > kMaxLineId || !ids.insert(l.id).second) return kSectionInvalid;
    for (const Line& o : read) {
      if (sameName(o.name, l.name)) return kSectionInvalid;
    }
    read.push_back(std::move(l));
  }
  out = std::move(read);
  return kSectionOk;
}

}  // namespace

// The table is cleared first and filled only after every line has passed, so a failed read leaves
// it empty; versions 14389 to 14392 carry no texts.
SectionRead LineTable::read(ReadSlot& r, int version) {
  clear();
  if (version <= 14388) return readOldLines(r, version, lines_);
  for (char c : {'L', 'I', 'N', 'D'}) {
    uint8_t b;
    if (int e = r.readU8(b)) return asSectionRead(e);
    if (b != static_cast<uint8_t>(c)) return kSectionInvalid;
  }
  uint32_t n;
  if (int e = r.readU32(n)) return asSectionRead(e);
  if (n > kMaxLines) return kSectionInvalid;
  std::vector<Line> read;
  std::set<uint32_t> ids;
  for (uint32_t k = 0; k < n; ++k) {
    Line l;
    bool ended = false;
    // The terminator must come within 13 units, else the section is invalid.
    for (int u = 0; u < 13; ++u) {
      uint16_t c;
      if (int e = r.readU16(c)) return asSectionRead(e);
      if (c == 0) {
        ended = true;
        break;
      }
      l.name.push_back(static_cast<char16_t>(c));
    }
    if (!ended || checkName(l.name, kLineNameMax) != 0) return kSectionInvalid;
    if (int e = r.readU32(l.id)) return asSectionRead(e);
    if (l.id < 1 || l.id > kMaxLineId || !ids.insert(l.id).second) return kSectionInvalid;
    for (const Line& o : read) {
      if (sameName(o.name, l.name)) return kSectionInvalid;
    }
    if (version >= 14393) {
      uint32_t t;
      if (int e = r.readU32(t)) return asSectionRead(e);
      // t counts the terminator: the last unit is read but not kept.
      if (t > kMaxLineTextUnits) return kSectionInvalid;
      for (uint32_t i = 0; i < t; ++i) {
        uint16_t c;
        if (int e = r.readU16(c)) return asSectionRead(e);
        if (i + 1 < t) l.text.push_back(static_cast<char16_t>(c));
      }
      // The text keeps only what comes before a terminator.
      if (size_t z = l.text.find(u'\0'); z != std::u16string::npos) l.text.resize(z);
    }
    read.push_back(std::move(l));
  }
  lines_ = std::move(read);
  return kSectionOk;
}

}  // namespace velk
