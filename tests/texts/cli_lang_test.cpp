// velk-cli lang check: exit status by what the file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velk {
// The command is declared here so the test can call it with its argument list and read the exit
// status it returns, without starting a process.
int cliLang(const std::vector<std::string>& args);

namespace {

// Status 0 means the file is clean, 1 means warnings were printed, and 2 covers a missing file, a
// missing path and an unknown subcommand such as "show".
TEST(CliLangCheck, ExitStatus) {
  const std::string d = VELK_TEST_DATA "/texts/";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"check", d + "primary.lng"}, 0},
      {{"check", d + "secondary.lnv"}, 0},               // secondary by its extension
      {{"check", d + "secondary.lnv", "--primary"}, 1},  // numbers out of the primary range
      {{"check", d + "primary.lng", "--secondary"}, 1},
      {{"check", d + "missing.lng"}, 2},
      {{"check"}, 2},
      {{"show", d + "primary.lng"}, 2},
  };
  for (const Case& c : cases) {
    // Both streams are captured for each case so nothing reaches the test log; stdout is kept for
    // the failure message and stderr is thrown away.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = cliLang(c.args);
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.args.back() << "\n" << out;
    // Any case that ends with status 1 must have printed warning 581 on stdout.
    if (c.status == 1) {
      EXPECT_NE(out.find("warning 581: "), std::string::npos) << out;
    }
  }
}

TEST(CliLangCheck, ReportsFormatTextsThatDoNotFitTheirArguments) {
  const std::string path = testing::TempDir() + "formats.lng";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  // Text 10000, "%s bytes", is reported as a misfit. Text 11120, "%s %s", fits its arguments. Text
  // 18491 has a very wide field, but the check accepts it because the width is bounded when the
  // text is used.
  std::fputs("10000\t%s bytes\r\n11120\t%s %s\r\n18491\t%2000000000u:%02u\r\n", f);
  std::fclose(f);
  testing::internal::CaptureStdout();
  int status = cliLang({"check", path});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("text 10000: its format does not fit its arguments"), std::string::npos) << out;
  EXPECT_EQ(out.find("text 11120"), std::string::npos) << out;
  EXPECT_EQ(out.find("text 18491"), std::string::npos) << out;  // wide, but bounded when used
}

}  // namespace
}  // namespace velk
