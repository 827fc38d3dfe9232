// The help system: redirections, page names, requests and the help file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "base/utf.h"
#include "frame/dialogs/messages.h"
#include "frame/platform/headless/headless_platform.h"
#include "frame/texts/help.h"
#include "frame/texts/texts.h"

namespace velk {
namespace {

TEST(HelpTopics, RedirectionTable) {
  auto table = helpRedirections();
  ASSERT_EQ(table.size(), 193u);  // 192 pairs and the end mark
  EXPECT_EQ(table.back().from, 0);
  std::set<int> from;
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    EXPECT_TRUE(from.insert(table[i].from).second) << "twice: " << table[i].from;
    EXPECT_NE(table[i].to, 0);
    // A shown topic is never redirected again.
    EXPECT_EQ(redirectHelpTopic(table[i].to), table[i].to) << table[i].from;
  }
  const std::pair<int, int> required[] = {{40050, 40050}, {40051, 7140},  {40056, 11000}, {50106, 50105},
                                          {50115, 50112}, {50212, 50212}, {12345, 12345}};
  for (auto [n, shown] : required) EXPECT_EQ(redirectHelpTopic(n), shown) << n;
  EXPECT_EQ(helpTopicPage(40056), u"html/11000.htm");
  EXPECT_EQ(helpTopicPage(40051), u"html/07140.htm");
  EXPECT_EQ(helpTopicPage(50197), u"html/50197.htm");
}

// Every page a redirection leads to is written in the help sources.
TEST(HelpTopics, RedirectTargetsExistAsPages) {
  std::set<int> targets;
  for (const HelpRedirection& r : helpRedirections())
    if (r.from) targets.insert(r.to);
  for (int t : targets) {
    std::string page = std::string(VELK_SOURCE_DIR "/data/help/") + u8(helpTopicPage(t));
    struct stat st;
    EXPECT_EQ(::stat(page.c_str(), &st), 0) << page;
  }
}

// Every message number the sources show, and every dialog's help topic,
// has a page of its own or one it is redirected to.
TEST(HelpTopics, EveryMessageAndDialogOfTheSourcesHasAPage) {
  const std::regex call(R"((?:error|warning|question|questionWithCaption)\((\d{2,4}),)");
  const std::regex dialog(R"(ClockDialog\(ctx, \w+, (\d{5})\)|kHelp\w* = (\d{4,5}))");
  std::set<int> topics;
  for (const auto& e : std::filesystem::recursive_directory_iterator(VELK_SOURCE_DIR "/src")) {
    if (e.path().extension() != ".cpp") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string src = ss.str();
    for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it)
      topics.insert(50000 + std::stoi((*it)[1]));
    for (std::sregex_iterator it(src.begin(), src.end(), dialog), end; it != end; ++it)
      topics.insert(std::stoi((*it)[1].matched ? (*it)[1] : (*it)[2]));
  }
  EXPECT_GT(topics.size(), 30u);
  for (int t : topics) {
    std::string page = std::string(VELK_SOURCE_DIR "/data/help/") + u8(helpTopicPage(t));
    struct stat st;
    EXPECT_EQ(::stat(page.c_str(), &st), 0) << "topic " << t << ": " << page;
  }
}

class HelpFixture : public testing::Test {
 protected:
  HelpFixture() : messages(platform, texts), help(platform, messages, u16(dir())) {
    std::system(("mkdir -p '" + dir() + "'").c_str());
    std::ofstream(dir() + "/velk.chm") << "ITSF";
  }
  ~HelpFixture() override { std::system(("rm -rf '" + dir() + "'").c_str()); }
  static std::string dir() { return testing::TempDir() + "velk_help_" + std::to_string(::getpid()); }
  HeadlessScript& script() { return platform.script(); }
  const ShownItem& last() { return script().shown.back(); }

  Texts texts;
  HeadlessPlatform platform;
  Messages messages;
  HelpSystem help;
};

