// The table of texts used as formats matches the sources, and the shipped
// language files fit it.
#include "frame/texts/format_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "frame/texts/texts.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// The check runs both ways: every number in the table must be used as a format somewhere in src,
// and every number used that way must be in the table.
TEST(FormatTexts, TableListsEveryTextTheSourcesFormat) {
  std::set<uint32_t> listed;
  for (const FormatText& f : formatTexts()) listed.insert(f.number);
  // format(<anything>.text(N), ...) and format(<anything>text(N), ...)
  const std::regex call(R"(format\(\s*[A-Za-z_][A-Za-z_0-9.>()-]*text\((\d+)\))");
  std::set<uint32_t> used;
  // Only .cpp and .h files under src are searched.
  for (const auto& e : fs::recursive_directory_iterator(VELK_SOURCE_DIR "/src")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    const std::string src = s.str();
    for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it) {
      // Capture group 1 holds digits only, so stoul always gets a plain number.
      uint32_t n = static_cast<uint32_t>(std::stoul((*it)[1]));
      used.insert(n);
      EXPECT_TRUE(listed.count(n)) << e.path() << ": text " << n << " is used as a format but not listed";
    }
  }
  // A table entry that no source uses as a format fails here, so removed calls must also be
  // removed from the table.
  for (uint32_t n : listed) EXPECT_TRUE(used.count(n)) << "text " << n << " is listed but not used as a format";
}

// Each misfit in the shipped primary file is reported as its own failure, so one run lists all of
// them.
TEST(FormatTexts, ShippedLanguageFileFits) {
  Texts texts;
  ASSERT_EQ(texts.loadLanguageFile(u"velk.lng", LanguageKind::Primary, u"" VELK_PROGRAM_DIR), kLoadOk);
  for (const FormatMisfit& m : checkFormatTexts(texts.table(LanguageKind::Primary)))
    ADD_FAILURE() << "text " << m.number << ": " << m.reason;
}

}  // namespace
}  // namespace velk
