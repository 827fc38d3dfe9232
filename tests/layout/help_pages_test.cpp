// Every message the layout commands can show has a help page, directly or
// through the redirection table (the Help button opens topic 50000 + N).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "base/utf.h"
#include "frame/texts/help.h"
#include "layout/layout_commands.h"

namespace velk {
namespace {

bool pageExists(int topic) {
  struct stat st;
  return ::stat((std::string(VELK_SOURCE_DIR "/data/help/") + u8(helpTopicPage(topic))).c_str(), &st) == 0;
}

TEST(HelpPages, EveryLoadAndSaveMessageHasOne) {
  std::set<int> numbers = {101, 210, 230, 231, 232, 241, 243, 253, 254, 271, 296, 299};
  for (int r = 1; r < 300; ++r) numbers.insert(openResultMessage(r).number);
  for (int r = 1; r < 20; ++r) numbers.insert(saveResultMessage(r).number);
  numbers.erase(0);
  for (int n : numbers) EXPECT_TRUE(pageExists(50000 + n)) << "message " << n << " has no help page";
}

}  // namespace
}  // namespace velk
