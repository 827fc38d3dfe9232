/*
 * Keeps the log points of the layout, sorted by row, column and level with a position index, and
 * writes the log from train events. Editing, loading, moving and pasting all keep list_ in that
 * order and rebuild index_ afterwards; checkInvariants tests both. As a train observer,
 * cellEntered, trainEvent and statusEvent select events by the options word and by each point's
 * switch, direction bits and kind flags, and lineFor turns each event into a LogLine that
 * formatLogLine and LogFile write. startLog writes a header, endLog a footer, and any write
 * failure closes the file and is reported through report.
 */
#include "installations/logpoints/log_points.h"

#include <algorithm>
#include <tuple>

#include "base/format.h"
#include "base/json_text.h"
#include "base/text_source.h"
#include "base/utf.h"
#include "installations/texts/texts.h"
#include "layout/grid.h"
#include "layout/grid_file.h"
#include "sim/clock.h"
#include "trains/dispatcher.h"
#include "trains/names.h"
#include "trains/train.h"
#include "trains/train_system.h"

namespace velk {

namespace {

// Rows first, then columns, then levels. Equal keys mean the same cell.
bool before(const LogPoint& a, const LogPoint& b) { return std::tie(a.y, a.x, a.level) < std::tie(b.y, b.x, b.level); }

// Gives the point's name in checkInvariants messages, e.g. "log point 3,7,0".
std::string where(const LogPoint& p) {
  return "log point " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.level);
}

// Turns the train's dx,dy into one bit of a point's directions (code 2 gives 4). A code below 0
// gives 0, which matches no point, so trainEvent writes nothing.
unsigned motionBit(const Train& t) {
  const int code = directionCodeOf(t.dx, t.dy);
  return code < 0 ? 0u : 1u << code;
}

// Text numbers of the event kinds. Every kind not listed falls to 6057; trainEvent passes only
// kinds 0..6.
int kindText(int kind) {
  switch (kind) {
    case kEventLeavesStop: return 6052;
    case kEventHaltsAtStop: return 6053;
    case kEventReleasedScheduled: return 6055;
    case kEventHeld: return 6056;
    case kEventHaltsAtPlace: return 6058;
    default: return 6057;  // 4 and 6
  }
}

// Kinds 1, 3 and 5 are tested against kLogPointArrivals; the other kinds are tested against
// kLogPointDepartures.
bool arrivalKind(int kind) { return kind == 1 || kind == 3 || kind == 5; }

// Hours wrap at 24: 90061 seconds is 25 h 1 min 1 s and prints as "01:01:01".
std::u16string clockText(int second) {
  if (second < 0) return u"??:??:??";
  return format(u"%02d:%02d:%02d", (second / 3600) % 24, (second / 60) % 60, second % 60);
}

}  // namespace

LogPoints::LogPoints(World& world) : world_(world) {
  trains_ = trainsOf(world);
  // The constructor observes the trains only when a train system exists.
  if (trains_) trains_->addObserver(this);
  world_.registerSection(section());
  world_.objectExtents.push_back([this](GridExtent& e) {
    // The extent is reset, then grown over each point. The callback returns false when there are
    // no points.
    e = GridExtent{};
    for (const LogPoint& p : list_) e.include(p.x, p.y, p.level);
    return !list_.empty();
  });
}

// The trains are gone by now (they are made, and destroyed, before this
// module), so the observer is not removed from them. A log still open
// gets its footer without the simulation time (the clock may be gone);
// nobody is told of a failure then.
LogPoints::~LogPoints() {
  onFailure = nullptr;
  clock = nullptr;
  if (logging()) endLog();
  // Withdraws the section registered in the constructor under the same tag.
  world_.withdrawSection("LOGP");
}

// A layout cleared or replaced by another ends the log, with the time the
// clock showed for the layout that goes.
void LogPoints::layoutReset() {
  if (logging()) endLog();
  // Manual distances belong to the trains of the layout that goes.
  manualMetres_.clear();
}

// ---- the points ----

void LogPoints::clear() {
  // Marks nothing modified and redraws nothing.
  list_.clear();
  index_.clear();
}

