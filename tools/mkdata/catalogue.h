// Reads the catalogue document (docs/catalogue.md): track kinds, track
// forms with their connections, graphic symbols, landscape, marks and
// building sets.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mk {

// Edge points of a cell: the direction codes N 0, S 1, W 2, E 3, SE 4,
// NW 5, SW 6, NE 7.
int edgePoint(const std::string& name);  // -1 when unknown

struct KindInfo {
  int kind = 0, offset = 0;
  std::string name, bed;
  double gauge = 0.1;
  bool wire = false;
  std::string vehicles, option;
};

struct FormInfo {
  int form = 0, row = 0;
  std::vector<std::pair<int, int>> connections;
  std::vector<int> ends;   // edge points of tracks that end in the cell
  std::vector<int> kinds;  // installation kinds
  std::string what;
  bool has(int kind) const;
};

struct SymbolInfo {
  uint32_t word = 0;
  std::string drawing, name;
};

struct PageInfo {
  int set = 0, page = 0;
  std::string letter;
  uint32_t kinds = 0;
  int flags = 0;
  std::vector<uint32_t> words;  // 16, 0xC000 for empty
  std::string name;
};

struct Catalogue {
  std::vector<KindInfo> kinds;
  std::vector<FormInfo> forms;
  std::vector<SymbolInfo> symbols, landscape, marks;
  std::vector<PageInfo> pages;
  // Reads the document; an error text on failure, empty on success.
  std::string load(const std::string& path);
  const FormInfo* form(int f) const;
};

}  // namespace mk
