/*
 * Answers text lookups by number: numbers below kSecondaryFirstNumber go to the primary table, all
 * others to the secondary one. A language file is loaded by reading, decoding and parsing it, and
 * only then swapping the new table in. Load warnings become full texts through a TextSource, by
 * default these texts themselves, so a warning reported after the swap reads from the newly loaded
 * file.
 */
#include "frame/texts/texts.h"

#include <new>

#include "base/codepage.h"
#include "base/format.h"
#include "base/utf.h"
#include "frame/texts/text_file.h"

namespace velk {

std::u16string resolveInDirectory(const std::u16string& name, const std::u16string& dir) {
  // A name containing a slash is taken as already having a directory, and an empty dir leaves the
  // name as given. Example: "velk.lng" in "/opt/v" gives "/opt/v/velk.lng".
  if (name.find(u'/') != std::u16string::npos || dir.empty()) return name;
  std::u16string path = dir;
  if (path.back() != u'/') path += u'/';
  return path + name;
}

const char16_t* Texts::find(uint32_t n) const { return (n < kSecondaryFirstNumber ? primary_ : secondary_).find(n); }

std::u16string Texts::text(uint32_t n) const {
  const char16_t* t = find(n);
  return t ? std::u16string(t) : format(u"?@F%u", n);
}

uint32_t Texts::length(uint32_t n) const { return (n < kSecondaryFirstNumber ? primary_ : secondary_).length(n); }

std::string Texts::text8(uint32_t n, int codePage) const { return toAnsi(text(n), codePage); }

void Texts::setTable(LanguageKind kind, TextTable table) { tableOf(kind) = std::move(table); }

int Texts::loadLanguageFile(const std::u16string& name, LanguageKind kind, const std::u16string& programDir,
                            std::vector<TextWarning>* warnings, std::vector<uint32_t>* faulty,
                            const TextSource* messageTexts) {
  try {
    std::string bytes;
    int r = readWholeFile(u8(resolveInDirectory(name, programDir)), bytes, kMaxFileBytes);
    if (r != kLoadOk) return r;
    ParsedLanguage parsed;
    {
      // The file must start with a byte-order mark; without one it is read
      // again as 8-bit text, each byte its own character code.
      std::u16string decoded = decodeText(bytes, detectEncoding(bytes));
      // Releases the raw bytes so they are not held alongside the decoded text and the parsed
      // table.
      std::string().swap(bytes);
      parsed = parseLanguageText(decoded, kind == LanguageKind::Secondary);
    }
    // faulty is filled even when the parse then fails.
    if (faulty) *faulty = parsed.faulty;
    auto report = [&](const LanguageIssue& issue) {
      if (!warnings) return;
      const TextSource& source = messageTexts ? *messageTexts : *this;
      std::u16string t = source.text(static_cast<uint32_t>(issue.textNumber));
      if (issue.values.size() == 2)
        t = format(u"%s %i,%i", t, issue.values[0], issue.values[1]);
      else if (issue.values.size() == 1)
        t = format(u"%s %i", t, issue.values[0]);
      warnings->push_back({issue.message, issue.textNumber, std::move(t)});
    };
    // On a parse failure the table and the remembered name stay as they were; only the parser's
    // issues are reported.
    if (parsed.result != kLoadOk) {
      for (const LanguageIssue& issue : parsed.issues) report(issue);
      return parsed.result;
    }
    TextTable& target = tableOf(kind);
    bool hadTable = !target.empty();
    // The difference is taken before the move, because the old table is gone after it. Without an
    // old table it is -1, and a negative value reports nothing.
    int64_t diff = hadTable ? firstDifference(target, parsed.table) : -1;
    target = std::move(parsed.table);
    if (kind == LanguageKind::Primary)
      primaryName_ = name;
    else
      secondaryName_ = name;
    // Reported with the texts of the new file.
    if (diff >= 0) report({kWarnTablesDiffer, kTextTablesDiffer, {diff}});
    return kLoadOk;
  } catch (const std::bad_alloc&) {
    return kLoadNoMemory;
  }
}

}  // namespace velk
