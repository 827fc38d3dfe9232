// velk-cli import, export-picture and export-list: a vxa file becomes a
// layout whose picture has the exact bytes expected; failures exit non-zero
// and write no file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "layout/layout_file.h"
#include "test_texts.h"

namespace velk {
int cliImport(const std::vector<std::string>& args);
int cliExportPicture(const std::vector<std::string>& args);
int cliExportList(const std::vector<std::string>& args);

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct CliDir : ::testing::Test {
  CliDir() : dir(fs::temp_directory_path() / ("velk-cli-x-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~CliDir() override { fs::remove_all(dir); }
  std::string at(const char* name) const { return (dir / name).string(); }
  void write(const char* name, const std::string& s) const { std::ofstream(dir / name, std::ios::binary) << s; }
  fs::path dir;
};

TEST_F(CliDir, ImportThenExport) {
  // A line of 4 cells and a symbol three rows below its end: 4 x 4 cells.
  write("a.vxa", "VXAFILEVERSION 3840\nORIGIN 100,100,0\nLINEREL 3,0\nSETPOSREL 0,3,0\nSYMBOL X C010\nEND\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliImport({at("a.vxa"), "--out", at("a.nt3")}), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliExportPicture({at("a.nt3"), "--out", at("a.pcx"), "--scale", "2", "--mode", "1"}), 0);
  const std::string json = testing::internal::GetCapturedStdout();
  EXPECT_NE(json.find("\"width\": 2, \"height\": 2"), std::string::npos) << json;
  const std::string pcx = readAll(dir / "a.pcx");
  ASSERT_EQ(pcx.size(), 128u + 5u);
  // Row 0: both blocks hold track (black): 0x3F, then the byte that makes
  // the row even (white, 0xC1 0xFF). Row 1: white, the symbol is not drawn
  // without landscape: a run of two 0xFF.
  EXPECT_EQ(pcx.substr(128), "\x3F\xC1\xFF\xC2\xFF");
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliExportPicture({at("a.nt3"), "--out", at("a.BMP"), "--mode", "5"}), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(readAll(dir / "a.BMP").substr(0, 2), "BM");
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliExportList({at("a.nt3"), "--out", at("a.txt"), "--options", "10001"}), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(readAll(dir / "a.txt").substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(CliDir, FailuresWriteNothing) {
  write("bad.vxa", "VXAFILEVERSION 3840\nLINEREL 3,0\n");  // no END
  EXPECT_NE(cliImport({at("bad.vxa"), "--out", at("bad.nt3")}), 0);
  EXPECT_FALSE(fs::exists(dir / "bad.nt3"));
  EXPECT_NE(cliImport({at("missing.vxa"), "--out", at("m.nt3")}), 0);
  EXPECT_FALSE(fs::exists(dir / "m.nt3"));
  EXPECT_EQ(cliImport({at("bad.vxa")}), 2);
  write("e.vxa", "VXAFILEVERSION 3840\nEND\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(cliImport({at("e.vxa"), "--out", at("e.nt3")}), 0);
  testing::internal::GetCapturedStdout();
  // An empty layout has no picture.
  EXPECT_NE(cliExportPicture({at("e.nt3"), "--out", at("e.pcx")}), 0);
  EXPECT_FALSE(fs::exists(dir / "e.pcx"));
  EXPECT_EQ(cliExportPicture({at("e.nt3"), "--out", at("e.pcx"), "--scale", "3"}), 2);
  EXPECT_EQ(cliExportPicture({at("e.nt3"), "--out", at("e.pcx"), "--mode", "3"}), 2);
  // No table chosen: message 251; a folder that does not exist: no file.
  EXPECT_NE(cliExportList({at("e.nt3"), "--out", at("e.txt"), "--options", "2000"}), 0);
  EXPECT_FALSE(fs::exists(dir / "e.txt"));
  EXPECT_NE(cliExportList({at("e.nt3"), "--out", at("none/e.txt")}), 0);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The File menu commands in the program itself, run headless by velk-cli
// start with scripted file dialogs and answers.
TEST_F(CliDir, MenuCommandsOfTheProgram) {
  const fs::path cli = fs::path(VELK_PROGRAM_DIR) / "velk-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "velk-cli is not built";
  write("a.vxa", "VXAFILEVERSION 3840\nORIGIN 100,100,0\nLINEREL 3,0\nFOO\nEND\n");
  const std::string d = dir.string();
  // The options dialogs first: colour with landscape and occupied track,
  // scale 16; the list options refuse no table at all (251) and keep open.
  write("answers.txt",
        "command 394\ndialog check 115 check 124 press 1\ncommand 262\nfile " + d +
            "/pic.pcx\ncommand 395\ndialog uncheck 130 uncheck 131 uncheck 132 uncheck 133 uncheck 134 "
            "uncheck 135 uncheck 136 uncheck 137 uncheck 138 uncheck 139 uncheck 140 uncheck 141 "
            "uncheck 142 uncheck 143 press 1\nbox ok\ncommand 395\ndialog uncheck 131 check 153 set 160 \",\" press 1\n"
            "command 261\nfile " +
            d + "/list.dat\ncommand 260\nfile " + d + "/a.vxa\nbox yes\ncommand 260\nfile " + d + "/none.vxa\n");
  // A home of its own: no settings of an earlier installation are found.
  const std::string command = "HOME=" + d + " XDG_CONFIG_HOME=" + d + "/config " + cli.string() + " start --answers " +
                              d + "/answers.txt /Q /STOP > " + d + "/out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readAll(dir / "out.txt");
  const std::string out = readAll(dir / "out.txt");
  const std::string pcx = readAll(dir / "pic.pcx");
  EXPECT_EQ(pcx.substr(0, 4), "\x0A\x05\x01\x08") << out;  // colour
  EXPECT_EQ(pcx[pcx.size() - 769], '\x0C');                // followed by the palette
  EXPECT_NE(out.find("error 251"), std::string::npos) << out;
  EXPECT_EQ(readAll(dir / "list.dat").substr(0, 3), "\xEF\xBB\xBF");  // UTF-8 chosen in the dialog
  EXPECT_NE(out.find("question 701"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 4"), std::string::npos) << out;
  EXPECT_NE(out.find("error 102"), std::string::npos) << out;
}

}  // namespace
}  // namespace velk
