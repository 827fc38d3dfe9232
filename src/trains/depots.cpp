/*
 * Keeps the list of depots with their numbered tracks, plus a map from a grid cell to the (depot
 * id, track number) on it, and writes and reads the "DEPO" section. Every change to tracks or
 * names ends by stably re-sorting the depots by name and rebuilding the cell map from scratch, so
 * a Depot or DepotTrack pointer taken earlier may point elsewhere afterwards. Tracks inside a
 * depot are kept in number order: create and restore insert at the lower_bound position, and read
 * sorts each depot's tracks. Reading fills a local list and installs it only after every depot and
 * track has passed its checks.
 */
#include "trains/depots.h"

#include <algorithm>
#include <set>

#include "base/format.h"
#include "layout/grid.h"
#include "layout/grid_file.h"
#include "trains/names.h"
#include "trains/train.h"

namespace velk {

// Linear search over the depot's tracks; nullptr when the number is absent, so callers can use it
// both as a lookup and as an "is this number taken" test.
const DepotTrack* Depot::track(int number) const {
  for (const DepotTrack& t : tracks) {
    if (t.number == number) return &t;
  }
  return nullptr;
}

// Reuses the const search; the cast only strips const that this non-const object never had.
DepotTrack* Depot::track(int number) { return const_cast<DepotTrack*>(static_cast<const Depot*>(this)->track(number)); }

int Depots::trackCount() const {
  int n = 0;
  for (const Depot& d : depots_) n += static_cast<int>(d.tracks.size());
  return n;
}

// Linear search by id. Ids do not follow list order, because the list is ordered by name.
const Depot* Depots::byId(uint16_t id) const {
  for (const Depot& d : depots_) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

Depot* Depots::byId(uint16_t id) { return const_cast<Depot*>(static_cast<const Depots*>(this)->byId(id)); }

const DepotTrack* Depots::track(uint16_t id, int number) const {
  const Depot* d = byId(id);
  return d ? d->track(number) : nullptr;
}

DepotTrack* Depots::track(uint16_t id, int number) {
  Depot* d = byId(id);
  return d ? d->track(number) : nullptr;
}

// The map key comes from gridKey, the same key rebuildIndex stores for each track's cell. The
// outputs are left untouched when the cell holds no depot track.
bool Depots::at(int x, int y, int level, uint16_t& id, int& number) const {
  auto it = index_.find(gridKey(x, y, level));
  if (it == index_.end()) return false;
  id = it->second.first;
  number = it->second.second;
  return true;
}

// A bad name gives -1 before any search. With track <= 0 the first depot in name order whose full
// or short name matches is returned; with track > 0 a matching depot lacking that track is skipped
// and the search goes on.
int Depots::find(std::u16string_view name, int track) const {
  if (checkName(name, kDepotNameMax) != 0) return -1;
  for (const Depot& d : depots_) {
    if (!sameName(d.name, name) && !sameName(d.shortName, name)) continue;
    if (track <= 0 || d.track(track)) return d.id;
  }
  return 0;
}

int Depots::firstTrack(uint16_t id) const {
  const Depot* d = byId(id);
  return d && !d->tracks.empty() ? d->tracks.front().number : 0;
}

int Depots::name(uint16_t id, int track, std::u16string& out, std::u16string* shortOut) const {
  out.clear();
  if (shortOut) shortOut->clear();
  // A negative track asks for the same suffix without the "%2d" width; its absolute value must
  // still name an existing track.
  if (id < 1 || id > kMaxDepots || track > kMaxDepotTracks || track < -kMaxDepotTracks) return 1;
  const Depot* d = byId(id);
  if (!d || (track != 0 && !d->track(track < 0 ? -track : track))) return 2;
  std::u16string suffix;
  if (track > 0) suffix = format(u":%2d", track);
  if (track < 0) suffix = format(u":%d", -track);
  out = d->name + suffix;
  if (shortOut) *shortOut = d->shortName + suffix;
  return 0;
}

// Picks a short name that clashes with no depot's full or short name. For "Harbour": "Harbour" is
// longer than four, so "Harb" is tried; if taken, "Har0".."Har9", then "Ha0".."Ha99", then
// "H0".."H999". An empty result means every candidate was taken.
std::u16string Depots::makeShortName(std::u16string_view name) const {
  auto taken = [&](const std::u16string& s) {
    for (const Depot& d : depots_) {
      if (sameName(d.shortName, s) || sameName(d.name, s)) return true;
    }
    return false;
  };
  if (name.size() <= kDepotShortMax && !taken(std::u16string(name))) return std::u16string(name);
  std::u16string four(name.substr(0, kDepotShortMax));
  if (name.size() > kDepotShortMax && !taken(four)) return four;
  // Shorter stems followed by a number: three characters and 0..9, two and
  // 0..99, one and 0..999.
  for (size_t keep = 3, limit = 10; keep >= 1; --keep, limit *= 10) {
    // Candidates longer than kDepotShortMax are skipped, which cannot happen here because each
    // stem plus its largest number fills exactly four characters.
    for (size_t k = 0; k < limit; ++k) {
      std::u16string s(name.substr(0, std::min(keep, name.size())));
      s += format(u"%u", static_cast<unsigned>(k));
      if (s.size() <= kDepotShortMax && !taken(s)) return s;
    }
  }
  return {};
}

void Depots::sortDepots() {
  std::stable_sort(depots_.begin(), depots_.end(),
                   [](const Depot& a, const Depot& b) { return compareNames(a.name, b.name) < 0; });
}

// Called after every sort or erase, since the map stores ids and numbers, not positions, and must
// match every track cell exactly.
void Depots::rebuildIndex() {
  index_.clear();
  for (const Depot& d : depots_) {
    for (const DepotTrack& t : d.tracks) index_[gridKey(t.x, t.y, t.level)] = {d.id, t.number};
  }
}

int Depots::createTrack(int x, int y, int level, int number, std::u16string_view rawName, uint32_t direction,
                        uint16_t* depotId) {
  // The name ends at the first ",", blank or ":".
  std::u16string_view name = nameCore(rawName);
  // find_first_of returns npos when none of the three characters occurs; min with size() then
  // keeps the whole name.
  name = name.substr(0, std::min(name.find_first_of(u", :"), name.size()));
  switch (checkName(name, kDepotNameMax)) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 7;
    default: break;
  }
  if (number < 1 || number > kMaxDepotTracks) return 9;
  // A cell can hold only one track of any depot, so this is checked before the name lookup, and
  // also before an existing track is moved to this cell.
  if (index_.count(gridKey(x, y, level))) return 4;
  Depot* d = nullptr;
  for (Depot& c : depots_) {
    if (sameName(c.name, name)) d = &c;
  }
  if (d) {
    // Re-creating an existing track number moves that track to the new cell and keeps its
    // settings; `direction` is ignored in this case.
    if (DepotTrack* t = d->track(number)) {
      t->x = x;
      t->y = y;
      t->level = level;
      if (depotId) *depotId = d->id;
      rebuildIndex();
      return 1;
    }
    if (d->tracks.size() >= kMaxDepotTracks) return 8;
  } else {
    if (count() >= kMaxDepots) return 3;
    std::set<uint16_t> used;
    for (const Depot& c : depots_) used.insert(c.id);
    // The lowest unused id from 1 upwards: with ids {1, 2, 4} the new depot gets 3.
    uint16_t id = 1;
    while (used.count(id)) ++id;
    std::u16string shortName = makeShortName(name);
    // With every short-name candidate taken the depot is not created, reported as full.
    if (shortName.empty()) return 3;
    Depot nd;
    nd.id = id;
    nd.name = std::u16string(name);
    nd.shortName = shortName;
    depots_.push_back(std::move(nd));
    d = &depots_.back();
  }
  DepotTrack t;
  t.x = x;
  t.y = y;
  t.level = level;
  t.number = number;
  t.direction = direction;
  auto pos = std::lower_bound(d->tracks.begin(), d->tracks.end(), number,
                              [](const DepotTrack& a, int n) { return a.number < n; });
  d->tracks.insert(pos, std::move(t));
  // The id is copied before sortDepots because the sort moves depots within the vector and `d` may
  // then point at a different one.
  uint16_t id = d->id;
  sortDepots();
  rebuildIndex();
  if (depotId) *depotId = id;
  return 0;
}

int Depots::restoreTrack(uint16_t id, std::u16string_view name, std::u16string_view shortName,
                         const DepotTrack& track) {
  // Checked before anything is changed, so a refusal leaves the depots and the map as they were.
  if (id < 1 || id > kMaxDepots || track.number < 1 || track.number > kMaxDepotTracks) return 3;
  if (index_.count(gridKey(track.x, track.y, track.level))) return 2;
  Depot* d = byId(id);
  if (d) {
    if (!sameName(d->name, name)) return 1;
    if (d->track(track.number)) return 2;
    if (d->tracks.size() >= kMaxDepotTracks) return 3;
  } else {
    if (count() >= kMaxDepots) return 3;
    if (checkName(name, kDepotNameMax) != 0 || checkName(shortName, kDepotShortMax) != 0) return 3;
    // As when the depot was made: no other depot of that name, and the
    // short name free.
    for (const Depot& c : depots_) {
      // The new short name must differ from other depots' full names too, the same rule
      // makeShortName follows.
      if (sameName(c.name, name) || sameName(c.name, shortName) || sameName(c.shortName, shortName)) return 1;
    }
    Depot nd;
    nd.id = id;
    nd.name = std::u16string(name);
    nd.shortName = std::u16string(shortName);
    depots_.push_back(std::move(nd));
    d = &depots_.back();
  }
  auto pos = std::lower_bound(d->tracks.begin(), d->tracks.end(), track.number,
                              [](const DepotTrack& a, int n) { return a.number < n; });
  d->tracks.insert(pos, track);
  sortDepots();
  rebuildIndex();
  return 0;
}

// The caller must first make sure no train uses the track.
int Depots::removeTrack(uint16_t id, int number) {
  Depot* d = byId(id);
  if (!d) return 1;
  auto it = std::find_if(d->tracks.begin(), d->tracks.end(), [&](const DepotTrack& t) { return t.number == number; });
  if (it == d->tracks.end()) return 1;
  d->tracks.erase(it);
  if (d->tracks.empty()) {
    // The index is recovered from the pointer because erase needs an iterator; `d` dangles after
    // this line and is not used again.
    depots_.erase(depots_.begin() + (d - depots_.data()));
  }
  rebuildIndex();
  return 0;
}

// The name is cut and checked as in createTrack. The depot's own id is excluded, so renaming to
// its own short name is allowed.
int Depots::rename(uint16_t id, std::u16string_view rawName) {
  std::u16string_view name = nameCore(rawName);
  name = name.substr(0, std::min(name.find_first_of(u", :"), name.size()));
  switch (checkName(name, kDepotNameMax)) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 7;
    default: break;
  }
  Depot* d = byId(id);
  if (!d) return 1;
  for (const Depot& c : depots_) {
    if (c.id != id && (sameName(c.name, name) || sameName(c.shortName, name))) return 2;
  }
  d->name = std::u16string(name);
  sortDepots();
  rebuildIndex();
  return 0;
}

