// Not compiled: source text scanned by the language data test. It uses
// every form of text number the scan recognises; the numbers 39990..39998
// have no text in the shipped language files.
// texts.text(12345) in a comment is not a use.
/* messages.warning(1, 23456) is not one either. */
constexpr int kCaptionSomething = 8000;
constexpr uint32_t kTextFine = 8005, kTextMissing = 39990;
enum : int { kTextEnumMissing = 39991 };
constexpr int kOtherNumber = 39992;
constexpr int kSlot = 5;
static const char kHeader[] = "not a number";

void uses(Texts& texts, Messages& m, Control& c, int field, int n) {
  texts.text(8010);
  texts_.text(39993);
  texts().text8(8020);
  c.text(140);
  m.error(100, 39994);
  m.warning(101, kOtherNumber);
  m.question(102, 39995, kQuestionCancel);
  m.questionWithCaption(103, 39996, u"already formatted");
  m.error(104, u"already formatted");
  m.warning(105, format(u"%s: \"%s\"", texts.text(11119), name));
  format(u" %s%d", texts.text(8040), kSlot);
  texts.text(1420 + field);
  texts.text(39000 + n);
  texts.text(kTextUnknown);
  w.text(kHeader);
  texts.text( 39997 );
  m.error(106,
          39998);
}
