// The help window: pages of a CHM help file shown in a text browser.
#pragma once
#include <memory>
#include <string>

#include "app/platform/help_viewer.h"

namespace velk {

class QtHelpViewer : public HelpViewer {
 public:
  QtHelpViewer();
  ~QtHelpViewer() override;
  bool showIndex(const std::u16string& helpFile) override;
  bool showTopic(const std::u16string& helpFile, const std::u16string& page) override;
  void closeAll() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velk
