// Shows pages of the help file.
#pragma once
#include <string>

namespace velk {

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the index of the help file. False when the file cannot be opened.
  virtual bool showIndex(const std::u16string& helpFile) = 0;
  // Shows one page ("html/50212.htm") of the help file.
  virtual bool showTopic(const std::u16string& helpFile, const std::u16string& page) = 0;
  virtual void closeAll() = 0;
  // True when the file can be read as a help file (it exists and is not
  // damaged).
  virtual bool canRead(const std::u16string& helpFile) = 0;
};

}  // namespace velk
