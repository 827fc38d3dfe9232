// The line table: named groups of trains in the user's order, with stable
// ids, and the line section "LIND" of the layout file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layout/file_io.h"

namespace velk {

constexpr int kMaxLines = 4000;
constexpr uint32_t kMaxLineId = 4005;
constexpr size_t kLineNameMax = 12;
constexpr uint32_t kMaxLineTextUnits = 20001;  // with the terminator

struct Line {
  uint32_t id = 0;
  std::u16string name;
  std::u16string text;  // without the terminator
};

class LineTable {
 public:
  int count() const { return static_cast<int>(lines_.size()); }
  const std::vector<Line>& lines() const { return lines_; }
  // 0 when out of range.
  uint32_t idAt(int index) const;
  // The index, or a value above the count when there is no such line.
  int indexOf(uint32_t id) const;
  bool exists(uint32_t id) const { return indexOf(id) < count(); }
  // id; 0 no such line; -1 empty name, -2 bad character, -3 too long.
  int32_t find(std::u16string_view name) const;
  // 0 found; 1 no such line ("?"); 2 id 0 ("*").
  int name(uint32_t id, std::u16string& out, bool pad = false) const;
  // 1 a before b, 2 after, 0 equal, 11 either unknown.
  int compare(uint32_t a, uint32_t b) const;
  // 0 done, 1 full, 2 name exists, 3 empty, 4 bad character, 5 too long.
  // The new line goes behind afterId (at the end for 0); newId gets its id.
  int create(std::u16string_view name, uint32_t afterId, uint32_t* newId = nullptr);
  // 0 done, 1 no such line, 2 name used, 3 bad character, 4 too long.
  // position 0 stay, -1 one up (first to the end), -2 one down (last to the
  // front), else behind that line.
  int renameMove(uint32_t id, std::u16string_view newName, int64_t position);
  // Puts a line back with its id, name and text at `index` (the end when
  // beyond it): 0 done, 1 full, 2 the id or the name is taken, 3 a bad
  // id or name.
  int insert(const Line& line, int index);
  // Removes the entry (the caller checked the trains): 0 or 1 no such line.
  int remove(uint32_t id);
  // Text length with terminator, -1 no such line.
  int text(uint32_t id, std::u16string& out) const;
  // 0, or 1 no such line. Only blanks remove the text.
  int setText(uint32_t id, std::u16string_view text);
  void clear();
  uint32_t idCounter() const { return counter_; }

  int write(WriteSlot& w) const;
  SectionRead read(ReadSlot& r, int version);

 private:
  std::vector<Line> lines_;
  uint32_t counter_ = 1;
};

}  // namespace velk
