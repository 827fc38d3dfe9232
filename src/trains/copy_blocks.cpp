/*
 * Turns the lines, depot tracks and trains inside a copy box into tagged blocks of text lines, and
 * reads those blocks back into a TrainSystem at an offset. Each writer emits fields in the order
 * its reader consumes them: a line name with its text length, one line per depot track followed by
 * its condition and list lines, and for each train two header lines, then timetable, position,
 * vehicle and text lines. All readers advance a shared PasteLines cursor. Each one consumes all of
 * an object's lines before it decides to skip that object, so a refusal never leaves the cursor
 * inside the next object. Trains look up their lines by name and are refused when a name is
 * missing, so new lines exist only if the line block is pasted first.
 */
#include "trains/copy_blocks.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/format.h"
#include "base/utf.h"
#include "trains/train_system.h"

namespace velk {

bool CopyBox::contains(int x, int y, int level) const {
  // Each axis is tested against the min and max of its two corners, so x1=5, x2=2 accepts x from 2
  // to 5 inclusive.
  return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) && y <= std::max(y1, y2) &&
         level >= std::min(level1, level2) && level <= std::max(level1, level2);
}

namespace {

// A quoted name at the front of `s` (after `pos`): true and the name, pos
// behind the closing quote and its comma.
bool quoted(std::u16string_view s, size_t& pos, std::u16string& out) {
  // The name runs to the next quote, so it cannot itself hold one; for "Ab",3 at pos 0, out
  // becomes Ab and pos lands on the 3 (index 5). A missing opening or closing quote leaves pos and
  // out unchanged.
  if (pos >= s.size() || s[pos] != u'"') return false;
  size_t end = s.find(u'"', pos + 1);
  if (end == std::u16string_view::npos) return false;
  out = std::u16string(s.substr(pos + 1, end - pos - 1));
  pos = end + 1;
  if (pos < s.size() && s[pos] == u',') ++pos;
  return true;
}

// The comma-separated numbers from `pos` (decimal, or hexadecimal where
// `hex` marks them).
bool numbers(std::u16string_view s, size_t pos, const std::string& hex, std::vector<long long>& out) {
  // `hex` holds one character per expected number, 'x' for base 16 and anything else for base 10;
  // strtoll skips leading spaces, accepts a sign and saturates on overflow. For "1a,-2" with "xd",
  // out is {26, -2}. A missing number or separator fails, and text after the last number is
  // ignored, which lets quoted names behind the numbers pass.
  out.clear();
  std::string rest = u8(s.substr(pos));
  size_t i = 0;
  for (size_t k = 0; k < hex.size(); ++k) {
    const char* p = rest.c_str() + i;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, hex[k] == 'x' ? 16 : 10);
    if (end == p) return false;
    out.push_back(v);
    i = static_cast<size_t>(end - rest.c_str());
    if (k + 1 < hex.size()) {
      if (i >= rest.size() || rest[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

bool isTag(const std::u16string& line, const char16_t* tag) { return line == tag; }

// An empty name for an unknown id; the train writer drops timetable entries whose depot has no
// name.
std::u16string depotName(const TrainSystem& s, uint16_t id) {
  const Depot* d = s.depots.byId(id);
  return d ? d->name : std::u16string();
}

}  // namespace

// ---- lines ----

bool trainInBox(const Train& t, const CopyBox& box) {
  // A stored train has every cell checked; a train on the grid only the cells that cover
  // something.
  bool stored = t.flags & kTrainStored;
  bool inside = true, any = false;
  for (const CellEntry& e : t.cells) {
    if (!stored && !e.covers()) continue;
    any = true;
    if (!box.contains(e.x, e.y, e.level)) inside = false;
  }
  // When no cell was counted the head cell decides, and a train with no cells is never inside.
  if (!any) inside = !t.cells.empty() && box.contains(t.cells.front().x, t.cells.front().y, t.cells.front().level);
  return inside;
}

void writeLineBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out,
                    const std::vector<uint32_t>& moreLines) {
  out.push_back(u"LIN_A");
  // The set drops duplicates; a train's homeLine always joins it, its current line only when
  // nonzero.
  std::set<uint32_t> used(moreLines.begin(), moreLines.end());
  for (const auto& t : s.trains()) {
    if (!trainInBox(*t, box)) continue;
    used.insert(t->homeLine);
    if (t->line) used.insert(t->line);
  }
  // Lines are written in table order, not in the order the set was filled.
  for (const Line& l : s.lines.lines()) {
    if (!used.count(l.id)) continue;
    std::u16string text = l.text.substr(0, 10000);
    // The stated length is the text length plus one, or 0 for no text: text "ab" gives 3, and the
    // reader reads back 3 - 1 = 2 characters.
    int length = text.empty() ? 0 : static_cast<int>(text.size()) + 1;
    out.push_back(u"\"" + l.name + u"\"," + format(u"%d", length));
    for (const std::u16string& t : escapeTextLines(text)) out.push_back(t);
  }
  out.push_back(u"LIN_E");
}

int readLineBlock(TrainSystem& s, PasteLines& in, const std::function<NewLineChoice(const std::u16string&)>& ask) {
  std::u16string line;
  if (!in.next(line) || !isTag(line, u"LIN_A")) return 2;
  int result = 0;
  bool createAll = false, createNone = false;
  while (in.next(line)) {
    // The block ends at the first line not starting with a quote, and that line is consumed.
    if (line.empty() || line[0] != u'"') break;  // "LIN_E"
    size_t pos = 0;
    std::u16string name;
    if (!quoted(line, pos, name)) return 2;
    std::vector<long long> n;
    // A missing length reads as 0, so no text lines are taken.
    long long length = numbers(line, pos, "d", n) ? n[0] : 0;
    std::u16string text;
    // The text lines follow until the stated length is reached (a text line
    // may itself begin with a quote).
    if (length > 1 && !readTextLines(in.lines, in.at, static_cast<size_t>(length - 1), text)) return 2;
    // The text was read before this test, so skipping an existing line still leaves the cursor on
    // the next entry.
    if (s.lines.find(name) > 0) continue;  // a line of that name stays as it is
    bool create = createAll;
    if (!createAll && !createNone) {
      // Without a callback every missing line is created. Skip creates nothing and asks again for
      // the next name; CreateAll and CreateNone stop further questions.
      NewLineChoice c = ask ? ask(name) : NewLineChoice::Create;
      createAll = c == NewLineChoice::CreateAll;
      createNone = c == NewLineChoice::CreateNone;
      create = c == NewLineChoice::Create || createAll;
    }
    if (!create) continue;
    uint32_t id = 0;
    int r = s.lines.create(name, 0, &id);
    // A later failure overwrites result, so the return value reports the last failure seen.
    if (r != 0) {
      in.refuse(kPasteIssueRefused, name);
      result = 1;
    }
    if (r == 0 && !text.empty() && s.lines.setText(id, text) != 0) {
      in.refuse(kPasteIssueRefused, name);
      result = 3;
    }
    // Only a line that was actually created marks the world modified, even if storing its text
    // then failed.
    if (r == 0) s.world.markModified();
  }
  return result;
}

std::vector<std::u16string> lineBlockNames(const std::vector<std::u16string>& lines, size_t at) {
  // Walks the block like readLineBlock but changes nothing: names already in the table are listed
  // too, and damage ends the list quietly instead of failing.
  std::vector<std::u16string> names;
  PasteLines in{lines, at};
  std::u16string line;
  if (!in.next(line) || !isTag(line, u"LIN_A")) return names;
  while (in.next(line)) {
    if (line.empty() || line[0] != u'"') break;
    size_t pos = 0;
    std::u16string name;
    if (!quoted(line, pos, name)) break;
    std::vector<long long> n;
    long long length = numbers(line, pos, "d", n) ? n[0] : 0;
    std::u16string text;
    if (length > 1 && !readTextLines(in.lines, in.at, static_cast<size_t>(length - 1), text)) break;
    names.push_back(name);
  }
  return names;
}

// ---- depots ----

void writeDepotBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out,
                     const InstallationTexts* texts) {
  out.push_back(u"DEP_A");
  for (const Depot& d : s.depots.depots()) {
    for (const DepotTrack& t : d.tracks) {
      // Tracks are chosen one by one by their own position, so a depot whose tracks straddle the
      // box is copied only in part.
      if (!box.contains(t.x, t.y, t.level)) continue;
      // The condition and the lists name signal installations; they travel
      // by name when the installations can say them.
      std::u16string lines[3];
      const std::vector<uint32_t>* parts[3] = {&t.condition, &t.exitList, &t.entryList};
      int counts[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        // Entry 0 uses conditionText, entries 1 and 2 use listText; without texts or the matching
        // function the count stays 0 and no line follows.
        const auto& say = k == 0 ? (texts ? texts->conditionText : nullptr) : (texts ? texts->listText : nullptr);
        if (parts[k]->empty() || !say) continue;
        lines[k] = say(*parts[k]);
        // A text longer than a line holds is not carried.
        if (lines[k].empty() || lines[k].size() > (k == 0 ? 2100u : 1050u)) continue;
        counts[k] = static_cast<int>(parts[k]->size());
      }
      // Eleven numbers in the order of the reader's "xxddxdxdddd" pattern, then name and short
      // name in quotes; counts[k] says which of the three text lines follow.
      out.push_back(format(u"%x,%x,%d,%d,%x,%d,%x,%d,%d,%d,%d,", t.x, t.y, t.level, t.number, t.direction, t.speed,
                           t.options, counts[0], counts[1], counts[2], static_cast<int>(d.id)) +
                    u"\"" + d.name + u"\",\"" + d.shortName + u"\"");
      for (int k = 0; k < 3; ++k) {
        if (counts[k]) out.push_back(lines[k]);
      }
    }
  }
  out.push_back(u"DEP_E");
}

int readDepotBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel, const InstallationTexts* texts) {
  std::u16string line;
  if (!in.next(line) || !isTag(line, u"DEP_A")) return 3;
  int result = 0;
  // The loop consumes "DEP_E" itself; running out of lines ends it with the result so far.
  while (in.next(line) && line != u"DEP_E") {
    std::vector<long long> n;
    // n[0..2] is the position, n[3] the track number, n[4] direction, n[5] speed, n[6] options,
    // n[7..9] the three counts.
    if (line.size() > 120 || !numbers(line, 0, "xxddxdxdddd", n)) return 3;
    size_t pos = line.find(u'"');
    std::u16string name, shortName;
    if (pos == std::u16string::npos || !quoted(line, pos, name) || !quoted(line, pos, shortName)) return 3;
    // The condition and list lines that follow, each checked for its count
    // and length before use.
    const long long limits[3] = {100, 50, 50};
    std::vector<uint32_t> parts[3];
    bool partsRead = true;
    for (int k = 0; k < 3; ++k) {
      long long count = n[static_cast<size_t>(7 + k)];
      // The limits 100, 50 and 50 are checked before any line is read; a count above them, or a
      // text line longer than the writer allows, ends the block.
      if (count < 0 || count > limits[k]) return 3;
      if (count == 0) continue;
      std::u16string text;
      if (!in.next(text) || text == u"DEP_E" || text.size() > (k == 0 ? 2100u : 1050u)) return 3;
      const auto& read = k == 0 ? (texts ? texts->readCondition : nullptr) : (texts ? texts->readList : nullptr);
      // A text that does not read back leaves that list empty; the track is still made, but the
      // refusal is noted.
      if (!read || !read(text, parts[k]) || parts[k].size() > static_cast<size_t>(limits[k])) {
        parts[k].clear();
        partsRead = false;
      }
    }
    const std::u16string which = name + format(u":%d", static_cast<int>(n[3]));
    if (!partsRead) {
      in.refuse(kPasteIssueRefused, which);
      result = 1;
    }
    // The test uses clamped coordinates so a huge pasted value cannot overflow when the offset is
    // added; place notes the refusal itself.
    if (!in.place(PasteLines::moved(n[0], dx), PasteLines::moved(n[1], dy), PasteLines::moved(n[2], dlevel))) {
      result = 1;
      continue;
    }
    int x = static_cast<int>(n[0]) + dx, y = static_cast<int>(n[1]) + dy, level = static_cast<int>(n[2]) + dlevel;
    int number = static_cast<int>(n[3]);
    // The depot is matched by name, then by short name; when neither matches, the track is created
    // under the pasted name.
    int id = s.depots.find(name, 0);
    if (id <= 0) id = s.depots.find(shortName, 0);
    if (id > 0 && s.depots.track(static_cast<uint16_t>(id), number)) {
      in.refuse(kPasteIssueRefused, which);  // that depot has the track already
      result = 1;
      continue;
    }
    const Depot* d = id > 0 ? s.depots.byId(static_cast<uint16_t>(id)) : nullptr;
    int r = s.createDepotTrack(x, y, level, number, d ? std::u16string_view(d->name) : std::u16string_view(name));
    if (r != 0) {
      in.refuse(kPasteIssueRefused, which);
      result = 1;
      continue;
    }
    uint16_t nid = 0;
    int nn = 0;
    // The new track is found again by position to set the fields createDepotTrack does not take.
    if (s.depots.at(x, y, level, nid, nn)) {
      DepotTrack* t = s.depots.track(nid, nn);
      uint32_t dir = static_cast<uint32_t>(n[4]);
      // Direction is accepted only as a single bit up to 0x80: 0x20 passes, 0x30 fails because
      // 0x30 & 0x2F is 0x20, and 0 fails; otherwise the track keeps its created direction.
      if (dir && dir <= 0x80 && (dir & (dir - 1)) == 0) t->direction = dir;
      t->speed = static_cast<int32_t>(std::clamp<long long>(n[5], 0, kMaxSpeed));
      t->options = static_cast<uint32_t>(n[6]);
      t->condition = std::move(parts[0]);
      t->exitList = std::move(parts[1]);
      t->entryList = std::move(parts[2]);
    }
  }
  return result;
}

// ---- trains ----

void writeTrainBlock(const TrainSystem& s, const CopyBox& box, std::vector<std::u16string>& out) {
  out.push_back(u"ZUG_A");
  for (const auto& tp : s.trains()) {
    const Train& t = *tp;
    const bool stored = t.flags & kTrainStored;
    if (!trainInBox(t, box)) continue;
    std::u16string home, line;
    // The second name falls back to the home line when line is 0; the reader turns a current line
    // equal to the home line back into 0.
    s.lines.name(t.homeLine, home);
    s.lines.name(t.line ? t.line : t.homeLine, line);
    // Fourteen numbers matching the reader's "ddddxdddxxdddd" pattern; the text length is capped
    // at kLineFormKept, the same cut applied to the text written at the end.
    out.push_back(u"\"" + home + u"\",\"" + line + u"\"," +
                  format(u"%d,%d,%d,%d,%x,%d,%d,%d,%x,%x,%d,%d,%d,%d", t.number, t.cellCount(), t.vehicleCount(),
                         t.leadVehicle, t.flags & ~0x310u,
                         static_cast<int>(std::min<size_t>(t.text.size(), kLineFormKept)),
                         static_cast<int>(t.targetDepot), static_cast<int>(t.targetTrack), t.flags2,
                         static_cast<unsigned>(t.vehicleClass), t.categoryDefault, t.category, t.categoryGroupDefault,
                         t.categoryGroup));
    out.push_back(u"\"" + depotName(s, t.homeDepot) + u"\"," +
                  format(u"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<int>(t.homeTrack), t.maxSpeed,
                         t.speed, t.limitTrack, t.limitSignal, t.limitSignal2, t.acceleration, t.deceleration,
                         static_cast<int>(t.dwellMin), static_cast<int>(t.dwellMax), t.waitLimit, t.waitCount, t.dx,
                         t.dy, t.dz));
    // Six departure (x) and six call (o) entries, e.g. x2:3c,d,7,"Nord": index, hex time, d or f
    // from the track's top bit, the low 15 track bits, the depot name. A zero time or unnamed
    // depot drops the entry.
    for (int i = 0; i < 6; ++i) {
      for (auto [letter, e] :
           {std::pair{u'x', t.departures[static_cast<size_t>(i)]}, std::pair{u'o', t.calls[static_cast<size_t>(i)]}}) {
        std::u16string depot = depotName(s, e.depot ? e.depot : t.homeDepot);
        if (e.time == 0 || depot.empty()) continue;
        out.push_back(std::u16string(1, letter) +
                      format(u"%d:%x,%c,%d,", i, e.time, (e.track & 0x8000) ? u'd' : u'f', e.track & 0x7FFF) + u"\"" +
                      depot + u"\"");
      }
    }
    int n = t.cellCount();
    // A grid train writes cellCount()+1 position lines, a stored one only the first; the reader
    // skips the same number after the first.
    for (int i = 0; i <= n; ++i) {
      if (stored && i > 0) break;
      const CellEntry& e = t.cells[static_cast<size_t>(i)];
      out.push_back(format(u"%x,%x,%x", e.x, e.y, static_cast<unsigned>(e.level)));
    }
    for (const VehicleEntry& v : t.vehicles) {
      // For an extra library a value of 123 is written as 12-00003, and the reader rebuilds 12*10
      // + 3; the empty quotes stand where a name goes.
      int value = static_cast<int>((v.ref & 0x7FFFFFFF) >> 4);
      // Main library: -1 and the vehicle number; an extra library: its
      // number - 1 and the sub-index (the library's name table is the
      // vehicle library's, not known here: the name stays empty).
      bool extra = v.ref & 0x80000000u;
      out.push_back(format(u"%02d-%05d-%02d,%04x,%d,", extra ? value / 10 : -1, extra ? value % 10 : value,
                           static_cast<int>(v.ref & 0xF), v.flags & 0xFFFF, v.length) +
                    u"\"\"");
    }
    for (const std::u16string& l : escapeTextLines(std::u16string_view(t.text).substr(0, kLineFormKept)))
      out.push_back(l);
  }
  out.push_back(u"ZUG_E");
}

int readTrainBlock(TrainSystem& s, PasteLines& in, int dx, int dy, int dlevel, const PasteVehicles* vehicleLibrary) {
  std::u16string line;
  if (!in.next(line) || !isTag(line, u"ZUG_A")) return 3;
  int result = 0;
  while (in.next(line) && line != u"ZUG_E") {
    if (line.size() > 520) return 3;
    // Line 1: identity and settings.
    size_t pos = 0;
    std::u16string homeName, lineName;
    if (!quoted(line, pos, homeName) || !quoted(line, pos, lineName)) return 3;
    std::vector<long long> a;
    if (!numbers(line, pos, "ddddxdddxxdddd", a)) return 3;
    auto t = std::make_unique<Train>();
    // Why the train is not pasted (noted once its lines are read).
    std::u16string skip;
    bool outside = false;
    int32_t home = s.lines.find(homeName), cur = s.lines.find(lineName);
    // A negative lookup ends the block; 0, a name the table lacks, only marks the train to be
    // skipped under that name.
    if (home < 0 || cur < 0) return 3;
    if (home == 0 || cur == 0) skip = home == 0 ? homeName : lineName;
    long long number = a[0], cells = a[1], vehicles = a[2];
    const std::u16string label = homeName + u" " + u16(std::to_string(number));
    // Out-of-range counts or text length end the whole block, since the lines that follow could no
    // longer be counted.
    if (number < 1 || number > kMaxTrainNumber || cells < 1 || cells > kMaxTrainCells || vehicles < 1 ||
        vehicles > kMaxTrainVehicles || a[5] < 0 || a[5] > kMaxTrainText) {
      return 3;
    }
    t->homeLine = static_cast<uint32_t>(std::max(home, 0));
    t->line = cur == home ? 0 : static_cast<uint32_t>(std::max(cur, 0));
    t->number = static_cast<int32_t>(number);
    // Out-of-range settings fall back to defaults instead of failing: lead vehicle 0, class 1,
    // categories 1.
    t->leadVehicle = a[3] >= 0 && a[3] < vehicles ? static_cast<int32_t>(a[3]) : 0;
    uint32_t flags = static_cast<uint32_t>(a[4]);
    long long textLength = a[5];
    t->targetDepot = static_cast<uint16_t>(std::clamp<long long>(a[6], 0, kMaxDepots));
    t->targetTrack = static_cast<uint16_t>(a[7] & 0xFFFF);
    // The target flags are dropped when no depot has the target id here.
    if ((flags & kTrainTarget) && !s.depots.byId(t->targetDepot)) flags &= ~(kTrainTarget | kTrainMarker);
    t->flags2 = static_cast<uint32_t>(a[8]) & 0xC;
    t->vehicleClass = a[9] >= 1 && a[9] <= 7 ? static_cast<int32_t>(a[9]) : 1;
    auto category = [](long long v, long long max) { return v >= 1 && v <= max ? static_cast<uint32_t>(v) : 1u; };
    t->categoryDefault = category(a[10], 10);
    t->category = category(a[11], 10);
    t->categoryGroupDefault = category(a[12], 3);
    t->categoryGroup = category(a[13], 3);
    // Line 2: home depot, speeds, dwell, wait, direction.
    if (!in.next(line)) return 3;
    pos = 0;
    std::u16string homeDepot;
    std::vector<long long> b;
    if (!quoted(line, pos, homeDepot) || !numbers(line, pos, "ddddddddddddddd", b)) return 3;
    // The home depot is matched by name and track b[0], then by name alone with its first track;
    // an unknown depot leaves the home unset.
    if (!homeDepot.empty()) {
      int id = s.depots.find(homeDepot, static_cast<int>(b[0]));
      int track = static_cast<int>(b[0]);
      if (id <= 0) {
        id = s.depots.find(homeDepot, 0);
        track = id > 0 ? s.depots.firstTrack(static_cast<uint16_t>(id)) : 0;
      }
      if (id > 0) {
        t->homeDepot = static_cast<uint16_t>(id);
        t->homeTrack = static_cast<uint16_t>(track);
      }
    }
    auto speed = [](long long v, int32_t otherwise) {
      return v >= 1 && v <= kMaxSpeed ? static_cast<int32_t>(v) : otherwise;
    };
    // speed(v, d) takes v only in 1..kMaxSpeed, so a pasted max speed of 0 becomes 1.
    t->maxSpeed = speed(b[1], 1);
    t->limitTrack = speed(b[3], 0);
    t->limitSignal = speed(b[4], 0);
    t->limitSignal2 = speed(b[5], 0);
    t->acceleration = b[6] >= 5 && b[6] <= 300 ? static_cast<int32_t>(b[6]) : 0;
    t->deceleration = b[7] >= 5 && b[7] <= 300 ? static_cast<int32_t>(b[7]) : 0;
    // The minimum must lie in 1..960 (else 1) and the maximum in min..960 (else 960): min 30 with
    // max 10 gives 30 and 960.
    t->dwellMin = static_cast<uint16_t>(b[8] >= 1 && b[8] <= 960 ? b[8] : 1);
    t->dwellMax = static_cast<uint16_t>(b[9] >= t->dwellMin && b[9] <= 960 ? b[9] : 960);
    t->waitLimit = b[10] >= 0 && b[10] <= 86400 ? static_cast<int32_t>(b[10]) : 0;
    // Direction parts outside -1..1 become 0, and a train with neither x nor y direction gets dx
    // 1.
    for (long long* d : {&b[12], &b[13], &b[14]}) {
      if (*d < -1 || *d > 1) *d = 0;
    }
    t->dx = static_cast<int32_t>(b[12]);
    t->dy = static_cast<int32_t>(b[13]);
    if (t->dx == 0 && t->dy == 0) t->dx = 1;
    // Timetable lines.
    while (in.peek(line) && !line.empty() && (line[0] == u'x' || line[0] == u'o')) {
      in.next(line);
      std::vector<long long> c;
      size_t colon = line.find(u':');
      if (colon == std::u16string::npos) continue;
      std::vector<long long> idx;
      if (!numbers(line, 1, "d", idx) || idx[0] < 0 || idx[0] > 5) continue;
      if (!numbers(line, colon + 1, "x", c)) continue;
      size_t q = line.find(u'"');
      std::u16string dname;
      size_t p2 = q;
      if (q == std::u16string::npos || !quoted(line, p2, dname)) continue;
      // The first comma after the colon ends the hex time; the d/f marker sits right behind it and
      // the track number two characters later, as the writer produced them.
      size_t comma = line.find(u',', colon);
      if (comma == std::u16string::npos || comma + 2 >= line.size()) continue;
      char16_t marker = line[comma + 1];
      std::vector<long long> tr;
      if (!numbers(line, comma + 3, "d", tr)) continue;
      int id = s.depots.find(dname, static_cast<int>(tr[0]));
      int track = static_cast<int>(tr[0]);
      if (id <= 0) {
        id = s.depots.find(dname, 0);
        track = id > 0 ? s.depots.firstTrack(static_cast<uint16_t>(id)) : 0;
      }
      if (id <= 0 || (marker != u'd' && marker != u'f')) continue;
      TimetableEntry e{static_cast<uint32_t>(c[0]), static_cast<uint16_t>(id),
                       static_cast<uint16_t>(track | (marker == u'd' ? 0x8000 : 0))};
      (line[0] == u'x' ? t->departures : t->calls)[static_cast<size_t>(idx[0])] = e;
    }
    // Positions: the first one names the place.
    bool stored = flags & kTrainStored;
    std::vector<long long> p;
    // Only the first position line is parsed; the further `cells` lines of a grid train are
    // consumed unread.
    if (!in.next(line) || !numbers(line, 0, "xxx", p)) return 3;
    for (long long k = stored ? 0 : cells; k > 0; --k) {
      if (!in.next(line)) return 3;
    }
    int px = static_cast<int>(p[0]) + dx, py = static_cast<int>(p[1]) + dy;
    // The level was written as the hex of an unsigned int, so only its low byte is taken as
    // signed: a level of -2 gives 0xFE, read back as -2.
    int pl = static_cast<int>(static_cast<int8_t>(p[2] & 0xFF)) + dlevel;
    uint16_t placeDepot = 0;
    int placeTrack = 0;
    // A train of the paste stands inside the pasted box.
    if (!in.place(PasteLines::moved(p[0], dx), PasteLines::moved(p[1], dy),
                  static_cast<long long>(static_cast<int8_t>(p[2] & 0xFF)) + dlevel)) {
      outside = true;
    } else if (!s.depots.at(px, py, pl, placeDepot, placeTrack)) {
      placeDepot = t->homeDepot;
      placeTrack = t->homeTrack;
    }
    // skip keeps only the first reason found; here a missing track names the position.
    if (!outside && skip.empty() && !s.depots.track(placeDepot, placeTrack)) skip = PasteLines::posText(px, py, pl);
    // Vehicles; those that placeholders stand in for are told once the
    // train is made.
    int32_t total = 0;
    std::vector<std::u16string> replaced;
    for (long long k = 0; k < vehicles; ++k) {
      if (!in.next(line)) return 3;
      std::vector<long long> v;
      std::string l8 = u8(line);
      int lib = 0, group = 0, variant = 0, length = 0;
      unsigned vflags = 0;
      // The quoted name behind the five fields is ignored; fewer than five fields end the block.
      if (std::sscanf(l8.c_str(), "%d-%d-%d,%x,%d", &lib, &group, &variant, &vflags, &length) != 5) return 3;
      // An out-of-range vehicle is left out and, if no reason was set yet, makes the line itself
      // the skip reason, so the train is refused.
      if (variant < 0 || variant > 15 || length < 1 || length > 256 || group < 1) {
        if (skip.empty()) skip = line;
        continue;
      }
      VehicleEntry ve;
      // Inverse of the writer: lib -1 gives a main-library reference from group and variant,
      // otherwise the top bit with lib*10 + group%10.
      ve.ref = lib < 0
                   ? (static_cast<uint32_t>(group) << 4) | static_cast<uint32_t>(variant)
                   : 0x80000000u | (static_cast<uint32_t>(lib * 10 + group % 10) << 4) | static_cast<uint32_t>(variant);
      ve.flags = vflags & 0x8001u;
      ve.length = length;
      // A vehicle the library lacks, or has with another length, keeps its
      // place in the train as a placeholder of the pasted length; one that
      // was a placeholder already stays one.
      const bool lookUp = vehicleLibrary && vehicleLibrary->length && !outside;
      // Without a lookup, known equals the pasted length, so only a pasted placeholder flag makes
      // a placeholder.
      const int known = lookUp ? vehicleLibrary->length(ve.ref) : length;
      if (known != length || (vflags & 0x1000u)) {
        if (!(vflags & 0x1000u)) replaced.push_back(label + u": " + line);
        ve.ref = 0x40000000u | static_cast<uint32_t>(length);
        ve.flags |= 0x1000u;
      } else if (vehicleLibrary && vehicleLibrary->flags) {
        const int f = vehicleLibrary->flags(ve.ref);
        // Only bit 0 of the library's flags replaces the pasted bit 0.
        if (f >= 0) ve.flags = (ve.flags & ~0x1u) | (static_cast<uint32_t>(f) & 0x1u);
      }
      total += length;
      t->vehicles.push_back(ve);
    }
    if (total > kMaxTrainLength && skip.empty()) skip = label;
    // The text.
    std::u16string text;
    // The text is read before any refusal so the next train starts on its own header line.
    if (textLength > 0 && !readTextLines(in.lines, in.at, static_cast<size_t>(textLength), text)) return 3;
    t->text = text;
    if (outside) {
      result = 1;  // noted as outside the box
      continue;
    }
    // A train with the same home line and number already present is refused; the detail is the
    // label, or the label with the reason.
    if (!skip.empty() || s.find(t->homeLine, t->number)) {
      in.refuse(kPasteIssueRefused, skip.empty() || skip == label ? label : label + u": " + skip);
      result = 1;
      continue;
    }
    // The parsed flags are never copied into t; only these three bits are added to the created
    // train afterwards.
    uint32_t keep = flags & (kTrainTarget | kTrainMarker | kTrainReversed);
    if (s.createTrain(std::move(t), placeDepot, placeTrack) != 0) {
      in.refuse(kPasteIssueRefused, label);
      result = 1;
      continue;
    }
    // The new train is found by home line and number to add the kept flags; vehicle replacements
    // are noted only for trains that were made.
    Train* created = s.find(static_cast<uint32_t>(home), static_cast<int32_t>(number));
    created->flags |= keep;
    for (std::u16string& r : replaced) in.refuse(kPasteIssueVehicles, std::move(r));
  }
  return result;
}

}  // namespace velk
