/*
 * Parses the sound list text in three blocks and answers lookups on it. Block 1 defines numbered
 * sounds (number, length in ms, near and optional far file) until the line nr=0,0ms,. Block 2
 * assigns sounds to the event slots until END. Block 3 holds pairs of lines: a slot code with a
 * sound number, then the vehicle range that gets it. The sounds stay sorted by number for find's
 * binary search, and trainSounds picks, per train kind, the first range hit before falling back to
 * the slot default. Each problem is recorded with a text number that soundProblemText turns into a
 * message.
 */
#include "sound/sound_list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "base/text_source.h"
#include "base/utf.h"

namespace velk {

namespace {

constexpr const char* kSlotCodes[kSoundSlots] = {"ACL", "DP1", "DP2", "DP3", "AST", "THN", "TBL",
                                                 "TST", "TPS", "TAR", "LC1", "LC2", "LCY"};
// Vehicle numbers fit in 27 bits (bit 31 marks add-ons, the low 4 bits the variant).
constexpr long kMaxVehicleType = 0x7FFFFFF;

// A small cursor over one line.
struct Scan {
  std::string_view s;
  size_t i = 0;
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  bool lit(std::string_view w) {
    blanks();
    if (s.substr(i, w.size()) != w) return false;
    i += w.size();
    return true;
  }
  bool integer(long& v) {
    blanks();
    size_t j = i;
    bool neg = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) neg = s[j++] == '-';
    const size_t digits = j;
    long r = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      // Digits past the cap are consumed but no longer added. A huge number therefore stays large
      // enough to fail the caller's range checks instead of overflowing.
      if (r < 100000000000L) r = r * 10 + (s[j] - '0');
      ++j;
    }
    // A sign without digits fails and leaves the cursor where it was.
    if (j == digits) return false;
    v = neg ? -r : r;
    i = j;
    return true;
  }
  // A quoted name; false when there is no opening quote or no closing one.
  bool quoted(std::string& out) {
    blanks();
    if (i >= s.size() || s[i] != '"') return false;
    // There are no escapes: the name runs to the next quote.
    const size_t end = s.find('"', i + 1);
    if (end == std::string_view::npos) return false;
    out.assign(s.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  }
  bool end() {
    blanks();
    return i >= s.size();
  }
};

// A file name must stay inside the sounds folder: no folder parts, no
// leading dot, no control characters.
bool plainName(const std::string& n) {
  if (n.empty() || n[0] == '.') return false;
  for (unsigned char c : n)
    if (c < 32 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// One end of a range: "type-variant" or "type-a" (all variants).
bool rangeEnd(Scan& sc, long& type, long& variant) {
  if (!sc.integer(type) || !sc.lit("-")) return false;
  sc.blanks();
  // All variants come back as variant -1; any text after the letter is left for the caller's end
  // check.
  if (sc.i < sc.s.size() && (sc.s[sc.i] == 'a' || sc.s[sc.i] == 'A')) {
    ++sc.i;
    variant = -1;
    return true;
  }
  return sc.integer(variant);
}

}  // namespace

const char* soundSlotCode(int slot) { return slot >= 0 && slot < kSoundSlots ? kSlotCodes[slot] : ""; }

int soundSlotOfCode(std::string_view code) {
  for (int s = 0; s < kSoundSlots; ++s)
    if (code == kSlotCodes[s]) return s;
  return -1;
}

void SoundList::clear() {
  sounds_.clear();
  slots_.fill(-1);
  for (auto& r : ranges_) r.clear();
}

const Sound* SoundList::find(int number) const {
  auto it =
      std::lower_bound(sounds_.begin(), sounds_.end(), number, [](const Sound& s, int n) { return s.number < n; });
  // Correct only while sounds_ stays sorted by number, which read keeps by inserting each sound at
  // its lower_bound.
  return it != sounds_.end() && it->number == number ? &*it : nullptr;
}

int SoundList::length(int number) const {
  const Sound* s = find(number);
  return s ? s->length : 0;
}

TrainSoundSet SoundList::trainSounds(const std::vector<uint32_t>& vehicleRefs) const {
  TrainSoundSet out{};
  for (int k = 0; k < kTrainSoundKinds; ++k) {
    int found = -1;
    for (uint32_t ref : vehicleRefs) {
      // Bit 31 (add-on) is masked off so the key compares with ranges built as type * 16 +
      // variant.
      const uint32_t key = ref & 0x7FFFFFFFu;
      for (const SoundRange& r : ranges_[static_cast<size_t>(k)]) {
        if (key >= r.first && key <= r.last) {
          found = r.sound;
          break;
        }
      }
      // Vehicles are tried front first, and within one vehicle the ranges are tried in the order
      // read; the first hit wins for this kind.
      if (found >= 0) break;
    }
    // With no range hit, the default for kind k is slot 5 + k, which may itself be -1.
    out[static_cast<size_t>(k)] = found >= 0 ? found : slots_[static_cast<size_t>(kSlotHorn + k)];
  }
  return out;
}

void SoundList::read(std::string_view text, const std::function<bool(const std::u16string&)>& fileExists,
                     std::vector<SoundListProblem>& problems) {
  clear();
  // A leading UTF-8 byte order mark is dropped so the first line parses as nr=.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  auto problem = [&](int t, int line, std::u16string name = {}) { problems.push_back({t, line, std::move(name)}); };
  try {
    int block = 1;
    int pendingKind = -2;  // block 3: -2 expecting a kind line; -1 skip the next range line; else its kind
    int pendingSound = 0, pendingLine = 0;
    size_t pos = 0;
    int lineNo = 0;
    // pos <= size lets a last line without a newline be read. The check at the loop's end stops
    // after the line that reaches the end of the text.
    while (pos <= text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      std::string_view line = text.substr(pos, nl - pos);
      pos = nl + 1;
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Scan sc{line};
      sc.blanks();
      // Blank lines and lines starting with ';' are skipped in every block.
      if (sc.i >= line.size() || line[sc.i] == ';') {
        if (nl == text.size()) break;
        continue;
      }
      if (block == 1) {
        long nr = 0, len = 0;
        // The format is checked first, so a malformed line gives 3921 whatever its values. The
        // terminator nr=0,0ms, needs the same full form, including the trailing comma.
        if (!sc.lit("nr=") || !sc.integer(nr) || !sc.lit(",") || !sc.integer(len) || !sc.lit("ms") || !sc.lit(",")) {
          problem(3921, lineNo);
        } else if (nr == 0 && len == 0) {
          block = 2;
        } else if (nr < 1 || nr > kMaxSoundNumber) {
          // After the format, the checks run in this order, so one line reports only its first
          // problem: number 1..9999 (3922), not yet defined (3923), length 1..0x7FFFFFFF ms
          // (3924).
          problem(3922, lineNo);
        } else if (find(static_cast<int>(nr))) {
          problem(3923, lineNo);
        } else if (len <= 0 || len > 0x7FFFFFFF) {
          problem(3924, lineNo);
        } else {
          std::string nearName, farName;
          bool ok = sc.quoted(nearName);
          if (ok) {
            sc.lit(",");
            // After the near name and an optional comma, the line must either end or hold just a
            // quoted far name.
            if (!sc.end()) ok = sc.quoted(farName) && sc.end();
          }
          if (!ok || nearName.size() > kMaxSoundFileName || farName.size() > kMaxSoundFileName ||
              !plainName(nearName) || (!farName.empty() && !plainName(farName))) {
            problem(3925, lineNo);
          } else {
            Sound s{static_cast<int>(nr), static_cast<int>(len), utf8ToUtf16(nearName), utf8ToUtf16(farName)};
            bool present = true;
            for (const std::u16string* n : {&s.nearFile, &s.farFile}) {
              // Without a fileExists callback no file is checked. A missing file reports 3926 with
              // its name and keeps the sound out of the list, so later slot or range lines naming
              // that number fail with 3928.
              if (!n->empty() && fileExists && !fileExists(*n)) {
                problem(3926, lineNo, *n);
                present = false;
                break;
              }
            }
            if (present) {
              auto it = std::lower_bound(sounds_.begin(), sounds_.end(), s.number,
                                         [](const Sound& a, int n) { return a.number < n; });
              sounds_.insert(it, std::move(s));
            }
          }
        }
      } else if (block == 2) {
        // The code is the next three characters; fewer remain at the end of a short line, and that
        // case fails as 3921.
        const std::string code(line.substr(sc.i, 3));
        sc.i += code.size();
        long nr = 0;
        if (code == "END") {
          block = 3;
        } else if (code.size() != 3 || !sc.lit(",") || !sc.integer(nr)) {
          problem(3921, lineNo);
        } else if (const int slot = soundSlotOfCode(code); slot < 0) {
          problem(3927, lineNo);
        } else if (nr < 1 || nr > kMaxSoundNumber) {
          // A number outside 1..9999, such as 0, clears the slot without a problem. A later line
          // for the same slot overrides an earlier one.
          slots_[static_cast<size_t>(slot)] = -1;
        } else if (!find(static_cast<int>(nr))) {
          problem(3928, lineNo);
          slots_[static_cast<size_t>(slot)] = -1;
        } else {
          slots_[static_cast<size_t>(slot)] = static_cast<int>(nr);
        }
      } else if (pendingKind == -2) {
        const std::string code(line.substr(sc.i, 3));
        sc.i += code.size();
        long nr = 0;
        if (code.size() != 3 || !sc.lit(",") || !sc.integer(nr)) {
          problem(3921, lineNo);
          continue;
        }
        const int slot = soundSlotOfCode(code);
        // Only the codes of slots 5..9 are train kinds. Any other code, known or unknown (-1),
        // makes the next line be skipped without a check.
        if (slot < kSlotHorn || slot > kSlotArrival) {
          pendingKind = -1;  // not a train sound kind: the assignment is skipped
          continue;
        }
        if (nr < 1 || nr > kMaxSoundNumber || !find(static_cast<int>(nr))) {
          problem(3928, lineNo);
          return;  // an assignment to a sound that does not exist ends reading
        }
        // The kind, sound and line wait for the range line that must follow.
        pendingKind = slot - kSlotHorn;
        pendingSound = static_cast<int>(nr);
        pendingLine = lineNo;
      } else {
        const int kind = pendingKind;
        // Reset before anything else, so the next non-comment line is read as a kind line again,
        // whether or not this range line is used.
        pendingKind = -2;
        if (kind < 0) continue;
        long t1 = 0, v1 = 0, t2 = 0, v2 = 0;
        bool ok = rangeEnd(sc, t1, v1);
        if (ok) {
          // One end alone means the range covers just that type and variant, or all variants of
          // that type with 'a'.
          if (sc.lit(",")) {
            ok = rangeEnd(sc, t2, v2);
          } else {
            t2 = t1;
            v2 = v1;
          }
        }
        ok = ok && sc.end() && t1 > 0 && t2 >= t1 && t2 <= kMaxVehicleType && v1 >= -1 && v1 <= 15 && v2 >= -1 &&
             v2 <= 15;
        // Example: 120-a,125-3 gives first 120*16 = 1920 and last 125*16+3 = 2003; 120-a alone
        // gives 1920..1935.
        const uint32_t first = static_cast<uint32_t>(t1 * 16 + (v1 < 0 ? 0 : v1));
        const uint32_t last = static_cast<uint32_t>(t2 * 16 + (v2 < 0 ? 15 : v2));
        // first > last catches a reversed variant on one type, as in 7-5,7-3.
        if (!ok || first > last) {
          problem(3929, lineNo);
          continue;
        }
        auto& list = ranges_[static_cast<size_t>(kind)];
        // Ranges of one kind may not share a key, even when they name the same sound; ranges of
        // different kinds are independent.
        const bool overlap = std::any_of(list.begin(), list.end(),
                                         [&](const SoundRange& r) { return first <= r.last && r.first <= last; });
        if (overlap) {
          problem(3930, lineNo);
          continue;
        }
        // The stored line is that of the kind line, not the range line.
        list.push_back({first, last, pendingSound, pendingLine});
      }
      if (nl == text.size()) break;
    }
    if (pendingKind >= 0) problem(3929, pendingLine + 1);  // an assignment without its range line
  } catch (const std::bad_alloc&) {
    problems.push_back({8005, 0, {}});
  }
}

void readSoundListFile(const std::string& path, const std::u16string& folder, SoundList& list,
                       std::vector<SoundListProblem>& problems) {
  // The list is cleared first, so a file that cannot be opened leaves the list empty rather than
  // holding an earlier reading.
  list.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back({3920, 0, {}});
    return;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string dir = utf16ToUtf8(folder);
  list.read(
      buf.str(),
      [&](const std::u16string& name) {
        // The folder is prepended as is, so it must already end with a separator; the name gets
        // .wav appended.
        std::ifstream f(dir + utf16ToUtf8(name) + ".wav", std::ios::binary);
        return static_cast<bool>(f);
      },
      problems);
}

}  // namespace velk

namespace velk {

std::u16string soundProblemText(const TextSource& texts, const SoundListProblem& p) {
  std::u16string t = texts.text(static_cast<uint32_t>(p.text));
  // 3926 shows the file name in quotes, 3920 and 8005 show the bare text, and every other problem
  // shows its line number.
  if (p.text == 3926) return t + u": \"" + p.name + u"\"";
  if (p.text == 3920 || p.text == 8005) return t;
  return t + u" " + utf8ToUtf16(std::to_string(p.line));
}

}  // namespace velk
