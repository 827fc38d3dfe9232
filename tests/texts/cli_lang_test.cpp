// velk-cli lang check: exit status by what the file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk {
int cliLang(const std::vector<std::string>& args);

namespace {

TEST(CliLangCheck, ExitStatus) {
  const std::string d = VELK_TEST_DATA "/texts/";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"check", d + "primary.lng"}, 0},
      {{"check", d + "secondary.lnv"}, 0},                   // secondary by its extension
      {{"check", d + "secondary.lnv", "--primary"}, 1},      // numbers out of the primary range
      {{"check", d + "primary.lng", "--secondary"}, 1},
      {{"check", d + "missing.lng"}, 2},
      {{"check"}, 2},
      {{"show", d + "primary.lng"}, 2},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = cliLang(c.args);
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.args.back() << "\n" << out;
    if (c.status == 1) {
      EXPECT_NE(out.find("warning 581: "), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace velk
