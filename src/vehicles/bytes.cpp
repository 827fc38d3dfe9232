/*
 * Implements the bounds-checked reader, the appending writer and the whole-file read and write.
 * Each reader call checks remaining() before it touches the data. On a short read it moves the
 * position to the end, so every later read also fails instead of returning partial values. seek is
 * the one exception: it leaves the position unchanged when it fails.
 */
#include "vehicles/bytes.h"

#include <cstdio>
#include <cstring>

namespace velk {

bool ByteReader::u8(uint8_t& v) {
  if (remaining() < 1) return pos_ = size_, false;
  v = data_[pos_++];
  return true;
}

bool ByteReader::u16(uint16_t& v) {
  if (remaining() < 2) return pos_ = size_, false;
  // The low byte comes first, so the bytes 0x34 0x12 give 0x1234.
  v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool ByteReader::u16be(uint16_t& v) {
  if (remaining() < 2) return pos_ = size_, false;
  v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
  pos_ += 2;
  return true;
}

bool ByteReader::u32(uint32_t& v) {
  if (remaining() < 4) return pos_ = size_, false;
  v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) | (uint32_t(data_[pos_ + 2]) << 16) |
      (uint32_t(data_[pos_ + 3]) << 24);
  pos_ += 4;
  return true;
}

bool ByteReader::i32(int32_t& v) {
  uint32_t u;
  if (!u32(u)) return false;
  // The bits are reinterpreted, so 0xFFFFFFFF becomes -1.
  v = static_cast<int32_t>(u);
  return true;
}

bool ByteReader::bytes(size_t n, std::vector<uint8_t>& out) {
  if (remaining() < n) return pos_ = size_, false;
  out.assign(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  return true;
}

bool ByteReader::skip(size_t n) {
  if (remaining() < n) return pos_ = size_, false;
  pos_ += n;
  return true;
}

bool ByteReader::seek(size_t pos) {
  if (pos > size_) return false;
  pos_ = pos;
  return true;
}

bool ByteReader::skipTextHeader() {
  const void* p = pos_ < size_ ? std::memchr(data_ + pos_, 0x1A, size_ - pos_) : nullptr;
  if (!p) return pos_ = size_, false;
  // The position lands one past the 0x1A marker, so the next read starts at the first byte after
  // the header.
  pos_ = static_cast<const uint8_t*>(p) - data_ + 1;
  return true;
}

void ByteWriter::u16(uint16_t v) {
  b_.push_back(v & 0xFF);
  b_.push_back(v >> 8);
}

void ByteWriter::u16be(uint16_t v) {
  b_.push_back(v >> 8);
  b_.push_back(v & 0xFF);
}

void ByteWriter::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) b_.push_back((v >> (8 * i)) & 0xFF);
}

void ByteWriter::bytes(const void* p, size_t n) {
  const auto* c = static_cast<const uint8_t*>(p);
  b_.insert(b_.end(), c, c + n);
}

// Overwrites four already written bytes in place, low byte first, and checks no bounds, so pos + 4
// must be at most size().
void ByteWriter::put32At(size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b_[pos + i] = (v >> (8 * i)) & 0xFF;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = (std::fclose(f) == 0) && ok;
  // The rename runs only after a full write and a successful close, and any failure removes the
  // temporary file.
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace velk
