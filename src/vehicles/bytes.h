// Little helpers to read and write the binary files of the vehicle library
// and the graphics files: a bounds-checked reader over a byte buffer and an
// appending writer. All multi-byte values are little-endian unless the name
// says "be" (big-endian).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  // Each read returns false (and leaves the position at the end) when the
  // buffer holds too few bytes.
  bool u8(uint8_t& v);
  bool u16(uint16_t& v);
  bool u16be(uint16_t& v);
  bool u32(uint32_t& v);
  bool i32(int32_t& v);
  bool bytes(size_t n, std::vector<uint8_t>& out);
  bool skip(size_t n);
  bool seek(size_t pos);
  // Skips a text header up to and including the byte 0x1A.
  bool skipTextHeader();

  size_t position() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  const uint8_t* here() const { return data_ + pos_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  void u8(uint8_t v) { b_.push_back(v); }
  void u16(uint16_t v);
  void u16be(uint16_t v);
  void u32(uint32_t v);
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void bytes(const void* p, size_t n);
  void text(const std::string& s) { bytes(s.data(), s.size()); }
  void put32At(size_t pos, uint32_t v);
  size_t size() const { return b_.size(); }
  std::vector<uint8_t>& data() { return b_; }
  std::vector<uint8_t> take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Writes a whole file through a temporary name and a rename, so a failed
// write never leaves a half-written file under the real name.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& data);

}  // namespace velk
