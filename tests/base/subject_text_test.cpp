#include "base/subject_text.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The colon follows the words, not the full stop that ends the text.
TEST(SubjectText, ColonAfterTheWords) {
  const struct {
    std::u16string text, subject, shown;
  } cases[] = {
      {u"The file is damaged.", u"/a/b.nt3", u"The file is damaged: \"/a/b.nt3\""},
      {u"File not found", u"x", u"File not found: \"x\""},
      {u"Ends in a blank. ", u"y", u"Ends in a blank: \"y\""},
      {u"", u"z", u": \"z\""},
  };
  for (const auto& c : cases) EXPECT_EQ(subjectText(c.text, c.subject), c.shown);
}

}  // namespace
}  // namespace velk