// Returns the position in list_, or a negative value when the cell has no point. The index is
// valid only while it is rebuilt after every insert, erase or sort.
int LogPoints::indexOf(int x, int y, int level) const { return index_.find(list_, x, y, level); }

const LogPoint* LogPoints::at(int x, int y, int level) const {
  const int i = indexOf(x, y, level);
  return i < 0 ? nullptr : &list_[static_cast<size_t>(i)];
}

size_t LogPoints::switchedOff() const {
  return static_cast<size_t>(
      std::count_if(list_.begin(), list_.end(), [](const LogPoint& p) { return p.flags & kLogPointOff; }));
}

const LogPoint* LogPoints::next(int x, int y, int level) const {
  if (list_.empty()) return nullptr;
  LogPoint probe;
  probe.x = x;
  probe.y = y;
  probe.level = level;
  // upper_bound skips a point on the given cell itself. Past the last point the search wraps to
  // the first: with points in rows 2 and 5, asking from row 5 returns the one in row 2.
  auto it = std::upper_bound(list_.begin(), list_.end(), probe, before);
  return it == list_.end() ? &list_.front() : &*it;
}

void LogPoints::rebuildIndex() { index_.rebuild(list_); }

void LogPoints::insertSorted(LogPoint p) {
  auto it = std::lower_bound(list_.begin(), list_.end(), p, before);
  // Insertion shifts the later positions, so the whole index is rebuilt.
  list_.insert(it, std::move(p));
  rebuildIndex();
}

void LogPoints::changed(const LogPoint& p) {
  world_.markModified();
  if (redrawCell) redrawCell(p.x, p.y, p.level);
}

// ---- editing ----

int LogPoints::create(const LogPoint& in) {
  // checkName codes 1 and 3 become 2, and 2 becomes 3. An empty name core also gives 2.
  switch (checkName(in.name, kMaxLogPointName)) {
    case 1:
    case 3: return 2;
    case 2: return 3;
    default: break;
  }
  if (nameCore(in.name).empty()) return 2;
  // At least one of the eight direction bits and nothing above them, and at least one kind flag
  // and no unknown flag; otherwise 4.
  if (!(in.directions & 0xFF) || (in.directions & ~0xFFu) || !(in.flags & kLogPointKinds) ||
      (in.flags & ~kLogPointFlags))
    return 4;
  if (!inGridRange(in.x, in.y, in.level)) return 5;
  LogPoint p = in;
  // The stored name is the name core, not the text as given.
  p.name = std::u16string(nameCore(in.name));
  const int i = indexOf(p.x, p.y, p.level);
  if (i >= 0) {
    // Replacing a point on an occupied cell keeps order and index, and it is not counted against
    // kMaxLogPoints.
    list_[static_cast<size_t>(i)] = p;
  } else {
    if (list_.size() >= kMaxLogPoints) return 10;
    insertSorted(p);
  }
  changed(p);
  return 0;
}

int LogPoints::remove(int x, int y, int level) {
  const int i = indexOf(x, y, level);
  if (i < 0) return 1;
  // The point is copied before the erase so changed can still redraw its cell.
  const LogPoint p = list_[static_cast<size_t>(i)];
  list_.erase(list_.begin() + i);
  rebuildIndex();
  changed(p);
  return 0;
}

int LogPoints::removeArea(const CopyBox& box) {
  // changed runs for each removed point; the index is rebuilt once afterwards.
  const int n = removeRecordsIn(list_, box, [this](const LogPoint& p) { changed(p); });
  rebuildIndex();
  return n;
}

int LogPoints::moveArea(const CopyBox& box, int dx, int dy, int dlevel) {
  if (moveRecordsIn(list_, box, dx, dy, dlevel, [this](const LogPoint& p) { changed(p); }) < 0) return 1;
  // The list stays in its order by position.
  std::stable_sort(list_.begin(), list_.end(), before);
  rebuildIndex();
  return 0;
}

// ---- file ----

namespace {

constexpr uint32_t kTag = 0x50474F4C;  // "LOGP"
constexpr uint16_t kOldTag = 0x415A;
constexpr int kVersionCounted = 14164;  // older files hold empty sections only
constexpr int kVersionMask = 14347;
constexpr int kVersionWide = 14389;
constexpr size_t kOldNameBytes = 33;

}  // namespace

