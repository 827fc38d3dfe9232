// The dialogs of layout texts and info points. The text dialog edits up to
// 100 characters from a cell to the right with their colours, copies them
// to the clipboard and pastes them back; a button moves its start one cell
// to the left. The info dialog shows, edits and deletes a cell's info text.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/dialogs/dialog_framework.h"
#include "frame/dialogs/messages.h"
#include "installations/texts/texts.h"

namespace velk {

enum : int {
  kLayoutTextDialog = 470,
  kInfoDialog = 471,
  kHelpTextDialog = 43590,
  kHelpInfoDialog = 43591,
};

// Controls of the text dialog.
enum : int {
  kCtlTextText = 200,
  kCtlTextColour = 201,
  kCtlTextColourFixed = 202,
  kCtlTextBack = 203,
  kCtlTextBackFixed = 204,
  kCtlTextLabel = 205,  // labels 205..207
  kCtlTextLeft = 120,   // one cell to the left
  kCtlTextCopy = 140,
  kCtlTextPaste = 141,
};

// Controls of the info dialog.
enum : int {
  kCtlInfoText = 200,
  kCtlInfoLabel = 201,
  kCtlInfoDelete = 121,
};

struct TextDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  LayoutTexts& texts;
  std::function<void(int topic)> help;
  std::function<void()> changed;
  // The clipboard: writes the lines of a copy of data type X; reads the
  // clipboard as lines (a copy header left in place).
  std::function<void(const std::vector<std::u16string>& lines)> copy;
  std::function<std::vector<std::u16string>()> paste;
  // The header line of a copy of data type X.
  std::u16string copyHeader;
};

// A colour word as the dialog shows it: "RRGGBB" in hexadecimal, empty for
// the default; `fixed` tells whether it is exempt from the shading.
std::u16string colourField(uint32_t colour, bool& fixed);
// Back: nothing for a field that is neither empty nor six hexadecimal digits.
std::optional<uint32_t> colourFromField(std::u16string_view field, bool fixed);

// The clipboard form of a text and its colours, and the text of a paste:
// lines after a header of data type X, or plain text (the first line the
// text, a second line of two hexadecimal numbers the colours).
std::vector<std::u16string> textCopyLines(std::u16string_view text, uint32_t textColour, uint32_t backColour);
struct PastedText {
  std::u16string text;
  std::optional<std::pair<uint32_t, uint32_t>> colours;
};
std::optional<PastedText> readPastedText(std::vector<std::u16string> lines, std::u16string_view copyHeader);

// The text command at a cell. True when the layout changed.
bool runTextDialog(TextDialogContext& ctx, int x, int y, int level);

struct InfoDialogContext {
  DialogFramework& dialogs;
  Messages& messages;
  InfoPoints& info;
  std::function<void(int topic)> help;
  std::function<void()> changed;
};

// The info point of a cell (a new one when the cell has none). True when
// the layout changed.
bool runInfoDialog(InfoDialogContext& ctx, int x, int y, int level);

}  // namespace velk
