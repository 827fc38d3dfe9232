// The pages of building sets 3 (landscape) and 4 (graphic symbols) in the
// catalogue against the data velk-mkdata wrote: every symbol a page offers,
// and its turned odd word, has a picture at every zoom; a page builds what
// its digits compute; and no drawn pair is left off the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "vehicles/vehicle_data.h"

namespace velk {
namespace {

const std::string kDir = std::string(VELK_PROGRAM_DIR) + "/";

bool generated() { return std::filesystem::exists(kDir + "velk.fw4") && std::filesystem::exists(kDir + "velk.fzg"); }

struct Page {
  int set = 0, page = 0;
  std::vector<std::string> words;  // "-" for the empty word
};

// The rows of sets 3 and 4 of the catalogue's building sets.
std::vector<Page> symbolPages() {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/docs/catalogue.md");
  std::vector<Page> pages;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    if (section != "Building sets" || line.size() < 3 || line[0] != '|' || !isdigit(uint8_t(line[2]))) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string c; std::getline(row, c, '|');) {
      c.erase(0, c.find_first_not_of(' '));
      c.erase(c.find_last_not_of(' ') + 1);
      cells.push_back(c);
    }
    if (cells.size() < 7) continue;
    Page p;
    p.set = std::stoi(cells[0]);
    p.page = std::stoi(cells[1]);
    if (p.set != 3 && p.set != 4) continue;
    std::istringstream words(cells[5]);
    for (std::string w; std::getline(words, w, ',');) p.words.push_back(w);
    pages.push_back(p);
  }
  return pages;
}

// A graphic with pictures at zoom 1, 2 and 4.
bool drawnAtEveryZoom(const GraphicSetTable& t, uint32_t word) {
  const GraphicVariant* v = t.symbol(word);
  if (!v || v->sub.empty() || v->sub[0].items.empty()) return false;
  for (int zi = 0; zi < 3; ++zi) {
    bool any = false;
    for (const GraphicItem& it : v->sub[0].items) any |= it.zoom[size_t(zi)].present();
    if (!any) return false;
  }
  return true;
}

TEST(BuildingPages, EverySymbolOfferedHasAPicture) {
  if (!generated()) GTEST_SKIP() << "velk-mkdata has not written the program directory";
  const std::vector<Page> pages = symbolPages();
  VehicleData data(kDir);
  data.library.setWarningsOn(false);
  ASSERT_EQ(data.load(), 0);
  ASSERT_EQ(data.ensureZoom(4), 4);
  std::map<int, int> pagesOfSet;
  std::map<int, std::set<uint32_t>> offered;
  for (const Page& p : pages) {
    SCOPED_TRACE("set " + std::to_string(p.set) + " page " + std::to_string(p.page));
    ++pagesOfSet[p.set];
    ASSERT_EQ(p.words.size(), 16u);
    const uint32_t base = p.set == 3 ? 0xD900u : 12800u;
    for (size_t d = 0; d < p.words.size(); ++d) {
      if (p.words[d] == "-") continue;
      ASSERT_TRUE(d >= 1 && d <= 9) << "entry " << d << " is no digit";
      const uint32_t w = uint32_t(std::stoul(p.words[d]));
      // What digit d builds on this page, and its turned form.
      EXPECT_EQ(w, base + 2u * uint32_t(d + 9 * size_t(p.page) - 1)) << "digit " << d;
      EXPECT_TRUE(drawnAtEveryZoom(data.graphics, w)) << "digit " << d << " offers " << w;
      EXPECT_TRUE(drawnAtEveryZoom(data.graphics, w + 1)) << "digit " << d << " turned offers " << w + 1;
      offered[p.set].insert(w);
    }
  }
  // Both sets have pages, and every drawn pair can be built.
  EXPECT_GT(pagesOfSet[3], 0);
  EXPECT_GT(pagesOfSet[4], 0);
  for (uint32_t w = 12800; w < 14600; w += 2) {
    if (data.graphics.symbol(w)) {
      EXPECT_TRUE(offered[4].count(w)) << "graphic symbol " << w << " is on no page";
    }
  }
  for (uint32_t w = 0xD900; w < 0x10000; w += 2) {
    if (data.graphics.symbol(w)) {
      EXPECT_TRUE(offered[3].count(w)) << "landscape " << w << " is on no page";
    }
  }
}

}  // namespace
}  // namespace velk
