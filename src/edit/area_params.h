// The parameters of the area-building commands as the options file keeps
// them: BauStrecke (line building), StrUmb (track conversion) and
// BauFlaeche (landscape fill). Header only: the dialogs of the program and
// the generators of the edit module share it. Parsing checks every number
// and range, so a value that does not fit leaves the defaults in place.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Whole numbers separated by commas, each optionally negative; false for
// anything else or another count.
inline bool parseNumberList(std::u16string_view s, size_t count, std::vector<long>& out) {
  out.clear();
  size_t p = 0;
  while (true) {
    bool negative = false;
    if (p < s.size() && s[p] == u'-') {
      negative = true;
      ++p;
    }
    if (p >= s.size() || s[p] < u'0' || s[p] > u'9') return false;
    long v = 0;
    int digits = 0;
    while (p < s.size() && s[p] >= u'0' && s[p] <= u'9') {
      if (++digits > 9) return false;
      v = v * 10 + (s[p++] - u'0');
    }
    out.push_back(negative ? -v : v);
    if (out.size() > count) return false;
    if (p == s.size()) break;
    if (s[p++] != u',') return false;
  }
  return out.size() == count;
}

inline std::u16string joinNumbers(const std::vector<long>& v) {
  std::u16string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += u',';
    const std::string n = std::to_string(v[i]);
    s.append(n.begin(), n.end());
  }
  return s;
}

// Line building: `width` parallel tracks (1-9) of line mode `mode` (1-25:
// modes 1-23 are track kinds 1-23; 24 and 25 have no straight track), and
// `bend`: corners that are not in one straight or 45-degree line are joined
// by a diagonal leg and a straight leg.
struct LineParams {
  int width = 1, mode = 5, bend = 0;

  static bool parse(std::u16string_view s, LineParams& p) {
    std::vector<long> v;
    if (!parseNumberList(s, 3, v)) return false;
    if (v[0] < 1 || v[0] > 9 || v[1] < 1 || v[1] > 25 || v[2] < 0 || v[2] > 1) return false;
    p = LineParams{int(v[0]), int(v[1]), int(v[2])};
    return true;
  }
  std::u16string text() const { return joinNumbers({width, mode, bend}); }
};

// Track conversion: every track cell of kind from + 1 becomes kind to + 1
// (values 0-13: kinds 1-14). Flag bits choose which cells: plain track
// (without installations) and track carrying installations. A flag word of
// -1 stands for the defaults.
enum : int { kConvertPlain = 1, kConvertInstallations = 2 };
struct ConvertParams {
  int from = 0, to = 1, flags = kConvertPlain;

  static bool parse(std::u16string_view s, ConvertParams& p) {
    std::vector<long> v;
    if (!parseNumberList(s, 3, v)) return false;
    if (v[2] == -1) {
      p = ConvertParams{};
      return true;
    }
    if (v[0] < 0 || v[0] > 13 || v[1] < 0 || v[1] > 13 || v[2] < 0 || v[2] > 0xFFFF) return false;
    p = ConvertParams{int(v[0]), int(v[1]), int(v[2])};
    return true;
  }
  std::u16string text() const { return joinNumbers({from, to, flags}); }
};

// Landscape fill: the shares of the first five symbols of landscape page
// type - 1 (0-64 each), the number of symbols to place (1-5000), the width
// and height of the clumps they are placed in (15-30 cells), and the area:
// columns x1 <= x < x2, rows y1 <= y < y2.
struct AreaFillParams {
  std::array<int, 5> shares{10, 10, 10, 10, 10};
  int type = 1, count = 100, clumpWidth = 20, clumpHeight = 20;
  int x1 = 16000, y1 = 16000, x2 = 16768, y2 = 16768;

  // The rectangle's rule: 0 <= x1 < x2 <= 32768, 0 <= y1 < y2 <= 32768.
  bool areaValid() const { return x1 >= 0 && x1 < x2 && x2 <= 32768 && y1 >= 0 && y1 < y2 && y2 <= 32768; }

  static bool parse(std::u16string_view s, AreaFillParams& p) {
    std::vector<long> v;
    if (!parseNumberList(s, 13, v)) return false;
    for (int i = 0; i < 5; ++i)
      if (v[size_t(i)] < 0 || v[size_t(i)] > 64) return false;
    if (v[5] < 1 || v[5] > 10 || v[6] < 1 || v[6] > 5000) return false;
    if (v[7] < 15 || v[7] > 30 || v[8] < 15 || v[8] > 30) return false;
    AreaFillParams q;
    for (size_t i = 0; i < 5; ++i) q.shares[i] = int(v[i]);
    q.type = int(v[5]);
    q.count = int(v[6]);
    q.clumpWidth = int(v[7]);
    q.clumpHeight = int(v[8]);
    q.x1 = int(v[9]);
    q.y1 = int(v[10]);
    q.x2 = int(v[11]);
    q.y2 = int(v[12]);
    if (!q.areaValid()) return false;
    p = q;
    return true;
  }
  std::u16string text() const {
    return joinNumbers(
        {shares[0], shares[1], shares[2], shares[3], shares[4], type, count, clumpWidth, clumpHeight, x1, y1, x2, y2});
  }
};

}  // namespace velk
