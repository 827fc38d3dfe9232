/*
 * Depot target lists are flat vectors of word pairs (depot id, track). This file checks, matches,
 * removes and renumbers pairs, and converts lists to and from their comma-separated text. Each
 * loop steps by two and stops while a full pair remains, so an odd trailing word is never read.
 * removeDepotTarget drops such a word when it rebuilds the list. readDepotTargetsText builds its
 * list with depotTargetsContain, so a repeated or overlapping entry is caught as it is read.
 */
#include "installations/signals/depot_targets.h"

#include <algorithm>

#include "base/format.h"
#include "trains/depots.h"

namespace velk {

bool validDepotTargets(const uint32_t* words, size_t count) {
  // An odd count or too many pairs fails before any word is read, so the loop can always read
  // words[i + 1].
  if (count % 2 != 0 || count / 2 > kMaxDepotTargetPairs) return false;
  for (size_t i = 0; i < count; i += 2) {
    if (words[i] < 1 || words[i] > kMaxDepots || words[i + 1] > kMaxDepotTracks) return false;
  }
  return true;
}

bool depotTargetsContain(const DepotTargetList& l, uint16_t depot, uint16_t track) {
  // Track 0 on either side acts as a wildcard. A stored (5, 0) matches a query for track 3, and a
  // query for track 0 matches any pair of depot 5.
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (l[i] != depot) continue;
    if (l[i + 1] == 0 || track == 0 || l[i + 1] == track) return true;
  }
  return false;
}

void removeDepotTarget(DepotTargetList& l, uint16_t depot, uint16_t track) {
  // The kept pairs are copied into a new vector and swapped in, so removal keeps the order and
  // costs one pass. With track 0, every pair of the depot goes, whatever its track.
  DepotTargetList kept;
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (l[i] == depot && (track == 0 || l[i + 1] == track)) continue;
    kept.push_back(l[i]);
    kept.push_back(l[i + 1]);
  }
  l.swap(kept);
}

void renumberDepotTarget(DepotTargetList& l, uint16_t depot, uint16_t from, uint16_t to) {
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    // Only pairs whose track equals `from` exactly change. A wildcard pair (track 0) stays as it
    // is unless `from` is 0.
    if (l[i] == depot && l[i + 1] == from) l[i + 1] = to;
  }
}

std::u16string depotTargetsText(const DepotTargetList& l, const Depots* depots) {
  std::u16string out;
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (!out.empty()) out += u", ";
    const Depot* d = depots ? depots->byId(static_cast<uint16_t>(l[i])) : nullptr;
    if (!d) {
      out += format(u"?@F%u", l[i]);
      continue;
    }
    out += d->name;
    // Track 0 is written as the bare name, which readDepotTargetsText reads back as track 0, so
    // the text round-trips.
    if (l[i + 1] != 0) out += format(u":%u", l[i + 1]);
  }
  return out;
}

namespace {

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

bool number(std::u16string_view s, long& v) {
  s = trim(s);
  // At most three digits are accepted, so v stays at or below 999 and cannot overflow before the
  // caller's range check.
  if (s.empty() || s.size() > 3) return false;
  v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  return true;
}

}  // namespace

int readDepotTargetsText(std::u16string_view text, const Depots& depots, bool lenient, DepotTargetList& out,
                         std::u16string* bad) {
  out.clear();
  text = text.substr(0, 4000);
  size_t pos = 0;
  // The loop ends once pos passes the end after the last item. Empty text gives an empty item at
  // once, so it returns 0 with `out` empty. A trailing comma also ends the list without an error.
  while (pos <= text.size()) {
    size_t end = text.find(u',', pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view item = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (item.empty()) break;
    // In lenient mode refuse() returns 0, so the callers continue with the next item. In strict
    // mode it returns -2, which is then returned. Either way `bad` records at most the first 24
    // characters.
    auto refuse = [&]() {
      if (bad) *bad = std::u16string(item.substr(0, 24));
      return lenient ? 0 : -2;
    };
    if (item.size() > 24) {
      if (refuse()) return -2;
      continue;
    }
    std::u16string_view name = item;
    long first = 0, last = 0;
    const size_t colon = item.find(u':');
    bool ok = true;
    if (colon != std::u16string_view::npos) {
      name = trim(item.substr(0, colon));
      std::u16string_view tracks = item.substr(colon + 1);
      const size_t dash = tracks.find(u'-');
      if (dash == std::u16string_view::npos) {
        // Without a dash, the single track also becomes the range end. For example, "Nord:3" gives
        // first = last = 3. With no colon both stay 0, which means the whole depot.
        ok = number(tracks, first) && first >= 1 && first <= kMaxDepotTracks;
        last = first;
      } else {
        ok = number(tracks.substr(0, dash), first) && number(tracks.substr(dash + 1), last) && first >= 1 &&
             last >= first && last <= kMaxDepotTracks;
      }
    }
    // A faulty track spec leaves ok false, so id is 0 and the item is refused in the same way as
    // an unknown name.
    const int id = ok ? depots.find(name, 0) : 0;
    if (id <= 0) {
      if (refuse()) return -2;
      continue;
    }
    bool refused = false;
    for (long t = first; t <= last && !refused; ++t) {
      // Track 0 skips the existence check, because it names the whole depot. In strict mode the
      // first faulty track stops the loop, and any pairs of this item added before it remain in
      // `out`.
      if (t != 0 && !depots.track(static_cast<uint16_t>(id), static_cast<int>(t))) {
        if (!lenient) refused = true;
        continue;
      }
      // Duplicates use the wildcard matching. "A, A:3" refuses A:3 because (A, 0) already covers
      // it, and "A:3, A" refuses A for the same reason.
      if (depotTargetsContain(out, static_cast<uint16_t>(id), static_cast<uint16_t>(t))) {
        if (!lenient) refused = true;
        continue;
      }
      // The pair limit returns -1 even in lenient mode. `out` keeps the pairs read so far.
      if (out.size() / 2 >= kMaxDepotTargetPairs) return -1;
      out.push_back(static_cast<uint32_t>(id));
      out.push_back(static_cast<uint32_t>(t));
    }
    if (refused) {
      refuse();
      return -2;
    }
  }
  return 0;
}

}  // namespace velk
