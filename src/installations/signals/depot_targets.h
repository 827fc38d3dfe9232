// Depot target lists: pairs of words (depot id, track), track 0 meaning any
// track of the depot, that decide whether an installation applies to a
// train heading for a depot; with their text form ("name:track, name").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

class Depots;

using DepotTargetList = std::vector<uint32_t>;
constexpr size_t kMaxDepotTargetPairs = 750;

// Even length, at most 750 pairs, depots 1..4000 and tracks 0..99.
bool validDepotTargets(const uint32_t* words, size_t count);
inline bool validDepotTargets(const DepotTargetList& l) { return validDepotTargets(l.data(), l.size()); }
// A pair matches when the depots are equal and either track is 0 or both
// are equal.
bool depotTargetsContain(const DepotTargetList& l, uint16_t depot, uint16_t track);
// Removes the pairs of a depot track (track 0: every pair of the depot).
void removeDepotTarget(DepotTargetList& l, uint16_t depot, uint16_t track);
void renumberDepotTarget(DepotTargetList& l, uint16_t depot, uint16_t from, uint16_t to);

// The text: items "name" (track 0) or "name:track" separated by ", ".
// Pairs of depots that no longer exist are written as "?@F<id>".
std::u16string depotTargetsText(const DepotTargetList& l, const Depots* depots);
// Reads the text (at most 4000 characters). Items are split at ","; each
// item names a depot (full or short name), optionally ":" and a track or a
// range "a-b"; an empty item ends the list. Strict: 0, or -1 more than 750
// pairs, -2 an item that names no depot track or repeats a pair (`bad`
// gets the item). Lenient (paste): faulty items are skipped; -1 only for
// more than 750 pairs.
int readDepotTargetsText(std::u16string_view text, const Depots& depots, bool lenient, DepotTargetList& out,
                         std::u16string* bad = nullptr);

}  // namespace velk
