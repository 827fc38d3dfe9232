// The program's message boxes: error, warning and question messages with
// their number in the caption and a Help button that opens topic 50000 + N,
// and the internal error box "Trace".
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/text_source.h"
#include "frame/dialogs/dialog_framework.h"
#include "frame/platform/platform.h"

namespace velk {

// Question results.
enum : int { kAnswerYes = 3, kAnswerNo = 4, kAnswerOther = 1 };

// Question flags.
enum : unsigned {
  kQuestionCancel = 2,      // Yes, No and Cancel
  kQuestionNoNumber = 0x80  // caption without the message number
};

class Messages {
 public:
  // Boxes run through the application's dialog framework (shared nesting
  // stack, owner rule, help).
  explicit Messages(DialogFramework& dialogs);
  // A standalone set of boxes with a framework of their own.
  Messages(Platform& platform, const TextSource& texts);
  ~Messages();

  void error(int number, int textNumber);
  void error(int number, const std::u16string& text);
  void warning(int number, int textNumber);
  void warning(int number, const std::u16string& text);
  // The text followed by what it is about, usually a file: <text>: "<subject>".
  void error(int number, int textNumber, const std::u16string& subject);
  void warning(int number, int textNumber, const std::u16string& subject);
  // Returns kAnswerYes, kAnswerNo or kAnswerOther (cancel, closed).
  int question(int number, int textNumber, unsigned flags = 0);
  int question(int number, const std::u16string& text, unsigned flags = 0);
  // A question with its own caption text (no number in the caption).
  int questionWithCaption(int number, int captionText, const std::u16string& text, unsigned flags = 0);

  // Internal inconsistency: a "Trace" box with an information icon. The
  // simulation pauses while it is shown (see onTraceShown).
  void internalError(const std::u16string& text);

  // Called with true before and false after the "Trace" box is shown.
  std::function<void(bool)> onTraceShown;

  // The message-box core: caption, text, number, flags (1 = question,
  // 2 = with cancel, 0x80 = no number in the caption). Returns the mapped
  // result of the dialog run (2 OK, 3 yes, 4 no, 1 anything else).
  int box(const std::u16string& caption, const std::u16string& text, int number, unsigned flags, MessageInfo info = {});

  Platform& platform() { return dialogs_->platform(); }
  const TextSource& texts() const { return dialogs_->texts(); }
  DialogFramework& dialogs() { return *dialogs_; }

 private:
  std::unique_ptr<DialogFramework> own_;
  DialogFramework* dialogs_;
};

}  // namespace velk
