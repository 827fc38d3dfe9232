#include "edit/area.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/format.h"
#include "base/utf.h"
#include "edit/edit_log.h"
#include "layout/grid.h"
#include "layout/world.h"
#include "trains/train_system.h"

namespace velk {

namespace {

constexpr int kCopyVersion = 3861;
constexpr size_t kCellLineLength = 1960;  // a cell line ends when it reaches this length
constexpr size_t kPasteLineLimit = 4000;  // a pasted line this long is damaged

struct Box {
  int x1, y1, l1, x2, y2, l2;  // normalised: x1 <= x2, y1 <= y2, l1 <= l2
  int64_t width() const { return int64_t(x2) - x1 + 1; }
  int64_t height() const { return int64_t(y2) - y1 + 1; }
  int64_t cells() const { return width() * height() * (int64_t(l2) - l1 + 1); }
};

Box normalised(const CopyBox& b) {
  return Box{std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::min(b.level1, b.level2),
             std::max(b.x1, b.x2), std::max(b.y1, b.y2), std::max(b.level1, b.level2)};
}

std::u16string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return u16(buf);
}

// Collects the cell tokens into lines of at most kCellLineLength characters.
struct TokenWriter {
  std::vector<std::u16string>& lines;
  std::u16string line;
  uint16_t word = 0;
  uint64_t count = 0;

  void add(uint16_t w, uint64_t n) {
    if (n == 0) return;
    if (count && w == word) {
      count += n;
      return;
    }
    flush();
    word = w;
    count = n;
  }
  void flush() {
    if (count == 0) return;
    std::u16string t;
    if (count == 1)
      t = hex(word) + u",";
    else if (word == kCellEmpty)
      t = u"L" + hex(count) + u",";
    else
      t = u"K" + hex(count) + u"-" + hex(word) + u",";
    line += t;
    count = 0;
    if (line.size() >= kCellLineLength) endLine();
  }
  // A line that reached its length drops its last comma (the next line
  // goes on with the next token); the last line keeps it.
  void endLine(bool last = false) {
    if (!last && !line.empty() && line.back() == u',') line.pop_back();
    if (!line.empty() && line != u",") lines.push_back(line);
    line.clear();
  }
};

}  // namespace

std::u16string copyHeader(char16_t typeLetter) {
  return format(u"%s%04d-%04d %s", u"KXVELK_COPY v=", kCopyVersion, 0, u"dtyp=") + typeLetter;
}

std::vector<std::u16string> splitPasteLines(std::u16string_view text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    out.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) out.emplace_back(text.substr(start));
  return out;
}

AreaCopy copyArea(const World& world, const TrainSystem* trains, const CopyBox& cb) {
  const Box b = normalised(cb);
  std::vector<std::u16string> lines;
  lines.push_back(copyHeader(u'N'));
  lines.push_back(format(u"%d,%d,%d,%d,%d,%d", b.x1, b.y1, b.l1, b.x2, b.y2, b.l2));
  TokenWriter tw{lines, {}};
  const TrackGrid& g = world.grid;
  for (int l = b.l1; l <= b.l2; ++l) {
    for (int y = b.y1; y <= b.y2; ++y) {
      int x = b.x1;
      while (x <= b.x2) {
        int next = x;
        const uint16_t raw = g.nextInRow(next, y, l);
        // A missing block: everything up to its end (or the box's) is empty.
        next = std::min(next, b.x2 + 1);
        if (raw == kCellEmpty) {
          tw.add(kCellEmpty, uint64_t(next - x));
        } else {
          tw.add(g.symbol(x, y, l), 1);
        }
        x = next;
      }
    }
  }
  tw.flush();
  tw.endLine(true);
  // Blocks in their fixed order; modules that do not exist write nothing.
  // A module that cannot carry an object refuses the whole copy: a copy
  // without it would delete it in a cut or a move.
  AreaCopy copy;
  const int box[6] = {b.x1, b.y1, b.l1, b.x2, b.y2, b.l2};
  for (std::u16string_view tag : kAreaBlockOrder) {
    if (tag == u"LIN" || tag == u"DEP" || tag == u"ZUG") {
      if (!trains) continue;
      if (tag == u"LIN") {
        std::vector<uint32_t> more;
        for (const auto& m : world.modules) {
          for (uint32_t id : m->linesUsedIn(box)) more.push_back(id);
        }
        writeLineBlock(*trains, cb, lines, more);
      }
      if (tag == u"DEP") writeDepotBlock(*trains, cb, lines, trains->installationTexts);
      if (tag == u"ZUG") writeTrainBlock(*trains, cb, lines);
      continue;
    }
    for (const auto& m : world.modules) {
      std::u16string why;
      const int r = m->writeAreaBlock(tag, box, lines, why);
      if (r < 0) continue;
      if (r > 0) {
        copy.message = kMessageCopyRefused;
        copy.textNumber = r;
        copy.detail = why;
        return copy;
      }
      break;
    }
  }
  lines.push_back(u"");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) copy.text += u"\r\n";
    copy.text += lines[i];
  }
  return copy;
}