void Depots::clear() {
  depots_.clear();
  index_.clear();
}

namespace {

// Names are written as 16-bit units followed by a 0 terminator; readName reads the same form.
void writeName(WriteSlot& w, const std::u16string& s) {
  for (char16_t c : s) w.writeU16(c);
  w.writeU16(0);
}

// `maxUnits` counts the terminator, which is why read passes the name limit plus one; a field that
// runs that far without a 0 is refused with 3.
int readName(ReadSlot& r, size_t maxUnits, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < maxUnits; ++i) {
    uint16_t c;
    if (int e = r.readU16(c)) return e;
    if (c == 0) return 0;
    out.push_back(static_cast<char16_t>(c));
  }
  return 3;  // no terminator within the field
}

int readList(ReadSlot& r, uint32_t max, std::vector<uint32_t>& out) {
  uint32_t n;
  if (int e = r.readU32(n)) return e;
  // The count is checked before resize, so a damaged count cannot request a huge vector.
  if (n > max) return 3;
  out.resize(n);
  for (uint32_t& v : out) {
    if (int e = r.readU32(v)) return e;
  }
  return 0;
}

void writeList(WriteSlot& w, const std::vector<uint32_t>& l) {
  w.writeU32(static_cast<uint32_t>(l.size()));
  for (uint32_t v : l) w.writeU32(v);
}

