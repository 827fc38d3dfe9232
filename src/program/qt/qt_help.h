// The help window: pages of a CHM help file (read with chmlib) in a text
// browser, with back and forward, the file's contents tree and its keyword
// index beside the page.
#pragma once
#include <QString>
#include <memory>
#include <string>

#include "frame/platform/help_viewer.h"

class QWidget;

namespace velk {

class QtHelpViewer : public HelpViewer {
 public:
  QtHelpViewer();
  ~QtHelpViewer() override;
  bool showIndex(const std::u16string& helpFile) override;
  // A page the file lacks shows the index page instead (the file itself
  // is fine, so that is no reason to warn).
  bool showTopic(const std::u16string& helpFile, const std::u16string& page) override;
  bool canRead(const std::u16string& helpFile) override;
  void closeAll() override;

  // For tests: the help window (nullptr when closed) and the page it shows
  // ("html/00901.htm").
  QWidget* window() const;
  QString currentPage() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velk
