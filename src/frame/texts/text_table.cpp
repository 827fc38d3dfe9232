/*
 * Stores the table's records in one vector and looks them up. append packs each header and text at
 * the end; locate walks records either from the start or from the last hit; find and length read
 * the record locate returns. The cache is atomic so that const lookups may update it. It holds the
 * number in the high half and the offset in the low half, and clear and the moves reset it to the
 * no-cache value.
 */
#include "frame/texts/text_table.h"

#include <algorithm>

namespace velk {

namespace {
// All bits set: number UINT32_MAX, which cachedNumber reports as none.
constexpr uint64_t kNoCache = ~uint64_t(0);
constexpr size_t kGrowUnits = 4096 / sizeof(char16_t);  // the buffer grows in 4096-byte steps
}  // namespace

TextTable::TextTable(TextTable&& other) noexcept
    : buffer_(std::move(other.buffer_)), count_(other.count_), cache_(other.cache_.load()) {
  // The moved-from table is left empty without a cache, so a lookup on it finds nothing instead of
  // using a stale offset.
  other.count_ = 0;
  other.cache_ = kNoCache;
}

TextTable& TextTable::operator=(TextTable&& other) noexcept {
  if (this != &other) {
    buffer_ = std::move(other.buffer_);
    count_ = other.count_;
    cache_ = other.cache_.load();
    other.buffer_.clear();
    other.count_ = 0;
    other.cache_ = kNoCache;
  }
  return *this;
}

void TextTable::append(uint32_t number, std::u16string_view text) {
  // n counts the terminating 0 pushed after the text.
  size_t n = text.size() + 1;
  size_t need = buffer_.size() + kHeader + n;
  // Grow geometrically (in whole 4096-byte steps), so reading a file of n
  // texts copies the buffer O(log n) times, not once per 4096 bytes.
  if (need > buffer_.capacity())
    buffer_.reserve((std::max(need, buffer_.capacity() * 2) + kGrowUnits - 1) / kGrowUnits * kGrowUnits);
  uint32_t len = static_cast<uint32_t>(n);
  buffer_.push_back(static_cast<char16_t>(number & 0xFFFF));
  buffer_.push_back(static_cast<char16_t>(number >> 16));
  buffer_.push_back(static_cast<char16_t>(len & 0xFFFF));
  buffer_.push_back(static_cast<char16_t>(len >> 16));
  buffer_.insert(buffer_.end(), text.begin(), text.end());
  buffer_.push_back(0);
  ++count_;
}

void TextTable::clear() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  count_ = 0;
  cache_ = kNoCache;
}

size_t TextTable::locate(uint32_t n) const {
  uint64_t c = cache_.load(std::memory_order_relaxed);
  uint32_t cachedNumber = static_cast<uint32_t>(c >> 32);
  size_t cachedOffset = static_cast<size_t>(c & 0xFFFFFFFF);
  bool valid = c != kNoCache;
  if (valid && n == cachedNumber) return cachedOffset;
  // Forward from the cached record when n lies after it, else from the start.
  size_t pos = (valid && n > cachedNumber) ? cachedOffset : 0;
  const char16_t* b = buffer_.data();
  size_t size = buffer_.size();
  while (pos + kHeader <= size) {
    uint32_t number = read32(b + pos);
    if (number == n) {
      cache_.store((uint64_t(n) << 32) | pos, std::memory_order_relaxed);
      return pos;
    }
    // A larger number means n is absent, since the records are ascending; this holds only while
    // append's callers keep that order.
    if (number > n) break;
    // The stored length includes the terminator, so this steps exactly over the header and the
    // text's units.
    pos += kHeader + read32(b + pos + 2);
  }
  return SIZE_MAX;
}

const char16_t* TextTable::find(uint32_t n) const {
  size_t pos = locate(n);
  return pos == SIZE_MAX ? nullptr : buffer_.data() + pos + kHeader;
}

uint32_t TextTable::length(uint32_t n) const {
  size_t pos = locate(n);
  return pos == SIZE_MAX ? 0 : read32(buffer_.data() + pos + 2);
}

std::vector<uint32_t> TextTable::numbers() const {
  std::vector<uint32_t> out;
  out.reserve(count_);
  for (size_t pos = 0; pos + kHeader <= buffer_.size(); pos += kHeader + read32(buffer_.data() + pos + 2))
    out.push_back(read32(buffer_.data() + pos));
  return out;
}

}  // namespace velk