// True for exactly one set bit among the low eight: 0x10 passes, 0x18 and 0x100 do not.
bool singleDirectionBit(uint32_t d) { return d != 0 && d <= 0x80 && (d & (d - 1)) == 0; }

}  // namespace

// The field order here must match the newest layout that read accepts: tag, depot count, then per
// depot id, names, track count and per track position, number, direction, three lists, speed and
// options.
int Depots::write(WriteSlot& w) const {
  for (char c : {'D', 'E', 'P', 'O'}) w.writeU8(static_cast<uint8_t>(c));
  w.writeU32(static_cast<uint32_t>(depots_.size()));
  for (const Depot& d : depots_) {
    w.writeU32(d.id);
    writeName(w, d.name);
    writeName(w, d.shortName);
    w.writeU32(static_cast<uint32_t>(d.tracks.size()));
    for (const DepotTrack& t : d.tracks) {
      writeGridPosition(w, t.x, t.y, t.level);
      w.writeU32(static_cast<uint32_t>(t.number));
      w.writeU32(t.direction);
      writeList(w, t.condition);
      writeList(w, t.exitList);
      writeList(w, t.entryList);
      w.writeU32(static_cast<uint32_t>(t.speed));
      w.writeU32(t.options);
    }
  }
  return 0;
}