int LogPoints::writeSection(WriteSlot& w) const {
  // Section layout: tag, count, a zero reserved word, then for each point its position,
  // directions, flags and name as 16-bit units ending in 0.
  w.writeU32(kTag);
  w.writeU32(static_cast<uint32_t>(list_.size()));
  w.writeU32(0);
  for (const LogPoint& p : list_) {
    writeGridPosition(w, p.x, p.y, p.level);
    w.writeU32(p.directions);
    w.writeU32(p.flags);
    for (char16_t c : p.name) w.writeU16(c);
    w.writeU16(0);
  }
  return w.failed() ? 2 : 0;
}

int LogPoints::readSection(ReadSlot& r, int version) {
  // Any error clears the list, so a partial read leaves no points.
  const int e = readRecords(r, version);
  if (e) clear();
  return e;
}

int LogPoints::readRecords(ReadSlot& r, int version) {
  clear();
  const bool wide = version >= kVersionWide;
  uint32_t count = 0;
  // Files from version kVersionWide on use a 32-bit tag and count. Older files use a 16-bit tag
  // and count, which must be zero before kVersionCounted.
  if (wide) {
    uint32_t tag;
    if (int e = r.readU32(tag)) return e;
    if (tag != kTag) return 3;
    if (int e = r.readU32(count)) return e;
  } else {
    uint16_t tag, c16;
    if (int e = r.readU16(tag)) return e;
    if (tag != kOldTag) return 3;
    if (int e = r.readU16(c16)) return e;
    count = c16;
    if (version < kVersionCounted && count != 0) return 3;
  }
  uint32_t reserved;
  if (int e = r.readU32(reserved)) return e;
  // The low byte of the reserved word must be zero, and the count is limited before anything is
  // reserved.
  if (reserved & 0xFF) return 3;
  if (count > kMaxLogPoints) return 3;
  std::vector<LogPoint> read;
  read.reserve(std::min<uint32_t>(count, 4096));
  for (uint32_t n = 0; n < count; ++n) {
    LogPoint p;
    if (int e = readGridPosition(r, version, p.x, p.y, p.level)) return e;
    if (version >= kVersionMask) {
      if (wide) {
        if (int e = r.readU32(p.directions)) return e;
      } else {
        uint16_t m;
        if (int e = r.readU16(m)) return e;
        p.directions = m;
      }
    } else {
      // Before kVersionMask no directions were stored, so all eight directions are set.
      p.directions = 0xFF;
    }
    if (int e = r.readU32(p.flags)) return e;
    if (wide) {
      // A wide name ends at its zero unit; more than kMaxLogPointName units is invalid.
      for (size_t k = 0;; ++k) {
        uint16_t ch;
        if (int e = r.readU16(ch)) return e;
        if (ch == 0) break;
        if (k >= kMaxLogPointName) return 3;
        p.name.push_back(static_cast<char16_t>(ch));
      }
    } else {
      bool ended = false;
      // An old name fills 33 bytes: characters after the first zero are skipped, and a name
      // without a zero is invalid.
      for (size_t k = 0; k < kOldNameBytes; ++k) {
        uint8_t ch;
        if (int e = r.readU8(ch)) return e;
        if (ch == 0)
          ended = true;
        else if (!ended)
          p.name.push_back(static_cast<char16_t>(ch));
      }
      if (!ended) return 3;
    }
    // The name must already equal its core, as create would store it. The direction and flag rules
    // match create but give 3.
    if (checkName(p.name, kMaxLogPointName) != 0 || nameCore(p.name).size() != p.name.size()) return 3;
    if (!inGridRange(p.x, p.y, p.level)) return 3;
    if (!(p.directions & 0xFF) || (p.directions & ~0xFFu) || !(p.flags & kLogPointKinds) || (p.flags & ~kLogPointFlags))
      return 3;
    read.push_back(std::move(p));
  }
  // Sorting places points on one cell next to each other, so comparing neighbours finds them: two
  // points at 4,2,0 give 4.
  std::stable_sort(read.begin(), read.end(), before);
  for (size_t i = 1; i < read.size(); ++i) {
    const LogPoint& a = read[i - 1];
    const LogPoint& b = read[i];
    if (a.x == b.x && a.y == b.y && a.level == b.level) return 4;  // two points on one cell
  }
  list_ = std::move(read);
  rebuildIndex();
  return 0;
}

