// Depots: named places with numbered tracks where trains are stored off the
// layout, a position index of their tracks, and the depot section "DEPO".
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layout/file_io.h"

namespace velk {

constexpr int kMaxDepots = 4000;
constexpr int kMaxDepotTracks = 99;
constexpr size_t kDepotNameMax = 16;
constexpr size_t kDepotShortMax = 4;

enum : uint32_t {
  kTrackCountVehicles = 0x1,
  kTrackKeepLine = 0x2,
  kTrackKeepGroup = 0x4,
  kTrackKeepCategory = 0x8,
  kTrackOnlyTargeted = 0x2000,
  kTrackOnlyWithTarget = 0x4000,
  kTrackPassThrough = 0x8000,
};

struct DepotTrack {
  int32_t x = 0, y = 0, level = 0;
  int32_t number = 1;
  uint32_t options = 0;
  uint32_t direction = 0;           // direction bit trains leave in (0 = none set yet)
  std::vector<uint32_t> condition;  // at most 100 tokens
  std::vector<uint32_t> exitList;   // at most 50
  std::vector<uint32_t> entryList;  // at most 50
  int32_t speed = 0;
};

struct Depot {
  uint16_t id = 0;
  std::u16string name;
  std::u16string shortName;
  std::vector<DepotTrack> tracks;  // sorted by number
  const DepotTrack* track(int number) const;
  DepotTrack* track(int number);
};

class Depots {
 public:
  const std::vector<Depot>& depots() const { return depots_; }
  int count() const { return static_cast<int>(depots_.size()); }
  int trackCount() const;
  const Depot* byId(uint16_t id) const;
  Depot* byId(uint16_t id);
  const DepotTrack* track(uint16_t id, int number) const;
  DepotTrack* track(uint16_t id, int number);
  // The depot track on a cell: true with id and number.
  bool at(int x, int y, int level, uint16_t& id, int& number) const;
  // Id of the depot with that full or short name (and that track when
  // track > 0); 0 none, negative for a bad name.
  int find(std::u16string_view name, int track) const;
  int firstTrack(uint16_t id) const;
  // "name:%2d" (track > 0), "name:%d" (track < 0), name alone (0).
  // 0, 1 id or track out of range, 2 no such track.
  int name(uint16_t id, int track, std::u16string& out, std::u16string* shortOut = nullptr) const;
  // 0 created, 1 an existing track moved here, 3 full, 4 the cell has a
  // track, 5/6/7 name empty/bad/too long, 8 the depot has 99 tracks,
  // 9 number outside 1..99. `direction` is the first direction of the
  // cell's depot symbol, used for a new track.
  int createTrack(int x, int y, int level, int number, std::u16string_view name, uint32_t direction,
                  uint16_t* depotId = nullptr);
  // Puts a track back into depot `id` as it was: into that depot when it
  // has the name `name`, else into a new depot with that id, name and
  // short name. 0 done; 1 the depot id is another depot's now, or the name
  // or short name is taken; 2 the depot has that track number or the cell
  // has a track; 3 full or a bad value.
  int restoreTrack(uint16_t id, std::u16string_view name, std::u16string_view shortName, const DepotTrack& track);
  // Removes the track (the caller checked the trains); a depot without
  // tracks disappears. 0 or 1 no such track.
  int removeTrack(uint16_t id, int number);
  // A new full name (ended like a created track's name); the short name
  // stays. 0 done, 1 no such depot, 2 another depot has the name as its
  // name or short name, 5/6/7 name empty/bad/too long.
  int rename(uint16_t id, std::u16string_view name);
  void clear();

  int write(WriteSlot& w) const;
  SectionRead read(ReadSlot& r, int version);

 private:
  std::u16string makeShortName(std::u16string_view name) const;
  void sortDepots();
  void rebuildIndex();
  std::vector<Depot> depots_;                           // sorted by name
  std::map<uint64_t, std::pair<uint16_t, int>> index_;  // cell -> (depot, track)
};

}  // namespace velk