// Up to 14388 a depot had one track whose cell the section does not
// record (a 16-bit tag 17986, below 13575 followed by a 16-bit 99, a 16-bit
// count of at most 250 depots; before 13568 a table of 100 four-character
// names without tag). Such a section is read when it holds no depot; one
// that holds depots cannot be placed on the grid and is refused, so that no
// train or installation silently loses its depot.
namespace {

// Only consumes the old layouts to check that they are empty; any depot in them makes the section
// invalid.
SectionRead readOldDepots(ReadSlot& r, int version) {
  if (version < 13568) {
    for (int i = 0; i < 100 * 4; ++i) {
      uint8_t b;
      if (int e = r.readU8(b)) return asSectionRead(e);
      if (b != 0 && b != ' ') return kSectionInvalid;
    }
    return kSectionOk;
  }
  uint16_t tag, n;
  if (int e = r.readU16(tag)) return asSectionRead(e);
  if (tag != 17986) return kSectionInvalid;
  if (version < 13575) {
    uint16_t w;
    if (int e = r.readU16(w)) return asSectionRead(e);
    if (w != 99) return kSectionInvalid;
  }
  if (int e = r.readU16(n)) return asSectionRead(e);
  return n == 0 ? kSectionOk : kSectionInvalid;
}

}  // namespace