LayoutSection LogPoints::section() {
  LayoutSection s;
  s.tag = "LOGP";
  s.write = [this](WriteSlot& w, World&) { return writeSection(w); };
  s.read = [this](ReadSlot& r, int v, World&) { return readSection(r, v); };
  // What the module's own check rejects is refused as invalid content.
  s.afterLoad = [this](World&, int) { return checkInvariants().empty() ? 0 : 3; };
  s.clear = [this](World&) { clear(); };
  s.count = [this](const World&) { return size(); };
  return s;
}

// ---- clipboard ----

void LogPoints::writeCopyBlock(const CopyBox& box, std::vector<std::u16string>& out) const {
  out.push_back(u"LOG_A");
  for (const LogPoint& p : list_) {
    if (!box.contains(p.x, p.y, p.level)) continue;
    // x, y, directions and flags are hex and the level is decimal: a point at 26,3,-1 with
    // directions 0xFF, flags 3 and name "A" gives 1a,3,-1,ff,3,"A".
    out.push_back(format(u"%x,%x,%i,%x,%x,\"%s\"", static_cast<unsigned>(p.x), static_cast<unsigned>(p.y), p.level,
                         p.directions, p.flags, p.name));
  }
  out.push_back(u"LOG_E");
}

namespace {

// "%x,%x,%i,%x,%x," and the quoted name; false when malformed.
bool readCopyLine(std::u16string_view line, LogPoint& p) {
  // Five comma-terminated fields. Only field 2, the level, is decimal and may carry a sign. Each
  // field takes at most nine digits, so a tenth digit stops before the comma and the line fails.
  // The name is the text between the next two quotes; anything after the closing quote is ignored.
  int64_t f[5];
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    const bool decimal = i == 2;
    bool negative = false;
    if (decimal && at < line.size() && (line[at] == u'-' || line[at] == u'+')) negative = line[at++] == u'-';
    int64_t v = 0;
    size_t digits = 0;
    for (; at < line.size() && digits < 9; ++at, ++digits) {
      const char16_t c = line[at];
      int d;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (!decimal && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (!decimal && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        break;
      v = v * (decimal ? 10 : 16) + d;
    }
    if (digits == 0 || at >= line.size() || line[at] != u',') return false;
    ++at;
    f[i] = negative ? -v : v;
  }
  const size_t open = line.find(u'"', at);
  if (open == std::u16string_view::npos) return false;
  const size_t close = line.find(u'"', open + 1);
  if (close == std::u16string_view::npos) return false;
  p.x = static_cast<int>(f[0]);
  p.y = static_cast<int>(f[1]);
  p.level = static_cast<int>(f[2]);
  p.directions = static_cast<uint32_t>(f[3]);
  p.flags = static_cast<uint32_t>(f[4]);
  p.name = std::u16string(line.substr(open + 1, close - open - 1));
  return true;
}

}  // namespace

int LogPoints::readCopyBlock(PasteLines& in, int dx, int dy, int dlevel) {
  std::u16string line;
  // The block must start with LOG_A, and input ending before LOG_E is malformed (2).
  if (!in.next(line) || line != u"LOG_A") return 2;
  int result = 0;
  for (;;) {
    if (!in.next(line)) return 2;
    if (line == u"LOG_E") break;
    LogPoint p;
    if (!readCopyLine(line, p)) return 2;
    // The offsets are added in long long, so in.place sees the true target without int overflow.
    const long long x = static_cast<long long>(p.x) + dx, y = static_cast<long long>(p.y) + dy,
                    level = static_cast<long long>(p.level) + dlevel;
    // Only inside the pasted box: a log point elsewhere is not the paste's.
    if (!in.place(x, y, level)) {
      result = 1;
      continue;
    }
    p.x = static_cast<int>(x);
    p.y = static_cast<int>(y);
    p.level = static_cast<int>(level);
    // create replaces a point already on the target cell. A refused point is recorded with
    // in.refuse and sets result to 1 without stopping the block.
    if (p.name.empty() || p.name.size() > kMaxLogPointName || create(p) != 0) {
      in.refuse(kPasteIssueRefused, p.name);
      result = 1;
    }
  }
  return result;
}

// ---- reports ----

std::u16string LogPoints::listTable(const TextSource& texts,
                                    const std::function<std::u16string(int, int, int)>& info) const {
  auto t = [&](int n) { return texts.text(static_cast<uint32_t>(n)); };
  const std::u16string separator = u"\r\n" + std::u16string(60, u'-') + u"\r\n";
  const size_t off = switchedOff();
  // The header gives the total, then the switched-on and switched-off counts; the points follow,
  // each closed by a line of 60 dashes.
  std::u16string out = t(6400);
  out += format(t(6401), static_cast<unsigned>(list_.size()));
  out += format(t(6402), static_cast<unsigned>(list_.size() - off));
  out += format(t(6403), static_cast<unsigned>(off));
  out += separator;
  for (const LogPoint& p : list_) {
    out += format(u"%s %s\r\n", t(6440), p.name);
    out += format(u"%s %5i,%5i,%+i", t(6441), p.x, p.y, p.level);
    out += u"\r\n";
    out += t(p.flags & kLogPointOff ? 6451 : 6450);
    if (info) {
      const std::u16string text = info(p.x, p.y, p.level);
      // An empty info text adds nothing.
      if (!text.empty()) out += t(3820) + text + u"\r\n";
    }
    out += separator;
  }
  return out;
}

unsigned LogPoints::marks(int x, int y, int level) const {
  const LogPoint* p = at(x, y, level);
  if (!p) return 0;
  // A switched-off point shows kMarkLog2, a switched-on one kMarkLog.
  return p->flags & kLogPointOff ? kMarkLog2 : kMarkLog;
}

std::string LogPoints::dumpJson() const {
  std::string out = "[";
  for (size_t i = 0; i < list_.size(); ++i) {
    const LogPoint& p = list_[i];
    if (i) out += ", ";
    // Gives e.g. [{"position": [1, 2, 0], "name": "A", "directions": 255, "flags": 3}].
    out += "{\"position\": [" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.level) + "]";
    out += ", \"name\": " + jsonString(p.name) + ", \"directions\": " + std::to_string(p.directions) +
           ", \"flags\": " + std::to_string(p.flags) + "}";
  }
  return out + "]";
}

