/*
 * Shows the program's numbered messages: each helper takes its caption from text 8000, 8010 or
 * 8020 (or a given caption text), builds a MessageInfo and goes through box, which adds the number
 * to the caption and runs a message box. Questions always set flag 1 and return the box's result;
 * internalError instead shows a platform system box.
 */
#include "app/dialogs/messages.h"

#include "app/dialogs/message_box_dialog.h"
#include "base/format.h"

namespace velk {

namespace {
constexpr int kCaptionError = 8000;
constexpr int kCaptionQuestion = 8010;
constexpr int kCaptionWarning = 8020;
}  // namespace

int Messages::box(const std::u16string& caption, const std::u16string& text, int number, unsigned flags,
                  MessageInfo info) {
  std::u16string fullCaption = caption;
  // Example: number 12 gives the caption, a blank, text 8040 and then 12.
  if (!(flags & kQuestionNoNumber)) fullCaption += format(u" %s%d", texts_.text(8040), number);
  return runMessageBox(platform_, texts_, fullCaption, text, number, flags, info);
}

void Messages::error(int number, int textNumber) {
  box(texts_.text(kCaptionError), texts_.text(textNumber), number, 0, {MessageKind::Error, number, textNumber});
}

void Messages::error(int number, const std::u16string& text) {
  box(texts_.text(kCaptionError), text, number, 0, {MessageKind::Error, number, 0});
}

void Messages::warning(int number, int textNumber) {
  box(texts_.text(kCaptionWarning), texts_.text(textNumber), number, 0, {MessageKind::Warning, number, textNumber});
}

void Messages::warning(int number, const std::u16string& text) {
  box(texts_.text(kCaptionWarning), text, number, 0, {MessageKind::Warning, number, 0});
}

int Messages::question(int number, int textNumber, unsigned flags) {
  return box(texts_.text(kCaptionQuestion), texts_.text(textNumber), number, flags | 1,
             {MessageKind::Question, number, textNumber});
}

int Messages::question(int number, const std::u16string& text, unsigned flags) {
  return box(texts_.text(kCaptionQuestion), text, number, flags | 1, {MessageKind::Question, number, 0});
}

int Messages::questionWithCaption(int number, int captionText, const std::u16string& text, unsigned flags) {
  // kQuestionNoNumber keeps the given caption text without the number.
  return box(texts_.text(captionText), text, number, flags | 1 | kQuestionNoNumber,
             {MessageKind::Question, number, 0});
}

void Messages::internalError(const std::u16string& text) {
  // onTraceShown hears true before the box is shown and false after show returns.
  if (onTraceShown) onTraceShown(true);
  SystemBox b;
  b.caption = u"Trace";
  b.text = text;
  b.icon = BoxIcon::Information;
  b.owned = true;
  platform_.boxes().show(b);
  if (onTraceShown) onTraceShown(false);
}

}  // namespace velk
