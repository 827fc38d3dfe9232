/*
 * Provides the status-information and about dialogs. Each run function adds its template to the
 * program's dialog framework on first use, then runs a DialogProcedure subclass. That subclass
 * fills the controls from the program's texts in onInit and handles the buttons in onCommand.
 * statusInformationLines builds the tab-separated lines of the status list: system, program,
 * options file, language files, layout name, extent, block count and per-section object counts.
 * StatusDialog keeps these lines so that Copy puts exactly the listed text on the clipboard.
 */
#include "program/startup/info_dialogs.h"

#include <sys/utsname.h>

#include <ctime>

#include "base/datetime_text.h"
#include "base/format.h"
#include "base/strings.h"
#include "base/utf.h"
#include "program/startup/program.h"

namespace velk {

namespace {

constexpr int kCtlOk = 1, kCtlHelp = 100;
constexpr int kTextClose = 8105, kTextHelp = 8104, kTextCopy = 18836;
constexpr int kTextHeading = 18830;
constexpr int kTextSystem = 18837, kTextProgram = 18838, kTextLayout = 18839, kTextExtent = 18840,
              kTextEmptyLayout = 18841, kTextBlocks = 18842, kTextObjects = 18843, kTextOptionsFile = 18844,
              kTextLanguage = 18845, kTextAboutLines = 18846;  // 18846..18849
constexpr int kCaptionStatus = 1062, kCaptionAbout = 1061;

DialogTemplate makeStatus() {
  // A heading label, a list box with tab stops and three buttons. The English button captions are
  // replaced with program texts in onInit.
  DialogTemplate t{kStatusInfoDialog, 320, 220, u"", {}};
  t.controls = {
      {190, ControlKind::Label, 8, 8, 304, 10, kStyleNoPrefix, u""},
      {kCtlInfoList, ControlKind::ListBox, 8, 22, 304, 168, kStyleTabStops, u""},
      {kCtlInfoCopy, ControlKind::Button, 8, 198, 70, 14, 0, u"Copy"},
      {kCtlOk, ControlKind::DefaultButton, 196, 198, 56, 14, 0, u"Close"},
      {kCtlHelp, ControlKind::Button, 256, 198, 56, 14, 0, u"Help"},
  };
  return t;
}

DialogTemplate makeAbout() {
  // The longer lines get two rows: nothing of the text is cut.
  DialogTemplate t{kAboutDialog, 320, 124, u"", {}};
  // Rows 2 and 3 are twice as tall. With y advancing by height + 4, the labels start at 8, 22, 36,
  // 60 and 84, and the last ends at 94, above the OK button at 102.
  const int heights[5] = {10, 10, 20, 20, 10};
  int y = 8;
  for (int i = 0; i < 5; ++i) {
    // Label ids run from 190 to 194; AboutDialog fills them by these ids.
    t.controls.push_back({190 + i, ControlKind::Label, 8, y, 304, heights[i], kStyleNoPrefix, u""});
    y += heights[i] + 4;
  }
  t.controls.push_back({kCtlOk, ControlKind::DefaultButton, 132, 102, 56, 14, 0, u"OK"});
  return t;
}

class StatusDialog : public DialogProcedure {
 public:
  explicit StatusDialog(Program& p) : p_(p) {}
  int onInit(DialogControls& c) override {
    const TextSource& t = p_.texts;
    c.setCaption(captionFromMenuText(t.text(kCaptionStatus)));
    // The heading shows the local date and time. tm_mon counts from 0 and tm_year from 1900, hence
    // the +1 and +1900 below.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const LocaleInfo locale = p_.platform.system().locale();
    c.setText(190, format(u"%s %s  %s", t.text(kTextHeading),
                          localDate(unsigned(tm.tm_mday), unsigned(tm.tm_mon + 1), unsigned(tm.tm_year + 1900),
                                    locale.shortDatePattern),
                          localTime(unsigned(tm.tm_hour), unsigned(tm.tm_min), unsigned(tm.tm_sec), locale)));
    // The lines are kept in lines_ so that Copy later uses the same text the list shows.
    lines_ = statusInformationLines(p_);
    for (const std::u16string& l : lines_) c.addEntry(kCtlInfoList, l);
    c.setText(kCtlInfoCopy, t.text(kTextCopy));
    c.setText(kCtlOk, t.text(kTextClose));
    c.setText(kCtlHelp, t.text(kTextHelp));
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlInfoCopy) {
      std::u16string all;
      // Each line ends in CR LF and keeps its tab, so the pasted text has one line per list entry.
      for (const std::u16string& l : lines_) all += l + u"\r\n";
      p_.platform.system().setClipboardText(all);
    } else if (id == kCtlOk || id == 2) {
      c.end(1);
    } else if (id == kCtlHelp) {
      p_.showHelp(kHelpStatusInfo);
    }
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpStatusInfo; }