std::string LogPoints::checkInvariants() const {
  size_t indexed = 0;
  indexed += index_.size();
  // The index size must equal the list size. Each point must then be found at its own place, which
  // also catches a cell indexed twice. Strict order rules out two points on one cell. Returns
  // empty when all hold.
  if (indexed != list_.size())
    return "log point index holds " + std::to_string(indexed) + " of " + std::to_string(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) {
    const LogPoint& p = list_[i];
    if (indexOf(p.x, p.y, p.level) != static_cast<int>(i)) return where(p) + ": not found by its position (or twice)";
    if (i > 0 && !before(list_[i - 1], p)) return where(p) + ": out of order";
    if (checkName(p.name, kMaxLogPointName) != 0) return where(p) + ": bad name";
  }
  return {};
}

std::u16string LogPoints::listTables(uint32_t bits, const TextSource& texts) const {
  // Only with bit 0x8000. Bit 0x400 adds the text of an info point on the same cell, when a notes
  // module exists.
  if (!(bits & 0x8000)) return {};
  // With the texts bit, each point's info text follows it.
  const LayoutNotes* notes = (bits & 0x400) ? notesOf(static_cast<const World&>(world_)) : nullptr;
  if (!notes) return listTable(texts, {});
  return listTable(texts, [notes](int x, int y, int level) {
    const InfoPoint* p = notes->info.at(x, y, level);
    return p ? p->text : std::u16string();
  });
}

// The six values of b go to CopyBox in the order it takes them.
void LogPoints::deleteAreaObjects(const int* b) { removeArea(CopyBox{b[0], b[1], b[2], b[3], b[4], b[5]}); }

