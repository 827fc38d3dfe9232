// The language texts that the program uses as formats, with the arguments
// each is given. A translation must keep the fields of its text in that
// order and of those kinds; `velk-cli lang check` reports one that does not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frame/texts/text_table.h"

namespace velk {

struct FormatText {
  uint32_t number;
  const char* args;  // one letter per argument: 'i' integer, 'f' decimal number, 's' text
};

const std::vector<FormatText>& formatTexts();

// Every format text of the table whose text in `table` does not fit its
// arguments, with the reason.
struct FormatMisfit {
  uint32_t number;
  std::string reason;
};
std::vector<FormatMisfit> checkFormatTexts(const TextTable& table);

}  // namespace velk
