// Every dialog template number is given to one dialog only: templates are
// registered when their dialog first opens, so two dialogs sharing a
// number would show whichever opened first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(DialogTemplates, EveryNumberBelongsToOneDialog) {
  const std::regex named(R"(\b(k\w*Dialog)\s*=\s*(\d+))");
  std::map<int, std::string> owners;
  int found = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(VELK_SOURCE_DIR "/src")) {
    if (e.path().extension() != ".h" && e.path().extension() != ".cpp") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string src = ss.str();
    for (std::sregex_iterator it(src.begin(), src.end(), named), end; it != end; ++it) {
      const std::string name = (*it)[1];
      const int number = std::stoi((*it)[2]);
      ++found;
      auto [at, fresh] = owners.emplace(number, name);
      EXPECT_TRUE(fresh || at->second == name) << "template " << number << ": " << at->second << " and " << name;
    }
  }
  EXPECT_GT(found, 15);
}

}  // namespace