int LogPoints::writeAreaBlock(std::u16string_view tag, const int* b, std::vector<std::u16string>& out,
                              std::u16string&) const {
  // -1 means the tag belongs to another module.
  if (tag != u"LOG") return -1;
  writeCopyBlock(CopyBox{b[0], b[1], b[2], b[3], b[4], b[5]}, out);
  return 0;
}

int LogPoints::readAreaBlock(std::u16string_view tag, PasteLines& in, int dx, int dy, int dlevel) {
  if (tag != u"LOG") return -1;
  const int r = readCopyBlock(in, dx, dy, dlevel);
  // 1, some points refused, passes through unchanged.
  return r == 2 ? 100 : r;  // a malformed line: the block is damaged
}

// ---- the log ----

std::u16string LogPoints::text(int n) const { return world_.texts().text(static_cast<uint32_t>(n)); }

int LogPoints::setOptions(const LogOptions& o) {
  // Invalid options leave both the options and a running log untouched. Valid ones end a running
  // log first, so one file never mixes two option sets.
  if (int r = checkLogOptions(o)) return r;
  if (logging()) endLog();
  options_ = o;
  return 0;
}

std::u16string LogPoints::wallText(std::time_t t, int label) const {
  std::tm tm{};
  localtime_r(&t, &tm);
  // Local wall time: a four-digit year, then two-digit month and day, then the time.
  return text(label) + format(u" %04d-%02d-%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + text(6123) +
         format(u" %02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::u16string LogPoints::simulationText() const {
  // Without a clock this shows day 0, weekday 1 and no time.
  const int days = clock ? clock->whole_days_elapsed() : 0;
  const int weekday = clock ? clock->day_of_week : 1;
  std::u16string s = text(6124) + format(u" %d (%d) ", days, weekday) + text(6125);
  if (clock)
    s += format(u" %02u:%02u:%02u", unsigned(clock->hours), unsigned(clock->minutes), unsigned(clock->seconds));
  return s;
}

int LogPoints::startLog(const std::string& folder) {
  if (logging()) endLog();
  lastFailure_.clear();
  // Code 1 from create becomes kLogNoFreeName; any other failure becomes kLogNotCreated, naming
  // the path.
  switch (file_.create(folder, options_.word)) {
    case 0: break;
    case 1: report(kLogNoFreeName, 6000, {}); return kLogNoFreeName;
    default: report(kLogNotCreated, 6001, u16(file_.path())); return kLogNotCreated;
  }
  // The day column counts from the day the log opened, and manual distances start again at 0.
  openDay_ = clock ? clock->whole_days_elapsed() : 0;
  manualMetres_.clear();
  const std::u16string c(1, options_.comment);
  auto yes = [this](uint32_t bit) { return text(options_.word & bit ? 6129 : 6130); };
  // Each header line starts with the comment character, so a reader of the columns can skip it.
  const std::u16string header[] = {
      c + text(6120),
      c + format(text(6121), text(800), text(804), text(805)),
      c + wallText(wallClock(), 6122),
      c + simulationText(),
      c + text(6126),
      c + text(6127) + u" " + yes(kLogPoints),
      c + text(6128) + u" " + yes(kLogStatusEvents),
      c + text(6135) + u" " + yes(kLogInstallations),
      c + text(6131),
  };
  for (const std::u16string& h : header) {
    // A header write failure closes the file and reports kLogHeaderFailed.
    if (file_.writeLine(h) != 0) {
      const std::u16string path = u16(file_.path());
      file_.close();
      report(kLogHeaderFailed, 6002, path);
      return kLogHeaderFailed;
    }
  }
  return 0;
}

int LogPoints::endLog() {
  if (!logging()) return 0;
  const std::u16string c(1, options_.comment);
  // A footer write failure goes through fail, which closes the file; write code 5 maps to
  // kLogShortWrite and any other code to kLogFlushFailed.
  for (const std::u16string& f : {c + wallText(wallClock(), 6132), c + simulationText()}) {
    if (int r = file_.writeLine(f)) {
      fail(r == 5 ? kLogShortWrite : kLogFlushFailed, 6002);
      return r == 5 ? kLogShortWrite : kLogFlushFailed;
    }
  }
  // The path is taken before close so a close failure can name it.
  const std::u16string path = u16(file_.path());
  if (file_.close() != 0) {
    report(kLogCloseFailed, 6005, path);
    return kLogCloseFailed;
  }
  return 0;
}

void LogPoints::report(int message, int textNumber, const std::u16string& subject) {
  // Keeps the text, e.g. message N: its text: "path", then calls onFailure when one is set.
  lastFailure_ = format(u"message %d: ", message) + text(textNumber);
  if (!subject.empty()) lastFailure_ += u": \"" + subject + u"\"";
  if (onFailure) onFailure(message, textNumber, subject);
}

void LogPoints::fail(int message, int textNumber) {
  const std::u16string path = u16(file_.path());
  file_.close();
  report(message, textNumber, path);
}

void LogPoints::writeText(const std::u16string& line) {
  if (!logging()) return;
  // A failed write closes the file through fail and reports it.
  if (int r = file_.writeLine(line)) fail(r == 5 ? kLogShortWrite : kLogFlushFailed, 6002);
}

void LogPoints::writeLine(const LogLine& l) { writeText(formatLogLine(l, options_.separator)); }

LogLine LogPoints::lineFor(const Train* t, std::u16string kind, int x, int y, int level) const {
  LogLine l;
  l.kind = std::move(kind);
  if (clock) {
    // Without a clock, day and time stay 0.
    l.day = clock->whole_days_elapsed() - openDay_;
    l.hours = clock->hours;
    l.minutes = clock->minutes;
    l.seconds = clock->seconds;
  }
  l.x = x;
  l.y = y;
  l.level = level;
  // Without a train, the line holds only kind, time and position.
  if (!t) return l;
  if (trains_) {
    // The line column shows the current line, or the home line when it is 0; the second column
    // always shows the home line.
    trains_->lines.name(t->line ? t->line : t->homeLine, l.line);
    trains_->lines.name(t->homeLine, l.line2);
  }
  l.number = t->number;
  auto letter = [this](int n) {
    const std::u16string s = text(n);
    return s.empty() ? u'?' : s[0];
  };
  l.trainClass = u" ";
  // The class is a blank, then the first character of text 19614 + group (group 2 uses 19616),
  // then the first character of text 19599 + category. Out of range or an empty text gives '?'.
  l.trainClass +=
      t->categoryGroup >= 1 && t->categoryGroup <= 3 ? letter(19614 + static_cast<int>(t->categoryGroup)) : u'?';
  l.trainClass += t->category >= 1 && t->category <= 10 ? letter(19599 + static_cast<int>(t->category)) : u'?';
  l.speed = t->speed;
  if (t->flags & kTrainManual) {
    auto it = manualMetres_.find({t->homeLine, t->number});
    // The millimetre sum becomes metres, with 0 before the first cell. A train not under manual
    // control keeps -1.
    l.manualMetres = it == manualMetres_.end() ? 0 : it->second / 1000;
  }
  return l;
}

void LogPoints::cellEntered(const Train& t, const CellPos& from, const CellPos& to, unsigned dirBit) {
  const std::pair<uint32_t, int32_t> key{t.homeLine, t.number};
  // The distance is counted even while no log runs.
  if (t.flags & kTrainManual) {
    // A straight cell is 1000 / scale metres, a diagonal one about 1.414 times that.
    const int64_t scale = world_.general.scale ? world_.general.scale : 64;
    // With scale 64, a straight cell adds 1000000 / 64 = 15625 mm and a cell entered with a
    // direction bit of 16 or more adds 1414214 / 64 = 22097 mm. Scale 0 counts as 64.
    manualMetres_[key] += (dirBit >= 16 ? 1414214 : 1000000) / scale;  // millimetres
  } else if (!manualMetres_.empty()) {
    // A train no longer under manual control loses its sum, so a later manual run starts at 0.
    manualMetres_.erase(key);
  }
  if (!logging()) return;
  if (options_.word & kLogPoints) {
    // The cell left gives a leave line and the cell entered an enter line. Each needs a
    // switched-on point, the direction bit and the matching flag.
    const LogPoint* p = at(from.x, from.y, from.level);
    if (p && !(p->flags & kLogPointOff) && (p->directions & dirBit) && (p->flags & kLogPointLeave))
      writeLine([&] {
        LogLine l = lineFor(&t, text(6050), from.x, from.y, from.level);
        l.object = p->name;
        return l;
      }());
    p = at(to.x, to.y, to.level);
    if (p && !(p->flags & kLogPointOff) && (p->directions & dirBit) && (p->flags & kLogPointEnter))
      writeLine([&] {
        LogLine l = lineFor(&t, text(6051), to.x, to.y, to.level);
        l.object = p->name;
        return l;
      }());
  }
  // Installation lines are written only for manual trains, and only when describeInstallation
  // returns text.
  if ((options_.word & kLogInstallations) && (t.flags & kTrainManual) && describeInstallation) {
    const std::u16string d = describeInstallation(t, to.x, to.y, to.level);
    if (!d.empty()) {
      LogLine l = lineFor(&t, text(6080), to.x, to.y, to.level);
      l.object = d;
      writeLine(l);
    }
  }
}

void LogPoints::trainEvent(const Train& t, const CellPos& where, int kind, int32_t second) {
  if (!logging() || !(options_.word & kLogPoints) || kind < 0 || kind > 6) return;
  const LogPoint* p = at(where.x, where.y, where.level);
  // The direction comes from the train's own motion, not from a cell step.
  if (!p || (p->flags & kLogPointOff) || !(p->directions & motionBit(t))) return;
  if (!(p->flags & (arrivalKind(kind) ? kLogPointArrivals : kLogPointDepartures))) return;
  LogLine l = lineFor(&t, text(kindText(kind)), where.x, where.y, where.level);
  // Kind kEventReleasedScheduled shows the clock's time, or `second` without a clock.
  // kEventLeavesMissedSlot shows `second`. Other kinds leave the column blank.
  if (kind == kEventReleasedScheduled)
    l.timeColumn = clock ? clockText(clock->hours * 3600 + clock->minutes * 60 + clock->seconds) : clockText(second);
  else if (kind == kEventLeavesMissedSlot)
    l.timeColumn = clockText(second);
  l.object = p->name;
  writeLine(l);
}

void LogPoints::statusEvent(const DispatcherMessage& m) {
  if (!logging() || !(options_.word & kLogStatusEvents)) return;
  const Train* t = trains_ ? trains_->find(static_cast<uint32_t>(m.homeLine), m.number) : nullptr;
  LogLine l = lineFor(t, text(6054), m.x, m.y, m.level);
  // Without the train, number and lines come from the message and the class is three blanks.
  if (!t) {
    l.number = m.number;
    if (trains_) {
      trains_->lines.name(static_cast<uint32_t>(m.line ? m.line : m.homeLine), l.line);
      trains_->lines.name(static_cast<uint32_t>(m.homeLine), l.line2);
    }
    l.trainClass = u"   ";
  }
  // Message kind 26 puts m.key in the time column.
  if (m.kind == 26) l.timeColumn = clockText(m.key);
  if (trains_) {
    // The callback names the depot track on a cell, or returns empty when there is none.
    l.object = trains_->dispatcher.text(m, world_.texts(), [this](int x, int y, int level) {
      uint16_t id = 0;
      int track = 0;
      std::u16string name;
      if (trains_->depots.at(x, y, level, id, track)) trains_->depots.name(id, track, name);
      return name;
    });
  }
  writeLine(l);
}

// ---- lookup ----

LogPoints* logPointsOf(World& world) {
  // Returns the first module that is a LogPoints, or nullptr.
  for (auto& m : world.modules) {
    if (auto* l = dynamic_cast<LogPoints*>(m.get())) return l;
  }
  return nullptr;
}

const LogPoints* logPointsOf(const World& world) {
  for (const auto& m : world.modules) {
    if (const auto* l = dynamic_cast<const LogPoints*>(m.get())) return l;
  }
  return nullptr;
}

}  // namespace velk
