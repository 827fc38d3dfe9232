// The program's language texts: every user-visible text is fetched by its
// number, below 40000 from the primary language file ("velk.lng"), from
// 40000 up from the secondary file ("velk.lnv").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/text_source.h"
#include "frame/texts/equivalences.h"
#include "frame/texts/language_file.h"
#include "frame/texts/load_result.h"
#include "frame/texts/text_table.h"

namespace velk {

// A warning the loader asks to show: message number and its full text.
struct TextWarning {
  int number = 0;
  int textNumber = 0;
  std::u16string text;
};

enum class LanguageKind { Primary, Secondary };

class Texts : public TextSource {
 public:
  // The text of n; "?@F<n>" when neither table has it.
  std::u16string text(uint32_t n) const override;
  // The stored, 0-terminated text, or nullptr.
  const char16_t* find(uint32_t n) const;
  // Characters including the terminator; 0 when missing.
  uint32_t length(uint32_t n) const;
  // The text converted to 8-bit text in a code page (option CP_UniAnsi;
  // -1 the system's default). A missing number gives "?@F<n>".
  std::string text8(uint32_t n, int codePage = -1) const;

  // Loads a language file into the primary or secondary table: kLoadOk,
  // kLoadNotFound, kLoadDamaged, kLoadWrongContents or kLoadNoMemory. A name
  // without a directory is taken from programDir. On success the new table
  // replaces the old one and the name is remembered; otherwise nothing
  // changes. Warnings (580, 581, 582) are appended to warnings when given,
  // their texts taken from messageTexts (default: these texts, after the
  // load). faulty receives the numbers of texts stored with a fault.
  int loadLanguageFile(const std::u16string& name, LanguageKind kind, const std::u16string& programDir,
                       std::vector<TextWarning>* warnings = nullptr, std::vector<uint32_t>* faulty = nullptr,
                       const TextSource* messageTexts = nullptr);

  // Replaces a table directly (tests and tools).
  void setTable(LanguageKind kind, TextTable table);
  const TextTable& table(LanguageKind kind) const { return kind == LanguageKind::Primary ? primary_ : secondary_; }

  // The remembered file names (options keys Sprache_P and Sprache_F).
  const std::u16string& fileName(LanguageKind kind) const {
    return kind == LanguageKind::Primary ? primaryName_ : secondaryName_;
  }
  void setFileName(LanguageKind kind, std::u16string name) {
    (kind == LanguageKind::Primary ? primaryName_ : secondaryName_) = std::move(name);
  }

  // The character-equivalence table; the string utilities fold through it.
  CharEquivalences& equivalences() { return equivalences_; }
  const CharEquivalences& equivalences() const { return equivalences_; }

  // Largest language file read (a primary file with every number at the
  // longest text is far below this).
  static constexpr size_t kMaxFileBytes = 128u << 20;

 private:
  TextTable& tableOf(LanguageKind kind) { return kind == LanguageKind::Primary ? primary_ : secondary_; }

  TextTable primary_, secondary_;
  std::u16string primaryName_ = u"velk.lng", secondaryName_ = u"velk.lnv";
  CharEquivalences equivalences_;
};

// A name without a directory lies in dir; a name with one is used as it is.
std::u16string resolveInDirectory(const std::u16string& name, const std::u16string& dir);

}  // namespace velk
