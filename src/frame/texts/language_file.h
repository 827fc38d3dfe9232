// The language file format: a sequence of tokens (runs of characters of
// code 32 and above; characters below 32 separate them), ";" starts a
// comment up to the end of the line, "." ends the file, and entries are a
// decimal number followed by its text. Texts know the escapes ## #0 #1 #2
// #H #n #t #Uxxxx and hold at most 248 characters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/texts/text_table.h"

namespace velk {

// Numbers from here up belong to the secondary file.
constexpr uint32_t kSecondaryFirstNumber = 40000;
// Characters a text holds at most.
constexpr size_t kMaxTextLength = 248;

// Warnings of the language loader and the texts they are built from.
enum : int {
  kWarnTablesDiffer = 580,  // text 3600 + the first number present in only one table
  kWarnBadNumber = 581,     // text 3601 + the last good number
  kWarnNotAscending = 582,  // text 3602 + the previous and the refused number
};
enum : int { kTextTablesDiffer = 3600, kTextBadNumber = 3601, kTextNotAscending = 3602 };

// A warning before its text is formatted: message number, text number and
// the numbers that follow the text.
struct LanguageIssue {
  int message = 0;
  int textNumber = 0;
  std::vector<int64_t> values;
};

struct ParsedLanguage {
  int result = 0;  // kLoadOk or kLoadWrongContents
  TextTable table;
  std::vector<LanguageIssue> issues;  // at most one: the reason for refusing
  std::vector<uint32_t> faulty;       // numbers of texts stored with a fault (bad escape, cut)
};

// Parses decoded file text for the primary (numbers below 40000) or the
// secondary table (40000 and above).
ParsedLanguage parseLanguageText(std::u16string_view text, bool secondary);

// Turns the raw text of an entry into the stored text: escapes, the cut at
// 248 characters. Sets faulty when an escape was bad or the text was cut.
std::u16string decodeEntryText(std::u16string_view raw, bool& faulty);

// The first number present in only one of the two tables, or -1 when both
// hold the same numbers.
int64_t firstDifference(const TextTable& a, const TextTable& b);

}  // namespace velk
