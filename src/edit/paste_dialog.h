// The question a paste asks before it creates a line that the layout does
// not have: create it, create every such line, create none, or skip it.
#pragma once
#include <string>

#include "trains/copy_blocks.h"

namespace velk {

class DialogFramework;

// Dialog template number of the question.
constexpr int kNewLineQuestionDialog = 12125;
// Its controls: the text, and the four answers.
enum : int {
  kCtlNewLineText = 10,
  kCtlNewLineCreate = 11,
  kCtlNewLineCreateAll = 12,
  kCtlNewLineCreateNone = 13,
  kCtlNewLineSkip = 14,
};

// Asks about the line `name` (text 12125 and the name); closing the
// dialog skips the line.
NewLineChoice askNewLine(DialogFramework& dialogs, const std::u16string& name);

}  // namespace velk