std::u16string copyAreaText(const World& world, const TrainSystem* trains, const CopyBox& box) {
  return copyArea(world, trains, box).text;
}

std::u16string copyRefusalText(const TextSource& texts, const AreaCopy& copy) {
  std::u16string t = texts.text(kTextCopyRefused) + u"\n" + texts.text(static_cast<uint32_t>(copy.textNumber));
  if (!copy.detail.empty()) t += u"\n" + copy.detail;
  return t;
}

int pasteIssueText(int message) {
  switch (message) {
    case kPasteIssueDamaged: return 20060;
    case kPasteIssueRefused: return 20061;
    case kPasteIssueOutside: return 20062;
    case kPasteIssueVehicles: return 20063;
    default: return 20050;
  }
}

std::u16string pasteIssueLine(const TextSource& texts, const PasteIssue& i) {
  std::u16string t = texts.text(static_cast<uint32_t>(pasteIssueText(i.message)));
  if (!i.block.empty()) t += u" " + i.block + u"_A";
  if (i.line > 0) t += format(u" (%d)", i.line);
  // A detail taken from a damaged line is cut to what a message shows.
  if (!i.detail.empty()) t += u": " + (i.detail.size() > 80 ? i.detail.substr(0, 80) + u"..." : i.detail);
  return t;
}

std::u16string pasteIssuesText(const TextSource& texts, const PasteReport& r, size_t maxLines) {
  std::u16string t;
  size_t shown = 0;
  for (const PasteIssue& i : r.issues) {
    if (shown == maxLines) {
      t += format(texts.text(20065), static_cast<int>(r.issues.size() - shown)) + u"\n";
      break;
    }
    t += pasteIssueLine(texts, i) + u"\n";
    ++shown;
  }
  if (r.code == kPasteRefused)
    t += texts.text(20064);
  else if (!t.empty())
    t.pop_back();
  return t;
}