TEST_F(HelpFixture, Requests) {
  help.request(kHelpRequestIndex);
  EXPECT_EQ(last().kind, ShownItem::Kind::HelpIndex);
  EXPECT_EQ(last().text, help.filePath());
  help.request(kHelpRequestContextMenu);  // no context menu open: the page of the menus
  EXPECT_EQ(last().kind, ShownItem::Kind::HelpTopic);
  EXPECT_EQ(last().text, u"html/40050.htm");
  help.request(kHelpRequestContextMenu, 902);  // F1 in the edit menu: its own page
  EXPECT_EQ(last().text, u"html/00902.htm");
  help.request(kHelpRequestContextMenu, 44001);
  EXPECT_EQ(last().text, u"html/21051.htm");
  help.request(50212);
  EXPECT_EQ(last().text, u"html/50212.htm");
  size_t shown = script().shown.size();
  help.request(kHelpRequestCloseAll);
  EXPECT_EQ(script().shown.size(), shown);
  help.request(kHelpRequestInternalError);
  EXPECT_EQ(last().kind, ShownItem::Kind::SystemBox);
  EXPECT_EQ(last().caption, u"Trace");
  EXPECT_EQ(last().text, u"HLP F11?");
}

TEST_F(HelpFixture, MissingFileWarns) {
  help.setFileName(u"nothere.chm");
  EXPECT_FALSE(help.showTopic(40056));
  EXPECT_TRUE(script().wasShown(197, 11138));
  EXPECT_EQ(script().shown.size(), 1u);  // the viewer was not asked
  // A file that is there but no readable help file says so, naming it.
  help.setFileName(u"velk.chm");
  platform.helpFileReadable = false;
  EXPECT_FALSE(help.showIndex());
  EXPECT_EQ(last().message.number, 196);
  EXPECT_NE(u8(last().text).find("velk.chm"), std::string::npos);
}

TEST_F(HelpFixture, HelpButtonOfTheWarningDoesNotOpenItAgain) {
  help.attach(messages.dialogs());
  help.setFileName(u"nothere.chm");
  DialogAction press;
  press.kind = DialogAction::Kind::Press;
  press.control = 100;  // Help
  DialogAction ok = press;
  ok.control = 1;
  script().answerDialog({press, ok});
  EXPECT_FALSE(help.showTopic(40056));
  int warnings = 0;
  for (const ShownItem& s : script().shown) warnings += s.message.number == 197;
  EXPECT_EQ(warnings, 1) << script().describe();
}

TEST_F(HelpFixture, ChooseAnotherHelpFile) {
  const std::u16string manual = u16(dir() + "/else/manual.chm");
  std::system(("mkdir -p '" + dir() + "/else'").c_str());
  std::ofstream(u8(manual)) << "ITSF";
  script().answerFile(manual);
  EXPECT_TRUE(help.chooseFile(texts));
  EXPECT_EQ(help.fileName(), manual);
  EXPECT_EQ(help.filePath(), manual);
  const ShownItem& dialog = script().shown.front();
  EXPECT_EQ(dialog.kind, ShownItem::Kind::FileDialog);
  EXPECT_EQ(dialog.caption, u"?@F11460");
  script().cancelFile();
  EXPECT_FALSE(help.chooseFile(texts));
  EXPECT_EQ(help.fileName(), manual);
  // A file that is no readable help file is refused: the one in use stays.
  platform.helpFileReadable = false;
  script().answerFile(u16(dir() + "/velk.chm"));
  EXPECT_FALSE(help.chooseFile(texts));
  EXPECT_EQ(last().message.number, 196);
  EXPECT_EQ(help.fileName(), manual);
  help.setFileName(u"");
  EXPECT_EQ(help.fileName(), u"velk.chm");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// The Help button of a message box shows the page of that message.
TEST_F(HelpFixture, MessageBoxHelpButtonShowsMessagePage) {
  help.attach(messages.dialogs());
  auto press = [](int control) {
    DialogAction a;
    a.kind = DialogAction::Kind::Press;
    a.control = control;
    return a;
  };
  script().answerDialog({press(100), press(1)});
  messages.error(193, 11136);
  bool found = false;
  for (const ShownItem& s : script().shown)
    if (s.kind == ShownItem::Kind::HelpTopic) found = s.text == u"html/50193.htm";
  EXPECT_TRUE(found) << script().describe();
}

}  // namespace
}  // namespace velk
