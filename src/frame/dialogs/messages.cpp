/*
 * Routes the program's error, warning and question messages to a dialog framework's message box.
 * Each overload looks up a caption by text number and takes the message from a text number or a
 * given string. It passes a MessageInfo of kind, message number and text number, with 0 when the
 * text came directly. Questions add the question flag and return the mapped result. internalError
 * bypasses the framework and shows a platform system box.
 */
#include "frame/dialogs/messages.h"

#include "base/format.h"
#include "base/subject_text.h"

namespace velk {

namespace {
// Text numbers of the three captions, looked up in the framework's text source.
constexpr int kCaptionError = 8000;
constexpr int kCaptionQuestion = 8010;
constexpr int kCaptionWarning = 8020;
}  // namespace

Messages::Messages(DialogFramework& dialogs) : dialogs_(&dialogs) {}

// own_ is declared before dialogs_, so it is built first and dialogs_ can point at the new
// framework.
Messages::Messages(Platform& platform, const TextSource& texts)
    : own_(std::make_unique<DialogFramework>(platform, texts)), dialogs_(own_.get()) {}

Messages::~Messages() = default;

int Messages::box(const std::u16string& caption, const std::u16string& text, int number, unsigned flags,
                  MessageInfo info) {
  return dialogs_->messageBox(caption, text, number, flags, info);
}

void Messages::error(int number, int textNumber) {
  box(texts().text(kCaptionError), texts().text(textNumber), number, 0, {MessageKind::Error, number, textNumber});
}

void Messages::error(int number, const std::u16string& text) {
  box(texts().text(kCaptionError), text, number, 0, {MessageKind::Error, number, 0});
}

void Messages::warning(int number, int textNumber) {
  box(texts().text(kCaptionWarning), texts().text(textNumber), number, 0, {MessageKind::Warning, number, textNumber});
}

void Messages::warning(int number, const std::u16string& text) {
  box(texts().text(kCaptionWarning), text, number, 0, {MessageKind::Warning, number, 0});
}

void Messages::error(int number, int textNumber, const std::u16string& subject) {
  box(texts().text(kCaptionError), subjectText(texts().text(textNumber), subject), number, 0,
      {MessageKind::Error, number, textNumber});
}

void Messages::warning(int number, int textNumber, const std::u16string& subject) {
  box(texts().text(kCaptionWarning), subjectText(texts().text(textNumber), subject), number, 0,
      {MessageKind::Warning, number, textNumber});
}

// kBoxQuestion is added here, so callers pass only kQuestionCancel or kQuestionNoNumber. For
// example, flags 2 become 3: template 2 with Yes, No and Cancel.
int Messages::question(int number, int textNumber, unsigned flags) {
  return box(texts().text(kCaptionQuestion), texts().text(textNumber), number, flags | kBoxQuestion,
             {MessageKind::Question, number, textNumber});
}

int Messages::question(int number, const std::u16string& text, unsigned flags) {
  return box(texts().text(kCaptionQuestion), text, number, flags | kBoxQuestion, {MessageKind::Question, number, 0});
}

int Messages::questionWithCaption(int number, int captionText, const std::u16string& text, unsigned flags) {
  // kBoxNoNumber is forced because the caption is the caller's own text rather than a numbered
  // message caption.
  return box(texts().text(captionText), text, number, flags | kBoxQuestion | kBoxNoNumber,
             {MessageKind::Question, number, 0});
}

void Messages::internalError(const std::u16string& text) {
  // onTraceShown is called before the box is shown and again after show returns.
  if (onTraceShown) onTraceShown(true);
  SystemBox b;
  b.caption = u"Trace";
  b.text = text;
  b.icon = BoxIcon::Information;
  b.owned = true;
  platform().boxes().show(b);
  if (onTraceShown) onTraceShown(false);
}

}  // namespace velk