namespace {

// A whole number of up to 16 hexadecimal digits.
bool hexNumber(std::u16string_view s, uint64_t& v) {
  if (s.empty() || s.size() > 16) return false;
  v = 0;
  for (char16_t c : s) {
    v <<= 4;
    if (c >= u'0' && c <= u'9')
      v |= uint64_t(c - u'0');
    else if (c >= u'a' && c <= u'f')
      v |= uint64_t(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F')
      v |= uint64_t(c - u'A' + 10);
    else
      return false;
  }
  return true;
}

// A word a layout cell may hold from a paste: track symbols without any
// mark, the empty and see-through words and graphic symbols. Train codes
// and reserved track never come from outside.
bool pastableWord(uint64_t w) { return w < kReservationMark || (w >= kCellEmpty && w <= 0xFFAB); }

// Six decimal numbers separated by commas.
bool extentLine(std::u16string_view s, int v[6]) {
  size_t pos = 0;
  for (int k = 0; k < 6; ++k) {
    bool neg = false;
    if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) neg = s[pos++] == u'-';
    int64_t n = 0;
    size_t digits = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9' && digits < 7) {
      n = n * 10 + (s[pos++] - u'0');
      ++digits;
    }
    if (digits == 0 || (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9')) return false;
    v[k] = static_cast<int>(neg ? -n : n);
    if (k < 5) {
      if (pos >= s.size() || s[pos] != u',') return false;
      ++pos;
    }
  }
  return pos == s.size();
}

struct Run {
  uint64_t first;  // index of the first cell in box order
  uint64_t count;
  uint16_t word;
};

PasteReport refused(int code, int message, int text, std::u16string detail, int line = 0) {
  PasteReport r;
  r.code = code;
  r.message = message;
  r.text = text;
  r.detail = std::move(detail);
  r.line = line;
  return r;
}

}  // namespace

PasteReport pasteAreaText(EditLog& log, TrainSystem* trains, std::u16string_view text, int tx, int ty, int tl,
                          const PasteOptions& options) {
  const std::vector<std::u16string> lines = splitPasteLines(text);
  const std::u16string head = u"KXVELK_COPY v=";
  if (lines.empty() || lines[0].compare(0, head.size(), head) != 0)
    return refused(kPasteNotArea, 616, 8603, u"no copy header");
  // "KXVELK_COPY v=3861-0000 dtyp=N"
  const std::u16string& h = lines[0];
  const std::u16string expected = copyHeader(u'N');
  if (h.size() < head.size() + 9 || h.compare(head.size(), 9, expected.substr(head.size(), 9)) != 0)
    return refused(kPasteOtherVersion, 609, 8606, u"copy of another version", 1);
  if (h != expected) return refused(kPasteNotArea, 616, 8603, u"not an area copy", 1);

  int e[6];
  if (lines.size() < 2 || !extentLine(lines[1], e)) return refused(kPasteInvalid, 907, 20050, u"bad extent line", 2);
  for (int k : {0, 1, 3, 4})
    if (e[k] < 0 || e[k] > kGridMax) return refused(kPasteInvalid, 907, 20050, u"extent outside the grid", 2);
  for (int k : {2, 5})
    if (e[k] > 0 || e[k] < kLevelLowest) return refused(kPasteInvalid, 907, 20050, u"extent level outside 0..-4", 2);
  const Box b = normalised(CopyBox{e[0], e[1], e[2], e[3], e[4], e[5]});
  if (!inGridRange(tx, ty, tl)) return refused(kPasteOutside, 908, 20051, u"target outside the grid");
  const int dx = tx - b.x1, dy = ty - b.y1, dl = tl - b.l1;
  if (!inGridRange(b.x2 + dx, b.y2 + dy, b.l2 + dl))
    return refused(kPasteOutside, 908, 20051, u"the block does not fit at the target");

  // First pass: decode and check every token; nothing is written yet.
  const uint64_t total = static_cast<uint64_t>(b.cells());
  uint64_t at = 0;
  int64_t nonEmpty = 0;
  std::vector<Run> runs;
  size_t li = 2;
  for (; li < lines.size() && at < total; ++li) {
    const std::u16string& s = lines[li];
    const int lineNo = static_cast<int>(li) + 1;
    if (s.size() >= kPasteLineLimit) return refused(kPasteInvalid, 907, 20050, u"cell line too long", lineNo);
    size_t pos = 0;
    while (pos < s.size()) {
      size_t end = s.find(u',', pos);
      if (end == std::u16string::npos) end = s.size();
      const std::u16string_view t = std::u16string_view(s).substr(pos, end - pos);
      pos = end + 1;
      uint64_t count = 1, w = 0;
      bool ok;
      if (!t.empty() && t[0] == u'L') {
        ok = hexNumber(t.substr(1), count);
        w = kCellEmpty;
      } else if (!t.empty() && t[0] == u'K') {
        const size_t dash = t.find(u'-');
        ok = dash != std::u16string_view::npos && hexNumber(t.substr(1, dash - 1), count) &&
             hexNumber(t.substr(dash + 1), w);
      } else {
        ok = t.size() <= 4 && hexNumber(t, w);
      }
      if (!ok) return refused(kPasteInvalid, 907, 20050, u"bad cell token \"" + std::u16string(t) + u"\"", lineNo);
      if (!pastableWord(w)) return refused(kPasteInvalid, 907, 20050, u"cell word not allowed: " + hex(w), lineNo);
      if (count == 0 || count > total - at)
        return refused(kPasteInvalid, 907, 20050, u"more cells than the block holds", lineNo);
      if (w != kCellEmpty) {
        nonEmpty += static_cast<int64_t>(count);
        if (nonEmpty > kMaxPasteCells) return refused(kPasteTooLarge, 907, 20053, u"too many cells", lineNo);
        runs.push_back(Run{at, count, static_cast<uint16_t>(w)});
      }
      at += count;
      if (at == total && pos < s.size())
        return refused(kPasteInvalid, 907, 20050, u"more cells than the block holds", lineNo);
    }
  }
  if (at != total) return refused(kPasteInvalid, 907, 20050, u"fewer cells than the block holds", static_cast<int>(li));

  // The target of every cell: a train, a reservation or a depot track there
  // refuses the whole paste.
  const TrackGrid& g = log.world().grid;
  const uint64_t w = static_cast<uint64_t>(b.width()), hgt = static_cast<uint64_t>(b.height());
  auto place = [&](uint64_t i, int& x, int& y, int& l) {
    x = b.x1 + static_cast<int>(i % w) + dx;
    y = b.y1 + static_cast<int>((i / w) % hgt) + dy;
    l = b.l1 + static_cast<int>(i / (w * hgt)) + dl;
  };
  for (const Run& r : runs) {
    for (uint64_t i = r.first; i < r.first + r.count; ++i) {
      int x, y, l;
      place(i, x, y, l);
      const uint16_t raw = g.get(x, y, l);
      if (isTrainMark(raw) || (raw <= kTrackMax && (raw & kReservationMark)))
        return refused(kPasteConflict, 909, 20052, format(u"train or reservation at %d,%d,%d", x, y, l));
      if (trains) {
        for (const Depot& d : trains->depots.depots())
          for (const DepotTrack& t : d.tracks)
            if (t.x == x && t.y == y && t.level == l)
              return refused(kPasteConflict, 909, 20052, format(u"depot track at %d,%d,%d", x, y, l));
      }
    }
  }

  // The blocks after the cells. Lines the layout lacks are asked about
  // before anything is written; the answers are replayed when the line
  // block is read.
  const std::vector<std::u16string> rest(lines.begin() + static_cast<long>(li), lines.end());
  std::vector<std::pair<std::u16string, NewLineChoice>> answers;
  if (trains) {
    const auto lin = std::find(rest.begin(), rest.end(), u"LIN_A");
    if (lin != rest.end()) {
      for (const std::u16string& name : lineBlockNames(rest, static_cast<size_t>(lin - rest.begin()))) {
        if (trains->lines.find(name) > 0) continue;
        if (std::any_of(answers.begin(), answers.end(), [&](const auto& a) { return a.first == name; })) continue;
        const NewLineChoice c = options.askLine ? options.askLine(name) : NewLineChoice::CreateAll;
        answers.emplace_back(name, c);
        if (c == NewLineChoice::CreateAll || c == NewLineChoice::CreateNone) break;
      }
    }
  }

  // Write, then read every block into the layout within one step; what the
  // trains module made is recorded with the step, so that undo and a
  // refusal take it away.
  PasteReport rep;
  const MadeObjects::Before objectsBefore = trains ? MadeObjects::before(*trains) : MadeObjects::Before();
  const bool modifiedBefore = log.world().file.modified;
  log.beginStep();
  for (const Run& r : runs) {
    for (uint64_t i = r.first; i < r.first + r.count; ++i) {
      int x, y, l;
      place(i, x, y, l);
      if (log.setCell(x, y, l, r.word) != 0) {
        log.rollbackStep();
        log.endStep();
        log.world().file.modified = modifiedBefore;
        return refused(kPasteNoMemory, 910, 8005, u"out of memory");
      }
      ++rep.cells;
    }
  }

  // The module blocks, in their order. The objects of installation
  // modules are one undo step with the cells (their sections are
  // recorded), and so are the lines, depot tracks and trains made.
  for (const auto& m : log.world().modules) {
    for (const std::string& tag : m->editSections()) log.recordSection(tag);
  }
  const CopyBox target{b.x1 + dx, b.y1 + dy, b.l1 + dl, b.x2 + dx, b.y2 + dy, b.l2 + dl};
  PasteLines in{rest, 0, &target, &rep.issues, {}, li};
  auto askReplay = [&answers](const std::u16string& name) {
    for (const auto& a : answers)
      if (a.first == name) return a.second;
    return NewLineChoice::Skip;
  };
  std::u16string s;
  while (in.peek(s) && !s.empty()) {
    const bool blockStart = s.size() > 2 && s.compare(s.size() - 2, 2, u"_A") == 0;
    if (!blockStart) {
      // A stray line between blocks: the text is damaged.
      in.next(s);
      in.block.clear();
      in.refuse(kPasteIssueDamaged, s);
      continue;
    }
    const std::u16string tag = s.substr(0, s.size() - 2);
    const size_t start = in.at;
    const size_t noted = rep.issues.size();
    in.block = tag;
    // -1 no module knows the block; 0 done; 1 refused objects; 100 damaged.
    int result = -1;
    if (tag == u"LIN" || tag == u"DEP" || tag == u"ZUG") {
      if (trains && tag == u"LIN") {
        const int r = readLineBlock(*trains, in, askReplay);
        result = r == 2 ? 100 : r ? 1 : 0;
        rep.lineResult = r;
      } else if (trains && tag == u"DEP") {
        const int r = readDepotBlock(*trains, in, dx, dy, dl, trains->installationTexts);
        result = r == 3 ? 100 : r ? 1 : 0;
        rep.depotResult = r;
      } else if (trains) {
        const int r = readTrainBlock(*trains, in, dx, dy, dl, options.vehicles);
        result = r == 3 ? 100 : r ? 1 : 0;
        rep.trainResult = r;
      }
    } else {
      for (const auto& m : log.world().modules) {
        result = m->readAreaBlock(tag, in, dx, dy, dl);
        if (result >= 0) break;
      }
    }
    if (result > 0) rep.moduleResults.push_back({tag, result});
    if (result != 0) {
      if (result >= 100) {
        const size_t at = in.at > 0 ? in.at - 1 : 0;
        in.at = at + 1;
        in.refuse(kPasteIssueDamaged, at < rest.size() ? rest[at] : std::u16string());
      } else if (result < 0) {
        in.at = start + 1;  // noted at the block's first line
        in.refuse(kPasteIssueRefused, tag);
      } else if (std::none_of(rep.issues.begin() + static_cast<long>(noted), rep.issues.end(),
                              [](const PasteIssue& i) { return i.message != kPasteIssueVehicles; })) {
        in.refuse(kPasteIssueRefused, tag);
      }
      // The next block starts behind this one's end line.
      if (result < 0 || result >= 100) {
        const std::u16string endTag = tag + u"_E";
        size_t k = start + 1;
        while (k < rest.size() && rest[k] != endTag) ++k;
        in.at = std::min(k + 1, rest.size());
      }
    }
  }
  for (const auto& m : log.world().modules) m->pasteFinished();
  if (trains) log.recordMade(MadeObjects::since(*trains, objectsBefore));

  const bool anyRefused = std::any_of(rep.issues.begin(), rep.issues.end(),
                                      [](const PasteIssue& i) { return i.message != kPasteIssueVehicles; });
  if (anyRefused) {
    // Nothing of a refused paste stays: the lines, depot tracks and trains
    // it made, the cells and the installation sections go back with the
    // step.
    log.rollbackStep();
    log.endStep();
    log.world().file.modified = modifiedBefore;
    rep.code = kPasteRefused;
    rep.cells = 0;
    const auto first = std::find_if(rep.issues.begin(), rep.issues.end(),
                                    [](const PasteIssue& i) { return i.message != kPasteIssueVehicles; });
    rep.message = first->message;
    rep.text = pasteIssueText(first->message);
    rep.line = first->line;
    rep.detail = first->detail;
    return rep;
  }
  log.endStep();
  return rep;
}

int deleteArea(EditLog& log, const TrainSystem* trains, const CopyBox& cb) {
  const Box b = normalised(cb);
  const TrackGrid& g = log.world().grid;
  // Checks first: nothing is cleared when any of them refuses.
  if (trains) {
    for (const Depot& d : trains->depots.depots())
      for (const DepotTrack& t : d.tracks)
        if (t.x >= b.x1 && t.x <= b.x2 && t.y >= b.y1 && t.y <= b.y2 && t.level >= b.l1 && t.level <= b.l2) return 2;
  }
  std::vector<GridPos> cells;
  for (int l = b.l1; l <= b.l2; ++l) {
    for (int y = b.y1; y <= b.y2; ++y) {
      int x = b.x1;
      while (x <= b.x2) {
        int next = x;
        const uint16_t raw = g.nextInRow(next, y, l);
        if (raw != kCellEmpty) {
          if (isTrainMark(raw) || (raw <= kTrackMax && (raw & kReservationMark))) return 1;
          cells.push_back(GridPos{x, y, l});
        }
        x = std::min(next, b.x2 + 1);
      }
    }
  }
  EditStepGuard step(log);
  // The installations in the box go first, in one step with the cells.
  const int box[6] = {b.x1, b.y1, b.l1, b.x2, b.y2, b.l2};
  for (const auto& m : log.world().modules) {
    for (const std::string& tag : m->editSections()) log.recordSection(tag);
    m->deleteAreaObjects(box);
  }
  for (const GridPos& p : cells) {
    if (log.setCell(p.x, p.y, p.level, kCellEmpty) != 0) {
      log.rollbackStep();
      return 5;
    }
  }
  return 0;
}

AreaMessage deleteMessage(int result, bool cut) {
  switch (result) {
    case 1: return {cut ? 555 : 566, 20054};
    case 2: return {cut ? 554 : 567, 20037};
    case 5: return {cut ? 559 : 569, 20043};
    default: return {};
  }
}

}  // namespace velk
