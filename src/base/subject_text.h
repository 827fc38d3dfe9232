// A message text followed by the thing it is about, as messages show them:
// 'The file is damaged: "/path"'. A full stop that ends the text goes, so
// the colon follows the words.
#pragma once
#include <string>

namespace velk {

inline std::u16string subjectText(std::u16string text, const std::u16string& subject) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'.')) text.pop_back();
  return text + u": \"" + subject + u"\"";
}

}  // namespace velk
