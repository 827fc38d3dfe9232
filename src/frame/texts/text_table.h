// A table of language texts: one contiguous buffer of records in ascending
// number order, each record the number (32 bits), the length n in characters
// including the terminating 0 (32 bits) and the n UTF-16 units. A cache of
// the last record found makes runs of nearby lookups cheap.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk {

class TextTable {
 public:
  TextTable() = default;
  TextTable(TextTable&& other) noexcept;
  TextTable& operator=(TextTable&& other) noexcept;
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;

  // Appends a record. The caller keeps the numbers ascending.
  void append(uint32_t number, std::u16string_view text);
  void clear();

  // The 0-terminated text of number n, or nullptr when the table lacks it.
  const char16_t* find(uint32_t n) const;
  // Characters including the terminator; 0 when missing.
  uint32_t length(uint32_t n) const;

  bool empty() const { return count_ == 0; }
  size_t count() const { return count_; }
  size_t bytes() const { return buffer_.size() * sizeof(char16_t); }
  // Every number in ascending order.
  std::vector<uint32_t> numbers() const;

  // The cached number, for tests of the lookup; UINT32_MAX when none.
  uint32_t cachedNumber() const { return static_cast<uint32_t>(cache_.load(std::memory_order_relaxed) >> 32); }

 private:
  static constexpr size_t kHeader = 4;  // number and length, two units each
  static uint32_t read32(const char16_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 16); }
  // Offset of the record of n, or SIZE_MAX.
  size_t locate(uint32_t n) const;

  std::vector<char16_t> buffer_;
  size_t count_ = 0;
  // (number << 32) | offset of the last record found; number UINT32_MAX = none.
  mutable std::atomic<uint64_t> cache_{~uint64_t(0)};
};

}  // namespace velk
