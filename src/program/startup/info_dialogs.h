// The status information dialog (command 417): the date and time, the
// system and the layout in lines that can be copied to the clipboard; and
// the about dialog (command 416).
#pragma once
#include <string>
#include <vector>

namespace velk {

class Program;

enum : int {
  kStatusInfoDialog = 60,
  kAboutDialog = 61,
  kHelpStatusInfo = 43040,
  kHelpAbout = 43041,
  kCtlInfoList = 150,
  kCtlInfoCopy = 104,
};

// The lines the status information lists.
std::vector<std::u16string> statusInformationLines(const Program& program);

void runStatusInformation(Program& program);
void runAbout(Program& program);

}  // namespace velk
