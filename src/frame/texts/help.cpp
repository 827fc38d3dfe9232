#include "frame/texts/help.h"

#include <sys/stat.h>

#include "base/format.h"
#include "base/utf.h"
#include "frame/texts/language_files.h"
#include "frame/texts/texts.h"

namespace velk {

namespace {

constexpr int kTextHelpMissing = 11138;
constexpr int kTextHelpDamaged = 11139;

// Old topic numbers kept working: dialogs, windows and messages that share a
// page with another topic.
//   40050..40063, 1: the menu and start pages
//   42001..42099: file dialogs and other dialogs -> the page of their menu
//   44001..44004: the edit window views and the clock window
//   45501..45529: dispatcher message kinds -> the lists page
//   21010..21089: rule-list messages -> the rule-list page
//   501xx: layout file messages that share a text share a page
constexpr HelpRedirection kRedirections[] = {
    {40051, 7140},  {40052, 902},   {40053, 907},   {40054, 903},   {40055, 906},   {40056, 11000}, {40057, 904},
    {40058, 905},   {40059, 901},   {40060, 11000}, {40061, 7140},  {40062, 906},   {40063, 905},   {1, 11000},
    {42001, 901},   {42002, 901},   {42003, 901},   {42004, 901},   {42005, 901},   {42006, 905},   {42007, 901},
    {42008, 901},   {42009, 905},   {42010, 901},   {42011, 901},   {42012, 901},   {42013, 901},   {42014, 901},
    {42015, 901},   {42016, 901},   {42017, 901},   {42018, 901},   {42019, 901},   {42020, 905},   {42021, 905},
    {42022, 905},   {42023, 905},   {42024, 905},   {42025, 905},   {42026, 905},   {42027, 905},   {42028, 905},
    {42029, 905},   {42030, 905},   {42031, 905},   {42032, 905},   {42033, 905},   {42034, 905},   {42035, 905},
    {42036, 905},   {42037, 905},   {42038, 905},   {42039, 905},   {42040, 902},   {42041, 902},   {42042, 902},
    {42043, 902},   {42044, 902},   {42045, 902},   {42046, 902},   {42047, 902},   {42048, 902},   {42049, 902},
    {42050, 902},   {42051, 902},   {42052, 902},   {42053, 902},   {42054, 902},   {42055, 902},   {42056, 902},
    {42057, 902},   {42058, 902},   {42059, 902},   {42060, 907},   {42061, 907},   {42062, 907},   {42063, 907},
    {42064, 907},   {42065, 907},   {42066, 907},   {42067, 907},   {42068, 907},   {42069, 907},   {42070, 904},
    {42071, 904},   {42072, 904},   {42073, 904},   {42074, 904},   {42075, 904},   {42076, 904},   {42077, 904},
    {42078, 904},   {42079, 904},   {42080, 906},   {42081, 906},   {42082, 906},   {42083, 906},   {42084, 906},
    {42085, 906},   {42086, 906},   {42087, 906},   {42088, 906},   {42089, 906},   {42090, 903},   {42091, 903},
    {42092, 903},   {42093, 903},   {42094, 903},   {42095, 903},   {42096, 903},   {42097, 903},   {42098, 903},
    {42099, 903},   {44001, 21051}, {44002, 21051}, {44003, 21051}, {44004, 903},   {45501, 906},   {45502, 906},
    {45503, 906},   {45504, 906},   {45505, 906},   {45506, 906},   {45507, 906},   {45508, 906},   {45509, 906},
    {45510, 906},   {45511, 906},   {45512, 906},   {45513, 906},   {45514, 906},   {45515, 906},   {45516, 906},
    {45517, 906},   {45518, 906},   {45519, 906},   {45520, 906},   {45521, 906},   {45522, 906},   {45523, 906},
    {45524, 906},   {45525, 906},   {45526, 906},   {45527, 906},   {45528, 906},   {45529, 906},   {21010, 21000},
    {21011, 21000}, {21033, 21000}, {21034, 21000}, {21035, 21000}, {21036, 21000}, {21089, 21000}, {50115, 50112},
    {50121, 50112}, {50126, 50112}, {50129, 50112}, {50132, 50112}, {50135, 50112}, {50138, 50112}, {50141, 50112},
    {50144, 50112}, {50147, 50112}, {50153, 50112}, {50158, 50112}, {50168, 50112}, {50163, 50112}, {50173, 50112},
    {50118, 50112}, {50179, 50112}, {50181, 50112}, {50165, 50116}, {50150, 50116}, {50160, 50116}, {50172, 50116},
    {50170, 50116}, {50171, 50116}, {50198, 50116}, {50154, 50116}, {50159, 50116}, {50169, 50116}, {50164, 50116},
    {50174, 50116}, {50180, 50116}, {50182, 50116}, {50106, 50105}, {50148, 50105}, {50185, 50105}, {50186, 50105},
    {50177, 50110}, {50117, 50111}, {50102, 50101}, {0, 0},
};

}  // namespace

std::span<const HelpRedirection> helpRedirections() { return kRedirections; }

// This program's own pages, looked up before the table of old topic
// numbers above: dialogs that have a page of their own now (the table sends
// them to the page of their menu), and messages that share a page.
constexpr HelpRedirection kOwnPages[] = {
    {42001, 42001},
    {42002, 42002},
    {42006, 42006},
    {42020, 42020},
    {42021, 42020},
    {50272, 50271},
    {50273, 50271},
    {50274, 50271},
    {50275, 50271},
    {50276, 50271},
    {50277, 50271},
    {50333, 50331},
    {50341, 50331},
    {50343, 50331},
    {50344, 50342},
    {50345, 50342},
    {50348, 50342},
    {50183, 50112},
    {50184, 50116},
    {5502, 5503},
    {50359, 50358},
    // Block operations, pasting, undo.
    {50554, 50565},
    {50555, 50565},
    {50559, 50565},
    {50566, 50565},
    {50567, 50565},
    {50569, 50565},
    {50572, 50565},
    {50609, 50907},
    {50616, 50907},
    {50908, 50907},
    {50909, 50907},
    {50910, 50907},
    {50615, 50907},
    {50926, 50907},
    {50927, 50907},
    {50928, 50907},
    {50929, 50907},
    // The settings of every switch control type share one page.
    {44104, 44114},
    {44105, 44114},
    {44106, 44114},
    {44107, 44114},
    {44115, 44114},
    {44117, 44114},
    {44118, 44114},
    {44124, 44114},
    {44125, 44114},
    {44126, 44114},
};

int redirectHelpTopic(int n) {
  for (const HelpRedirection& r : kOwnPages)
    if (r.from == n) return r.to;
  for (const HelpRedirection* r = kRedirections; r->from != 0; ++r)
    if (r->from == n) return r->to;
  return n;
}

std::u16string helpTopicPage(int n) { return format(u"html/%05i.htm", redirectHelpTopic(n)); }

void HelpSystem::setFileName(std::u16string name) {
  if (name.empty()) name = u"velk.chm";
  if (name != fileName_) platform_.help().closeAll();
  fileName_ = std::move(name);
}

std::u16string HelpSystem::filePath() const { return resolveInDirectory(fileName_, programDir_); }

bool HelpSystem::fileMissing() {
  const std::u16string path = filePath();
  struct stat st;
  if (::stat(u8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    warn(kWarnHelpMissing, kTextHelpMissing);
    return true;
  }
  if (!platform_.help().canRead(path)) {
    warn(kWarnHelpDamaged, kTextHelpDamaged);
    return true;
  }
  return false;
}

void HelpSystem::warn(int number, int text) {
  // The warning's own Help button would ask for the same file again.
  warning_ = true;
  messages_.warning(number, text, filePath());
  warning_ = false;
}

bool HelpSystem::showIndex() {
  if (warning_ || fileMissing()) return false;
  if (platform_.help().showIndex(filePath())) return true;
  warn(kWarnHelpDamaged, kTextHelpDamaged);
  return false;
}

bool HelpSystem::showTopic(int n) {
  if (warning_ || fileMissing()) return false;
  if (platform_.help().showTopic(filePath(), helpTopicPage(n))) return true;
  warn(kWarnHelpDamaged, kTextHelpDamaged);
  return false;
}

void HelpSystem::closeAll() { platform_.help().closeAll(); }

void HelpSystem::attach(DialogFramework& dialogs) {
  dialogs.onHelp = [this](int topic) { showTopic(topic); };
  dialogs.onHelpIndex = [this] { showIndex(); };
}

void HelpSystem::request(int code, int contextTopic) {
  switch (code) {
    case kHelpRequestIndex: showIndex(); break;
    case kHelpRequestContextMenu: showTopic(contextTopic ? contextTopic : kHelpTopicMenus); break;
    case kHelpRequestCloseAll: closeAll(); break;
    case kHelpRequestInternalError: messages_.internalError(u"HLP F11?"); break;
    default: showTopic(code); break;
  }
}

bool HelpSystem::chooseFile(const TextSource& texts, const ChooseFile& chooseFile) {
  FileChoice choice;
  choice.titleText = 11460;
  choice.filterText = 11461;
  choice.helpTopic = 42006;
  choice.defaultExt = u"chm";
  choice.pathKind = 100;  // fileName is a full path: start in its folder
  choice.fileName = filePath();
  if (chooseFileWith(chooseFile, platform_, texts, choice) != kFileChosen) return false;
  // A file that cannot be read as help is refused; the current one stays.
  if (!platform_.help().canRead(choice.fileName)) {
    warning_ = true;
    messages_.warning(kWarnHelpDamaged, kTextHelpDamaged, choice.fileName);
    warning_ = false;
    return false;
  }
  platform_.help().closeAll();
  fileName_ = nameRelativeTo(choice.fileName, programDir_);
  return true;
}

}  // namespace velk