 private:
  Program& p_;
  std::vector<std::u16string> lines_;
};

class AboutDialog : public DialogProcedure {
 public:
  explicit AboutDialog(Program& p) : p_(p) {}
  int onInit(DialogControls& c) override {
    const TextSource& t = p_.texts;
    c.setCaption(captionFromMenuText(t.text(kCaptionAbout)));
    c.setText(190, t.text(800) + u" " + t.text(801));
    // Labels 191 to 194 get four consecutive texts, starting at kTextAboutLines.
    for (int i = 0; i < 4; ++i) c.setText(191 + i, t.text(static_cast<uint32_t>(kTextAboutLines + i)));
    c.setText(kCtlOk, t.text(8100));
    return 0;
  }
  void onCommand(DialogControls& c, int id, int) override {
    if (id == kCtlOk || id == 2)
      c.end(1);
    else if (id == kCtlHelp)
      p_.showHelp(kHelpAbout);
  }
  void onDestroy(DialogControls&) override {}
  int helpTopic() const override { return kHelpAbout; }

 private:
  Program& p_;
};

}  // namespace

std::vector<std::u16string> statusInformationLines(const Program& p) {
  const TextSource& t = p.texts;
  std::vector<std::u16string> out;
  struct utsname u {};
  std::u16string system = u"?";
  // If uname fails, the system line shows "?".
  if (::uname(&u) == 0) system = u16(std::string(u.sysname) + " " + u.release + " (" + u.machine + ")");
  out.push_back(t.text(kTextSystem) + u"\t" + system);
  out.push_back(t.text(kTextProgram) + u"\t" + t.text(800) + u" " + t.text(801));
  out.push_back(t.text(kTextOptionsFile) + u"\t" + p.paths.optionsPath());
  out.push_back(t.text(kTextLanguage) + u"\t" + p.texts.fileName(LanguageKind::Primary) + u", " +
                p.texts.fileName(LanguageKind::Secondary));
  out.push_back(t.text(kTextLayout) + u"\t" + p.world.file.name);
  const GridExtent& e = p.world.grid.extent();
  // An empty grid shows the empty-layout text instead of a min - max range of x, y and level.
  out.push_back(t.text(kTextExtent) + u"\t" +
                (e.empty()
                     ? t.text(kTextEmptyLayout)
                     : format(u"%d, %d, %d  -  %d, %d, %d", e.minX, e.minY, e.minLevel, e.maxX, e.maxY, e.maxLevel)));
  out.push_back(t.text(kTextBlocks) + u"\t" + format(u"%u", unsigned(p.world.grid.blockCount())));
  // Objects of every section of the layout that counts them.
  for (const LayoutSection& s : p.world.sections()) {
    // Sections are skipped if they have no count function or no tag, or if their tag is NETZ.
    if (!s.count || s.tag.empty() || s.tag == "NETZ") continue;
    // Each line reads as the objects text, the section tag, a tab and that section's count for the
    // current world.
    out.push_back(format(u"%s %s\t%u", t.text(kTextObjects), u16(s.tag), unsigned(s.count(p.world))));
  }
  return out;
}

void runStatusInformation(Program& p) {
  DialogFramework& f = p.messages.dialogs();
  // The template is added only when the framework does not have it yet, so repeated runs reuse it.
  if (!f.templates().find(kStatusInfoDialog)) f.templates().add(makeStatus());
  StatusDialog d(p);
  f.run(DialogOwner::Default, kStatusInfoDialog, &d);
}

void runAbout(Program& p) {
  DialogFramework& f = p.messages.dialogs();
  if (!f.templates().find(kAboutDialog)) f.templates().add(makeAbout());
  AboutDialog d(p);
  f.run(DialogOwner::Default, kAboutDialog, &d);
}

}  // namespace velk
