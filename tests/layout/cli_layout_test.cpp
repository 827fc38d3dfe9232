/*
 * Runs the check, convert and dump command-line entry points on real files. The test builds a
 * small world in memory, writes it with writeLayoutMemory, and puts the bytes into a temporary
 * directory for this process. Converting twice and comparing the outputs shows that a written file
 * converts to itself byte for byte. Dump output is captured from stdout and searched for JSON
 * fragments, and a file cut short plus an empty argument list check the failure results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "layout/layout_file.h"
#include "test_texts.h"

namespace velk {
int cliCheck(const std::vector<std::string>& args);
int cliConvert(const std::vector<std::string>& args);
int cliDump(const std::vector<std::string>& args);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), {});
}

TEST(CliLayout, CheckConvertDump) {
  // The process id keeps concurrent runs apart, and remove_all clears anything left by an earlier
  // run that had the same id.
  fs::path dir = fs::temp_directory_path() / ("velk-cli-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::MapTexts texts;
  World w(texts);
  // A row of 100 cells plus the one cell below it gives the 101 cells that dump must report.
  for (int x = 0; x < 100; ++x) w.grid.set(16000 + x, 16000, 0, 0x0001);
  w.grid.set(16000, 16001, -3, 0xC001);
  w.general.positions[3].name = u"Nord \"A\"";
  Bytes b;
  ASSERT_EQ(writeLayoutMemory(w, b), 0);
  {
    std::ofstream f(dir / "in.nt3", std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  EXPECT_EQ(cliCheck({(dir / "in.nt3").string()}), 0);
  EXPECT_EQ(cliConvert({(dir / "in.nt3").string(), (dir / "out.nt3").string()}), 0);
  EXPECT_EQ(cliConvert({(dir / "out.nt3").string(), (dir / "out2.nt3").string()}), 0);
  EXPECT_EQ(bytesOf(dir / "out.nt3"), bytesOf(dir / "out2.nt3")) << "converting a written file changes nothing";

  // dump prints JSON with the counts.
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliDump({(dir / "out.nt3").string(), "--cells"}), 0);
  std::string json = testing::internal::GetCapturedStdout();
  EXPECT_NE(json.find("\"file_version\": 14432"), std::string::npos);
  EXPECT_NE(json.find("\"block_count\": 5"), std::string::npos) << json.substr(0, 400);
  EXPECT_NE(json.find("\"cell_count\": 101"), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"Nord \\\"A\\\"\""), std::string::npos);
  // 49153 is 0xC001, the word set at (16000, 16001, -3), printed in decimal.
  EXPECT_NE(json.find("[16000, 16001, -3, 49153]"), std::string::npos);
  EXPECT_NE(json.find("\"ZUGD\": 0"), std::string::npos);

  // Dropping the last 40 bytes must make check return 1 while still printing a line that starts
  // with "result ".
  Bytes cut(b.begin(), b.end() - 40);
  {
    std::ofstream f(dir / "cut.nt3", std::ios::binary);
    f.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(cliCheck({(dir / "cut.nt3").string()}), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("result ", 0), 0u) << out;
  // An empty argument list returns 2.
  EXPECT_EQ(cliCheck({}), 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velk
