// velk-cli example, simulate and trains, called as the command table calls
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "trains/cli_context.h"

namespace velk {
int cliExample(const std::vector<std::string>& args);
int cliSimulate(const std::vector<std::string>& args);
int cliTrains(const std::vector<std::string>& args);
int cliDump(const std::vector<std::string>& args);

namespace {

namespace fs = std::filesystem;

struct Cli : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velk-trains-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Runs a command and returns its standard output.
  template <typename F>
  std::string run(F f, const std::vector<std::string>& args, int expect = 0) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(f(args), expect);
    return testing::internal::GetCapturedStdout();
  }
  static std::string hash(const std::string& json) {
    size_t at = json.find("\"hash\":\"");
    return at == std::string::npos ? std::string() : json.substr(at + 8, 16);
  }
};

TEST_F(Cli, ASavedRunContinuesToTheSameState) {
  run(cliExample, {"--out", path("ex.nt3")});
  std::string whole = run(cliSimulate, {path("ex.nt3"), "--seconds", "1800"});
  EXPECT_EQ(whole.rfind("{\"seconds\":1800,\"ticks\":180000,\"trains\":2,\"running\":", 0), 0u) << whole;
  ASSERT_EQ(hash(whole).size(), 16u);
  run(cliSimulate, {path("ex.nt3"), "--seconds", "900", "--save-at", "700", "--save", path("mid.nt3")});
  std::string rest = run(cliSimulate, {path("mid.nt3"), "--seconds", "1100"});
  EXPECT_EQ(hash(rest), hash(whole));
  // The same layout gives the same run.
  EXPECT_EQ(hash(run(cliSimulate, {path("ex.nt3"), "--seconds", "1800"})), hash(whole));
}

// A layout read by a command is known by the name it was read by (the list
// export's general part and saves name it).
TEST_F(Cli, ALayoutReadByNameKeepsItsName) {
  run(cliExample, {"--out", path("ex.nt3")});
  CliContext ctx;
  World w(ctx.texts);
  ASSERT_EQ(loadLayout(ctx, w, path("ex.nt3"), "test"), 0);
  EXPECT_EQ(w.file.name, u16(fs::absolute(path("ex.nt3")).string()));
  EXPECT_TRUE(w.file.named);
}

TEST_F(Cli, TracesEventsListsAndRefusals) {
  run(cliExample, {"--out", path("ex.nt3")});
  run(cliSimulate,
      {path("ex.nt3"), "--seconds", "30", "--trace", path("t.csv"), "--events", path("e.csv"), "--check-every", "1"});
  std::ifstream trace(path("t.csv"));
  std::string header;
  std::getline(trace, header);
  EXPECT_EQ(header, "tick,train,x,y,level,speed");
  std::string first;
  std::getline(trace, first);
  EXPECT_EQ(first.substr(0, 7), "9,S1/1,");
  EXPECT_TRUE(fs::exists(path("e.csv")));
  std::string list = run(cliTrains, {path("ex.nt3")});
  EXPECT_NE(list.find("\"name\": \"Yard\""), std::string::npos);
  EXPECT_NE(list.find("\"line\": \"S1\", \"number\": 2"), std::string::npos);
  std::string dump = run(cliDump, {path("ex.nt3")});
  EXPECT_NE(dump.find("\"ZUGD\": 2"), std::string::npos);
  EXPECT_NE(dump.find("\"LIND\": 1"), std::string::npos);
  // Bad arguments, a missing file, an output that cannot be written: a
  // failure leaves no file behind.
  run(cliSimulate, {path("ex.nt3")}, 2);
  run(cliSimulate, {path("none.nt3"), "--seconds", "5"}, 1);
  run(cliSimulate,
      {path("ex.nt3"), "--seconds", "5", "--save-at", "2", "--save", path("s.nt3"), "--trace",
       path("no/such/dir/t.csv")},
      1);
  EXPECT_FALSE(fs::exists(path("s.nt3")));
  run(cliExample, {}, 2);
}

}  // namespace
}  // namespace velk
