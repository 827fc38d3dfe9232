/*
 * Reads the catalogue, a Markdown document, line by line. Each "## " heading picks the section,
 * and each table row whose first cell starts with a digit becomes a record of that section's
 * vector. Conversion errors are caught and turned into a "path:line: ..." message. After the whole
 * file is read, load checks the totals and that every word offered by the pages of sets 3 and 4 is
 * a drawn pair. The result is the first error text, or an empty string on success.
 */
#include "catalogue.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mk {

// Finds the exact, case-sensitive name in the table, so "SE" gives 4 and "se" gives -1.
int edgePoint(const std::string& n) {
  static const char* names[8] = {"N", "S", "W", "E", "SE", "NW", "SW", "NE"};
  for (int i = 0; i < 8; ++i)
    if (n == names[i]) return i;
  return -1;
}

bool FormInfo::has(int k) const {
  for (int x : kinds)
    if (x == k) return true;
  return false;
}

// Returns the first form with that number; the pointer is into `forms` and goes stale if the
// vector grows.
const FormInfo* Catalogue::form(int f) const {
  for (auto& x : forms)
    if (x.form == f) return &x;
  return nullptr;
}

// Only spaces and tabs are stripped; a line made only of them gives an empty string.
static std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Skips the leading '|' and closes a cell at each later '|'; text after the last '|' is dropped,
// so "| 1 | a |" gives {"1", "a"}.
static std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      out.push_back(trim(cur));
      cur.clear();
    } else {
      cur += line[i];
    }
  }
  return out;
}

// Empty pieces are dropped, so "1,,2" gives {"1", "2"} and runs of spaces count as one separator.
static std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep))
    if (!trim(cur).empty()) out.push_back(trim(cur));
  return out;
}

// Appends to the vectors already held, so loading twice duplicates every record.
std::string Catalogue::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  std::string line, section;
  int lineNo = 0;
  try {
    while (std::getline(in, line)) {
      ++lineNo;
      // Rows before the first heading have an empty section and match no branch below.
      if (line.rfind("## ", 0) == 0) {
        section = trim(line.substr(3));
        continue;
      }
      if (line.empty() || line[0] != '|') continue;
      auto c = cells(line);
      // Header rows, separator rows and rows with a non-numeric first cell are skipped.
      if (c.empty() || c[0].empty() || !(isdigit(uint8_t(c[0][0])))) continue;
      // Rows with too few cells are skipped silently, and extra cells are ignored.
      if (section == "Track kinds" && c.size() >= 8) {
        KindInfo k;
        k.kind = std::stoi(c[0]), k.offset = std::stoi(c[1]), k.name = c[2], k.bed = c[3];
        // Only the exact text "yes" sets `wire`.
        k.gauge = std::stod(c[4]), k.wire = c[5] == "yes", k.vehicles = c[6], k.option = c[7];
        kinds.push_back(k);
      } else if (section == "Track forms" && c.size() >= 5) {
        FormInfo f;
        f.form = std::stoi(c[0]), f.row = std::stoi(c[1]);
        for (auto& conn : split(c[2], ' ')) {
          size_t dash = conn.find('-');
          std::string a = conn.substr(0, dash), b = conn.substr(dash + 1);
          if (b == "end") {
            f.ends.push_back(edgePoint(a));
          } else {
            int ia = edgePoint(a), ib = edgePoint(b);
            if (ia < 0 || ib < 0) return path + ":" + std::to_string(lineNo) + ": bad connection " + conn;
            f.connections.push_back({ia, ib});
          }
        }
        // A "-" cell means the form has no installation kinds.
        if (c[3] != "-")
          for (auto& k : split(c[3], ',')) f.kinds.push_back(std::stoi(k));
        f.what = c[4];
        forms.push_back(f);
      } else if ((section == "Graphic symbols" || section == "Landscape" || section == "Marks") && c.size() >= 3) {
        SymbolInfo s{uint32_t(std::stoul(c[0])), c[1], c[2]};
        (section == "Landscape" ? landscape : section == "Marks" ? marks : symbols).push_back(s);
      } else if (section == "Building sets" && c.size() >= 7) {
        PageInfo p;
        p.set = std::stoi(c[0]), p.page = std::stoi(c[1]), p.letter = c[2];
        // Kinds are read as hexadecimal, while flags and the words below are decimal.
        p.kinds = uint32_t(std::stoul(c[3], nullptr, 16)), p.flags = std::stoi(c[4]);
        // A "-" entry becomes 0xC000, the empty-slot marker.
        for (auto& w : split(c[5], ',')) p.words.push_back(w == "-" ? 0xC000u : uint32_t(std::stoul(w)));
        if (p.words.size() != 16) return path + ":" + std::to_string(lineNo) + ": a page needs 16 words";
        p.name = c[6];
        pages.push_back(p);
      }
    }
  } catch (const std::exception& e) {
    // std::stoi, std::stoul and std::stod throw on non-numeric or overflowing text, and the throw
    // lands here with the line number.
    return path + ":" + std::to_string(lineNo) + ": " + e.what();
  }
  if (kinds.size() != 23) return path + ": expected 23 track kinds";
  if (forms.empty()) return path + ": no track forms";
  // Pages of sets 3 and 4 offer, for digit d of page p, the pair d + 9p - 1
  // of the landscape (set 3) or the graphic symbols (set 4), and only pairs
  // that are drawn.
  for (const PageInfo& p : pages) {
    // Pages of the other sets are not checked.
    if (p.set != 3 && p.set != 4) continue;
    const std::vector<SymbolInfo>& drawn = p.set == 3 ? landscape : symbols;
    const uint32_t base = p.set == 3 ? 0xD900u : 12800u;
    const std::string where = path + ": set " + std::to_string(p.set) + " page " + std::to_string(p.page);
    for (size_t e = 0; e < p.words.size(); ++e) {
      const uint32_t w = p.words[e];
      if (w == 0xC000u) continue;
      // Only entries 1 to 9 may hold a word; entry 0 and entries 10 to 15 must be empty.
      if (e < 1 || e > 9) return where + ": only digits 1-9 build on this page";
      // Each page covers nine pairs of two words. For example, set 4, page 2, digit 3 gives 12800
      // + 2 * (3 + 18 - 1) = 12840.
      const uint32_t expected = base + 2u * uint32_t(e + 9 * size_t(p.page) - 1);
      if (w != expected)
        return where + ": digit " + std::to_string(e) + " builds " + std::to_string(expected) + ", not " +
               std::to_string(w);
      // The word must appear in the matching list with a non-empty drawing name.
      const bool has = std::any_of(drawn.begin(), drawn.end(),
                                   [&](const SymbolInfo& s) { return s.word == w && !s.drawing.empty(); });
      if (!has) return where + ": digit " + std::to_string(e) + " offers " + std::to_string(w) + ", which is not drawn";
    }
  }
  return {};
}

}  // namespace mk