SectionRead Depots::read(ReadSlot& r, int version) {
  // Cleared first, so any early return leaves no depots rather than a partly read list.
  clear();
  // Up to 14404 a track names one installation, which becomes its exit
  // condition; 14389 and 14390 add a flags word per depot (after the short
  // name) that every track takes into its options.
  if (version <= 14388) return readOldDepots(r, version);
  for (char c : {'D', 'E', 'P', 'O'}) {
    uint8_t b;
    if (int e = r.readU8(b)) return asSectionRead(e);
    if (b != static_cast<uint8_t>(c)) return kSectionInvalid;
  }
  uint32_t n;
  if (int e = r.readU32(n)) return asSectionRead(e);
  if (n > kMaxDepots) return kSectionInvalid;
  std::vector<Depot> read;
  std::set<uint16_t> ids;
  std::set<uint64_t> cells;
  for (uint32_t k = 0; k < n; ++k) {
    Depot d;
    uint32_t id;
    if (int e = r.readU32(id)) return asSectionRead(e);
    // Ids must be unique within the section, as createTrack and restoreTrack keep them.
    if (id < 1 || id > kMaxDepots || !ids.insert(static_cast<uint16_t>(id)).second) return kSectionInvalid;
    d.id = static_cast<uint16_t>(id);
    if (int e = readName(r, kDepotNameMax + 1, d.name)) return asSectionRead(e);
    if (int e = readName(r, kDepotShortMax + 1, d.shortName)) return asSectionRead(e);
    if (checkName(d.name, kDepotNameMax) != 0 || checkName(d.shortName, kDepotShortMax) != 0) return kSectionInvalid;
    for (const Depot& o : read) {
      // Full and short names must be unique across the section, but one depot's full name matching
      // another's short name is not checked here.
      if (sameName(o.name, d.name) || sameName(o.shortName, d.shortName)) return kSectionInvalid;
    }
    uint32_t depotFlags = 0;
    if (version <= 14390) {
      if (int e = r.readU32(depotFlags)) return asSectionRead(e);
    }
    uint32_t tracks;
    if (int e = r.readU32(tracks)) return asSectionRead(e);
    // A depot without tracks cannot exist, since removeTrack deletes a depot when its last track
    // goes.
    if (tracks < 1 || tracks > kMaxDepotTracks) return kSectionInvalid;
    for (uint32_t j = 0; j < tracks; ++j) {
      DepotTrack t;
      if (int e = readGridPosition(r, version, t.x, t.y, t.level)) return asSectionRead(e);
      // `cells` spans all depots, so two tracks on one cell are refused even in different depots.
      if (!inGridRange(t.x, t.y, t.level) || !cells.insert(gridKey(t.x, t.y, t.level)).second) return kSectionInvalid;
      uint32_t number, speed;
      if (int e = r.readU32(number)) return asSectionRead(e);
      if (int e = r.readU32(t.direction)) return asSectionRead(e);
      // d.track works on the still unsorted tracks because it is a linear search.
      if (number < 1 || number > kMaxDepotTracks || d.track(static_cast<int>(number))) return kSectionInvalid;
      if (t.direction != 0 && !singleDirectionBit(t.direction)) return kSectionInvalid;
      t.number = static_cast<int32_t>(number);
      if (version > 14404) {
        if (int e = readList(r, 100, t.condition)) return asSectionRead(e);
        if (int e = readList(r, 50, t.exitList)) return asSectionRead(e);
        if (int e = readList(r, 50, t.entryList)) return asSectionRead(e);
      } else {
        uint32_t installation;
        if (int e = r.readU32(installation)) return asSectionRead(e);
        // An old single installation of 0 means none, leaving the condition empty.
        if (installation) t.condition.push_back(installation);
      }
      if (int e = r.readU32(speed)) return asSectionRead(e);
      if (int e = r.readU32(t.options)) return asSectionRead(e);
      // The old per-depot flags word is merged into each of the depot's tracks; depotFlags stays 0
      // for newer versions.
      t.options |= depotFlags;
      if (speed > static_cast<uint32_t>(kMaxSpeed)) return kSectionInvalid;
      t.speed = static_cast<int32_t>(speed);
      d.tracks.push_back(std::move(t));
    }
    std::sort(d.tracks.begin(), d.tracks.end(),
              [](const DepotTrack& a, const DepotTrack& b) { return a.number < b.number; });
    read.push_back(std::move(d));
  }
  // The section is fully checked at this point; only now does it replace the cleared list.
  depots_ = std::move(read);
  sortDepots();
  rebuildIndex();
  return kSectionOk;
}

}  // namespace velk
